// Residual statistics of the reports: level counts and residual classes
// against an independent bisection (std::upper_bound over the finite levels),
// median precisions against sorted copies, zone means on a synthetic grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "estado_modelo.h"
#include "servicios_informes.h"

using namespace blockadj;

namespace {

constexpr float kNaN = NAN;

// Independent bin: the number of finite levels at or below |v| (the levels ascend).
uint32_t bin_oraculo(float v, const std::vector<float>& finitos) {
  if (std::isnan(v)) return 0;
  return static_cast<uint32_t>(std::upper_bound(finitos.begin(), finitos.end(), std::fabs(v)) - finitos.begin());
}

TEST(NivelesResiduo, BinsOfTheDocumentedCasesAndSuffixSums) {
  const float niveles[] = {1, 2, 3, kNaN};
  const float valores[] = {2.0f, -3.5f, 0.5f, kNaN, 1.0f, -0.99f};  // 3 observations
  uint32_t c[4];
  cuenta_niveles_fotocoordenadas(c, valores, 3, niveles);
  EXPECT_EQ(c[0], 3u);  // 0.5, NaN, 0.99
  EXPECT_EQ(c[1], 1u);  // 1.0 (a level belongs to the bin above it)
  EXPECT_EQ(c[2], 1u);  // 2.0
  EXPECT_EQ(c[3], 1u);  // 3.5
  a_sumas_acumuladas(c, 3);
  EXPECT_EQ(std::vector<uint32_t>(c, c + 4), (std::vector<uint32_t>{6, 3, 2, 1}));
}

TEST(NivelesResiduo, RandomValuesAgreeWithBisection) {
  std::mt19937 g(7);
  std::uniform_real_distribution<float> d(-5.0f, 5.0f);
  const std::vector<std::vector<float>> casos = {{0.5f, 1.5f, kNaN}, {kNaN}, {1.0f, FLT_MAX, INFINITY},
                                                 {0.1f, 0.2f, 0.4f, 0.8f, 1.6f, 3.2f, 4.0f, 4.5f, 4.9f, kNaN}};
  for (const auto& niveles : casos) {
    std::vector<float> finitos;
    for (float v : niveles) {
      if (!std::isfinite(v)) break;
      finitos.push_back(v);
    }
    uint32_t L = niveles_finitos(niveles.data());
    ASSERT_EQ(L, finitos.size());
    std::vector<float> v(600);
    for (float& x : v) x = d(g);
    v[5] = kNaN;
    std::vector<uint32_t> esperado(L + 1, 0);
    for (float x : v) ++esperado[bin_oraculo(x, finitos)];
    std::vector<uint32_t> c(L + 2, 0xDEAD);  // one guard entry past L + 1
    cuenta_niveles_fotocoordenadas(c.data(), v.data(), 300, niveles.data());
    EXPECT_EQ(std::vector<uint32_t>(c.begin(), c.begin() + L + 1), esperado);
    EXPECT_EQ(c[L + 1], 0xDEADu) << "wrote past counts[L]";
  }
}

TEST(NivelesResiduo, GroupCountersCountOnlyWhatIsPresent) {
  const float niveles[] = {1, 2, kNaN};
  // Control: only points marked used, only components whose bit is set.
  RegistroPunto apoyo[3]{};
  apoyo[0].tipo = 0x3;  // X, Y
  apoyo[1].tipo = 0x7;  // not used
  apoyo[2].tipo = 0x4;  // Z
  const uint32_t usados[3] = {1, 0, 1};
  const float r_apoyo[9] = {0.5f, 1.5f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 2.5f};
  uint32_t c[3];
  cuenta_niveles_apoyo(c, r_apoyo, 3, niveles, apoyo, usados);
  EXPECT_EQ(std::vector<uint32_t>(c, c + 3), (std::vector<uint32_t>{1, 1, 1}));
  // GPS: records whose GPS byte is set, residuals running with the records.
  ObservacionGPS obs[3]{};
  obs[0].con_gps = 1;
  obs[2].con_gps = 1;
  obs[1].con_ins = 1;
  obs[2].con_ins = 1;
  const float r_gps[9] = {0.1f, 0.1f, 0.1f, 5, 5, 5, 1.5f, 2.5f, 0.2f};
  cuenta_niveles_gps(c, r_gps, 3, niveles, obs);
  EXPECT_EQ(std::vector<uint32_t>(c, c + 3), (std::vector<uint32_t>{4, 1, 1}));
  // INS: the residuals run with the index list, packed.
  const uint32_t lista[3] = {0, 1, 2};
  const float r_ins[9] = {9, 9, 9, 1.1f, 1.2f, 0.3f, 2.0f, 2.1f, 0.0f};
  cuenta_niveles_ins(c, r_ins, 3, niveles, obs, lista);
  EXPECT_EQ(std::vector<uint32_t>(c, c + 3), (std::vector<uint32_t>{2, 2, 2}));
}

TEST(NivelesResiduo, NoFiniteLevelPutsEverythingInBinZero) {
  const float niveles[] = {kNaN, 1.0f};
  const float v[4] = {0, 5, 100, kNaN};
  uint32_t c[2] = {77, 77};
  cuenta_niveles_fotocoordenadas(c, v, 2, niveles);
  EXPECT_EQ(c[0], 4u);
  EXPECT_EQ(c[1], 77u);
  EXPECT_EQ(longitud_cuentas_fotocoordenadas(niveles), 8u);
}

TEST(ClaseResiduo, BoundsBelongToTheClassAbove) {
  const std::vector<float> limites = {1.0f, 1.5f, 1.8f, 2.0f, 2.5f, 3.2f, 4.0f};
  const struct { float x; uint32_t clase; } casos[] = {
      {0, 0}, {0.999f, 0}, {1.0f, 1}, {-1.8f, 3}, {3.2f, 6}, {3.1999f, 5}, {4.0f, 7}, {FLT_MAX, 7},
      {-INFINITY, 7}, {kNaN, 0}};
  for (const auto& c : casos) EXPECT_EQ(clase_residuo(c.x), c.clase) << c.x;
  std::mt19937 g(3);
  std::uniform_real_distribution<float> d(-6, 6);
  for (int i = 0; i < 2000; ++i) {
    float x = d(g);
    ASSERT_EQ(clase_residuo(x), bin_oraculo(x, limites)) << x;
  }
  uint32_t cuentas[9];
  std::fill(std::begin(cuentas), std::end(cuentas), 0xDEADu);
  const float v[6] = {0.2f, 1.0f, 4.5f, 9.0f, kNaN, 1.8f};
  cuenta_clases(cuentas, v, 3, clase_residuo);
  EXPECT_EQ(std::vector<uint32_t>(cuentas, cuentas + 9),
            (std::vector<uint32_t>{2, 1, 0, 1, 0, 0, 0, 2, 0xDEADu}));
}

// Median precisions. Each point gets a diagonal cofactor block.
struct Bloque {
  std::vector<uint32_t> orden, apoyo_de, prefijo{0};
  std::vector<double> cof;
  std::vector<RegistroPunto> apoyo;
  void punto(uint32_t rayos, double qplan, double qz, int tipo_apoyo = -1) {
    orden.push_back(static_cast<uint32_t>(orden.size()));
    prefijo.push_back(prefijo.back() + rayos + 1);
    double q[9] = {qplan / 2, 0, 0, 0, qplan / 2, 0, 0, 0, qz};
    cof.insert(cof.end(), q, q + 9);
    if (tipo_apoyo < 0) {
      apoyo_de.push_back(0xFFFFFFFFu);
    } else {
      RegistroPunto r{};
      r.tipo = static_cast<uint8_t>(tipo_apoyo);
      apoyo_de.push_back(static_cast<uint32_t>(apoyo.size()));
      apoyo.push_back(r);
    }
  }
  int32_t calcula(PrecisionesMedianas& m, float sigma0, int32_t pesado = 1) {
    size_t n = orden.size();
    std::vector<float> a(n + 1), b(n + 1), c(n + 1);
    return calcula_precisiones_medianas(orden.data(), static_cast<uint32_t>(n), apoyo_de.data(), apoyo.data(), pesado,
                                        cof.data(), sigma0, prefijo.data(), &m, a.data(), b.data(), c.data());
  }
};

TEST(PrecisionesMedianas, ThreeTiePointsTakeTheMiddleValue) {
  // Fault mended: three 2-ray points with plan sums 1, 4, 9 give sqrt(4/2),
  // the middle one, not sqrt(9/2).
  Bloque b;
  b.punto(2, 9, 1);
  b.punto(2, 1, 4);
  b.punto(2, 4, 9);
  PrecisionesMedianas m;
  ASSERT_EQ(b.calcula(m, 2.0f), 0);
  EXPECT_EQ(m.dos_n, 3u);
  EXPECT_FLOAT_EQ(m.dos_planimetrico, std::sqrt(4.0f / 2) * 2);
  EXPECT_FLOAT_EQ(m.dos_altimetrico, std::sqrt(4.0f) * 2);
  EXPECT_FLOAT_EQ(m.enlace_planimetrico, m.dos_planimetrico);
}

TEST(PrecisionesMedianas, ClassesAndOverallAgreeWithSortedCopies) {
  std::mt19937 g(11);
  std::uniform_real_distribution<double> d(0.01, 10);
  std::uniform_int_distribution<int> r(0, 6);
  Bloque b;
  std::vector<float> plan[3], alt[3], todos_p, todos_h, ap, ah;
  for (int i = 0; i < 301; ++i) {
    uint32_t rayos = static_cast<uint32_t>(r(g));
    double qp = d(g), qz = d(g);
    int tipo = i % 7 == 0 ? (i % 3 == 0 ? 0x7 : 0x1) : -1;
    b.punto(rayos, qp, qz, tipo);
    if (rayos == 0) continue;
    if (tipo >= 0) {
      if ((tipo & 3) == 3) ap.push_back(static_cast<float>(qp));
      if (tipo & 4) ah.push_back(static_cast<float>(qz));
      continue;
    }
    int c = rayos == 2 ? 0 : rayos == 3 ? 1 : 2;
    plan[c].push_back(static_cast<float>(qp));
    alt[c].push_back(static_cast<float>(qz));
    todos_p.push_back(static_cast<float>(qp));
    todos_h.push_back(static_cast<float>(qz));
  }
  auto medio = [](std::vector<float> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0f : v[v.size() / 2];
  };
  PrecisionesMedianas m;
  const float s0 = 1.7f;
  ASSERT_EQ(b.calcula(m, s0), 0);
  EXPECT_EQ(m.apoyo_planimetrico_n, ap.size());
  EXPECT_EQ(m.apoyo_altimetrico_n, ah.size());
  EXPECT_FLOAT_EQ(m.apoyo_planimetrico, std::sqrt(medio(ap) / 2) * s0);
  EXPECT_FLOAT_EQ(m.apoyo_altimetrico, std::sqrt(medio(ah)) * s0);
  const uint32_t ns[3] = {m.dos_n, m.tres_n, m.otros_n};
  const float ps[3] = {m.dos_planimetrico, m.tres_planimetrico, m.otros_planimetrico};
  const float hs[3] = {m.dos_altimetrico, m.tres_altimetrico, m.otros_altimetrico};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(ns[c], plan[c].size());
    EXPECT_FLOAT_EQ(ps[c], std::sqrt(medio(plan[c]) / 2) * s0);
    EXPECT_FLOAT_EQ(hs[c], std::sqrt(medio(alt[c])) * s0);
  }
  EXPECT_EQ(m.enlace_n, todos_p.size());
  EXPECT_FLOAT_EQ(m.enlace_planimetrico, std::sqrt(medio(todos_p) / 2) * s0);
  EXPECT_FLOAT_EQ(m.enlace_altimetrico, std::sqrt(medio(todos_h)) * s0);
}

TEST(PrecisionesMedianas, EmptyListsStayZeroAndNonFiniteIsUnavailable) {
  Bloque vacio;
  PrecisionesMedianas m;
  EXPECT_EQ(vacio.calcula(m, 1.0f), 0);
  EXPECT_EQ(m.enlace_n, 0u);
  EXPECT_EQ(m.apoyo_planimetrico, 0.0f);
  // Control with only X known enters neither control median; without
  // weighted control no control median at all.
  Bloque x;
  x.punto(2, 1, 1, 0x1);
  EXPECT_EQ(x.calcula(m, 1.0f), 0);
  EXPECT_EQ(m.apoyo_planimetrico_n + m.apoyo_altimetrico_n, 0u);
  // A non-finite control median: -2 and NaN, the tie values still filled.
  Bloque nan;
  nan.punto(2, NAN, 1, 0x7);
  nan.punto(3, 4, 4);
  EXPECT_EQ(nan.calcula(m, 1.0f), -2);
  EXPECT_TRUE(std::isnan(m.apoyo_planimetrico));
  EXPECT_FLOAT_EQ(m.apoyo_altimetrico, 1.0f);
  EXPECT_FLOAT_EQ(m.tres_planimetrico, std::sqrt(2.0f));
  // One tie point: its class and the overall value use it.
  Bloque uno;
  uno.punto(1, 8, 9);
  EXPECT_EQ(uno.calcula(m, 1.0f), 0);
  EXPECT_EQ(m.otros_n, 1u);
  EXPECT_FLOAT_EQ(m.otros_planimetrico, 2.0f);
  EXPECT_FLOAT_EQ(m.enlace_altimetrico, 3.0f);
}

// Zone means on a synthetic photograph: one observation per zone centre with
// its own residual, plus observations on the bounds.
struct Zonas {
  std::vector<ObservacionImagen> medidas;
  std::vector<ObservacionTabla> tabla;
  std::vector<float> residuos;
  Fotograma foto{};
  RegistroCentro centro{};
  void obs(double x, double y, float vx, float vy) {
    ObservacionImagen m{};
    m.x = x;
    m.y = y;
    m.tipo = 3;
    tabla.push_back({0, 0xFFFFFFFFu, 0, static_cast<uint32_t>(medidas.size())});
    medidas.push_back(m);
    residuos.push_back(vx);
    residuos.push_back(vy);
  }
  ResiduosZonas calcula(const uint32_t* gps_de_foto = nullptr, const ObservacionGPS* gps = nullptr,
                        const uint32_t* codigos = nullptr) {
    foto.observaciones = medidas.data();
    centro.nombre.foto = &foto;
    const float ventana[4] = {-90, 90, -60, 60};
    ResiduosZonas z;
    calcula_residuos_zonas(residuos.data(), static_cast<uint32_t>(tabla.size()), tabla.data(), &centro, ventana, &z,
                           gps_de_foto, gps, codigos);
    return z;
  }
};

TEST(ResiduosZonas, GridOfDistinctMeansAndBounds) {
  Zonas z;
  for (int fila = 0; fila < 3; ++fila)
    for (int col = 0; col < 3; ++col) z.obs(-60 + 60 * col, -40 + 40 * fila, float(col + 3 * fila), -float(col));
  ResiduosZonas r = z.calcula();
  for (int k = 0; k < 9; ++k) {
    EXPECT_FLOAT_EQ(r.media[2 * k], float(k)) << k;
    EXPECT_FLOAT_EQ(r.media[2 * k + 1], -float(k % 3)) << k;
  }
  // On the bounds xmin + tx and xmax - tx (computed as the zones do).
  Zonas b;
  float tx = 180.0f * 0.33333334f;
  b.obs(-90.0 + tx, -59, 1, 1);
  b.obs(90.0 - tx, -59, 2, 2);
  b.obs(NAN, -59, 5, 5);
  ResiduosZonas rb = b.calcula();
  EXPECT_TRUE(std::isnan(rb.media[0]));       // zone 0 empty
  EXPECT_FLOAT_EQ(rb.media[2], 3.0f);         // zone 1: the lower bound and the NaN
  EXPECT_FLOAT_EQ(rb.media[4], 2.0f);         // zone 2: the upper bound
  uint32_t bits;
  std::memcpy(&bits, &rb.media[17], 4);
  EXPECT_EQ(bits, 0xFFC00000u);
}

TEST(ResiduosZonas, TurnedPhotographsAreBroughtBack) {
  // A quarter turn x' = -y, y' = x applied to the coordinates and the residuals.
  Zonas z;
  z.obs(0, 50, 1.0f, 2.0f);  // turned back: (-50, 0), residual (-2, 1): zone 3
  ObservacionGPS gps{};
  gps.conjunto = 0;
  const uint32_t gps_de_foto = 0, codigo = kEjesCuartoPositivo;
  ResiduosZonas r = z.calcula(&gps_de_foto, &gps, &codigo);
  EXPECT_FLOAT_EQ(r.media[6], -2.0f);
  EXPECT_FLOAT_EQ(r.media[7], 1.0f);
  const uint32_t media_vuelta = kEjesMediaVuelta;
  r = z.calcula(&gps_de_foto, &gps, &media_vuelta);  // (0, -50): zone 1, residual negated
  EXPECT_FLOAT_EQ(r.media[2], -1.0f);
  EXPECT_FLOAT_EQ(r.media[3], -2.0f);
}

}  // namespace
