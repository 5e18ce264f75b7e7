// The XML element writers: every kind of system and a local model in a file
// that xmllint validates against the documented schema, the values read back
// by XPath, and names that need escaping kept character for character.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "escritores_xml.h"
#include "ficheros_prueba.h"
#include "xmllint_prueba.h"

using namespace prueba;

namespace {

// Wraps what `cuerpo` writes in the declaration, the root element and one Quality element, closes
// the stream, and only then reads the file back. Reading before the close could miss buffered
// output. The checks are EXPECT, so a failed open is reported but does not stop the function.
std::string documento(const std::string& ruta, const std::function<void(FlujoSalida*)>& cuerpo) {
  FlujoSalida s{};
  EXPECT_EQ(toopen_mixed(&s, u16(ruta).c_str()), 0);
  towrite8_string(&s, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<BelvanePointFile version=\"0.8\">\n"
                      "<Quality type='2' description='adjusted'/>\n");
  cuerpo(&s);
  towrite8_string(&s, "</BelvanePointFile>\n");
  EXPECT_EQ(toclose_generic(&s), 0);
  return lee(ruta);
}

// A missing node fails the test here and gives NaN, which equals nothing, so the caller's
// comparison fails too instead of passing on a default. Text that is not a number makes std::stod
// throw.
double numero(const std::string& f, const std::string& x) {
  auto v = xpath(f, x);
  EXPECT_TRUE(v.has_value()) << x;
  return v ? std::stod(*v) : std::nan("");
}

TEST(EscritoresXml, EveryKindOfSystemIsValidAndReadsBack) {
  if (xmllint({"--version"}).estado != 0) GTEST_SKIP() << "xmllint not installed";
  Carpeta dir("sistemas");
  struct Caso {
    uint8_t tipo, zona;
    const char* nombre;
    const char* hijo;  // one element the kind must write
  };
  // UTM appears twice because the zone picks the elements: zone 30 must give a Zone, zone 0 a
  // FalseNorthing. Type 77 is no known kind and must still give a valid file, named "desconocido"
  // and carrying its number in @code.
  const Caso casos[] = {{kSistemaLocal, 0, "local", nullptr},
                        {kSistemaConforme, 0, "conforme", "Convergence"},
                        {kSistemaLambert, 0, "lambert", "Latitude"},
                        {kSistemaMercator, 0, "mercator", "CentralMeridian"},
                        {kSistemaEstereografica, 0, "estereografica", "ScaleFactor"},
                        {kSistemaUTM, 30, "utm", "Zone"},
                        {kSistemaUTM, 0, "utm", "FalseNorthing"},
                        {kSistemaPolar, 0, "polar", "Latitude"},
                        {kSistemaGeografico, 0, "geograficas", "AxisOrder"},
                        {77, 0, "desconocido", nullptr}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Sistema s{};
    s.tipo = c.tipo;
    s.zona = c.zona;
    s.hemisferio_sur = 1;
    std::strcpy(s.elipsoide, "GRS80");
    s.a = 6378137.0;
    s.e2 = 0.0066943800229;
    s.ondulacion = 48.5;
    s.parametro.latitud = 40.123456789012;
    s.meridiano_central = -3.5;
    s.N = 6387000.25;
    s.rho = 6363000.75;
    s.factor_escala = 0.9996;
    s.falso_este = 500000;
    s.falso_norte = 10000000;
    // These two follow the common latitude above, so the value that suits the kind is the last one
    // stored in `parametro`.
    if (c.tipo == kSistemaConforme) s.parametro.convergencia = -1.25;
    if (c.tipo == kSistemaGeografico) s.parametro.orden_ejes = 1;
    const std::string f = dir.ruta("s.xml");
    documento(f, [&](FlujoSalida* fl) { xml_sistema(fl, &s, 3); });
    SalidaXmllint v = xmllint({"--noout", "--schema", esquema_ori_xml(), f});
    EXPECT_EQ(v.estado, 0) << v.salida << lee(f);
    EXPECT_EQ(xpath(f, "/BelvanePointFile/System/@type"), c.nombre);
    if (c.hijo) {
      // Counting asks for exactly one element: both a missing and a repeated one fail.
      EXPECT_EQ(xpath(f, std::string("count(/BelvanePointFile/System/") + c.hijo + ")"), "1");
    }
    if (c.tipo != kSistemaLocal) {
      // Exact equality on doubles is intended: the printed digits must parse back to the very same
      // value.
      EXPECT_EQ(numero(f, "/BelvanePointFile/System/Ellipsoid/@a"), 6378137.0);
      EXPECT_EQ(numero(f, "/BelvanePointFile/System/Ellipsoid/@e2"), 0.0066943800229);
      EXPECT_EQ(numero(f, "/BelvanePointFile/System/Undulation/@value"), 48.5);
    }
    if (c.tipo == kSistemaLambert) {
      EXPECT_EQ(numero(f, "/BelvanePointFile/System/Latitude/@value"), 40.123456789012);  // 15 figures: exact
    }
    if (c.tipo == kSistemaUTM && c.zona) {
      EXPECT_EQ(xpath(f, "/BelvanePointFile/System/Zone/@hemisphere"), "S");
    }
    if (c.tipo == 77) {
      EXPECT_EQ(xpath(f, "/BelvanePointFile/System/@code"), "77");
    }
  }
}

TEST(EscritoresXml, LocalModelAndEscapedNames) {
  if (xmllint({"--version"}).estado != 0) GTEST_SKIP() << "xmllint not installed";
  Carpeta dir("modelo");
  // Laid out as position (0 to 2), scale (3) and rotation by rows (4 to 12). The rows are
  // orthonormal, for example 0.36² + 0.48² + 0.8² = 1.
  const double m[13] = {100.25, -200.5, 0.125, 0.5, 0.36, 0.48, -0.8, -0.8, 0.6, 0, 0.48, 0.64, 0.6};
  const double origen[2] = {440000.5, 4474000.25};
  Sistema s{};
  s.tipo = kSistemaUTM;
  s.zona = 30;
  // An ellipsoid name with every character that needs care: markup, quotes,
  // UTF-8 (e acute, a 4-byte emoji), a lone continuation byte and a control byte.
  std::strcpy(s.elipsoide, "A&B<C>\"D'E \xC3\xA9 \xF0\x9F\x98\x80 \x80\x01");
  const std::string f = dir.ruta("m.xml");
  std::string texto = documento(f, [&](FlujoSalida* fl) {
    xml_sistema(fl, &s, 3);
    // The last argument asks for the decimals of scale and matrix: 7 is raised to ten, giving
    // 0.5000000000, while the 12 of the second model is kept.
    xml_modelolocal(fl, "mod<1>&", m, origen, 4, 7);
    xml_modelolocal(fl, "sin_origen", m, nullptr, 4, 12);
  });
  // The loop variable must be unsigned: where char is signed, bytes from 0x80 up would be negative
  // and pass the comparison.
  for (unsigned char c : texto) ASSERT_LT(c, 0x80) << "the file must be pure ASCII";
  SalidaXmllint v = xmllint({"--noout", "--schema", esquema_ori_xml(), f});
  EXPECT_EQ(v.estado, 0) << v.salida << texto;
  // xmllint prints the decoded name in UTF-8.
  EXPECT_EQ(xpath(f, "/BelvanePointFile/System/Ellipsoid/@name"),
            "A&B<C>\"D'E \xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(xpath(f, "/BelvanePointFile/LocalModel[1]/@name"), "mod<1>&");
  const std::string lm = "/BelvanePointFile/LocalModel[1]/";
  EXPECT_EQ(numero(f, lm + "Origin/@x"), 440000.5);
  EXPECT_EQ(numero(f, lm + "Origin/@y"), 4474000.25);
  EXPECT_EQ(numero(f, lm + "Position/@x"), 100.25);
  EXPECT_EQ(numero(f, lm + "Position/@y"), -200.5);
  EXPECT_EQ(numero(f, lm + "Position/@z"), 0.125);
  EXPECT_EQ(numero(f, lm + "Scale/@value"), 0.5);
  const char* e[9] = {"r00", "r01", "r02", "r10", "r11", "r12", "r20", "r21", "r22"};
  // The digits in the names are row and column, so k = 3 compares r10 with m[7], which is -0.8.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(numero(f, lm + "Rotation/@" + e[k]), m[4 + k]) << e[k];
  // A null origin still writes the Origin element, with zero; were it absent, `numero` would
  // report it.
  EXPECT_EQ(numero(f, "/BelvanePointFile/LocalModel[2]/Origin/@x"), 0.0);
  // At least 10 decimals for the scale and the matrix, more when asked.
  EXPECT_NE(texto.find("<Scale value=\"0.5000000000\"/>"), std::string::npos) << texto;
  EXPECT_NE(texto.find("<Scale value=\"0.500000000000\"/>"), std::string::npos) << texto;
}

TEST(EscritoresXml, NullSystemWritesNothing) {
  Carpeta dir("nulo");
  FlujoSalida s{};
  ASSERT_EQ(SetupFormatter(&s), 0);
  xml_sistema(&s, nullptr, 3);
  xml_modelolocal(&s, "m", nullptr, nullptr, 3, 3);
  // Starts at 1 so that the zero expected below has to come from formatter_text and not from the
  // initial value.
  size_t n = 1;
  formatter_text(&s, &n);
  EXPECT_EQ(n, 0u);
  toclose_generic(&s);
}

}  // namespace
