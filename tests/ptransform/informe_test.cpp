// The report against golden files in the three languages (the weighted
// transformation with excluded elements and every section, the large-rotation
// form, the unweighted one), and the numbers it prints read back against the
// call's own values at the printed precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "llamada_prueba.h"
#include "ptransform.h"

using namespace prueba;

namespace {

Escena escena_informe() {
  Similitud T;
  rotacion_eje(0.3, -0.2, 1, 0.4, T.R);
  T.l = 0.99987;
  T.t[0] = 1500, T.t[1] = -2500, T.t[2] = 12;
  const double origen[3] = {512000, 4123000, 300};
  Escena s = escena(16, 4, T, 2000, 200, origen, 3);
  s.e[2].codigo1 = "XY";   // an excluded centre
  s.e[9].codigo2 = "xyz";  // an excluded point
  s.e[11].s1[0] = 0.03;    // a point with its own plan precision
  std::mt19937_64 rng(12);
  Ruido r;
  r.ref[0] = r.ref[2] = 0.02, r.ref[1] = r.ref[3] = 0.03;
  r.trf[0] = r.trf[2] = 0.015, r.trf[1] = r.trf[3] = 0.025;
  agrega_ruido(s, r, rng);
  return s;
}

std::string golden(const std::string& nombre) { return std::string(BELVANE_SOURCE_DIR) + "/tests/ptransform/esperado/" + nombre; }

// The report with the folder of the run replaced by "<dir>".
std::string sin_carpeta(std::string t, const std::string& dir) {
  for (size_t p; (p = t.find(dir)) != std::string::npos;) t.replace(p, dir.size(), "<dir>");
  return t;
}

void compara_con_golden(const std::string& texto, const std::string& nombre) {
  if (std::getenv("BELVANE_REGENERA")) {
    std::ofstream(golden(nombre), std::ios::binary) << texto;
    return;
  }
  const std::string esperado = lee(golden(nombre));
  ASSERT_FALSE(esperado.empty()) << nombre;
  EXPECT_EQ(texto, esperado) << nombre;
}

TEST(Informe, GoldenReportsInEveryLanguage) {
  Escena s = escena_informe();
  Ficheros f("golden");
  f.escribe(s);
  const std::string dir = f.carpeta().dir().string();
  const char* idiomas[3] = {"es", "en", "it"};
  for (int idioma = 0; idioma < 3; ++idioma) {
    SCOPED_TRACE(idioma);
    Opciones o;
    o.op = {2, 3, 0xC000F, 25};
    o.idioma = idioma;
    o.forzada = true;
    Llamada l;
    f.completo(l, o);
    ASSERT_EQ(l.r, 0) << l.mensaje;
    compara_con_golden(sin_carpeta(lee(f.ruta("ref.txt.inf")), dir),
                       std::string("completo_") + idiomas[idioma] + ".inf");
  }
  Opciones o;
  o.op = {2, 3, 0xC000F, 25};
  o.giros = true;
  Llamada l;
  f.completo(l, o);
  ASSERT_EQ(l.r, 0) << l.mensaje;
  compara_con_golden(sin_carpeta(lee(f.ruta("ref.txt.inf")), dir), "giros_en.inf");
  o.giros = false;
  o.fijo = true;
  o.escala = false;
  f.facil(l, o);
  ASSERT_EQ(l.r, 0) << l.mensaje;
  compara_con_golden(sin_carpeta(lee(f.ruta("ref.txt.inf")), dir), "facil_fijo_en.inf");
}

// The parameters as printed agree with the call's values to half a unit of
// their last decimal.
TEST(Informe, PrintedParametersReadBack) {
  Escena s = escena_informe();
  Ficheros f("numeros");
  f.escribe(s);
  Opciones o;
  o.op = {2, 3, 0xC000F, 25};
  Llamada l;
  f.completo(l, o);
  ASSERT_EQ(l.r, 0) << l.mensaje;
  const std::string t = lee(f.ruta("ref.txt.inf"));
  auto tras = [&](const std::string& etiqueta) {
    std::istringstream in(t.substr(t.find(etiqueta) + etiqueta.size()));
    std::vector<double> v(3);
    in >> v[0] >> v[1] >> v[2];
    return v;
  };
  const auto& T = l.c.T;
  const std::vector<double> cg1 = tras("\n           CG1: "), cg2 = tras("\n           CG2: ");
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(cg1[k], T.cg1[k], 0.5 * std::pow(10.0, -double(l.c.dec.d[0])) + 1e-9);
    EXPECT_NEAR(cg2[k], T.cg2[k], 0.5 * std::pow(10.0, -double(l.c.dec.d[1])) + 1e-9);
  }
  const std::vector<double> escala = tras("\n             l: ");
  EXPECT_NEAR(escala[0], T.l, 0.5 * std::pow(10.0, -double(l.c.dec.d[2])));
  const std::vector<double> fila = tras("Rotation matrix: ");
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(fila[k], T.R[k], 0.5e-6);
  std::istringstream s0(t.substr(t.find("a priori precisions): ") + 22));
  double v = 0;
  s0 >> v;
  EXPECT_NEAR(v, l.c.s0, 0.05 * l.c.s0);  // two significant figures
}

}  // namespace
