// fotfot on synthetic photo pairs with known truth: every method path, the
// status codes, the entry checks, the unit convention and allocation failure
// at every allocation. The model invariants are checked after every call.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "BVcrt.h"
#include "escena.h"
#include "relorient.h"
#include "tabla_hash.h"
#include "verifica_modelo.h"

namespace {

constexpr double kC = 0.153;  // principal distance, m
// Exact data through a single-precision final adjustment: relative error of
// the model shape against the truth after a similarity.
constexpr double kTolForma = 1e-5;

struct Par {
  double o1, p1, k1, o2, p2, k2;
  Eigen::Vector3d C2;
};

// Aerial pair: photograph 1 at (0, 0, 1500) m, 1 km^2 of ground with +-50 m relief.
Escena escena_aerea(const Par& par, uint32_t n_puntos, double c = kC, double sigma = 0, uint32_t semilla = 3) {
  Escena e(c);
  e.puntos_aleatorios(n_puntos, 1, {-200, -400, -50}, {800, 400, 50}, semilla);
  e.agrega_foto({0, 0, 1500}, rotacion_opk(par.o1, par.p1, par.k1));
  e.agrega_foto(par.C2, rotacion_opk(par.o2, par.p2, par.k2));
  e.observa(0.8, sigma, semilla + 1);
  return e;
}

const Par kVertical{0.02, -0.01, 0.3, -0.03, 0.02, 0.35, {600, 30, 1510}};
const Par kInclinado{0.3, -0.2, 0.4, -0.1, 0.35, 0.5, {600, -150, 1600}};

struct Resultado {
  Modelo m{};
  EstadoAjuste e{};
  ~Resultado() { libera_modelo(m); }
};

// Shape of the model points against the truth, and the relative orientation.
void comprueba_verdad(Escena& s, const Modelo& m, double tol) {
  std::vector<Eigen::Vector3d> mod, ver;
  for (uint32_t i = 0; i < m.n_puntos; ++i) {
    const EntradaIndice* e = relorient::busca_hash<EntradaIndice>(m.indice, m.puntos[i].id);
    if (e == nullptr || e->tipo != kTipoPunto) continue;
    mod.emplace_back(m.puntos[i].X, m.puntos[i].Y, m.puntos[i].Z);
    EXPECT_LT(m.puntos[i].Z, 0);  // in front
    ver.push_back(s.punto(m.puntos[i].id));
  }
  ASSERT_GE(mod.size(), 5u);
  EXPECT_LT(error_semejanza(mod, ver), tol);
  const FotoVerdad &v1 = s.verdad(0), &v2 = s.verdad(1);
  Eigen::Matrix3d Rrel = v2.R * v1.R.transpose();
  Eigen::Vector3d base = (v1.R * (v2.C - v1.C)).normalized();
  Eigen::Matrix3d R;
  for (int i = 0; i < 9; ++i) R(i / 3, i % 3) = m.fotos[1].R[i];
  EXPECT_LT((R - Rrel).cwiseAbs().maxCoeff(), tol);
  Eigen::Vector3d b(m.fotos[1].X, m.fotos[1].Y, m.fotos[1].Z);
  EXPECT_LT((b.normalized() - base).norm(), tol);  // the sign too: points in front
}

TEST(Fotfot, RecoversTruthOnEveryPath) {
  struct Caso {
    const char* nombre;
    const Par* par;
    uint32_t puntos;  // ground points generated (common ones are most of them)
    int32_t metodo;
  };
  const Caso casos[] = {
      {"auto_direct", &kVertical, 40, 0},  {"iterative", &kVertical, 40, 1}, {"direct", &kVertical, 40, 2},
      {"tilted_direct", &kInclinado, 40, 2}, {"tilted_auto", &kInclinado, 40, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Escena s = escena_aerea(*c.par, c.puntos);
    Resultado r;
    fotfot(&r.m, &r.e, s.foto(0), s.foto(1), c.metodo, 5, 3e-6f, 0);
    ASSERT_EQ(r.e.codigo, 0);
    EXPECT_EQ(verifica_modelo(r.m), "");
    EXPECT_EQ(r.m.n_fotos, 2u);
    EXPECT_EQ(r.m.n_rechazados, 0u);
    comprueba_verdad(s, r.m, kTolForma);
    // Median depth 1.
    std::vector<double> z;
    for (uint32_t i = 0; i < r.m.n_puntos; ++i) z.push_back(r.m.puntos[i].Z);
    double cerca = 1;
    for (double v : z) cerca = std::fmin(cerca, std::fabs(v + 1));
    EXPECT_LT(cerca, 1e-15);
    EXPECT_LT(r.e.sigma0, 1e-6f);
  }
}

TEST(Fotfot, SmallPointCounts) {
  // n common points from a sub-set of the scene's observations of photograph 1.
  for (uint32_t n : {5u, 6u, 7u, 8u, 11u}) {
    for (int32_t metodo : {0, 1, 2}) {
      SCOPED_TRACE("n=" + std::to_string(n) + " metodo=" + std::to_string(metodo));
      Escena s = escena_aerea(kVertical, 60, kC, 0, 11);
      auto& o1 = s.observaciones(0);
      std::vector<ObservacionImagen> comunes;
      for (auto& o : o1) {
        bool en2 = false;
        for (auto& q : s.observaciones(1)) en2 = en2 || q.punto == o.punto;
        if (en2 && comunes.size() < n) comunes.push_back(o);
      }
      o1 = comunes;
      s.refresca();
      Resultado r;
      fotfot(&r.m, &r.e, s.foto(0), s.foto(1), metodo, 0x8000u, 3e-6f, 0);
      ASSERT_EQ(r.e.codigo, 0);
      EXPECT_EQ(r.m.n_puntos, n);
      EXPECT_EQ(verifica_modelo(r.m), "");
      if (n == 5) {
        EXPECT_EQ(r.e.sigma0, 0.0f);
      }
      comprueba_verdad(s, r.m, n >= 7 ? kTolForma : 1e-3);
    }
  }
}

TEST(Fotfot, FewerThanFiveCommonPointsIsCodeOne) {
  Escena s = escena_aerea(kVertical, 60);
  auto& o1 = s.observaciones(0);
  o1.resize(4);
  s.refresca();
  Resultado r;
  fotfot(&r.m, &r.e, s.foto(0), s.foto(1), 0, 0, 3e-6f, 0);
  EXPECT_EQ(r.e.codigo, 1);
  EXPECT_EQ(r.e.iteraciones, kRelCausaPocosComunes);
  EXPECT_STREQ(relorient_mensaje_estado(&r.e), "too few common points");
  EXPECT_EQ(r.m.fotos, nullptr);
}

TEST(Fotfot, RefusesReservedIds) {
  for (uint32_t id : {0xFFFFFFFFu, 0x80000000u, 0x9abcdef0u}) {
    Escena s = escena_aerea(kVertical, 30);
    s.observaciones(1)[2].punto = id;
    s.refresca();
    Resultado r;
    r.m.anfitrion = 77;
    fotfot(&r.m, &r.e, s.foto(0), s.foto(1), 0, 0, 3e-6f, 0);
    EXPECT_EQ(r.e.codigo, 5);
    EXPECT_EQ(r.m.anfitrion, 77u);
    EXPECT_EQ(r.m.puntos, nullptr);
  }
}

TEST(Fotfot, RefusesThePhotographTwice) {
  // Regression: a photograph oriented relative to itself came back as code 0.
  Escena s = escena_aerea(kVertical, 30);
  Resultado r;
  fotfot(&r.m, &r.e, s.foto(0), s.foto(0), 0, 0, 3e-6f, 0);
  EXPECT_EQ(r.e.codigo, kRelEntradaInvalida);
  EXPECT_EQ(r.m.fotos, nullptr);
}

TEST(Fotfot, RefusesUnusablePrincipalDistances) {
  for (double c : {0.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
    Escena s = escena_aerea(kVertical, 30);
    s.foto(1)->distancia_principal = c;
    Resultado r;
    fotfot(&r.m, &r.e, s.foto(0), s.foto(1), 0, 0, 3e-6f, 0);
    EXPECT_EQ(r.e.codigo, 5) << c;
  }
}

// A repeated id counts at its first observation only; a wrong n_comunes hint
// is ignored (the common points are always counted).
TEST(Fotfot, RepeatedIdsAndWrongHint) {
  Escena s = escena_aerea(kVertical, 40);
  auto& o1 = s.observaciones(0);
  o1.push_back(o1[3]);
  o1.back().x += 0.001;
  s.observaciones(1).push_back(s.observaciones(1)[0]);
  s.refresca();
  for (uint32_t hint : {0u, 1u, 1000u}) {
    Resultado r;
    fotfot(&r.m, &r.e, s.foto(0), s.foto(1), 0, 5, 3e-6f, hint);
    ASSERT_EQ(r.e.codigo, 0);
    EXPECT_EQ(verifica_modelo(r.m), "");
    comprueba_verdad(s, r.m, kTolForma);
  }
}

TEST(Fotfot, PointsBehindTheCameras) {
  // Points above the cameras project validly but intersect behind both; 20
  // points in all: m > 1 and m > (20 + 3)/8 = 2 fails. The direct solution
  // (unlike the near-vertical approximation) is exact for such points too.
  struct Caso {
    uint32_t detras;
    uint32_t minimo;
    int32_t codigo;
  };
  for (Caso c : {Caso{2, 5, 0}, Caso{3, 5, 4}, Caso{3, 0x8000u, 0}}) {
    SCOPED_TRACE(c.detras);
    Escena s(kC);
    s.puntos_aleatorios(20 - c.detras, 1, {-200, -300, -50}, {700, 300, 50}, 8);
    for (uint32_t i = 0; i < c.detras; ++i) s.agrega_punto(100 + i, {100.0 + 90 * i, 50.0 * i, 4000});
    s.agrega_foto({0, 0, 1500}, rotacion_opk(0.01, 0.02, 0.1));
    s.agrega_foto({600, 20, 1500}, rotacion_opk(-0.01, 0.01, 0.12));
    s.observa(0.9);
    for (uint32_t f = 0; f < 2; ++f)
      for (uint32_t i = 0; i < c.detras; ++i) {
        Eigen::Vector3d u = s.verdad(f).R * (s.punto(100 + i) - s.verdad(f).C);
        ObservacionImagen o{};
        o.punto = 100 + i;
        o.x = -kC * u.x() / u.z();
        o.y = -kC * u.y() / u.z();
        s.observaciones(f).push_back(o);
      }
    s.refresca();
    Resultado r;
    fotfot(&r.m, &r.e, s.foto(0), s.foto(1), 2, c.minimo, 3e-6f, 0);
    EXPECT_EQ(r.e.codigo, c.codigo);
    if (c.codigo == 0) {
      EXPECT_EQ(verifica_modelo(r.m), "");
      EXPECT_EQ(r.m.n_rechazados, c.detras);
      comprueba_verdad(s, r.m, kTolForma);
    }
  }
}

TEST(Fotfot, WeakIntersections) {
  // One very distant point: its rays are almost parallel.
  struct Caso {
    double profundidad;  // m below the cameras
    uint32_t minimo;
    float sigma;
    int32_t codigo;
  };
  const Caso casos[] = {
      {400000, 5, 3e-6f, 2},       // parallax^2 below 0.01 and below w: weak geometry
      {400000, 0x8000u, 3e-6f, 0},  // no per-point checks
      {9000, 0xFFFFu & 0x7FFF, 1e-9f, 3},  // weak but above w: drops below a huge minimum
      {9000, 5, 1e-9f, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    Escena s(kC);
    s.puntos_aleatorios(20, 1, {-200, -300, -50}, {700, 300, 50}, 9);
    s.agrega_punto(500, {300, 10, 1500 - c.profundidad});
    s.agrega_foto({0, 0, 1500}, rotacion_opk(0.01, 0.02, 0.1));
    s.agrega_foto({600, 20, 1500}, rotacion_opk(-0.01, 0.01, 0.12));
    s.observa(0.9);
    Resultado r;
    uint32_t minimo = c.codigo == 3 ? 21 : c.minimo;
    fotfot(&r.m, &r.e, s.foto(0), s.foto(1), 2, minimo, c.sigma, 0);
    EXPECT_EQ(r.e.codigo, c.codigo);
    if (c.codigo == 0) {
      EXPECT_EQ(verifica_modelo(r.m), "");
    }
  }
}

// The host's coordinates are only read; a principal distance other than 1
// gives the same model as coordinates already divided by it.
TEST(Fotfot, UnitConvention) {
  Escena s = escena_aerea(kInclinado, 40, kC);
  std::vector<ObservacionImagen> antes0 = s.observaciones(0), antes1 = s.observaciones(1);
  Resultado r;
  fotfot(&r.m, &r.e, s.foto(0), s.foto(1), 0, 5, 3e-6f, 0);
  ASSERT_EQ(r.e.codigo, 0);
  EXPECT_EQ(std::memcmp(antes0.data(), s.observaciones(0).data(), antes0.size() * sizeof(ObservacionImagen)), 0);
  EXPECT_EQ(std::memcmp(antes1.data(), s.observaciones(1).data(), antes1.size() * sizeof(ObservacionImagen)), 0);
  Escena u = escena_aerea(kInclinado, 40, 1.0);
  Resultado r1;
  fotfot(&r1.m, &r1.e, u.foto(0), u.foto(1), 0, 5, static_cast<float>(3e-6 / kC), 0);
  ASSERT_EQ(r1.e.codigo, 0);
  ASSERT_EQ(r1.m.n_puntos, r.m.n_puntos);
  for (uint32_t i = 0; i < r.m.n_puntos; ++i) {
    EXPECT_NEAR(r.m.puntos[i].X, r1.m.puntos[i].X, 1e-9);
    EXPECT_NEAR(r.m.puntos[i].Z, r1.m.puntos[i].Z, 1e-9);
  }
}

TEST(Fotfot, NoisySigmaMatchesTheNoise) {
  const double sigma = 3e-6;  // m in the image
  double suma = 0;
  const int replicas = 20;
  for (int k = 0; k < replicas; ++k) {
    Escena s = escena_aerea(kVertical, 80, kC, sigma, 100 + k);
    Resultado r;
    fotfot(&r.m, &r.e, s.foto(0), s.foto(1), 0, 5, static_cast<float>(sigma), 0);
    ASSERT_EQ(r.e.codigo, 0);
    ASSERT_EQ(verifica_modelo(r.m), "");
    suma += r.e.sigma0;
  }
  // sigma0 is in units of the principal distance. The intersection residual
  // measures the planimetric ray gap, about sigma/c for one coordinate.
  double media = suma / replicas * kC;
  EXPECT_GT(media, 0.5 * sigma);
  EXPECT_LT(media, 2.0 * sigma);
}

TEST(Fotfot, EveryAllocationFailureGivesMinusTwo) {
  Escena s = escena_aerea(kVertical, 30);
  for (int persistente = 0; persistente < 2; ++persistente) {
    for (uint64_t k = 1;; ++k) {
      Resultado r;
      bvcrt_falla_asignacion(k, persistente);
      fotfot(&r.m, &r.e, s.foto(0), s.foto(1), 0, 5, 3e-6f, 0);
      uint64_t hechas = bvcrt_cuenta_asignaciones();
      bvcrt_falla_asignacion(0, 0);
      if (hechas < k) {  // no failure was injected: the normal result
        EXPECT_EQ(r.e.codigo, 0);
        EXPECT_GT(k, 10u);
        break;
      }
      ASSERT_EQ(r.e.codigo, -2) << "allocation " << k;
      EXPECT_EQ(r.m.fotos, nullptr);
      EXPECT_EQ(r.m.indice.entradas, nullptr);
    }
  }
}

}  // namespace
