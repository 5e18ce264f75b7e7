// The studentised robust chain on simulated blocks with known truth
// (tools/genera_bloque.py): on clean data it ends where least squares ends,
// observations without redundancy (two-ray points) included; with planted
// gross errors it finds them (their residuals near the planted size, their
// weights down) and ends closer to the truth than least squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ajuste_prueba.h"
#include "ejecucion.h"
#include "estado_ajuste.h"

using namespace prueba;
using namespace blockadj;

namespace {

struct Observador {
  explicit Observador(ObservadorFase f) { pon_observador_fase(f); }
  ~Observador() { pon_observador_fase(nullptr); }
};

using Vec3 = std::array<double, 3>;

// The simulator's files and truth, read by the test itself.
struct Simulado {
  Carpeta c;
  std::map<std::string, Vec3> centros, puntos;  // true centres and points
  struct Grosero {
    std::string foto, punto;
    double du, dv;  // measurement units (pixels)
  };
  std::vector<Grosero> groseros;

  Simulado(const std::string& nombre, const std::string& opciones) : c(nombre) {
    std::string orden = "python3 '" + std::string(BELVANE_SOURCE_DIR) + "/tools/genera_bloque.py' " + opciones +
                        " --sin-gps '" + c.ruta("") + "' > /dev/null";
    EXPECT_EQ(std::system(orden.c_str()), 0);
    std::ifstream f(c.ruta("verdad.txt"));
    std::string linea, seccion;
    while (std::getline(f, linea)) {
      if (linea.empty() || linea[0] == '#') continue;
      if (linea[0] == '-') {
        seccion = linea;
        continue;
      }
      std::istringstream l(linea);
      if (seccion == "-groseros") {
        Grosero g;
        if (l >> g.foto >> g.punto >> g.du >> g.dv) groseros.push_back(g);
        continue;
      }
      if (!seccion.empty()) continue;
      std::string n;
      std::vector<double> x;
      double t;
      l >> n;
      while (l >> t) x.push_back(t);
      if (x.size() == 6) centros[n] = {x[0], x[1], x[2]};
      if (x.size() == 3) puntos[n] = {x[0], x[1], x[2]};
    }
    EXPECT_GT(puntos.size(), 100u);
  }
  void prepara(Ajuste& a, uint8_t estimador) const {
    a.fotogramas = u16(c.ruta("bloque.fot"));
    a.aproximados = u16(c.ruta("bloque.apr"));
    a.apoyo = u16(c.ruta("bloque.apy"));
    a.camara = u16(c.ruta("bloque.int"));
    a.con_apoyo = a.con_camara = true;
    a.sigmas = SigmasApriori{0.3f, 0.01f, 0.02f, 0.05f, 0.05f, 0.003f, 0.005f};  // as its job file (pixels, gon)
    a.estimador = OpcionesEstimador{};
    a.estimador.tipo = estimador;
    for (auto& g : a.estimador.grupos) g[0] = 1, g[1] = 4;  // the job's defaults: fitted density, robust weight
  }
};

// What a run leaves at the end of the final precisions.
struct Final {
  float sigma0 = 0;
  std::vector<std::string> nombres;  // points
  std::vector<Vec3> puntos, sigmas;
  std::vector<Vec3> centros;
  struct Obs {
    uint32_t centro, punto, rayos;
    float vx, vy, wx, wy;
  };
  std::vector<Obs> obs;
};
Final g_final;

void guarda_final(EstadoAjuste& e, int fase) {
  if (fase != 9) return;
  const DatosAjuste& a = e.ajuste;
  const DatosDatum& d = e.modelo.datum;
  g_final.sigma0 = a.sigma0;
  for (uint32_t p = 0; p < a.np; ++p) {
    const RegistroPunto& r = e.modelo.bloque.puntos[p];
    g_final.nombres.push_back(r.nombre.nombre);
    g_final.puntos.push_back({r.X, r.Y, r.Z});
    Vec3 s{0, 0, 0};
    if (a.con_precisiones)
      for (int c = 0; c < 3; ++c) s[c] = a.sigma0 * std::sqrt(a.conj.S_pp[9 * size_t{p} + 4 * c]);
    g_final.sigmas.push_back(s);
  }
  for (uint32_t i = 0; i < a.n; ++i) {
    const RegistroCentro& r = e.modelo.bloque.centros[i];
    g_final.centros.push_back({r.X, r.Y, r.Z});
  }
  for (uint32_t o = 0; o < a.no; ++o) {
    uint32_t p = d.observaciones[o].punto, rayos = 0;
    for (uint32_t k = d.Ppios_PuntoM_en_CP[p]; d.PuntoM_en_CentroProy[k].observacion != kNinguno; ++k) ++rayos;
    g_final.obs.push_back({d.observaciones[o].centro, p, rayos, a.v_foto[2 * size_t{o}], a.v_foto[2 * size_t{o} + 1],
                           a.w_foto[2 * size_t{o}], a.w_foto[2 * size_t{o} + 1]});
  }
}

Final corre(Ajuste& a) {
  g_final = Final{};
  Observador o(guarda_final);
  EXPECT_EQ(a.ejecuta(), kAjusteBien) << a.texto();
  return g_final;
}

// Root mean square of the tie points' errors against the truth, per component.
double error_cuadratico(const Final& r, const Simulado& s) {
  double suma = 0;
  int n = 0;
  for (size_t p = 0; p < r.puntos.size(); ++p) {
    auto it = s.puntos.find(r.nombres[p]);
    if (it == s.puntos.end()) continue;
    for (int c = 0; c < 3; ++c) {
      if (!(r.sigmas[p][c] > 1e-9)) continue;  // fixed control components
      double e = r.puntos[p][c] - it->second[c];
      suma += e * e;
      ++n;
    }
  }
  EXPECT_GT(n, 300);
  return std::sqrt(suma / n);
}

}  // namespace

// Noise only: a two-ray point's coordinates along its base have no
// redundancy, so their studentised residuals are rounding noise; the robust
// chain must neither reject them nor end singular, and ends where least
// squares ends, as close to the truth.
TEST(RobustoSimulado, CleanBlockEndsWhereLeastSquaresEnds) {
  Simulado s("limpio", "--pasadas 10 --fotos 40");
  if (HasFailure()) return;
  Ajuste mc, rob;
  s.prepara(mc, 0);
  s.prepara(rob, 1);
  Final a = corre(mc);
  Final b = corre(rob);
  if (HasFailure()) return;
  ASSERT_EQ(a.puntos.size(), b.puntos.size());
  ASSERT_EQ(a.obs.size(), b.obs.size());
  size_t dos_rayos = 0;
  for (const auto& o : b.obs) dos_rayos += o.rayos == 2;
  EXPECT_GT(dos_rayos, 100u);
  // The two solutions differ by a small part of the points' precisions...
  double mayor = 0, suma = 0;
  int n = 0;
  for (size_t p = 0; p < a.puntos.size(); ++p)
    for (int c = 0; c < 3; ++c) {
      if (!(a.sigmas[p][c] > 1e-9)) continue;
      double z = std::fabs(a.puntos[p][c] - b.puntos[p][c]) / a.sigmas[p][c];
      mayor = std::max(mayor, z);
      suma += z * z;
      ++n;
    }
  ASSERT_GT(n, 1000);
  EXPECT_LT(std::sqrt(suma / n), 0.5) << "max " << mayor;
  EXPECT_LT(mayor, 4.0);
  // ... both are about as close to the truth (the robust weights cost some
  // efficiency on clean data), and sigma0 is the same.
  const double e_mc = error_cuadratico(a, s), e_rob = error_cuadratico(b, s);
  EXPECT_LT(e_rob, 1.25 * e_mc) << e_rob << " against " << e_mc;  // measured: 1.13
  EXPECT_NEAR(b.sigma0, a.sigma0, 0.1 * a.sigma0);
  // No observation was rejected to the floors (1e-4 and 5e-5).
  float menor = 1e30f;
  for (const auto& o : b.obs) menor = std::min({menor, o.wx, o.wy});
  EXPECT_GT(menor, 1e-3f);
}

// Gross errors (15 to 40 times the noise) in 1 % of the measurements: least
// squares spreads each over the rays of its point (its residual is the error
// times the redundancy number, 0.3 to 0.7 here); the robust chain puts it
// back on its measurement at points of four rays and more, with the weight
// down, and ends closer to the truth there and in the orientations. (Which
// ray of a two-ray point is wrong cannot be told; at three rays the chain may
// pick the wrong one.)
TEST(RobustoSimulado, PlantedGrossErrorsAreFoundAndDownWeighted) {
  Simulado s("groseros", "--pasadas 4 --fotos 16 --groseros 0.01 --semilla 11");
  if (HasFailure()) return;
  ASSERT_GE(s.groseros.size(), 10u);
  Ajuste mc, rob;
  s.prepara(mc, 0);
  s.prepara(rob, 1);
  Final a = corre(mc);
  Final b = corre(rob);
  if (HasFailure()) return;
  // The photographs by their true centres (the adjusted ones lie within metres of them, the photographs 200 m apart).
  auto foto_de = [&](const Final& r, const std::string& nombre) {
    const Vec3& t = s.centros.at(nombre);
    uint32_t mejor = 0;
    double d = 1e300;
    for (uint32_t i = 0; i < r.centros.size(); ++i) {
      double e = std::hypot(r.centros[i][0] - t[0], r.centros[i][1] - t[1], r.centros[i][2] - t[2]);
      if (e < d) d = e, mejor = i;
    }
    EXPECT_LT(d, 5.0) << nombre;
    return mejor;
  };
  auto obs_de = [&](const Final& r, uint32_t i, uint32_t p) {
    auto it = std::find_if(r.obs.begin(), r.obs.end(), [&](const Final::Obs& o) { return o.centro == i && o.punto == p; });
    EXPECT_NE(it, r.obs.end());
    return it == r.obs.end() ? Final::Obs{} : *it;
  };
  std::map<std::string, uint32_t> indice;
  for (uint32_t p = 0; p < b.nombres.size(); ++p) indice[b.nombres[p]] = p;
  std::vector<float> pesos;
  for (const auto& o : b.obs) pesos.push_back(std::min(o.wx, o.wy));
  std::nth_element(pesos.begin(), pesos.begin() + pesos.size() / 2, pesos.end());
  const float mediana = pesos[pesos.size() / 2];
  const double ruido = 0.3;  // pixels, the unit of the final residuals here
  int vistos = 0, hallados = 0;
  std::string perdidos;
  double suma_mc = 0, suma_rob = 0;
  for (const auto& g : s.groseros) {
    SCOPED_TRACE(g.foto + " " + g.punto);
    const uint32_t p = indice.at(g.punto);
    const Final::Obs om = obs_de(a, foto_de(a, g.foto), p), orb = obs_de(b, foto_de(b, g.foto), p);
    if (orb.rayos < 4) continue;
    ++vistos;
    const double planteado = std::hypot(g.du, g.dv);
    EXPECT_LT(std::hypot(om.vx, om.vy), 0.75 * planteado);  // least squares spreads it
    // Found: the residual is the planted error within the noise, and the
    // component that carries the error has lost its weight.
    const double v = std::hypot(orb.vx, orb.vy);
    const float w = std::fabs(g.du) > std::fabs(g.dv) ? orb.wx : orb.wy;
    if (std::fabs(v - planteado) < 3 * ruido && w < 0.1f * mediana)
      ++hallados;
    else
      perdidos += g.foto + " " + g.punto + ": residual " + std::to_string(v) + " of " + std::to_string(planteado) +
                  ", weight " + std::to_string(w) + "\n";
    auto it = s.puntos.find(g.punto);
    for (int c = 0; c < 3; ++c) {
      suma_mc += std::pow(a.puntos[p][c] - it->second[c], 2);
      suma_rob += std::pow(b.puntos[p][c] - it->second[c], 2);
    }
  }
  ASSERT_GE(vistos, 10);
  EXPECT_GE(hallados, vistos - 1) << perdidos;  // at most one left spread (one of 12, measured)
  EXPECT_LT(suma_rob, 0.8 * suma_mc) << suma_rob << " against " << suma_mc;  // measured: 0.64, the one left spread included
  // The orientations: centres closer to the truth.
  double c_mc = 0, c_rob = 0;
  for (const auto& [nombre, t] : s.centros) {
    const uint32_t ia = foto_de(a, nombre), ib = foto_de(b, nombre);
    for (int c = 0; c < 3; ++c) {
      c_mc += std::pow(a.centros[ia][c] - t[c], 2);
      c_rob += std::pow(b.centros[ib][c] - t[c], 2);
    }
  }
  EXPECT_LT(c_rob, c_mc) << c_rob << " against " << c_mc;
}
