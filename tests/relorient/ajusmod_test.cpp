// ajusmod on models built from synthetic strips with known truth: exact and
// noisy data, the datum masks, the end codes, the unit convention, invalid
// models and allocation failure at every allocation; plus the packed solver
// against Eigen and the connection bytes against brute force.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstring>
#include <random>

#include "BVcrt.h"
#include "ajuste_modelo.h"
#include "empaquetada.h"
#include "modelo_escena.h"
#include "tabla_hash.h"
#include "relorient.h"
#include "verifica_modelo.h"

namespace {

constexpr double kC = 0.153;
// Base height of the photographs. The same value goes to modelo_de_escena and verdad_en_modelo,
// because results and truth can only be compared in the same model frame.
constexpr double kH = 1500;

// Builds a strip with photographs 600 apart in X, each a little higher, further aside and turned
// differently from the one before. The box of points grows with the strip: for three photographs X
// runs from -400 to 1800. Points and noise use different seeds, and observa comes last because it
// needs both points and photographs.
Escena tira(uint32_t n_fotos, double sigma = 0, uint32_t semilla = 5, uint32_t puntos = 150) {
  Escena s(kC);
  s.puntos_aleatorios(puntos, 1, {-400, -500, -50}, {600.0 * n_fotos, 500, 50}, semilla);
  for (uint32_t f = 0; f < n_fotos; ++f)
    s.agrega_foto({600.0 * f, 20.0 * f, kH + 10.0 * f}, rotacion_opk(0.02 * f, -0.015, 0.1 + 0.03 * f));
  s.observa(0.8, sigma, semilla + 7);
  return s;
}

// Pairs each model point with its truth by id, so position i is the same point in both lists
// whatever order the model keeps.
double error_puntos(Escena& s, const Modelo& m) {
  std::vector<Eigen::Vector3d> a, b;
  for (uint32_t i = 0; i < m.n_puntos; ++i) {
    a.emplace_back(m.puntos[i].X, m.puntos[i].Y, m.puntos[i].Z);
    b.push_back(verdad_en_modelo(s, kH, m.puntos[i].id));
  }
  return error_semejanza(a, b);
}

// Releases the model at the end of its scope, also when an ASSERT returns early. The tests declare
// the scene first, so it outlives the model.
struct ConModelo {
  Modelo m;
  explicit ConModelo(Modelo x) : m(x) {}
  ~ConModelo() { libera_modelo(m); }
};

// Nearly exact data (0.1 um of noise): exact data would end on the
// rounding floor of the sum of squares, where the last iterate is as likely
// worse than the best as not.
TEST(Ajusmod, ExactDataFromPerturbedStart) {
  for (uint32_t n : {2u, 3u, 5u}) {
    SCOPED_TRACE(n);
    Escena s = tira(n, 1e-7);
    ConModelo cm(modelo_de_escena(s, kH, 3e-3, 17));
    // Kept to show byte by byte that the adjustment leaves the host's observations alone.
    auto antes = copia_obs(s);
    EstadoAjuste e{};
    ajusmod(&e, &cm.m, nullptr, 0);
    EXPECT_EQ(e.codigo, 0);
    EXPECT_EQ(verifica_modelo(cm.m), "");
    EXPECT_LT(error_puntos(s, cm.m), 1e-5);
    // Twice the noise of 1e-7 put into the scene.
    EXPECT_LT(e.sigma0, 2e-7f);  // host units (m)
    auto despues = copia_obs(s);
    EXPECT_EQ(std::memcmp(antes.data(), despues.data(), antes.size() * sizeof(ObservacionImagen)), 0);
    // Already adjusted: the next call stops at its first stop test.
    EstadoAjuste e2{};
    ajusmod(&e2, &cm.m, nullptr, 0);
    EXPECT_EQ(e2.codigo, 0);
    EXPECT_EQ(e2.iteraciones, 2);
  }
}

// With 300 points the estimate has to fall within 15 percent of the noise, from 2.55e-6 to
// 3.45e-6.
TEST(Ajusmod, NoisyDataSigmaMatchesNoise) {
  const double sigma = 3e-6;
  Escena s = tira(4, sigma, 9, 300);
  ConModelo cm(modelo_de_escena(s, kH, 1e-3, 3));
  EstadoAjuste e{};
  ajusmod(&e, &cm.m, nullptr, 0);
  EXPECT_EQ(e.codigo, 0);
  EXPECT_GT(e.sigma0, 0.85 * sigma);
  EXPECT_LT(e.sigma0, 1.15 * sigma);
  EXPECT_GT(e.residuo_maximo, e.sigma0);
  EXPECT_GE(e.razon, 1.0f);
  EXPECT_EQ(verifica_modelo(cm.m), "");
}

// A rejected point keeps its slot and takes part; a single ray does not.
TEST(Ajusmod, RejectedPointsTakePartSingleRaysDoNot) {
  Escena s = tira(3, 1e-7);
  ConModelo cm(modelo_de_escena(s, kH, 0, 1));
  Modelo& m = cm.m;
  // Slot 0 becomes a rejected point, moved off its true place.
  const uint32_t id = m.puntos[0].id;
  // Finds the first two observations of the point. A rejected record needs a photograph and an
  // observation index for both rays, and kSinIndice marks those not found yet.
  uint32_t fa = kSinIndice, oa = 0, fb = kSinIndice, ob = 0;
  for (uint32_t f = 0; f < m.n_fotos; ++f)
    for (uint32_t k = 0; k < m.fotos[f].foto->n_observaciones; ++k)
      if (m.fotos[f].foto->observaciones[k].punto == id) {
        if (fa == kSinIndice) {
          fa = f;
          oa = k;
        } else if (fb == kSinIndice) {
          fb = f;
          ob = k;
        }
      }
  ASSERT_NE(fb, kSinIndice);
  // The model takes over this list, with room for four records and one in use, and libera_modelo
  // receives it with the rest.
  m.rechazados = static_cast<PuntoRechazado*>(std::malloc(4 * sizeof(PuntoRechazado)));
  m.cap_rechazados = 4;
  m.rechazados[0] = PuntoRechazado{id, 0, fa, oa, fb, ob};
  m.n_rechazados = 1;
  // The index must agree with the new list: the entry of this id now has the rejected type and its
  // position among the rejected records, which is 0.
  auto* e = relorient::busca_hash<EntradaIndice>(m.indice, id);
  e->tipo = kTipoRechazado;
  e->posicion = 0;
  // Moved by 0.01, so ending within 1e-5 of the truth shows that the point was adjusted.
  m.puntos[0].Z += 0.01;
  ASSERT_EQ(verifica_modelo(m), "");
  // Copied before the call to compare the number of single rays afterwards.
  std::vector<RayoSimple> rayos(m.rayos_simples, m.rayos_simples + m.n_rayos_simples);
  EstadoAjuste est{};
  ajusmod(&est, &m, nullptr, 0);
  EXPECT_EQ(est.codigo, 0);
  EXPECT_LT((Eigen::Vector3d(m.puntos[0].X, m.puntos[0].Y, m.puntos[0].Z) - verdad_en_modelo(s, kH, id)).norm(), 1e-5);
  EXPECT_EQ(m.n_rayos_simples, rayos.size());
  EXPECT_EQ(verifica_modelo(m), "");
}

TEST(Ajusmod, ZeroRedundancyGivesZeroSigma) {
  Escena s(kC);
  // Ids 10 to 14. The last point goes to Y = -100, so the five do not lie on a line.
  for (uint32_t i = 0; i < 5; ++i) s.agrega_punto(10 + i, {100.0 * i, 50.0 * (i % 2) - 100 * (i == 4), 10.0 * i});
  s.agrega_foto({0, 0, kH}, rotacion_opk(0.01, 0, 0.1));
  s.agrega_foto({600, 0, kH}, rotacion_opk(0, 0.01, 0.1));
  s.observa(0.9);
  ConModelo cm(modelo_de_escena(s, kH, 1e-3, 2));
  ASSERT_EQ(cm.m.n_puntos, 5u);  // u = 3*5 + 5 = 2 * 10 observations
  EstadoAjuste e{};
  ajusmod(&e, &cm.m, nullptr, 0);
  EXPECT_EQ(e.codigo, 0);
  EXPECT_EQ(e.sigma0, 0.0f);
  EXPECT_EQ(e.razon, 0.0f);
  // With no redundancy there is no ratio to rank by, and the first point is reported.
  EXPECT_EQ(e.punto_peor, cm.m.puntos[0].id);
}

TEST(Ajusmod, DisconnectedPhotographIsCodeOneAndChangesNothing) {
  Escena s = tira(3);
  // This photograph sees only the two points added next, far from the strip, so no point ties it
  // to the others. The scene is then observed again to include them.
  s.agrega_foto({50000, 0, kH}, rotacion_opk(0, 0, 0));
  s.agrega_punto(9000, {50000, 0, 0});
  s.agrega_punto(9001, {50010, 0, 0});
  s.observa(0.8);
  ConModelo cm(modelo_de_escena(s, kH, 1e-3, 1));
  auto copia = copia_modelo(cm.m);
  auto antes = copia_obs(s);
  EstadoAjuste e{};
  ajusmod(&e, &cm.m, nullptr, 0);
  EXPECT_EQ(e.codigo, 1);
  EXPECT_STREQ(relorient_mensaje_estado(&e), "not connected by common points");
  EXPECT_EQ(compara_modelo(cm.m, copia), "");
  auto despues = copia_obs(s);
  EXPECT_EQ(std::memcmp(antes.data(), despues.data(), antes.size() * sizeof(ObservacionImagen)), 0);
}

TEST(Ajusmod, FailedFirstSolveKeepsTheInitialState) {
  Escena s = tira(3);
  ConModelo cm(modelo_de_escena(s, kH, 1e-3, 1));
  // One coordinate that is not a number spoils the first solve, before any iteration counts.
  cm.m.puntos[4].Z = NAN;
  auto copia = copia_modelo(cm.m);
  EstadoAjuste e{};
  ajusmod(&e, &cm.m, nullptr, 0);
  EXPECT_EQ(e.codigo, 10);
  EXPECT_EQ(e.iteraciones, 0);
  EXPECT_EQ(compara_modelo(cm.m, copia), "");
}

// Each pass starts from a fresh model and breaks one field, so code 5 has a single cause.
TEST(Ajusmod, InvalidModelsAreRefused) {
  Escena s = tira(2);
  for (int caso = 0; caso < 4; ++caso) {
    SCOPED_TRACE(caso);
    ConModelo cm(modelo_de_escena(s, kH, 0, 1));
    auto& m = cm.m;
    uint32_t guardado = 0;
    // The swap sets the capacity to 0 and keeps the old value. It is put back after the check,
    // before the model is released.
    if (caso == 0) std::swap(guardado, m.cap_puntos);           // count above capacity
    if (caso == 1) m.rayos_simples[0].observacion = 100000;     // observation out of range
    if (caso == 2) static_cast<EntradaIndice*>(m.indice.entradas)[0].siguiente = 1u << 30;  // broken chain
    if (caso == 3) m.indice.n += 1;                             // count of entries wrong
    EstadoAjuste e{};
    ajusmod(&e, &m, nullptr, 0);
    EXPECT_EQ(e.codigo, 5);
    if (caso == 0) std::swap(guardado, m.cap_puntos);
  }
  EstadoAjuste e{};
  ajusmod(&e, nullptr, nullptr, 0);
  EXPECT_EQ(e.codigo, 5);
}

// Raises k until a run makes fewer than k allocations. The same model serves every pass, which
// works because a failed run leaves it untouched; only the last run adjusts it.
TEST(Ajusmod, EveryAllocationFailureLeavesModelAndHostUnchanged) {
  Escena s = tira(3, 0, 5, 60);
  ConModelo cm(modelo_de_escena(s, kH, 1e-3, 4));
  auto copia = copia_modelo(cm.m);
  auto antes = copia_obs(s);
  for (uint64_t k = 1;; ++k) {
    EstadoAjuste e{};
    bvcrt_falla_asignacion(k, 0);
    ajusmod(&e, &cm.m, nullptr, 0);
    uint64_t hechas = bvcrt_cuenta_asignaciones();
    bvcrt_falla_asignacion(0, 0);
    if (hechas < k) {
      EXPECT_EQ(e.codigo, 0);
      // Guards against a loop that ends early without having tested the allocations.
      EXPECT_GT(k, 10u);
      break;
    }
    ASSERT_EQ(e.codigo, -2) << "allocation " << k;
    ASSERT_EQ(compara_modelo(cm.m, copia), "") << "allocation " << k;
    auto despues = copia_obs(s);
    ASSERT_EQ(std::memcmp(antes.data(), despues.data(), antes.size() * sizeof(ObservacionImagen)), 0);
  }
}

TEST(Ajusmod, DatumMasks) {
  // Centres: photograph 1 offset mostly in x, photograph 3 mostly in y of photograph 1.
  FotoDeModelo f[4] = {};
  f[1].X = 1;
  f[2].X = 2;
  f[3].X = 1.1;
  f[3].Y = 1;
  struct Caso {
    const char* nombre;
    // A 4 by 4 table by rows, where a 1 at 4 * i + j means photographs i and j are connected.
    uint8_t con[16];
    bool ok;
    uint32_t masc[4];
  };
  // Photograph 0 gets 63, all six bits. One tied to a single earlier photograph gets one bit for
  // the larger offset, 1 for x and 2 for y: in the chain, photograph 3 differs from 2 by -0.9 in x
  // and 1 in y, giving 2. One tied to two connected photographs gets 0. The island splits into two
  // pairs and is refused.
  const Caso casos[] = {
      {"chain", {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0}, true, {63, 1, 1, 2}},
      {"triangle", {0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0}, true, {63, 1, 0, 2}},
      {"full", {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0}, true, {63, 1, 0, 0}},
      {"island", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}, false, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    uint32_t m[4];
    ASSERT_EQ(relorient::mascaras_datum(c.con, 4, f, m), c.ok ? 0 : 1);
    if (!c.ok) continue;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i], c.masc[i]) << i;
  }
}

TEST(Empaquetada, SolvesLikeEigen) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (uint32_t m : {1u, 2u, 6u, 13u}) {
    Eigen::MatrixXd A = Eigen::MatrixXd::NullaryExpr(m, m, [&]() { return u(rng); });
    // Adding the identity makes the matrix positive definite, so the factorisation must succeed.
    Eigen::MatrixXd S = A * A.transpose() + Eigen::MatrixXd::Identity(m, m);
    Eigen::VectorXd b = Eigen::VectorXd::NullaryExpr(m, [&]() { return u(rng); });
    std::vector<double> p;
    // Upper triangle by rows: for m = 2 the order is (0,0), (0,1), (1,1).
    for (uint32_t i = 0; i < m; ++i)
      for (uint32_t j = i; j < m; ++j) p.push_back(S(i, j));
    ASSERT_EQ(factoriza_empaquetada(p.data(), static_cast<int32_t>(m)), 0);
    std::vector<double> x(b.data(), b.data() + m);
    // Needs the factor that the previous call left in p, and replaces the right side in x by the
    // solution.
    resuelve_empaquetada(p.data(), m, x.data());
    Eigen::VectorXd ref = S.llt().solve(b);
    for (uint32_t i = 0; i < m; ++i) EXPECT_NEAR(x[i], ref[i], 1e-10 * (1 + std::fabs(ref[i])));
  }
  double sing[3] = {1, 1, 1};  // [[1, 1], [1, 1]]: second pivot 0
  EXPECT_EQ(factoriza_empaquetada(sing, 2), 1);
}

// Groups hold 0 to 4 elements from 0 to 15, and fin holds the running end of each one in elem. An
// empty group repeats the previous end.
TEST(Empaquetada, ConnectionBytesMatchBruteForce) {
  std::mt19937 rng(8);
  for (uint32_t grupos : {2u, 5u, 9u}) {
    std::vector<uint32_t> fin, elem;
    std::vector<std::vector<uint32_t>> g(grupos);
    for (uint32_t k = 0; k < grupos; ++k) {
      uint32_t c = std::uniform_int_distribution<uint32_t>(0, 4)(rng);
      for (uint32_t i = 0; i < c; ++i) g[k].push_back(std::uniform_int_distribution<uint32_t>(0, 15)(rng));
      elem.insert(elem.end(), g[k].begin(), g[k].end());
      fin.push_back(static_cast<uint32_t>(elem.size()));
    }
    // One byte per pair, 10 for 5 groups. The initial 7 is neither valid answer, so a byte left
    // unwritten fails.
    std::vector<uint8_t> out(grupos * (grupos - 1) / 2, 7);
    ASSERT_TRUE(matriz_conexion(out.data(), grupos, fin.data(), elem.data(), 16));
    // q follows the output order: (0,1), (0,2) and so on, then the pairs of group 1.
    for (uint32_t i = 0, q = 0; i < grupos; ++i)
      for (uint32_t j = i + 1; j < grupos; ++j, ++q) {
        bool comparte = false;
        for (uint32_t a : g[i])
          for (uint32_t b : g[j]) comparte = comparte || a == b;
        EXPECT_EQ(out[q], comparte ? 1 : 0) << i << "," << j;
      }
  }
}

}  // namespace
