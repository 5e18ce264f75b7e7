// The GPS/INS observation model against its own definition: every attitude
// partial against central differences of the misclosure m (recomputed here in
// double from S = K R RI^T, independent of the kernel), for an identity, a
// half-turn, a quarter-turn and a random mounting and each INS type; the
// cofactor products against the dense quadratic form b^T C b; the axis codes
// and the type-0 conversion.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "BV2D3D.h"
#include "gpsins/modelo_gpsins.h"

using namespace blockadj;

namespace {

using M3 = std::array<double, 9>;
using V3 = std::array<double, 3>;

M3 mul(const M3& A, const M3& B) {
  M3 C{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) C[3 * i + j] += A[3 * i + k] * B[3 * k + j];
  return C;
}
M3 tr(const M3& A) {
  M3 T{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) T[3 * i + j] = A[3 * j + i];
  return T;
}
M3 cayley(V3 g) {
  M3 R;
  MatrizRot_26(g.data(), R.data());
  return R;
}
M3 rz(double k) { return {std::cos(k), std::sin(k), 0, -std::sin(k), std::cos(k), 0, 0, 0, 1}; }

// The misclosure of the definition, in double.
V3 discrepancia(const M3& R, const M3& RI, const GrupoNAV& g, uint8_t tipo, double t) {
  M3 K = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  M3 M;
  std::memcpy(M.data(), g.montaje, sizeof M);
  if (tipo == 1) K = M;
  if (tipo == 2) K = mul(cayley({t * g.deriva_ins[0], t * g.deriva_ins[1], t * g.deriva_ins[2]}), M);
  M3 S = mul(K, mul(R, tr(RI)));
  return {0.5 * (S[5] - S[7]), 0.5 * (S[6] - S[2]), 0.5 * (S[1] - S[3])};
}

struct Caso {
  const char* nombre;
  M3 montaje;
  uint8_t tipo;
  V3 deriva;  // INS drift per time unit
};

// Partials by central differences: B[9k + 3u + c] = -dm_c / dx_u for the
// increments R := dR(x) R (k = 0), M := M dR(x) (k = 1), dI += x (k = 2).
std::array<double, 27> diferencias(const M3& R, const M3& RI, const GrupoNAV& g, uint8_t tipo, double t) {
  const double h = 1e-6;
  std::array<double, 27> B{};
  for (int k = 0; k < 3; ++k)
    for (int u = 0; u < 3; ++u) {
      V3 mas{}, menos{};
      for (int s = 0; s < 2; ++s) {
        V3 x{};
        x[u] = s == 0 ? h : -h;
        M3 R2 = R;
        GrupoNAV g2 = g;
        if (k == 0) R2 = mul(cayley(x), R);
        if (k == 1) {
          M3 M;
          std::memcpy(M.data(), g.montaje, sizeof M);
          M = mul(M, cayley(x));
          std::memcpy(g2.montaje, M.data(), sizeof M);
        }
        if (k == 2)
          for (int c = 0; c < 3; ++c) g2.deriva_ins[c] += x[c];
        (s == 0 ? mas : menos) = discrepancia(R2, RI, g2, tipo, t);
      }
      for (int c = 0; c < 3; ++c) B[9 * k + 3 * u + c] = -(mas[c] - menos[c]) / (2 * h);
    }
  return B;
}

M3 aleatoria(std::mt19937& rng, double escala) {
  std::normal_distribution<double> n(0.0, escala);
  return cayley({n(rng), n(rng), n(rng)});
}

GrupoNAV conjunto(const M3& montaje, uint8_t tipo, const V3& deriva) {
  GrupoNAV g{};
  std::memcpy(g.montaje, montaje.data(), sizeof(double) * 9);
  for (int c = 0; c < 3; ++c) g.deriva_ins[c] = deriva[c];
  g.tipo_ins = tipo;
  g.con_ins = 1;
  return g;
}

}  // namespace

TEST(ModeloGpsIns, AttitudePartialsMatchFiniteDifferencesForEveryMountingAndType) {
  std::mt19937 rng(7);
  M3 random = aleatoria(rng, 0.8);
  const Caso casos[] = {
      {"identity, type 0", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, {0, 0, 0}},
      {"identity, type 1", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1, {0, 0, 0}},
      {"half turn, type 1", rz(M_PI), 1, {0, 0, 0}},
      {"quarter turn, type 1", rz(M_PI / 2), 1, {0, 0, 0}},
      {"quarter turn tilted, type 2", mul(rz(-M_PI / 2), cayley({0.01, -0.02, 0.0})), 2, {0.003, -0.002, 0.004}},
      {"random, type 1", random, 1, {0, 0, 0}},
      {"random, type 2", random, 2, {0.01, 0.02, -0.015}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    for (double t : {0.0, 0.7, -1.3}) {
      SCOPED_TRACE(t);
      GrupoNAV g = conjunto(caso.montaje, caso.tipo, caso.deriva);
      M3 R = aleatoria(rng, 1.0);
      // The observed attitude misses the prediction by about 0.01 rad.
      M3 K = caso.tipo == 0 ? M3{1, 0, 0, 0, 1, 0, 0, 0, 1} : caso.montaje;
      if (caso.tipo == 2)
        K = mul(cayley({t * caso.deriva[0], t * caso.deriva[1], t * caso.deriva[2]}), caso.montaje);
      M3 RI = mul(aleatoria(rng, 0.01), mul(K, R));
      float der[27], m[3];
      fila_actitud_ins(R.data(), RI.data(), g, caso.tipo, t, der, m);
      V3 m_def = discrepancia(R, RI, g, caso.tipo, t);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[c], m_def[c], 1e-7);
      std::array<double, 27> fd = diferencias(R, RI, g, caso.tipo, t);
      double m2 = m_def[0] * m_def[0] + m_def[1] * m_def[1] + m_def[2] * m_def[2];
      for (int i = 0; i < 27; ++i) {
        // The partials are exact to first order in m (|m| ~ 0.01): the error is
        // of order |m|^2; block 2 also drops the factor 1 / (1 + |t dI|^2 / 4)
        // below its threshold.
        double tol = 1e-5 + m2 + (i < 18 ? 0.0 : 0.005 * std::fabs(t));
        EXPECT_NEAR(der[i], fd[i], tol) << "element " << i;
      }
    }
  }
}

TEST(ModeloGpsIns, TheUntransposedQuarterTurnPartialsWouldBeWrongByOrderOne) {
  // K H (instead of K^T H^T) flips the omega/phi partials of a quarter-turn
  // mounting: the finite differences tell the two apart by about 2.
  std::mt19937 rng(3);
  GrupoNAV g = conjunto(rz(M_PI / 2), 1, {0, 0, 0});
  M3 R = aleatoria(rng, 1.0);
  M3 RI = mul(aleatoria(rng, 0.001), mul(rz(M_PI / 2), R));
  std::array<double, 27> fd = diferencias(R, RI, g, 1, 0.0);
  M3 K = rz(M_PI / 2);
  double mayor = 0;
  for (int u = 0; u < 3; ++u)
    for (int c = 0; c < 3; ++c) mayor = std::max(mayor, std::fabs(K[3 * u + c] - fd[3 * u + c]));
  EXPECT_GT(mayor, 1.9);
}

TEST(ModeloGpsIns, LargeDriftRotationsKeepBlockTwoContinuousAndClose) {
  // Across q = |t dI|^2 / 4 = 0.004 the block changes by about q, never by a
  // factor; above it stays within about q of the exact Jacobian.
  std::mt19937 rng(11);
  M3 M = aleatoria(rng, 0.5);
  M3 R = aleatoria(rng, 1.0);
  V3 eje = {0.6, -0.48, 0.64};  // unit
  for (double q : {0.0039, 0.0041, 0.02}) {
    SCOPED_TRACE(q);
    double t = 1.0, d = 2 * std::sqrt(q);
    V3 deriva = {d * eje[0], d * eje[1], d * eje[2]};
    GrupoNAV g = conjunto(M, 2, deriva);
    M3 K = mul(cayley(deriva), M);
    M3 RI = mul(aleatoria(rng, 0.001), mul(K, R));
    float der[27], m[3];
    fila_actitud_ins(R.data(), RI.data(), g, 2, t, der, m);
    std::array<double, 27> fd = diferencias(R, RI, g, 2, t);
    for (int i = 18; i < 27; ++i) EXPECT_NEAR(der[i], fd[i], 1.5 * q + 1e-4) << "element " << i;
  }
}

TEST(ModeloGpsIns, RowsOnlyForSetsWithInsAndZeroRowsWithoutAttitude) {
  GrupoNAV sets[3] = {conjunto(rz(0.1), 1, {0, 0, 0}), conjunto(rz(0.2), 1, {0, 0, 0}),
                      conjunto(rz(0.3), 0, {0, 0, 0})};
  sets[1].con_ins = 0;  // no rows
  RegistroCentro fotos[2]{};
  std::memcpy(fotos[0].R, rz(0.5).data(), 72);
  std::memcpy(fotos[1].R, rz(-0.5).data(), 72);
  ObservacionGPS obs[5]{};
  for (auto& o : obs) {
    std::memcpy(o.actitud, rz(0.4).data(), 72);
    o.con_ins = 1;
  }
  obs[1].con_ins = 0;  // a zero row in its place
  uint32_t fin[3] = {2, 3, 5}, foto[5] = {0, 1, 0, 1, 0};
  float der[4][27], m[4][3];
  std::memset(der, 0x7f, sizeof der);
  std::memset(m, 0x7f, sizeof m);
  calcula_derivadas_actitud_ins(der, sets, 3, obs, fotos, fin, foto, m);
  // Row 0: observation 0; row 1: observation 1 (zero); rows 2, 3: observations 3, 4 of set 2.
  for (int i = 0; i < 27; ++i) EXPECT_EQ(der[1][i], 0.0f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(m[1][c], 0.0f);
  float r[27], d[3];
  fila_actitud_ins(fotos[0].R, obs[0].actitud, sets[0], 1, 0, r, d);
  EXPECT_EQ(std::memcmp(der[0], r, sizeof r), 0);
  fila_actitud_ins(fotos[1].R, obs[3].actitud, sets[2], 0, 0, r, d);
  EXPECT_EQ(std::memcmp(der[2], r, sizeof r), 0);
  // Type 0: only the rotation block; S = R RI^T = rz(-0.9), whose (S1 - S3) / 2 is sin(-0.9).
  for (int i = 9; i < 27; ++i) EXPECT_EQ(der[2][i], 0.0f);
  EXPECT_NEAR(m[2][2], std::sin(-0.9), 1e-6);
}

TEST(ModeloGpsIns, CofactorProductsGiveTheQuadraticFormOfTheStackedRow) {
  std::mt19937 rng(5);
  std::normal_distribution<double> n(0.0, 1.0);
  for (uint8_t tipo : {0, 1, 2}) {
    SCOPED_TRACE(int(tipo));
    uint32_t T = tipo, dim = 6 + 3 * T;
    // A random SPD matrix over the photograph's 6 unknowns and the group's 3T.
    std::vector<double> A(dim * dim), C(dim * dim, 0.0);
    for (double& a : A) a = n(rng);
    for (uint32_t i = 0; i < dim; ++i)
      for (uint32_t j = 0; j < dim; ++j) {
        for (uint32_t l = 0; l < dim; ++l) C[dim * i + j] += A[dim * i + l] * A[dim * j + l];
        if (i == j) C[dim * i + j] += 1;
      }
    double foto[1][36];
    for (int i = 0; i < 6; ++i)
      for (int j = 0; j < 6; ++j) foto[0][6 * i + j] = C[dim * i + j];
    double enlaces_nav[2][18] = {};
    for (uint32_t t = 0; t < T; ++t)
      for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 6; ++j) enlaces_nav[t][6 * r + j] = C[dim * (6 + 3 * t + r) + j];
    std::vector<double> Cg(9 * T * T + 1);
    for (uint32_t i = 0; i < 3 * T; ++i)
      for (uint32_t j = 0; j < 3 * T; ++j) Cg[3 * T * i + j] = C[dim * (6 + i) + 6 + j];
    double* grupos[1] = {Cg.data()};
    GrupoNAV g = conjunto(rz(0.3), tipo, {0.01, 0, 0});
    g.n_observaciones = 1;
    float B[1][27] = {};
    for (uint32_t i = 0; i < 9 + 9 * T; ++i) B[0][i] = static_cast<float>(n(rng));
    uint32_t foto_de_obs[1] = {0}, grupo_ins[1] = {0}, enlaces[2] = {0, T}, primero[1] = {0};
    double Z[1][27];
    calcula_covarianza_actitud_ins(Z, &g, 1, foto_de_obs, B, foto, grupo_ins, enlaces_nav, enlaces, primero, T,
                                   grupos);
    for (int c = 0; c < 3; ++c) {
      std::vector<double> b(dim, 0.0);
      for (int u = 0; u < 3; ++u) b[3 + u] = B[0][3 * u + c];
      for (uint32_t j = 0; j < 3 * T; ++j) b[6 + j] = B[0][9 + 3 * j + c];
      double denso = 0, nuestro = 0;
      for (uint32_t i = 0; i < dim; ++i)
        for (uint32_t j = 0; j < dim; ++j) denso += b[i] * C[dim * i + j] * b[j];
      for (int j = c; j < 27; j += 3) nuestro += double{B[0][j]} * Z[0][j];
      EXPECT_NEAR(nuestro, denso, 1e-10 * std::fabs(denso));
    }
  }
}

TEST(ModeloGpsIns, AxisCodesAndTheTypeZeroConversion) {
  struct {
    uint32_t codigo;
    double a, b, c, d;
  } tabla[] = {{0x01000001u, 1, 0, 0, 1},   {0xFF0000FFu, -1, 0, 0, -1}, {0x0001FF00u, 0, -1, 1, 0},
               {0x00FF0100u, 0, 1, -1, 0},  {0x02000002u, -1, 0, 0, -1}, {0, 0, 0, 0, 0}};
  for (const auto& f : tabla) {
    double M[9];
    matriz_ejes_imagen(f.codigo, M);
    const double esperado[9] = {f.a, f.b, 0, f.c, f.d, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(M[i], esperado[i]) << std::hex << f.codigo << " element " << i;
  }
  // A sensor turned a quarter turn about z: after the conversion its attitude is the camera's,
  // so the type-0 misclosure (K = I) is zero.
  M3 R = cayley({0.1, -0.2, 0.3});
  double A[9];
  matriz_ejes_imagen(0x0001FF00u, A);
  M3 Am;
  std::memcpy(Am.data(), A, 72);
  ObservacionGPS o[2]{};
  M3 RI = mul(Am, R);
  std::memcpy(o[0].actitud, RI.data(), 72);
  std::memcpy(o[1].actitud, RI.data(), 72);
  o[0].con_ins = 1;  // o[1] has no attitude: left alone
  GrupoNAV g{};
  uint32_t codigo = 0x0001FF00u;
  convierte_actitudes_tipo0(&codigo, g, o, 2);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(o[0].actitud[i], R[i], 1e-15);
  EXPECT_EQ(std::memcmp(o[1].actitud, RI.data(), 72), 0);
  EXPECT_EQ(std::memcmp(g.montaje, A, 72), 0);
  uint32_t sin_codigo = 0;
  convierte_actitudes_tipo0(&sin_codigo, g, o, 0);
  EXPECT_EQ(sin_codigo, 0x01000001u);
}

TEST(ModeloGpsIns, AntennaLiesAtTheOffsetInTheImageFrame) {
  GrupoNAV g{};
  for (int c = 0; c < 3; ++c) g.desplazamiento[c] = 0.5 * (c + 1), g.deriva[c] = -0.1 * (c + 1);
  M3 R = cayley({0.3, -0.1, 0.7});
  double X0[3] = {100, 200, 900}, e[3] = {0.2, -0.4, 1.1}, A[3];
  for (uint8_t tipo : {0, 1, 2, 0xFF}) {
    antena_gps(X0, R.data(), e, g, tipo, 3.0, A);
    uint32_t T = triples_tipo(tipo);
    double d[3];
    for (int c = 0; c < 3; ++c)
      d[c] = A[c] - X0[c] - (T >= 1 ? g.desplazamiento[c] : 0) - (T == 2 ? 3.0 * g.deriva[c] : 0);
    // R (A - X0 - s - t dG) = e: the offset is given in the image frame.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(R[3 * i] * d[0] + R[3 * i + 1] * d[1] + R[3 * i + 2] * d[2], e[i], 1e-12);
  }
}
