// The exports checked by independent readers: the PostScript page measured by
// ghostscript's bounding-box device (a 100 m line at 1:1000 is 283.5 pt long
// plus its round caps), the DXF file read back by ezdxf with a clean audit and
// the graphic's coordinates exactly; failed writes reported, no half file.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "../plotgen/graficos_prueba.h"
#include "BVcrt.h"
#include "plotdraw.h"

namespace {

using prueba::Carpeta;

constexpr double kPuntosPorMetro = 72.0 / 0.0254;
constexpr double kPuntosPorMm = 72.0 / 25.4;

std::string ejecuta(const std::string& orden) {
  std::string salida;
  FILE* p = popen(orden.c_str(), "r");
  if (p == nullptr) return salida;
  char b[4096];
  size_t k;
  while ((k = std::fread(b, 1, sizeof b, p)) > 0) salida.append(b, k);
  pclose(p);
  return salida;
}

std::string utf8(const char16_t* t) {
  std::string s(strlen16(t) * 3 + 1, '\0');
  s.resize(str8___str16(s.data(), s.size(), t, nullptr));
  return s;
}

struct Grafico {
  strGra_GraficoCompleto g{};
  Gra_Vista v{};
  explicit Grafico(strGra_Graficoenmemoria* gr) {
    EXPECT_GE(carga_grafico_memoria(gr, &g), 0);
    EXPECT_EQ(setup_vista_identity(&v, 300, 400, g.grafico), 0);
    calcula_sis_lienzo_ajustado(&v, 0.1f);
  }
  ~Grafico() {
    free_vista(&v);
    free_all(&g);
  }
};

strGra_Graficoenmemoria* linea_de_100_m() {
  strGra_Graficoenmemoria* g = gra_nuevo(3, nullptr, 0, 0);
  const double p[] = {500000, 4100000, 50, 500100, 4100000, 50};
  const float v[] = {0, 0, 0, 0};
  gra_anade_elemento(g, 0x3000, kGraFormaLinea, nullptr, 2, p, v);
  return g;
}

// %%HiResBoundingBox of the ink, from ghostscript.
bool caja_tinta(const std::string& ps, double c[4]) {
  std::string s = ejecuta("/usr/bin/gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox '" + ps + "' 2>&1");
  size_t i = s.find("%%HiResBoundingBox:");
  if (i == std::string::npos) return false;
  std::istringstream in(s.substr(i + 19));
  return static_cast<bool>(in >> c[0] >> c[1] >> c[2] >> c[3]);
}

TEST(ExportaPs, LineaDeCienMetrosALaEscala) {
  if (access("/usr/bin/gs", X_OK) != 0) GTEST_SKIP() << "ghostscript is not installed";
  Grafico a(linea_de_100_m());
  Carpeta d;
  const double ancho_linea = 0.4 * kPuntosPorMm;  // the default style's line is 1 x the base width
  for (float n : {1000.0f, 500.0f}) {
    SCOPED_TRACE(n);
    Gra_Opcionesps o{{1.0f / n, 2.0f, 2.0f, 3.6f, 1.3f, 0.4f, 1.5f}};
    char16_t m[kCapacidadMensajeExporta];
    for (const Gra_Vista* v : {static_cast<const Gra_Vista*>(&a.v), static_cast<const Gra_Vista*>(nullptr)}) {
      ASSERT_EQ(gra_a_ps(d.de("a.ps").c_str(), 0, a.g, v, nullptr, &o, m, 1), 0);
      double c[4];
      ASSERT_TRUE(caja_tinta(d.s("a.ps"), c));
      double largo = 100.0 / n * kPuntosPorMetro;  // 283.46 pt at 1:1000
      // Round caps add half the line width at each end.
      EXPECT_NEAR(c[2] - c[0], largo + ancho_linea, 0.25);
      EXPECT_NEAR(c[3] - c[1], ancho_linea, 0.25);
      // The left margin is 2 cm when the whole graphic is exported.
      if (v == nullptr) {
        EXPECT_NEAR(c[0], 2.0 / 2.54 * 72 - ancho_linea / 2, 0.25);
      }
    }
  }
}

TEST(ExportaPs, EscalaInutilizableYEscrituraFallida) {
  Grafico a(linea_de_100_m());
  Carpeta d;
  char16_t m[kCapacidadMensajeExporta];
  for (float s : {0.0f, -0.001f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
    Gra_Opcionesps o{{s, 2, 2, 3.6f, 1.3f, 0.4f, 1.5f}};
    EXPECT_EQ(gra_a_ps(d.de("a.ps").c_str(), 0, a.g, &a.v, nullptr, &o, m, 1), kDibujoArgumentos);
    EXPECT_EQ(utf8(m), "The export scale is not valid");
  }
  EXPECT_EQ(d.ficheros(), 0u);
  Gra_Opcionesps o{{0.001f, 2, 2, 3.6f, 1.3f, 0.4f, 1.5f}};
  prueba::escribe_todo(d.s("a.ps"), "old");
  {
    prueba::LimiteFichero limite(100);
    EXPECT_EQ(gra_a_ps(d.de("a.ps").c_str(), 0, a.g, &a.v, nullptr, &o, m, 0), kDibujoNoEscribe);
  }
  EXPECT_EQ(utf8(m), "No se pudo escribir el fichero 'a.ps'");
  EXPECT_EQ(prueba::lee_todo(d.s("a.ps")), "old");
  EXPECT_EQ(d.ficheros(), 1u);
  {
    prueba::LimiteFichero limite(100);
    EXPECT_EQ(gra_a_dxf(d.de("a.dxf").c_str(), a.g, nullptr, nullptr, m, 2), kDibujoNoEscribe);
  }
  EXPECT_EQ(utf8(m), "Non si è potuto scrivere il file 'a.dxf'");
  EXPECT_EQ(d.ficheros(), 1u);
}

// Reads a DXF with ezdxf: the audit's error count, then one line per
// coordinate triple of every POINT, LINE start, VERTEX and TEXT insertion,
// written with repr (exact).
const char* const kLectorDxf = R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errores", len(auditor.errors))
for e in doc.modelspace():
    t = e.dxftype()
    if t == "POINT":
        p = e.dxf.location; print(t, e.dxf.layer, repr(p.x), repr(p.y), repr(p.z))
    elif t == "LINE":
        p = e.dxf.start; print(t, e.dxf.layer, repr(p.x), repr(p.y), repr(p.z))
    elif t == "POLYLINE":
        for v in e.vertices:
            p = v.dxf.location; print("VERTEX", e.dxf.layer, repr(p.x), repr(p.y), repr(p.z))
    elif t == "TEXT":
        p = e.dxf.insert; print(t, e.dxf.layer, repr(p.x), repr(p.y), repr(p.z), e.dxf.text)
)";

TEST(ExportaDxf, EzdxfLeeLasCoordenadasDelGrafico) {
  if (access("/usr/bin/python3", X_OK) != 0 || ejecuta("/usr/bin/python3 -c 'import ezdxf' 2>&1") != "")
    GTEST_SKIP() << "python3-ezdxf is not installed";
  Grafico a(prueba::grafico_variado());
  ConfiguracionGrafico* c = configuracion_en_uso(a.g);
  conjunto_inserta(&c->datos->rotulados, 1);  // the names of class 1 as texts
  Carpeta d;
  ASSERT_EQ(gra_a_dxf(d.de("a.dxf").c_str(), a.g, nullptr, nullptr, nullptr, 0), 0);
  prueba::escribe_todo(d.s("lee.py"), kLectorDxf);
  std::string s = ejecuta("/usr/bin/python3 '" + d.s("lee.py") + "' '" + d.s("a.dxf") + "' 2>&1");
  std::istringstream in(s);
  std::string palabra;
  int errores = -1;
  in >> palabra >> errores;
  ASSERT_EQ(palabra, "errores") << s;
  EXPECT_EQ(errores, 0) << s;
  // Expected: every reference point as a POINT (or a LINE start for a residual:
  // both), the ring and line points as VERTEX, one TEXT for the class-1 name.
  std::vector<std::string> esperadas, leidas;
  const strGra_Graficoenmemoria* g = a.g.grafico;
  auto r = [](double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return std::string(b);
  };
  for (uint64_t i = 0; i < g->n_elementos; ++i) {
    const GraElemento& e = g->elementos[i];
    const double* p = g->puntos + 3 * e.punto;
    std::string capa = "TIPO_" + std::to_string(e.tipo >> 12);
    auto xyz = [&](const double* q) { return capa + " " + r(q[0]) + " " + r(q[1]) + " " + r(q[2]); };
    if (e.forma != kGraFormaLinea) esperadas.push_back("POINT " + xyz(p));
    if (e.forma == kGraFormaResiduo) esperadas.push_back("LINE " + xyz(p));
    uint32_t desde = e.forma == kGraFormaContorno ? 1 : 0;
    if (e.forma == kGraFormaContorno || e.forma == kGraFormaLinea)
      for (uint32_t k = desde; k < e.n; ++k) esperadas.push_back("VERTEX " + xyz(p + 3 * k));
    if (e.forma == kGraFormaLinea)
      for (uint32_t k = 0; k < e.n; ++k)
        if (g->vectores[e.vector + 2 * k] != 0 || g->vectores[e.vector + 2 * k + 1] != 0)
          esperadas.push_back("LINE " + xyz(p + 3 * k));
    if ((e.tipo >> 12) == 1 && gra_nombre(g, i) != nullptr)
      esperadas.push_back("TEXT " + xyz(p) + " " + gra_nombre(g, i));
  }
  std::string linea;
  std::getline(in, linea);
  while (std::getline(in, linea)) {
    std::istringstream l(linea);
    std::string tipo, capa, x, y, z, resto;
    l >> tipo >> capa >> x >> y >> z;
    std::getline(l, resto);
    auto num = [&](const std::string& t) { return r(std::stod(t)); };
    std::string e = tipo + " " + capa + " " + num(x) + " " + num(y) + " " + num(z) + resto;
    leidas.push_back(e);
  }
  // Every expected line is there, in order, among the others (the ellipse's
  // vertices and the vectors' ends are computed, not the graphic's).
  size_t k = 0;
  for (const std::string& l : leidas)
    if (k < esperadas.size() && l == esperadas[k]) ++k;
  EXPECT_EQ(k, esperadas.size()) << "missing: " << (k < esperadas.size() ? esperadas[k] : "") << "\nread:\n" << s;
}

}  // namespace
