// The small rules of the transformation as tables: the decade and the
// decimal counts, the rounded distances and label widths of the particular
// positions, the length of the highest-residual list and its insertion, the
// pair-list growth, the variance tables, the output names, the formula layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "BVcrt.h"
#include "decimales.h"
#include "informe.h"
#include "ficheros.h"
#include "lectura.h"
#include "precision_transformados.h"
#include "residuos.h"
#include "resultados.h"
#include "varianzas.h"

using namespace ptransform;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(Unidades, DecadeAndDecimals) {
  struct Caso {
    float v;
    int decada;
  };
  for (const Caso& c : {Caso{1, 0}, Caso{9.99f, 0}, Caso{10, 1}, Caso{0.05f / 7, -3}, Caso{-250, 2}, Caso{2e-30f, -30}, Caso{1e-40f, -41},
                        Caso{3e38f, 38}, Caso{0, kDecadaNula}, Caso{kNaN, kDecadaNula}, Caso{kInf, 38}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(decada(c.v), c.decada);
  }
  // A translation sigma of 0.05 gives 3 decimals; zero, NaN and infinity stay
  // within the stream's range; large sigmas give 0, never a negative count.
  EXPECT_EQ(decimales_de(0.05f), 3u);
  EXPECT_EQ(decimales_de(0.0f), kDecimalesMaximos);
  EXPECT_EQ(decimales_de(kNaN), kDecimalesMaximos);
  EXPECT_EQ(decimales_de(kInf), 0u);
  EXPECT_EQ(decimales_de(700.0f), 0u);
  EXPECT_EQ(acota_decimales(-3), 0u);
  EXPECT_EQ(acota_decimales(127), kDecimalesMaximos);
  // The minimum ignores a NaN among the first two values.
  EXPECT_EQ(minimo3(kNaN, 2, 3), 2.0f);
  EXPECT_EQ(minimo3(4, kNaN, 3), 3.0f);
}

TEST(Unidades, RoundedDistancesAndLabelWidths) {
  // The worked examples: Mx = 4e-4, f = 1e-10 give D0 = 2000, t = 1154.7.
  const float D0 = std::sqrt(4e-4f / 1e-10f);
  EXPECT_EQ(ancho_etiqueta(D0), 28u);
  Redondeado D = redondea_distancia(D0);
  EXPECT_EQ(D.decada, 3);
  EXPECT_EQ(D.entero, 2000u);
  Redondeado d = redondea_distancia(0.57735f * D0);
  EXPECT_EQ(d.entero, 1000u);
  // 9.5 rounds up into the next decade, and so does the width rule.
  D = redondea_distancia(9.5f);
  EXPECT_EQ(D.decada, 1);
  EXPECT_EQ(D.entero, 10u);
  EXPECT_EQ(ancho_etiqueta(9.5f), 22u);
  // 0.035: decade -2, 0.04 written as a decimal value.
  D = redondea_distancia(0.035f);
  EXPECT_EQ(D.decada, -2);
  EXPECT_FLOAT_EQ(D.valor, 0.04f);
  EXPECT_EQ(ancho_etiqueta(0.035f), 28u);
  // Zero or NaN: decade -127 and a width of 403; infinity ends.
  EXPECT_EQ(ancho_etiqueta(0), 403u);
  EXPECT_EQ(ancho_etiqueta(kNaN), 403u);
  EXPECT_EQ(redondea_distancia(0).valor, 0.0f);
  EXPECT_EQ(ancho_etiqueta(kInf), 19u + 3 * 38);
}

TEST(Unidades, HighestResidualList) {
  struct Caso {
    uint32_t n;
    float p;
    uint32_t K;
  };
  for (const Caso& c : {Caso{12, 0.5f, 12}, Caso{3, 0, 3}, Caso{40, 0.10f, 10}, Caso{40, 0.95f, 40}, Caso{40, 0.5f, 20},
                        Caso{1000, 0.0f, 10}, Caso{1000, 1.0f, 1000}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(longitud_mayores(c.n, c.p), c.K);
  }
  // 4, 9, 9, 1 with K = 3: the second 9 before the first.
  {
    float kept[3] = {0, 0, 0};
    uint32_t idx[3] = {};
    const float w[4] = {4, 9, 9, 1};
    for (uint32_t i = 0; i < 4; ++i) inserta_mayor(kept, idx, 3, w[i], i);
    EXPECT_EQ(idx[0], 2u);
    EXPECT_EQ(idx[1], 1u);
    EXPECT_EQ(idx[2], 0u);
  }
  // Random values with ties and NaN against a stable sort with "later equal first".
  std::mt19937 rng(5);
  for (int ronda = 0; ronda < 200; ++ronda) {
    const uint32_t n = 1 + rng() % 40, K = 1 + rng() % n;
    std::vector<float> w(n);
    for (float& v : w) v = rng() % 7 == 0 ? kNaN : float(rng() % 8);
    std::vector<float> kept(K, 0.0f), rapido(K, -1.0f);
    std::vector<uint32_t> idx(K, 0), idx_rapido(K, 7);
    for (uint32_t i = 0; i < n; ++i) inserta_mayor(kept.data(), idx.data(), K, w[i], i);
    // The sorted form used on large sets gives the same list, the unfilled places included.
    ASSERT_TRUE(mayores(w.data(), n, K, rapido.data(), idx_rapido.data()));
    EXPECT_EQ(idx_rapido, idx) << ronda;
    EXPECT_EQ(rapido, kept) << ronda;
    std::vector<uint32_t> orden;
    for (uint32_t i = n; i-- > 0;)
      if (!std::isnan(w[i])) orden.push_back(i);  // reversed, so the stable sort keeps later first
    std::stable_sort(orden.begin(), orden.end(), [&](uint32_t a, uint32_t b) { return w[a] > w[b]; });
    for (uint32_t k = 0; k < K && k < orden.size(); ++k) {
      EXPECT_EQ(idx[k], orden[k]) << ronda << " " << k;
      EXPECT_EQ(kept[k], w[orden[k]]);
    }
  }
}

TEST(Unidades, GrowthRule) {
  std::vector<uint32_t> s = {2};
  while (s.size() < 4) s.push_back(capacidad_siguiente(s.back()));
  EXPECT_EQ(s, (std::vector<uint32_t>{2, 3, 4, 6}));
  EXPECT_EQ(capacidad_siguiente(0), 1u);
  EXPECT_EQ(capacidad_siguiente(1), 2u);
  EXPECT_EQ(capacidad_siguiente(8), 12u);
  EXPECT_EQ(capacidad_siguiente(12), 18u);
  EXPECT_EQ(capacidad_siguiente(32), 48u);
}

TEST(Unidades, VarianceTables) {
  // A centre entry (1.5, 9.9, 3.0, ...) with group variances (4, 9) becomes (9, 9, 81, ...).
  float centros[12] = {7, 7, 7, 5, 5, 5, 1.5f, 9.9f, 3.0f, 0.1f, 0.2f, 0.3f};
  float puntos[6] = {0, 0, 0, 2.0f, 1.0f, 1.0f};
  const TablaVarianzas tc{centros, 2, 6}, tp{puntos, 2, 3};
  const float var[4] = {4, 9, 0.25f, 0.5f};
  float dc[3] = {-1, -1, -1}, dp[3] = {-1, -1, -1};
  prepara_varianzas(tc, tp, var, dc, dp);
  EXPECT_EQ(std::vector<float>(centros, centros + 12),
            (std::vector<float>{4, 4, 9, 5, 5, 5, 9, 9, 81, 0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(std::vector<float>(puntos, puntos + 6), (std::vector<float>{0.25f, 0.25f, 0.5f, 1.0f, 1.0f, 0.5f}));
  EXPECT_EQ(dc[0], -1.0f);  // defaults written only for absent tables
  const TablaVarianzas vacia{nullptr, 0, 3};
  prepara_varianzas(vacia, vacia, var, dc, dp);
  EXPECT_EQ(std::vector<float>(dc, dc + 3), (std::vector<float>{4, 4, 9}));
  EXPECT_EQ(std::vector<float>(dp, dp + 3), (std::vector<float>{0.25f, 0.25f, 0.5f}));
  // An index outside the table, or a table of count 0, gives the group values.
  uint32_t usado = 99;
  EXPECT_EQ(entrada_varianza(tp, 1, dp, &usado), puntos + 3);
  EXPECT_EQ(usado, 1u);
  EXPECT_EQ(entrada_varianza(tp, 7, dp, &usado), puntos);
  EXPECT_EQ(usado, 0u);
  const ListaTriples cero{puntos, 0, 2};
  EXPECT_EQ(tabla_de(cero).datos, nullptr);
  EXPECT_EQ(entrada_varianza(tabla_de(cero), 1, dp, &usado), dp);
}

TEST(Unidades, OutputNames) {
  struct Caso {
    const char16_t* ruta;
    const char16_t* ori;
  };
  for (const Caso& c : {Caso{u"C:\\job\\ref.txt", u"C:\\job\\ref.ori.xml"},
                        Caso{u"C:\\job\\ref.data", u"C:\\job\\ref.data.ori.xml"},
                        Caso{u"C:\\job.old\\ref", u"C:\\job.old\\ref.ori.xml"},
                        Caso{u"D:\\work\\blockA", u"D:\\work\\blockA.ori.xml"},
                        Caso{u"/a.b/c.d", u"/a.b/c.ori.xml"}, Caso{u"x.", u"x.ori.xml"}, Caso{u"", u".ori.xml"}}) {
    char16_t b[64];
    nombre_ori_xml(b, 64, c.ruta);
    EXPECT_EQ(std::u16string(b), std::u16string(c.ori));
  }
  char16_t b[64];
  nombre_salida(b, 64, u"C:\\job\\ref.txt", u".inf");
  EXPECT_EQ(std::u16string(b), u"C:\\job\\ref.txt.inf");
}

TEST(Unidades, WeakCorrelations) {
  float m[9] = {1, 0.001f, 0.5f, 0.001f, 4, kNaN, 0.5f, kNaN, 9};
  anula_correlaciones_debiles(m, 3, kCorrelacionDebil);
  EXPECT_EQ(m[1], 0.0f);  // 1e-6 < 4 * 2^-14
  EXPECT_EQ(m[3], 0.0f);
  EXPECT_EQ(m[2], 0.5f);  // 0.25 >= 9 * 2^-14
  EXPECT_EQ(m[5], 0.0f);  // NaN
  EXPECT_EQ(m[7], 0.0f);
}

// The variance formulas line up the numbers of B after 48 characters (73 with
// the scale terms), those of C after 51, whatever the values that fit.
TEST(Unidades, FormulaColumns) {
  const float A[9] = {1.2345e-4f, -2e-6f, 3e-6f, -2e-6f, 2.5e-4f, 1e-6f, 3e-6f, 1e-6f, 6.1e-4f};
  const float B[9] = {1e-10f, 2e-12f, 0, 2e-12f, 3e-10f, 0, 0, 0, 5e-10f};
  float C[16] = {2e-9f, 1e-12f, 2e-12f, 3e-12f, 1e-12f, 1e-10f, 0, 0, 2e-12f, 0, 3e-10f, 0, 3e-12f, 0, 0, 5e-10f};
  for (int caso = 0; caso < 3; ++caso) {
    FlujoSalida s{};
    ASSERT_EQ(SetupFormatter(&s), 0);
    if (caso < 2) escribe_formula_varianzas(&s, A, B, caso == 1, 4e-12f);
    else escribe_formula_varianzas_giros(&s, A, C);
    std::string t = formatter_text(&s, nullptr);
    toclose_generic(&s);
    const size_t columna = caso == 0 ? 48 : caso == 1 ? 73 : 51;
    size_t inicio = 0;
    int lineas = 0;
    while (inicio < t.size()) {
      const size_t fin = t.find('\n', inicio);
      const std::string linea = t.substr(inicio, fin - inicio);
      SCOPED_TRACE(linea);
      ASSERT_GT(linea.size(), columna + 8);
      // The character before the column is the formula's, the first number of B or C begins there.
      EXPECT_TRUE(linea[columna - 1] == '\\' || linea[columna - 1] == '/' || linea[columna - 1] == '|');
      EXPECT_EQ(linea.find_first_not_of(' ', columna) < columna + 8, true);
      inicio = fin + 1;
      ++lineas;
    }
    EXPECT_EQ(lineas, caso == 2 ? 4 : 3);
  }
}

std::string en_formateador(const std::function<void(FlujoSalida*)>& cuerpo) {
  FlujoSalida s{};
  EXPECT_EQ(SetupFormatter(&s), 0);
  cuerpo(&s);
  std::string t = formatter_text(&s, nullptr);
  toclose_generic(&s);
  return t;
}

// Sections of the residual part and of the parameter precisions, by their edge cases.
TEST(Unidades, ReportSections) {
  const char* usados[2] = {"C1", "P1"};
  const float res[6] = {0.01f, -0.02f, 0.03f, 0.04f, 0.05f, -0.06f};
  DecimalesInforme dec{};
  for (uint32_t& d : dec.d) d = 3;
  // Highest residuals only: the heading without any table.
  uint32_t secciones = 4;
  std::string t = en_formateador([&](FlujoSalida* s) {
    escribe_residuos(s, 1, secciones, usados, nullptr, res, res, 1, 1, 0, 0, dec);
  });
  EXPECT_EQ(t, "\n\n\n    ******-----------    RESIDUALS    -----------******\n"
               "\n   (values from the file to be transormed minus values from the reference file)\n");
  // Excluded residuals asked for, nothing excluded: the bit goes and nothing is written.
  secciones = 8;
  t = en_formateador([&](FlujoSalida* s) {
    escribe_residuos(s, 1, secciones, usados, nullptr, res, res, 1, 1, 0, 0, dec);
  });
  EXPECT_EQ(t, "");
  EXPECT_EQ(secciones, 0u);
  // The index equal to the number of used centres is the first point.
  const uint32_t indices[2] = {1, 0};
  t = en_formateador([&](FlujoSalida* s) { escribe_mayores_residuos(s, usados, res, 1, 3, 3, indices, 2); });
  EXPECT_EQ(t, "           P1      0.040      0.050     -0.060   p.\n           C1      0.010     -0.020      0.030   c.p.\n");
  // A scale sigma of 0.000012: 6 decimals in parts per 1, 0 in ppm; a
  // translation sigma of 0.05: 3 decimals.
  PrecisionParametros p{{0.05f, 0.05f, 0.05f}, {0.05f, 0.05f, 0.05f}, 0.000012f, {1e-5f, 1e-5f, 1e-5f}};
  t = en_formateador([&](FlujoSalida* s) { escribe_precision_parametros(s, 1, p, true, false, 57.29578f); });
  EXPECT_NE(t.find("in parts per 1:  0.000012      in ppm:  12\n"), std::string::npos) << t;
  EXPECT_NE(t.find("\n                   0.050     0.050   In the reference system\n"), std::string::npos) << t;
  // Without the scale and the three columns: one translation row, no label, no scale part.
  t = en_formateador([&](FlujoSalida* s) { escribe_precision_parametros(s, 0, p, false, false, 57.29578f); });
  EXPECT_EQ(t.find("En el sistema de referencia"), std::string::npos);
  EXPECT_EQ(t.find("Factor de escala"), std::string::npos);
}

}  // namespace
