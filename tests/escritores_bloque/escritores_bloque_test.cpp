// Block writers of writelib checked from outside: the coordinate-system block
// read back by the approximate-values reader into the same record, and the
// XML orientation elements valid for xmllint against their schema and read
// back by Python's XML parser (names with XML specials, non-ASCII and
// control characters included).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "BVcrt.h"
#include "escritores_sistema.h"
#include "escritores_xml_bloque.h"
#include "programa_prueba.h"
#include "readlib.h"

namespace {

namespace fs = std::filesystem;

// The process number keeps simultaneous runs apart. Anything left under the same name is removed
// first, so a test cannot read an old file.
struct Carpeta {
  fs::path p;
  Carpeta() : p(fs::temp_directory_path() / ("escritores_bloque_" + std::to_string(::getpid()))) {
    fs::remove_all(p);
    fs::create_directories(p);
  }
  ~Carpeta() { fs::remove_all(p); }
};

// Zeroed apart from the type: a case sets just the fields it needs, and the comparison also checks
// that the others come back as zero.
Sistema sistema(uint8_t tipo) {
  Sistema s{};
  s.tipo = tipo;
  return s;
}

TEST(EscribeSisIndent, TheReaderGetsTheSameSystemBack) {
  Carpeta d;
  std::vector<std::pair<const char*, Sistema>> casos;
  casos.push_back({"local", sistema(kSistemaLocal)});
  Sistema utm = sistema(kSistemaUTM);
  std::strcpy(utm.elipsoide, "GRS 80");
  utm.zona = 19, utm.hemisferio_sur = 1, utm.ondulacion = 31.25;
  casos.push_back({"utm zone, southern, ellipsoid name with a blank", utm});
  // Same type as the case before, but with zone 0 and no ellipsoid name: the projection has to
  // travel through its own axis, eccentricity, meridian, scale and false origin.
  Sistema tm = sistema(kSistemaUTM);
  tm.a = 6378388, tm.e2 = 0.0067226700223333, tm.parametro.latitud = 40.5, tm.meridiano_central = -3.7;
  // -1e6 / 3 has no finite decimal form; as a length it only has to come back within the written
  // decimals.
  tm.factor_escala = 0.9996, tm.falso_este = 600000, tm.falso_norte = -1e6 / 3;
  casos.push_back({"transverse Mercator of its fields", tm});
  Sistema lcc = sistema(kSistemaLambert);
  std::strcpy(lcc.elipsoide, "intl");
  // A latitude of 1/3 must come back as the same double, which takes up to 17 significant digits
  // in the file; fewer would fail the equality below.
  lcc.parametro.latitud = 1.0 / 3, lcc.meridiano_central = 2.337229166666667, lcc.factor_escala = 0.99987742;
  lcc.falso_este = 600000, lcc.falso_norte = 200000, lcc.ondulacion = 48.5;
  casos.push_back({"Lambert conic", lcc});
  Sistema conf = sistema(kSistemaConforme);
  // An e2 of 0 is a legitimate value here and must survive the trip like any other.
  conf.a = 6371000, conf.e2 = 0;  // a sphere
  conf.parametro.convergencia = -0.7312, conf.N = 6388000.5, conf.rho = 6367000.25, conf.factor_escala = 1;
  casos.push_back({"conformal grid on a sphere", conf});
  Sistema geo = sistema(kSistemaGeografico);
  geo.parametro.orden_ejes = 1;
  casos.push_back({"geographic, Y the latitude", geo});
  for (auto& [que, s] : casos) {
    SCOPED_TRACE(que);
    std::u16string ruta = (d.p / "s.apr").u16string();
    FlujoSalida f{};
    ASSERT_EQ(toopen_mixed(&f, ruta.c_str()), 0);
    escribe_sis_indent(&f, &s, 3);
    // Empty sections for centres and points follow the system, since the reader is asked for all
    // three. The file is closed before it is read, and the result of closing is checked so that a
    // failed write does not show up as a reading error.
    towrite8_string(&f, "    -ccpp\n    -pp\n");
    ASSERT_EQ(toclose_generic(&f), 0);
    int32_t formato = 0;
    uint32_t con_sistema = 0, marcas = 0;
    Sistema leido{};
    ListaCentros lc{};
    ListaPuntos lp{};
    char *pc = nullptr, *pp = nullptr;
    char16_t buffer[512] = {};
    readlib_set_globals(1, buffer, 512);
    ASSERT_EQ(lee_ficheroapr_all(ruta.c_str(), &formato, nullptr, &lc, &pc, nullptr, &lp, &pp, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, &con_sistema, &leido, nullptr, &marcas, nullptr,
                                 kModoCentros | kModoPuntos | kModoSistema, nullptr, nullptr, -1, -1, -1, -1, -1, -1),
              0);
    bv_free(pc);
    bv_free(pp);
    EXPECT_EQ(con_sistema, 1u);
    EXPECT_EQ(leido.tipo, s.tipo);
    // The blank inside the name is lost on the way: "GRS 80" is read back as "GRS80". Other names
    // return unchanged.
    if (std::strcmp(s.elipsoide, "GRS 80") == 0) {
      EXPECT_STREQ(leido.elipsoide, "GRS80");
    } else {
      EXPECT_STREQ(leido.elipsoide, s.elipsoide);
    }
    // Exact values come back as the same doubles, lengths to the written decimals.
    EXPECT_EQ(leido.a, s.a);
    EXPECT_EQ(leido.e2, s.e2);
    EXPECT_EQ(leido.zona, s.zona);
    EXPECT_EQ(leido.hemisferio_sur, s.hemisferio_sur);
    if (s.tipo == kSistemaGeografico) {
      EXPECT_EQ(leido.parametro.orden_ejes, s.parametro.orden_ejes);
    } else {
      EXPECT_EQ(leido.parametro.latitud, s.parametro.latitud);
    }
    EXPECT_EQ(leido.meridiano_central, s.meridiano_central);
    EXPECT_EQ(leido.factor_escala, s.factor_escala);
    // 5e-4 is half a unit of the third decimal, the most that rounding a length to three decimals
    // can change it.
    for (auto [a, b] : {std::pair{leido.ondulacion, s.ondulacion}, {leido.N, s.N}, {leido.rho, s.rho},
                        {leido.falso_este, s.falso_este}, {leido.falso_norte, s.falso_norte}})
      EXPECT_NEAR(a, b, 5e-4);
  }
}

// A small block: three photographs (one not computed), an epoch, points,
// a GPS/INS set and strips, with names XML must escape.
struct BloqueXml {
  Fotograma f[3] = {};
  RegistroCentro c[3] = {};
  RegistroCentro epoca{};
  RegistroPunto p[3] = {};
  ObservacionImagen obs[2] = {};
  char pool[32] = "P&1\0x\"y\0\xE6\x9D\xB1\x01\0";  // P&1, x"y, a CJK character with a control byte
  // Start of each name in pool, which is a run of zero-terminated strings: "P&1" and its zero fill
  // bytes 0 to 3, so the second name starts at 4 and the third at 8. A change to a name must be
  // carried over here.
  uint32_t offsets[3] = {0, 4, 8};
  GrupoNAV g{};
  ObservacionGPS gps[2] = {};
  // End of each set's observations in gps, one past the last: the only set owns gps[0] and gps[1].
  uint32_t fines[1] = {2};
  // Strips as runs of photograph indices between 0xFFFFFFFF marks. tabla, read in threes, starts
  // each row with a position in this list: 1 leads to photographs 0 and 1, 4 to photograph 0
  // alone.
  uint32_t lista[6] = {0xFFFFFFFFu, 0, 1, 0xFFFFFFFFu, 0, 0xFFFFFFFFu};
  uint32_t tabla[9] = {1, 0, 1, 4, 1, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};  // a main strip, a secondary one
  double modelo[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Links the records by address: centres point to f, points to pool and the first photograph to
  // obs. A copied BloqueXml would still point into the original, so it is used where it was built.
  BloqueXml() {
    const char* nombres[3] = {"1001", "\xC3\x91<2>", "\xE6\x9D\xB1" "3"};
    for (int k = 0; k < 3; ++k) {
      f[k].nombre.nombre = nombres[k];
      c[k].nombre.foto = &f[k];
      c[k].X = 500000.1234 + k, c[k].Y = 4100000.5, c[k].Z = 1300.25;
      c[k].R[0] = c[k].R[4] = c[k].R[8] = 1;
      // The third photograph is marked as not computed, so it must be missing from the written
      // centres.
      c[k].marcas = k == 2 ? 0 : 1;
      p[k].nombre.nombre = pool + offsets[k];
      p[k].X = 10.5 * k, p[k].Y = -3, p[k].Z = 300;
      p[k].tipo = 7;
    }
    // The first value is the index of the point: the photograph sees points 0 and 2, not 1.
    obs[0] = {0, {}, 0.01, 0.02, 3, {}};
    obs[1] = {2, {}, 0.03, 0.04, 3, {}};
    f[0].observaciones = obs;
    f[0].n_observaciones = 2;
    // The epoch takes its coordinates from the first centre, then gets a name and a state of its
    // own; state 1 is written as "interpolated".
    epoca = c[0];
    epoca.nombre.nombre = "1001";  // an epoch named as a photograph
    epoca.estado = 1;
    g.nombre.nombre = "tira&1";
    g.tipo_gps = 2, g.tipo_ins = 1, g.con_gps = g.con_ins = 1, g.t0 = 1035;
    g.antena[2] = 1.5, g.desplazamiento[0] = 0.12, g.deriva[0] = 1e-4;
    g.montaje[0] = g.montaje[4] = g.montaje[8] = 1;
    gps[0].nombre.nombre = "1001";
    gps[1].nombre.nombre = nombres[1];
  }
};

TEST(XmlBloque, ValidForItsSchemaAndReadBackByAnXmlParser) {
  if (!prueba::disponible("xmllint")) GTEST_SKIP() << "xmllint not installed";
  Carpeta d;
  BloqueXml b;
  std::string fichero = (d.p / "bloque.ori.xml").string();
  std::u16string ruta = (d.p / "bloque.ori.xml").u16string();
  FlujoSalida s{};
  ASSERT_EQ(toopen_mixed(&s, ruta.c_str()), 0);
  // The writers produce only elements, so the test supplies the prologue and the enclosing tags,
  // here and around the topology, to get a complete document.
  towrite8_string(&s, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<BelvanePointFile version=\"0.9\">\n"
                      "<Quality type='2' description='adjusted'/>\n<Files>\n</Files>\n");
  xml_centros(&s, b.c, 3, &b.epoca, 1, 3, 2, 6, b.modelo);
  xml_puntos(&s, b.p, 3, nullptr, 3, 3);
  xml_par_grupos(&s, &b.g, 1, b.fines, b.gps, 3);
  xml_pasadas(&s, b.lista, b.tabla, 0, 0, b.c, 3);
  towrite8_string(&s, "<Topology>\n");
  xml_centros_puntos(&s, b.c, 3, &b.epoca, 1, b.pool, b.offsets);
  towrite8_string(&s, "</Topology>\n</BelvanePointFile>\n");
  ASSERT_EQ(toclose_generic(&s), 0);
  // Pure ASCII whatever the names hold.
  std::ifstream in(fichero, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The prologue declares ISO-8859-1 while the names are UTF-8. A raw byte from 0x80 up would be
  // read as a different character, so such characters have to be written as numeric references.
  for (unsigned char ch : bytes) ASSERT_LT(ch, 0x80);
  std::string xsd = std::string(BELVANE_SOURCE_DIR) + "/docs/formats/ori-xml-bloque.xsd";
  // Validity and content are checked apart: the schema accepts a well-placed but wrong value,
  // which only the second reading reveals.
  auto v = prueba::ejecuta({"xmllint", "--noout", "--schema", xsd, fichero});
  EXPECT_EQ(v.estado, 0) << bytes;
  auto r = prueba::ejecuta({"python3", std::string(BELVANE_SOURCE_DIR) + "/tests/escritores_bloque/lee_xml.py", fichero});
  ASSERT_EQ(r.estado, 0);
  auto m = prueba::claves(r.salida);
  EXPECT_EQ(m["Centre.0.name"], "1001");
  EXPECT_EQ(m["Centre.1.name"], "\xC3\x91<2>");
  EXPECT_EQ(m["Centre.2.name"], "1001");  // the epoch, after the two computed photographs
  EXPECT_EQ(m["Centre.2.epoch"], "interpolated");
  // Three decimals for x and two for z, as passed to xml_centros: 500000.1234 loses its last
  // digit.
  EXPECT_EQ(m["Centre.0.x"], "500000.123");
  EXPECT_EQ(m["Centre.0.z"], "1300.25");
  // The model points are indexed by position in c, skipped photographs included: centre 1 takes 4,
  // 5, 6, the uncomputed one leaves 7, 8, 9 unused and the epoch takes 10, 11, 12.
  EXPECT_EQ(m["Centre.1.mx"], "4.000");
  EXPECT_EQ(m["Centre.2.mz"], "12.00");  // the epoch's model point follows the three centres' ones
  EXPECT_EQ(m["Point.0.name"], "P&1");
  EXPECT_EQ(m["Point.1.name"], "x\"y");
  // XML 1.0 does not allow the character U+0001 even as a reference, so U+FFFD stands in its
  // place.
  EXPECT_EQ(m["Point.2.name"], "\xE6\x9D\xB1\xEF\xBF\xBD");  // the control byte replaced
  EXPECT_EQ(m["Set.0.name"], "tira&1");
  EXPECT_EQ(m["Set.0.last"], "\xC3\x91<2>");
  EXPECT_EQ(m["Set.0.hijos"], "AntennaOffset|Shift|Drift|Mounting");
  EXPECT_EQ(m["Strip.0.reversed"], "1");
  // A reversed strip lists its photographs backwards: 1 before 0.
  EXPECT_EQ(m["Strip.0.hijos"], "\xC3\x91<2>|1001");
  // Uses count because m[...] would create the missing key and return an empty value.
  EXPECT_EQ(m.count("Strip.1.family"), 0u);  // secondary strips only with class limit 2 or more
  EXPECT_EQ(m["Photo.0.hijos"], "P&1|\xE6\x9D\xB1\xEF\xBF\xBD");
  EXPECT_EQ(m["Photo.2.epoch"], "interpolated");
}

}  // namespace
