// Models from synthetic scenes (modelo_escena.h).
#include "modelo_escena.h"

#include <cstdlib>
#include <map>

#include "tabla_hash.h"
#include "verifica_modelo.h"

// With an unrotated photograph 0 at (0, 0, 1500) and altura 1500, the ground point (300, 0, 0)
// becomes (0.2, 0, -1): points in front have negative z.
Eigen::Vector3d verdad_en_modelo(Escena& s, double altura, uint32_t id) {
  const FotoVerdad& v0 = s.verdad(0);
  return v0.R * (s.punto(id) - v0.C) / altura;
}

// The scene must have been observed first, and must outlive the model, which keeps pointers to its
// photograph records. After those records are rebuilt the pointers may need to be set again.
Modelo modelo_de_escena(Escena& s, double altura, double pert, uint32_t semilla) {
  std::mt19937 rng(semilla);
  std::normal_distribution<double> g(0, pert > 0 ? pert : 1);
  // With pert 0 nothing is drawn and the model is exact.
  auto ruido = [&]() { return pert > 0 ? g(rng) : 0.0; };
  const FotoVerdad& v0 = s.verdad(0);
  Modelo m{};
  uint32_t n = s.n_fotos();
  m.fotos = static_cast<FotoDeModelo*>(std::calloc(n, sizeof(FotoDeModelo)));
  m.n_fotos = m.cap_fotos = n;
  for (uint32_t f = 0; f < n; ++f) {
    FotoDeModelo& fm = m.fotos[f];
    fm.foto = s.foto(f);
    Eigen::Vector3d C = v0.R * (s.verdad(f).C - v0.C) / altura;
    // Takes vectors from photograph 0's frame to that of photograph f. For f = 0 this is the
    // identity with centre zero, and skipping the noise there keeps the frame itself fixed.
    Eigen::Matrix3d R = s.verdad(f).R * v0.R.transpose();
    if (f > 0) {
      C += Eigen::Vector3d(ruido(), ruido(), ruido());
      R = rotacion_opk(ruido(), ruido(), ruido()) * R;
    }
    fm.X = C.x();
    fm.Y = C.y();
    fm.Z = C.z();
    for (int i = 0; i < 9; ++i) fm.R[i] = R(i / 3, i % 3);
    fm.mascara = 63;
    fm.activa = 1;
  }
  // The map is ordered by id, so points, rays and random draws follow the same sequence on each
  // run, whatever the order of the observations.
  std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> vistas;  // id -> (photo, obs)
  for (uint32_t f = 0; f < n; ++f)
    for (uint32_t k = 0; k < s.foto(f)->n_observaciones; ++k) vistas[s.foto(f)->observaciones[k].punto].push_back({f, k});
  uint32_t total = static_cast<uint32_t>(vistas.size());
  // Both lists can hold every id, since the split is not known yet; the extra record keeps the
  // request above zero for an empty scene.
  m.puntos = static_cast<PuntoDeModelo*>(std::calloc(total + 1, sizeof(PuntoDeModelo)));
  m.cap_puntos = total + 1;
  m.rayos_simples = static_cast<RayoSimple*>(std::calloc(total + 1, sizeof(RayoSimple)));
  m.cap_rayos_simples = total + 1;
  relorient::crea_hash(&m.indice, total, sizeof(EntradaIndice));
  // The index arrays are malloc blocks for the host: crea_hash allocates through the door, which is malloc.
  for (auto& [id, v] : vistas) {
    if (v.size() >= 2) {
      Eigen::Vector3d X = verdad_en_modelo(s, altura, id) + Eigen::Vector3d(ruido(), ruido(), ruido());
      m.puntos[m.n_puntos] = PuntoDeModelo{id, 0, X.x(), X.y(), X.z(), 1.0f, 0.0f};
      EntradaIndice e{id, 0, m.n_puntos++, kTipoPunto};
      relorient::inserta_creciendo16(&m.indice, e);
    } else {
      // The single observation is stored as its photograph and its index there, not as
      // coordinates.
      m.rayos_simples[m.n_rayos_simples] = RayoSimple{id, v[0].first, v[0].second};
      EntradaIndice e{id, 0, m.n_rayos_simples++, kTipoRayo};
      relorient::inserta_creciendo16(&m.indice, e);
    }
  }
  return m;
}

Escena tira_escena(uint32_t n_fotos, double sigma, uint32_t semilla, uint32_t puntos_por_foto) {
  Escena s(0.153);
  // The ground reaches 500 m beyond the first and last centres: three photographs at x = 0, 600
  // and 1200 get points from -500 to 1700.
  s.puntos_aleatorios(puntos_por_foto * n_fotos, 1, {-500, -500, -50}, {600.0 * n_fotos - 100, 500, 50}, semilla);
  // The factor f % 2 shifts only odd photographs sideways, by 15 m for the second and 45 m for the
  // fourth, so the centres are not on one line.
  for (uint32_t f = 0; f < n_fotos; ++f)
    s.agrega_foto({600.0 * f, 15.0 * f * (f % 2), 1500 + 5.0 * f}, rotacion_opk(0.01 * (f % 3), -0.015, 0.1 + 0.01 * f));
  s.observa(0.6, sigma, semilla + 1);
  return s;
}

// One contiguous copy lets the tests compare the observations byte by byte before and after a
// call.
std::vector<ObservacionImagen> copia_obs(Escena& s) {
  std::vector<ObservacionImagen> r;
  for (uint32_t f = 0; f < s.n_fotos(); ++f) r.insert(r.end(), s.observaciones(f).begin(), s.observaciones(f).end());
  return r;
}

double error_bloque(Escena& s, const Modelo& m) {
  std::vector<Eigen::Vector3d> a, b;
  for (uint32_t i = 0; i < m.n_puntos; ++i) {
    const EntradaIndice* e = relorient::busca_hash<EntradaIndice>(m.indice, m.puntos[i].id);
    // Rejected points keep their record in puntos, so the index type decides which ones count.
    if (e == nullptr || e->tipo != kTipoPunto) continue;
    a.emplace_back(m.puntos[i].X, m.puntos[i].Y, m.puntos[i].Z);
    b.push_back(s.punto(m.puntos[i].id));
  }
  for (uint32_t f = 0; f < m.n_fotos; ++f) {
    a.emplace_back(m.fotos[f].X, m.fotos[f].Y, m.fotos[f].Z);
    for (uint32_t g = 0; g < s.n_fotos(); ++g)
      if (s.foto(g) == m.fotos[f].foto) b.push_back(s.verdad(g).C);
  }
  return error_semejanza(a, b);
}

Bloque::~Bloque() { libera_modelo(m); }
