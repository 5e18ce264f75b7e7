// The outputs: the ".ajs" file read back by the approximate-values reader
// (also after a local tangent system), the ".ori.xml" file valid for xmllint
// and read back into the same transformation, outputs that cannot be written
// or would replace an input, the local-system note, and the report in three
// languages against golden files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "BVsistemas.h"
#include "lectores_comun.h"
#include "llamada_prueba.h"
#include "ptransform.h"
#include "xmllint_prueba.h"

using namespace prueba;

namespace {

Similitud similitud_prueba(double l = 1.0003) {
  Similitud T;
  rotacion_eje(0.2, -0.1, 1, 0.3, T.R);
  T.l = l;
  T.t[0] = 1000, T.t[1] = -2000, T.t[2] = 15;
  return T;
}

Escena escena_prueba(uint32_t n, uint32_t nc, uint32_t semilla = 1) {
  const double origen[3] = {512000, 4123000, 300};
  return escena(n, nc, similitud_prueba(), 2000, 200, origen, semilla);
}

double numero_xml(const std::string& f, const std::string& x) {
  auto v = xpath(f, x);
  EXPECT_TRUE(v.has_value()) << x;
  return v ? std::stod(*v) : std::nan("");
}

TEST(Salidas, AjsReadsBackWithTheCarriedElements) {
  Escena s = escena_prueba(20, 5);
  std::mt19937_64 rng(2);
  Ruido r;
  for (double& v : r.ref) v = 0.01;
  for (double& v : r.trf) v = 0.01;
  agrega_ruido(s, r, rng);
  Elemento c = s.e[2], p = s.e[10];  // a centre and a point only the file to transform holds
  c.nombre = "Csolo", p.nombre = "Psolo";
  c.solo_trf = p.solo_trf = true;
  s.e.push_back(c);
  s.e.push_back(p);
  Ficheros f("ajs");
  f.escribe(s);
  Llamada l;
  Opciones o;
  o.op = {1, 3, 0, 10};
  f.completo(l, o);
  ASSERT_EQ(l.r, 0) << l.mensaje;
  Aproximados a(u16(f.ruta("ref.txt.ajs")));
  ASSERT_EQ(a.r, 0);
  ASSERT_EQ(a.c.n, 6u);
  ASSERT_EQ(a.p.n, 16u);
  // Common elements: the reference moved by its share of the discrepancy
  // (equal precisions on both sides: about half of it); carried ones: T(X2).
  const ptransform::Transformacion& T = l.c.T;
  auto tr = [&](const double* x2, double* x1) {
    for (int i = 0; i < 3; ++i) {
      x1[i] = T.cg1[i];
      for (int k = 0; k < 3; ++k) x1[i] += T.l * T.R[3 * i + k] * (x2[k] - T.cg2[k]);
    }
  };
  const double medio = 0.5 * std::pow(10.0, -double(l.c.dec.d[5]));
  double y[3];
  tr(p.x2, y);
  const RegistroPunto& ultimo = a.p.datos[15];
  EXPECT_STREQ(a.pp + ultimo.nombre.offset(), "Psolo");
  EXPECT_NEAR(ultimo.X, y[0], medio);
  EXPECT_NEAR(ultimo.Y, y[1], medio);
  EXPECT_NEAR(ultimo.Z, y[2], medio);
  tr(c.x2, y);
  EXPECT_STREQ(a.pc + a.c.datos[5].nombre.offset(), "Csolo");
  EXPECT_NEAR(a.c.datos[5].X, y[0], 0.5 * std::pow(10.0, -double(l.c.dec.d[4])));
  for (uint32_t i = 0; i < 15; ++i) {
    const Elemento& e = s.e[5 + i];
    tr(e.x2, y);
    for (int j = 0; j < 3; ++j) {
      const double esperado = 0.5 * (y[j] + e.x1[j]);
      EXPECT_NEAR((&a.p.datos[i].X)[j], esperado, 0.3 * std::fabs(y[j] - e.x1[j]) + medio) << e.nombre;
    }
  }
  // contenido_ajs = 0 writes an empty file; 2 with a control-file reference
  // only the point block.
  o.op = {1, 0, 0, 10};
  f.completo(l, o);
  EXPECT_EQ(lee(f.ruta("ref.txt.ajs")), "");
  // A control-file reference has no centres: the carried ones make a block of their own.
  f.escribe(s, true);
  o.tipo_ref = 0;
  o.op = {1, 2, 0, 10};
  f.completo(l, o);
  ASSERT_EQ(l.r, 0) << l.mensaje;
  const std::string t = lee(f.ruta("ref.txt.ajs"));
  EXPECT_EQ(t.find("-ccpp"), std::string::npos);
  EXPECT_EQ(t.rfind("    -pp\n", 0), 0u) << t;
}

TEST(Salidas, OriXmlIsValidAndReadsBack) {
  if (xmllint({"--version"}).estado != 0) GTEST_SKIP() << "xmllint not installed";
  struct Caso {
    const char* nombre;
    Similitud T;
    bool sistema;
  };
  Similitud identidad;
  Similitud doble;
  doble.l = 2;
  doble.t[0] = 100, doble.t[1] = 200;
  for (const Caso& c : {Caso{"identity", identidad, false}, Caso{"X1 = (100,200,0) + 2 X2", doble, false},
                        Caso{"general, local system", similitud_prueba(0.9), true}}) {
    SCOPED_TRACE(c.nombre);
    const double origen[3] = {0, 0, 0};  // T about the origin: X1 = t + l R X2
    Escena s = escena(12, 3, c.T, 500, 50, origen, 4);
    Ficheros f("ori");
    f.escribe(s);
    Llamada l;
    Opciones o;
    o.op = {4, 0, 0, 10};
    Sistema local{};  // kind 0: no tangent frame, System type "local"
    f.facil(l, o, c.sistema ? &local : nullptr);
    ASSERT_EQ(l.r, 0) << l.mensaje;
    const std::string x = f.ruta("ref.ori.xml");
    SalidaXmllint v = xmllint({"--noout", "--schema", esquema_ori_xml(), x});
    EXPECT_EQ(v.estado, 0) << v.salida << lee(x);
    EXPECT_EQ(xpath(x, "count(/BelvanePointFile/System)"), c.sistema ? "1" : "0");
    const std::string m = "/BelvanePointFile/LocalModel/";
    EXPECT_EQ(xpath(x, "/BelvanePointFile/LocalModel/@name"), "modelo1");
    double vv[3] = {numero_xml(x, m + "Position/@x"), numero_xml(x, m + "Position/@y"), numero_xml(x, m + "Position/@z")};
    const double k = numero_xml(x, m + "Scale/@value");
    double M[9];
    const char* e[9] = {"r00", "r01", "r02", "r10", "r11", "r12", "r20", "r21", "r22"};
    for (int j = 0; j < 9; ++j) M[j] = numero_xml(x, m + "Rotation/@" + e[j]);
    EXPECT_EQ(numero_xml(x, m + "Origin/@x"), 0.0);
    // X2 = k M (X1 - v) for every common point, to the printed decimals.
    for (const Elemento& el : s.e) {
      double d[3] = {el.x1[0] - vv[0], el.x1[1] - vv[1], el.x1[2] - vv[2]};
      for (int i = 0; i < 3; ++i) {
        const double x2 = k * (M[3 * i] * d[0] + M[3 * i + 1] * d[1] + M[3 * i + 2] * d[2]);
        EXPECT_NEAR(x2, el.x2[i], 1e-4) << el.nombre;
      }
    }
    if (std::string(c.nombre) == "identity") {
      for (double w : vv) EXPECT_NEAR(w, 0, 1e-9);
      EXPECT_NEAR(k, 1, 1e-9);
      for (int j = 0; j < 9; ++j) EXPECT_NEAR(M[j], j % 4 == 0 ? 1 : 0, 1e-9);
    }
    if (std::string(c.nombre)[0] == 'X') {
      EXPECT_NEAR(vv[0], 100, 1e-6);
      EXPECT_NEAR(vv[1], 200, 1e-6);
      EXPECT_NEAR(vv[2], 0, 1e-6);
      EXPECT_NEAR(k, 0.5, 1e-9);
    }
  }
}

// A scene in a UTM zone: the similarity holds in the local tangent frame of
// the reference (about the mean X, Y of its elements), so the exact data are
// made there and the reference file is the UTM coordinates of that frame.
struct EscenaUTM {
  Escena s;
  Sistema sistema{};
  std::vector<std::array<double, 3>> mapa;  // reference coordinates in UTM, per element
};

EscenaUTM escena_utm() {
  EscenaUTM u;
  u.sistema.tipo = kSistemaUTM;
  u.sistema.zona = 30;
  setup_Sistema(&u.sistema);
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> d(-0.5, 0.5);
  const Similitud T = similitud_prueba(1.0002);
  double mx = 0, my = 0;
  const int n = 14;
  for (int i = 0; i < n; ++i) {
    std::array<double, 3> m = {440000 + 4000 * d(rng), 4474000 + 4000 * d(rng), 700 + 300 * d(rng) + (i < 4 ? 2000 : 0)};
    u.mapa.push_back(m);
    mx += m[0];
    my += m[1];
  }
  u.sistema.X0 = mx / n;
  u.sistema.Y0 = my / n;
  // T^-1 of the local coordinates gives the file to transform.
  double Rt[9];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) Rt[3 * a + b] = T.R[3 * b + a];
  for (int i = 0; i < n + 1; ++i) {
    Elemento e;
    e.centro = i < 4;
    e.nombre = (e.centro ? "C" : "P") + std::to_string(i);
    std::array<double, 3> m = i < n ? u.mapa[i] : std::array<double, 3>{441000, 4475000, 650};
    if (i == n) {  // only the file to transform: carried into the reference
      e.nombre = "Psolo";
      e.solo_trf = true;
      u.mapa.push_back(m);
    }
    double loc[3] = {m[0], m[1], m[2]};
    double* p[1] = {loc};
    EXPECT_EQ(XYZlocal___proy_p(0, p, 1, &u.sistema), kSistemasBien);
    for (int j = 0; j < 3; ++j) e.x1[j] = m[j];
    double q[3];
    for (int j = 0; j < 3; ++j) q[j] = (loc[j] - T.t[j]) / T.l;
    for (int j = 0; j < 3; ++j) e.x2[j] = Rt[3 * j] * q[0] + Rt[3 * j + 1] * q[1] + Rt[3 * j + 2] * q[2];
    rotacion_eje(0, 0, 1, 0.1 * i, e.R2);
    u.s.e.push_back(e);
  }
  u.s.T = T;
  return u;
}

TEST(Salidas, LocalTangentSystemAndTheAjsInMapCoordinates) {
  EscenaUTM u = escena_utm();
  Ficheros f("utm");
  f.escribe(u.s);
  Sistema dado = u.sistema;
  dado.X0 = dado.Y0 = 0;
  const Sistema antes = dado;
  Llamada l;
  Opciones o;
  o.op = {7, 3, 0x80009, 10};
  f.facil(l, o, &dado);
  ASSERT_EQ(l.r, 0) << l.mensaje;
  EXPECT_EQ(std::memcmp(&dado, &antes, sizeof dado), 0);  // the caller's record is only read
  // The estimate in the tangent frame is the scene's similarity.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(l.c.T.R[k], u.s.T.R[k], 1e-9);
  EXPECT_NEAR(l.c.T.l, u.s.T.l, 1e-9);
  // Every element of the ".ajs" is in UTM, the carried one included.
  Aproximados a(u16(f.ruta("ref.txt.ajs")));
  ASSERT_EQ(a.r, 0);
  ASSERT_EQ(a.p.n, 11u);
  for (uint32_t i = 0; i < a.p.n; ++i) {
    const std::array<double, 3>& m = u.mapa[4 + i];
    EXPECT_NEAR(a.p.datos[i].X, m[0], 1e-3) << i;
    EXPECT_NEAR(a.p.datos[i].Y, m[1], 1e-3) << i;
    EXPECT_NEAR(a.p.datos[i].Z, m[2], 1e-3) << i;
  }
  ASSERT_EQ(a.c.n, 4u);
  EXPECT_NEAR(a.c.datos[0].X, u.mapa[0][0], 1e-3);
  // The report's local-system note, in each language, with the origin.
  const std::string inf = lee(f.ruta("ref.txt.inf"));
  EXPECT_NE(inf.find("    The points of system 1 are first transformed into a local rectangular system.\n"
                     "        With origin at the point ("),
            std::string::npos)
      << inf;
  EXPECT_NE(inf.find("        At that point its axes are tangent to the original system.\n\n"), std::string::npos);
  for (int idioma : {0, 2}) {
    o.idioma = idioma;
    f.facil(l, o, &dado);
    const std::string t = lee(f.ruta("ref.txt.inf"));
    EXPECT_NE(t.find(idioma == 0 ? "    Los puntos del sistema 1 se transforman primero a un sistema rectangular local.\n"
                                 : "    I punti del sistema 1 si trasformano prima in un sistema rettangolare locale.\n"),
              std::string::npos);
  }
  // The weighted export converts nothing, so its report has no note.
  o.idioma = 1;
  o.op.salidas = 2;
  char16_t buffer[kCapacidadMensaje];
  const std::u16string r16 = u16(f.ref()), t16 = u16(f.trf());
  ASSERT_EQ(transforma_completo(r16.c_str(), 1, &dado, t16.c_str(), 1, &dado, 0, &o.sig_ref, 0, &o.sig_trf, 1, 0, 0,
                                &o.op, buffer, 1),
            0);
  EXPECT_EQ(lee(f.ruta("ref.txt.inf")).find("local rectangular system"), std::string::npos);
}

TEST(Salidas, PointsOutsideTheSystemAreReported) {
  EscenaUTM u = escena_utm();
  u.s.e[5].x1[2] = 1e8;  // far above the ellipsoid; excluded, so the origin stays
  u.s.e[5].codigo1 = "xyz";
  Ficheros f("fuera");
  f.escribe(u.s);
  Llamada l;
  Opciones o;
  o.op = {7, 3, 0, 10};
  f.facil(l, o, &u.sistema);
  EXPECT_EQ(l.r, kSemejanzaSistemaLocal);
  EXPECT_EQ(l.mensaje, "Not every point of the reference file can be moved to the local rectangular system: some "
                       "points lie outside the coordinate system");
  EXPECT_FALSE(std::filesystem::exists(f.ruta("ref.txt.inf")));
}

TEST(Salidas, OutputsThatCannotBeWrittenOrWouldReplaceAnInput) {
  Escena s = escena_prueba(10, 2);
  Ficheros f("noescribe");
  f.escribe(s);
  // The report's name is a directory: nothing written there, no temporary left, result 101.
  std::filesystem::create_directory(f.ruta("ref.txt.inf"));
  std::ofstream(f.ruta("ref.txt.ajs")) << "older file";
  Llamada l;
  Opciones o;
  o.op = {3, 3, 0, 10};
  f.completo(l, o);
  EXPECT_EQ(l.r, kSemejanzaSalidaFallida);
  EXPECT_EQ(l.mensaje, "Calculation finished\nThe file could not be written: " + f.ruta("ref.txt.inf"));
  EXPECT_EQ(temporales(f.carpeta()), std::vector<std::string>{});
  EXPECT_NE(lee(f.ruta("ref.txt.ajs")), "older file");  // the other output was written
  // A file to transform named as the ".ajs" output of the reference is not overwritten.
  std::filesystem::remove(f.ruta("ref.txt.inf"));
  std::filesystem::copy_file(f.trf(), f.ruta("ref.txt.ajs"), std::filesystem::copy_options::overwrite_existing);
  const std::string entrada = lee(f.ruta("ref.txt.ajs"));
  char16_t buffer[kCapacidadMensaje];
  const std::u16string r16 = u16(f.ref()), t16 = u16(f.ruta("ref.txt.ajs"));
  EXPECT_EQ(transforma_completo(r16.c_str(), 1, nullptr, t16.c_str(), 1, nullptr, 0, &o.sig_ref, 0, &o.sig_trf, 1, 0,
                                0, &o.op, buffer, 0),
            kSemejanzaSalidaFallida);
  EXPECT_EQ(u8(buffer), "Cálculo terminado\nNo se escribe el fichero porque es uno de los ficheros de entrada: " +
                            f.ruta("ref.txt.ajs"));
  EXPECT_EQ(lee(f.ruta("ref.txt.ajs")), entrada);
  // transforma_terreno_a_local writes its report and orientation file, never an ".ajs".
  std::filesystem::remove(f.ruta("ref.txt.ajs"));
  ASSERT_EQ(transforma_terreno_a_local(r16.c_str(), 1, nullptr, u16(f.trf()).c_str(), 1, 1, buffer, 1), 0);
  EXPECT_TRUE(std::filesystem::exists(f.ruta("ref.txt.inf")));
  EXPECT_TRUE(std::filesystem::exists(f.ruta("ref.ori.xml")));
  EXPECT_FALSE(std::filesystem::exists(f.ruta("ref.txt.ajs")));
}

// Converted back into a geographic reference system, X and Y are degrees: the
// ".ajs" file gives them five more decimals than the metres would need, so a
// centimetre is not rounded to a ten-metre step.
TEST(Salidas, GeographicReferenceKeepsItsDecimals) {
  Sistema geo{};
  geo.tipo = kSistemaGeografico;
  geo.parametro.orden_ejes = 1;  // X longitude, Y latitude
  setup_Sistema(&geo);
  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> d(-0.5, 0.5);
  std::normal_distribution<double> g(0, 0.02);
  Escena s;
  std::vector<std::array<double, 3>> mapa;
  double mx = 0, my = 0;
  for (int i = 0; i < 12; ++i) {
    mapa.push_back({-3.7 + 0.03 * d(rng), 40.4 + 0.03 * d(rng), 650 + 200 * d(rng)});
    mx += mapa.back()[0] / 12;
    my += mapa.back()[1] / 12;
  }
  geo.X0 = mx;
  geo.Y0 = my;
  for (int i = 0; i < 12; ++i) {
    Elemento e;
    e.nombre = "P" + std::to_string(i);
    double loc[3] = {mapa[i][0], mapa[i][1], mapa[i][2]};
    double* p[1] = {loc};
    ASSERT_EQ(XYZlocal___proy_p(0, p, 1, &geo), kSistemasBien);
    for (int j = 0; j < 3; ++j) {
      e.x1[j] = mapa[i][j];
      e.x2[j] = loc[j] - 100.0 + g(rng);  // a shift and 2 cm of noise in the file to transform
    }
    s.e.push_back(e);
  }
  Ficheros f("geografico");
  f.escribe(s);
  Llamada l;
  Opciones o;
  o.fijo = true;
  o.op = {1, 3, 0, 10};
  f.facil(l, o, &geo);
  ASSERT_EQ(l.r, 0) << l.mensaje;
  ASSERT_LT(l.c.dec.d[4], 7u);  // metres to the millimetre at most
  Aproximados a(u16(f.ruta("ref.txt.ajs")));
  ASSERT_EQ(a.r, 0);
  ASSERT_EQ(a.p.n, 12u);
  // The fixed reference comes back as read: within 1e-7 degrees (a centimetre).
  for (uint32_t i = 0; i < 12; ++i) {
    EXPECT_NEAR(a.p.datos[i].X, mapa[i][0], 1e-7) << i;
    EXPECT_NEAR(a.p.datos[i].Y, mapa[i][1], 1e-7) << i;
  }
}

}  // namespace
