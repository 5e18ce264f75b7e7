// The three report files of a synthetic block, whole: golden files in three
// languages (the clock fixed, TZ=UTC), the HTML page checked by an
// independent parser (ids, links, index against headings) over a table of
// content words, and the statistics file read back by an independent reader.
// BELVANE_ACTUALIZA_GOLDEN=1 rewrites the golden files (look at them then).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bloque_sintetico.h"
#include "flujo_prueba.h"

using namespace blockadj;
namespace fs = std::filesystem;

namespace {

const fs::path kCarpeta = fs::path(BELVANE_SOURCE_DIR) / "tests" / "informes";
const char* const kLenguas[3] = {"es", "en", "it"};

std::string informe(void (*escribe)(FlujoSalida*, const ContextoInforme&), const ContextoInforme& c) {
  prueba::FlujoMemoria s;
  escribe(&s, c);
  return s.texto();
}

std::string lee(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void compara_golden(const std::string& texto, const std::string& nombre) {
  fs::path p = kCarpeta / "golden" / nombre;
  const char* actualiza = std::getenv("BELVANE_ACTUALIZA_GOLDEN");
  if (actualiza != nullptr && std::string(actualiza) == "1") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << texto;
  }
  ASSERT_TRUE(fs::exists(p)) << p;
  std::string esperado = lee(p);
  if (texto == esperado) return;
  // Show the first differing line.
  std::istringstream a(texto), b(esperado);
  std::string la, lb;
  int n = 1;
  while (std::getline(a, la) && std::getline(b, lb) && la == lb) ++n;
  FAIL() << nombre << " differs at line " << n << ":\n  got:      " << la << "\n  expected: " << lb;
}

std::string ejecuta(const std::string& orden) {
  std::string salida;
  FILE* f = ::popen(orden.c_str(), "r");
  if (f == nullptr) return "cannot run " + orden;
  char b[4096];
  size_t n;
  while ((n = std::fread(b, 1, sizeof b, f)) > 0) salida.append(b, n);
  ::pclose(f);
  return salida;
}

fs::path escribe_temporal(const std::string& texto, const std::string& nombre) {
  fs::path d = fs::temp_directory_path() / ("informes_" + std::to_string(::getpid()));
  fs::create_directories(d);
  fs::path p = d / nombre;
  std::ofstream(p, std::ios::binary) << texto;
  return p;
}

class MarcosInforme : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

TEST_F(MarcosInforme, GoldenFilesInEachLanguage) {
  for (int l = 0; l < 3; ++l) {
    prueba::BloqueSintetico b(l);
    SCOPED_TRACE(kLenguas[l]);
    compara_golden(informe(escribe_informe_texto, b.c), std::string("bloque_") + kLenguas[l] + ".inf");
    compara_golden(informe(escribe_informe_html, b.c), std::string("bloque_") + kLenguas[l] + ".html");
    compara_golden(informe(escribe_informe_estadisticas, b.c), std::string("bloque_") + kLenguas[l] + ".std");
  }
}

TEST_F(MarcosInforme, HtmlIndexMatchesTheSectionsForEveryContentWord) {
  // The index and the sections decide by the same conditions: an independent
  // parser checks that every link finds exactly one id and that the index
  // lists exactly the headings written.
  struct Caso { uint32_t contenido; bool apoyo, control, gps, autocal, avisos; };
  const Caso casos[] = {
      {0x7F003F, true, true, true, true, true}, {0, true, true, true, false, false},
      {0, false, false, false, true, false},    {0x20000, true, true, true, false, false},
      {0x2 | 0x8, false, false, false, false, false}, {0x40004, true, true, false, false, true},
      {0x700000, true, true, true, false, false}, {0x3F, true, false, true, false, true},
  };
  int i = 0;
  for (const Caso& k : casos) {
    prueba::BloqueSintetico b(i % 3);
    b.salida.contenido_informe = k.contenido;
    if (!k.apoyo) b.v.con_apoyo = 0;
    if (!k.control) b.v.n_control = 0;
    if (!k.gps) b.v.con_gpsins = 0;
    if (!k.autocal) b.v.n_parametros_autocal = 0;
    if (!k.avisos) b.c.registro = RegistroEjecucion{};
    fs::path p = escribe_temporal(informe(escribe_informe_html, b.c), "caso" + std::to_string(i++) + ".html");
    std::string r = ejecuta("python3 " + (kCarpeta / "comprueba_html.py").string() + " '" + p.string() + "'");
    EXPECT_EQ(r, "OK\n") << std::hex << k.contenido << " " << p;
  }
}

TEST_F(MarcosInforme, ListingColumnsAlignedUnderTheirLabelsWithUnitsInTheHeadings) {
  // An independent fixed-width reader: every numeric field of a table row ends
  // under one of its header's labels; every result table names its unit.
  for (int l = 0; l < 3; ++l) {
    prueba::BloqueSintetico b(l);
    fs::path p = escribe_temporal(informe(escribe_informe_texto, b.c), std::string("c_") + kLenguas[l] + ".inf");
    EXPECT_EQ(ejecuta("python3 " + (kCarpeta / "columnas_inf.py").string() + " '" + p.string() + "'"), "OK\n")
        << kLenguas[l];
  }
}

TEST_F(MarcosInforme, OutsideNamesAreEscapedInHtml) {
  prueba::BloqueSintetico b(1);
  std::string h = informe(escribe_informe_html, b.c);
  EXPECT_EQ(h.find("F<2>&"), std::string::npos);
  EXPECT_NE(h.find("F&lt;2&gt;&amp;"), std::string::npos);
  EXPECT_NE(h.find("bloque &amp; &lt;norte&gt;"), std::string::npos);
  EXPECT_EQ(h.find("<<td>"), std::string::npos);
  EXPECT_EQ(h.find("<style>table.cuadro"), std::string::npos) << "the zone rule belongs in the head";
  EXPECT_NE(h.find("<meta name=Date content=\"2026-07-01T10:00:00+00:00\">"), std::string::npos);
}

TEST_F(MarcosInforme, StatisticsFileReadBackByAnIndependentReader) {
  for (int l = 0; l < 3; ++l) {
    prueba::BloqueSintetico b(l);
    fs::path p = escribe_temporal(informe(escribe_informe_estadisticas, b.c), std::string("b_") + kLenguas[l] + ".std");
    std::istringstream r(ejecuta("python3 " + (kCarpeta / "lee_std.py").string() + " '" + p.string() + "'"));
    std::map<std::string, double> v;
    std::string k;
    double x;
    while (r >> k >> x) v[k] = x;
    SCOPED_TRACE(kLenguas[l]);
    const SigmasApriori& a = b.c.entradas.sigmas;
    const float* d = b.v.desviaciones_posteriori;
    // A priori: absolute values in 3 significant figures (within half a unit
    // of the third figure); a posteriori values and ratios (against |a priori|)
    // in 2 (half a unit of the second).
    constexpr double kTresCifras = 5e-3, kDosCifras = 5e-2;
    const struct { const char* clave; double esperado, relativa; } casos[] = {
        {"apriori.foto", a.foto, kTresCifras},
        {"apriori.apoyo", a.apoyo_planimetrico, kTresCifras},
        {"apriori.apoyo_alt", a.apoyo_altimetrico, kTresCifras},
        {"apriori.gps", std::fabs(a.gps_planimetrico), kTresCifras},
        {"aposteriori.foto", d[0], kDosCifras},
        {"aposteriori.foto_razon", d[0] / a.foto, kDosCifras},
        {"aposteriori.apoyo", d[1], kDosCifras},
        {"aposteriori.apoyo_razon", d[1] / a.apoyo_planimetrico, kDosCifras},
        {"aposteriori.gps_razon", d[3] / std::fabs(a.gps_planimetrico), kDosCifras},
        {"aposteriori.gps_alt", d[4], kDosCifras},
        {"aposteriori.ins_razon", d[5] / a.ins_omega_phi, kDosCifras},
    };
    for (const auto& c : casos) {
      ASSERT_TRUE(v.count(c.clave)) << c.clave << " missing from " << p;
      EXPECT_NEAR(v[c.clave], c.esperado, std::fabs(c.esperado) * c.relativa) << c.clave;
    }
  }
}

}  // namespace
