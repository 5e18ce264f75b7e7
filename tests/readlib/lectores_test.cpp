// The readers on small files: valid ones give the documented records; files
// broken in one way each give the exact result and text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <unistd.h>

#include "lectores_comun.h"

using namespace prueba;

namespace {

// Chooses which reader wrapper lee() builds for a row of kCasos. A new value needs its own case
// there, otherwise its rows get -100.
enum Lector { kFot, kApr, kApy, kGps };

// One row of the table test. contenido is a plain C string whose length comes from strlen, so it
// ends at its first zero byte; a row that has to hold such a byte needs its contents rebuilt in
// the test body.
struct Caso {
  const char* nombre;
  Lector lector;
  const char* contenido;
  int32_t resultado;
  const char* texto;  // English
};

const Caso kCasos[] = {
    // Photographs.
    {"fot_no_distance", kFot, "-f F1\nP 1 2\n", 3, "f.txt, line 1: the principal distance is missing"},
    {"fot_before_photo", kFot, "-c 1\nP 1 2\n-f F\n", 3, "f.txt, line 2: measurement before the first photograph (-f)"},
    {"fot_measure_first", kFot, "-c 1\n-f F\n-x\n", 3, "f.txt, line 3: unknown marker '-x'"},
    {"fot_missing_y", kFot, "-c 1\n-f F\nP 1\n", 3, "f.txt, line 3: missing values"},
    {"fot_extra", kFot, "-c 1\n-f F\nP 1 2 q\n", 3, "f.txt, line 3: too many values 'q'"},
    {"fot_comma", kFot, "-c 1\n-f F\nP 1,5 2\n", 3, "f.txt, line 3: invalid number '1,5'"},
    {"fot_inf", kFot, "-c 1\n-f F\nP inf 2\n", 3, "f.txt, line 3: invalid number 'inf'"},
    {"fot_sigma_zero", kFot, "-c 1\n-f F\nP 1 2 s 0\n", 3,
     "f.txt, line 3: invalid standard deviation (it must be positive) '0'"},
    {"fot_photo_slash", kFot, "-c 1\n-f a/b\n", 3, "f.txt, line 2: invalid name 'a/b'"},
    {"fot_photo_dotdot", kFot, "-c 1\n-f ..\n", 3, "f.txt, line 2: invalid name '..'"},
    {"fot_long_name", kFot, "-c 1\n-f F\nP12345678901234567890123456789012345678901234567890123456789012345 1 2\n", 3,
     "f.txt, line 3: invalid name 'P123456789012345678901234567890123456789012345678901234567890123'"},
    {"fot_nul", kFot, "-c 1\n-f F\nP 1\0 2\n", 3, "f.txt, line 3: line too long or holding a NUL byte"},
    {"fot_plain_no_distance", kFot, "F P 1 2\n", 3, "f.txt, line 1: the principal distance is missing"},
    // Approximate values.
    {"apr_no_unit", kApr, "-ccpp\nF 1 2 3 0 0 0\n-pp\n", 3, "f.txt, line 2: the angle unit (-uni) is missing"},
    {"apr_bad_unit", kApr, "-uni grad\n", 3, "f.txt, line 1: unknown angle unit 'grad'"},
    {"apr_typo_marker", kApr, "-cccp\n", 3, "f.txt, line 1: unknown marker '-cccp'"},
    {"apr_bad_code", kApr, "-pp\nP 1 2 3 XQ\n", 3, "f.txt, line 2: invalid code 'XQ'"},
    {"apr_repeated_letter", kApr, "-pp\nP 1 2 3 XX\n", 3, "f.txt, line 2: invalid code 'XX'"},
    {"apr_plain_5_values", kApr, "P 1 2 3 4\n", 3, "f.txt, line 1: too many values"},
    {"apr_bad_key", kApr, "-keyvals\nfoo 1\n", 3, "f.txt, line 2: unknown key 'foo'"},
    {"apr_group_key", kApr, "-uni gon\n-gruposgi\nf F1 gpsdespl 1 2\n", 3, "f.txt, line 3: missing values"},
    {"apr_group_no_name", kApr, "-gruposgi\ngrupogps 1\n", 3, "f.txt, line 2: missing values 'f'"},
    {"apr_bad_zone", kApr, "-sistema\ntipo utm\nhuso 61 N\n", 3, "f.txt, line 3: invalid value '61'"},
    // Control.
    {"apy_three_values", kApy, "P 1 2\n", 3, "f.txt, line 1: missing values"},
    {"apy_plain_two_sigmas", kApy, "P 1 2 3 0.1 0.2\n", 3, "f.txt, line 1: missing values"},
    {"apy_marked_sigma_word", kApy, "-pp\nP 1 2 3 XYZ 0.1 0.1 0.1\n", 3, "f.txt, line 2: too many values '0.1'"},
    {"apy_negative_sigma", kApy, "P 1 2 3 -0.1 1 1\n", 3,
     "f.txt, line 1: invalid standard deviation (it must be positive) '-0.1'"},
    {"apy_marker", kApy, "-ccpp\n", 3, "f.txt, line 1: unknown marker '-ccpp'"},
    // GPS/INS.
    {"gps_before_set", kGps, "-uni gon\n-conjunto S\nF 1 2 3 4 5 6\n", 3, "f.txt, line 3: missing values"},
    {"gps_obs_without_set", kGps, "-uni gon\nF 0 1 2 3 0 0 0\n-conjunto S\n", 3,
     "f.txt, line 2: observation before the first set (-conjunto)"},
    {"gps_attitude_no_unit", kGps, "-conjunto S\nF 0 1 2 3 0 0 0\n", 3,
     "f.txt, line 2: the angle unit (-uni) is missing"},
    {"gps_bad_type", kGps, "-conjunto S gps 3\n", 3, "f.txt, line 1: invalid code '3'"},
    {"gps_bad_group", kGps, "-conjunto S grupogps -4\n", 3, "f.txt, line 1: invalid code '-4'"},
    {"gps_bad_option", kGps, "-conjunto S foo\n", 3, "f.txt, line 1: unknown key 'foo'"},
    {"gps_short_sigma", kGps, "-uni rad\n-conjunto S\nF 0 1 2 3 0 0 0 s 1 1 1\n", 3, "f.txt, line 3: missing values"},
};

class Fixture : public testing::TestWithParam<Caso> {};

// Each wrapper is a temporary: its constructor reads the file with the default arguments, r is
// copied out, and the wrapper is destroyed before the caller looks at the text. The text therefore
// has to be fetched from Globales, not from the wrapper.
int32_t lee(Lector l, const std::u16string& ruta) {
  switch (l) {
    case kFot: return Fotos(ruta).r;
    case kApr: return Aproximados(ruta).r;
    case kApy: return Apoyo(ruta).r;
    case kGps: return GPS(ruta).r;
  }
  // Reached only by a value outside the enum. No row expects -100, so a forgotten case fails
  // instead of passing by chance.
  return -100;
}

}  // namespace

TEST_P(Fixture, ResultAndText) {
  const Caso& c = GetParam();
  Carpeta d(c.nombre);
  // Declared ahead of the reading because the message the reader leaves is fetched through it
  // below.
  Globales g;
  std::string contenido(c.contenido, std::strlen(c.contenido));
  // strlen stops this row at the zero byte, after 13 bytes. The literal is given again with its
  // full length: 5 bytes for the first line, 5 for the second and 7 for the third, 17 in all.
  if (std::string(c.nombre) == "fot_nul") contenido = std::string("-c 1\n-f F\nP 1\0 2\n", 17);
  std::u16string ruta = u16(d.escribe("f.txt", contenido));
  EXPECT_EQ(lee(c.lector, ruta), c.resultado);
  EXPECT_EQ(g.texto(), c.texto);
}

// The generator puts the row name in place of a number, so a failing row shows up as
// Lectores/Fixture.ResultAndText/fot_comma.
INSTANTIATE_TEST_SUITE_P(Lectores, Fixture, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<Caso>& i) { return std::string(i.param.nombre); });

// Failures that do not come from the contents: a path that cannot be read, an argument out of
// range and a file over the size limit. The steps share one Globales, so each text check sees what
// the latest failing call left.
TEST(Lectores, CommonFailures) {
  Carpeta d("comun");
  Globales g;
  std::u16string falta = u16(d.ruta("no.txt"));
  EXPECT_EQ(Fotos(falta).r, kReadlibNoAbre);
  EXPECT_EQ(g.texto(), "The file '" + d.ruta("no.txt") + "' cannot be opened or read");
  EXPECT_EQ(Apoyo(u16(d.dir().string())).r, kReadlibNoAbre);  // a folder is not a file
  // A valid control file, so the two argument failures below can only come from the extra
  // arguments.
  std::u16string f = u16(d.escribe("f.txt", "P 1 2 3\n"));
  EXPECT_EQ(Apoyo(f, 7).r, kReadlibArgumento);
  EXPECT_EQ(g.texto(), "f.txt: format code, kind or option not available (7)");
  EXPECT_EQ(GPS(f, 0, 1).r, kReadlibArgumento);
  // Grows the file to 2^30 + 1 = 1073741825 bytes, one more than 1 GiB. The added part is a hole,
  // so hardly any disk is used.
  ASSERT_EQ(truncate(d.ruta("f.txt").c_str(), (off_t{1} << 30) + 1), 0);
  // The argument failures left their text here. Without this reset the empty text expected below
  // would not show that the size failure writes nothing.
  g.buffer[0] = 0;
  EXPECT_EQ(Aproximados(f).r, kReadlibGrande);
  EXPECT_EQ(g.texto(), "");  // the caller writes the file message
}

TEST(Lectores, TextsInEachLanguage) {
  Carpeta d("idiomas");
  std::u16string f = u16(d.escribe("f.txt", "-uni gon\n-ccpp\nF 1 2\n"));
  // The order must follow the index given to Globales: 0 Spanish, 1 English, 2 Italian. The file's
  // third line has two of the six values a centre needs.
  const char* esperado[3] = {"f.txt, línea 3: faltan valores", "f.txt, line 3: missing values",
                             "f.txt, riga 3: mancano valori"};
  for (int i = 0; i < 3; ++i) {
    // A new object on each pass sets the language before the reading; the result code stays 3 in
    // all three.
    Globales g(i);
    EXPECT_EQ(Aproximados(f).r, 3);
    EXPECT_EQ(g.texto(), esperado[i]);
  }
}

// One marked file mixes a byte order mark, both CRLF and LF ends, a trailing comment, a photograph
// with its own distance, missing coordinates, a repeated point and an inactive photograph. The
// checks then follow offsets and indices from the records into the name pools.
TEST(Lectores, PhotographsMarked) {
  Carpeta d("fot");
  Globales g;
  Fotos f(u16(d.escribe("f.txt", "\xEF\xBB\xBF-c 150.5\r\n-f 1001 152 # own distance\n101 -1.5 2.25\n"
                                 "102 * 3 s 0.25\n101 1 1 off\n-f 1002 inactiva\n102 4 5\n103 6 *\n")));
  ASSERT_EQ(f.r, 0) << g.texto();
  EXPECT_EQ(f.formato, kFormatoMarcado);
  ASSERT_EQ(f.f.n, 2u);
  // Five observations name only 101, 102 and 103, so the repeats add no name.
  EXPECT_EQ(f.n, 3u);  // distinct point names in order of appearance
  EXPECT_STREQ(f.pf + f.f.datos[1].nombre.offset(), "1002");
  EXPECT_EQ(f.f.datos[0].distancia_principal, 152.0);
  // 1002 gives no distance and takes the 150.5 of the -c line, while 1001 keeps its own 152.
  EXPECT_EQ(f.f.datos[1].distancia_principal, 150.5);
  EXPECT_EQ(f.f.datos[0].activo, 1);
  EXPECT_EQ(f.f.datos[1].activo, 0);
  ASSERT_EQ(f.f.datos[0].n_observaciones, 3u);
  const ObservacionImagen* o = f.f.datos[0].observaciones;
  EXPECT_EQ(o[0].x, -1.5);
  // tipo is a sum of bits, 1 for a usable x and 2 for a usable y. An asterisk drops its bit, so
  // "102 * 3" gives 2 and "103 6 *" gives 1.
  EXPECT_EQ(o[0].tipo, 3);
  EXPECT_EQ(o[1].tipo, 2);  // y only
  EXPECT_EQ(o[2].tipo, 0);  // kept but off
  // Both lines for 101 carry the same point index, even though the second is switched off.
  EXPECT_EQ(o[2].punto, o[0].punto);
  EXPECT_EQ(f.f.datos[1].observaciones[1].tipo, 1);
  // Only observations with their own s value get a factor record; the other four have none.
  ASSERT_EQ(f.fac.n, 1u);
  EXPECT_EQ(f.fac.datos[0].nombre.offset(), f.f.datos[0].nombre.offset());  // same name as its photograph
  EXPECT_FLOAT_EQ(f.fac.datos[0].factor, 0.5f);  // 0.25 over the a priori 0.5
  // Two steps lead to the text: the point index selects an entry of off, and that entry is the
  // offset into pp.
  EXPECT_STREQ(f.pp + f.off[f.fac.datos[0].punto], "102");
  // off[2] is the start of "103". Its three characters are followed by their own terminator at +3,
  // so the extra zero is at +4.
  EXPECT_EQ(f.pp[f.off[2] + 4], '\0');  // pools end with one extra zero byte
}

TEST(Lectores, PhotographsPlain) {
  Carpeta d("fotp");
  Globales g;
  // Columns are photograph, point, x, y and an optional deviation. B appears on both sides of A,
  // so the reader has to gather its lines into one photograph while keeping the order of first
  // appearance.
  Fotos f(u16(d.escribe("f.txt", "-c 100\nB p1 1 2\nA p2 3 4 0.2\nB p2 5 6\n")));
  ASSERT_EQ(f.r, 0) << g.texto();
  EXPECT_EQ(f.formato, kFormatoColumnas);
  ASSERT_EQ(f.f.n, 2u);
  EXPECT_STREQ(f.pf + f.f.datos[0].nombre.offset(), "B");
  EXPECT_EQ(f.f.datos[0].n_observaciones, 2u);
  EXPECT_EQ(f.fac.n, 1u);
}

TEST(Lectores, ApproximateValues) {
  Carpeta d("apr");
  Globales g;
  // Covers each section once. The title line and the "X Y Z" heading are passed over without an
  // error, and the camera path contains a space, so its value has to run to the end of the line.
  // The unit comes before the first angles, as the reader requires.
  Aproximados a(u16(d.escribe("f.txt",
                              "PARÁMETROS AJUSTADOS\n-sistema\ntipo utm\nelipsoide GRS80\nhuso 30 N\n"
                              "-keyvals\nsigma 0.05\ncamara /data/my cam.int\n-uni gon\n    X Y Z\n"
                              "-ccpp\n1001 1.5 2.25 3 0 100 0\n1002 1 2 3 0 0 0 0\n1003 1 2 3 0 0 0 XY\n"
                              "-pp\n101 1 2 3\n102 1 2 3 xyz\n103 1 2 3 0\n"
                              "-gruposgi\nf 1001 grupogps 2 t0 5 gpsdespl 1 2 3 insdespl 0 0 0 situacion +00+\n")));
  ASSERT_EQ(a.r, 0) << g.texto();
  EXPECT_EQ(a.formato, kFormatoMarcado);
  EXPECT_EQ(a.marcas, kMarcaCentros | kMarcaPuntos);
  EXPECT_EQ(a.con_sistema, 1u);
  EXPECT_EQ(a.s.tipo, kSistemaUTM);
  EXPECT_EQ(a.s.zona, 30);
  EXPECT_STREQ(a.s.elipsoide, "GRS80");
  EXPECT_FLOAT_EQ(a.sigma, 0.05f);
  EXPECT_EQ(u8(a.camara), "/data/my cam.int");
  ASSERT_EQ(a.c.n, 3u);
  const RegistroCentro& c = a.c.datos[0];
  EXPECT_EQ(c.X, 1.5);
  EXPECT_NEAR(c.R[6], -1.0, 1e-15);  // phi = 100 gon: element 6 = -sin phi
  // A centre without a code gets 1, and one with a trailing 0, like 1002, gets 0.
  EXPECT_EQ(c.marcas, 1);
  EXPECT_EQ(a.c.datos[1].marcas, 0);
  // The code XY adds 1 for X and 2 for Y.
  EXPECT_EQ(a.c.datos[2].del_lector0, 3);
  EXPECT_EQ(a.d2, 2u);
  ASSERT_EQ(a.p.n, 3u);
  // Capital X, Y, Z count 1, 2 and 4, and a point without a code gets all three, 7. The small
  // letters use the next three bits, so xyz is 0x08 + 0x10 + 0x20 = 0x38. A trailing 0 clears
  // everything.
  EXPECT_EQ(a.p.datos[0].tipo, 7);
  EXPECT_EQ(a.p.datos[1].tipo, 0x38);  // the run turns it into 7
  EXPECT_EQ(a.p.datos[2].tipo, 0);
  ASSERT_EQ(a.g.n, 1u);
  const GrupoNAV& s = a.g.datos[0];
  EXPECT_STREQ(a.pg + s.nombre.offset(), "1001");
  // The group line names no type. Giving gpsdespl and insdespl is what yields type 1 for both.
  EXPECT_EQ(s.tipo_gps, 1);
  EXPECT_EQ(s.tipo_ins, 1);
  EXPECT_EQ(s.t0, 5.0);
  EXPECT_EQ(s.antena[0], 65536.0);  // not given
  EXPECT_EQ(s.deriva[2], 65536.0);
  EXPECT_EQ(s.desplazamiento[1], 2.0);
  // Each sign of +00+ fills one byte, 01 00 00 01. The pattern reads the same both ways, so this
  // value does not pin the order of the bytes.
  EXPECT_EQ(a.ejes[0], 0x01000001u);
  EXPECT_EQ(a.tabla[0].grupo_gps, 2);
  // The line gives grupogps but no grupoins, and -1 stands for a group that was not given.
  EXPECT_EQ(a.tabla[0].grupo_ins, -1);
}

// In a plain file the number of values decides the kind of line: six make F a centre and three
// make P a point. The third argument then selects which parts are delivered.
TEST(Lectores, ApproximateValuesPlainAndModeMask) {
  Carpeta d("aprp");
  Globales g;
  std::u16string f = u16(d.escribe("f.txt", "-uni sex\nF 1 2 3 90 0 0\nP 1 2 3\n"));
  Aproximados a(f, 0, 0x06);  // no system, no key values, no sets
  ASSERT_EQ(a.r, 0) << g.texto();
  EXPECT_EQ(a.formato, kFormatoColumnas);
  EXPECT_EQ(a.marcas, kMarcaCentros | kMarcaPuntos);  // plain files carry both sections
  EXPECT_NEAR(a.c.datos[0].R[8], 0.0, 1e-15);          // omega = 90 degrees
  EXPECT_EQ(a.d1, 0u);
  EXPECT_EQ(a.g.datos, nullptr);
  // The same file with bit 0x04 off: the point line is still there, but the list stays null with a
  // count of zero, so callers must check the count before touching datos.
  Aproximados sin_puntos(f, 0, 0x02);
  EXPECT_EQ(sin_puntos.p.datos, nullptr);
  EXPECT_EQ(sin_puntos.p.n, 0u);
}

TEST(Lectores, ApproximateValuesWithTheirPrecisions) {
  Carpeta d("aprs");
  Globales g;
  // Three ways to give deviations for centres and three for points. The group and key value
  // sections have no output in this call and must be passed over without an error.
  std::u16string f = u16(d.escribe("f.txt",
                                   "-uni gon\n-ccpp\n"
                                   "C1 1 2 3 0 0 0\n"
                                   "C2 1 2 3 0 0 0 x s 0.2 * 0.4 0.002 * 0.004\n"
                                   "C3 1 2 3 0 0 0 s 0.1 0.1 0.1 * * *\n"
                                   "-pp\nP1 1 2 3 s 0.02 * 0.09\nP2 1 2 3 XY\nP3 1 2 3 xyz s * * 0.03\n"
                                   "-gruposgi\nf C1 gpsdespl 1 2 3\n-keyvals\nsigma 1\n"));
  // Calls the reader function directly, since these lists are its raw outputs. The object owns the
  // six blocks and releases them in its destructor, which keeps the test free of leaks even when
  // an ASSERT returns early.
  struct Lectura {
    // formato goes in as a request to detect the layout, and the call receives its address.
    int32_t r = 0, formato = kFormatoDetectar;
    ListaCentros c{};
    ListaPuntos p{};
    ListaSextetos tc{};
    ListaTriples tp{};
    char *pc = nullptr, *pp = nullptr;
    uint32_t d1 = 0, d2 = 0;
    Lectura(const std::u16string& ruta, float s_fotos) {
      // The a priori values used below are s_fotos for the plan and 0.5 for the height of centres,
      // then -0.01 and 0.03 for the plan and height of points.
      r = lee_ficheroapr(ruta.c_str(), &formato, 2, &c, &pc, &tc, &p, &pp, &tp, &d1, &d2, s_fotos, 0.5f, -0.01f,
                         0.03f, -1.0f, -1.0f);
    }
    ~Lectura() {
      // Some of these pointers are null here, as after the reading without centres and after the
      // broken file.
      for (void* q : {(void*)c.datos, (void*)p.datos, (void*)pc, (void*)pp, (void*)tc.datos, (void*)tp.datos}) bv_free(q);
    }
  };
  Lectura a(f, 0.1f);
  ASSERT_EQ(a.r, 0) << g.texto();
  ASSERT_EQ(a.c.n, 3u);
  // The array ends up with no spare slots.
  EXPECT_EQ(a.c.capacidad, 3u);
  ASSERT_EQ(a.tc.n, 3u);  // entry 0 and two centres with individual values
  // del_lector1 is the index of a centre's six factors in tc. C1 gives no deviations and shares
  // entry 0, whose factors are all 1.
  EXPECT_EQ(a.c.datos[0].del_lector1, 0u);
  EXPECT_EQ(a.c.datos[1].del_lector1, 1u);
  EXPECT_EQ(a.c.datos[2].del_lector1, 2u);
  EXPECT_EQ(a.c.datos[1].estado, 7);
  const float pi = float(std::numbers::pi);
  const float e0[6] = {1, 1, 1, 1, 1, 1};
  // X over the plan a priori, Y not given, Z over the height a priori; angles
  // in radians over no a priori (the value itself).
  const float e1[6] = {2.0f, 1.0f, 0.8f, 0.002f * pi / 200, 1.0f, 0.004f * pi / 200};
  // Entry n starts at position 6 * n, so 6 + k walks through the values of C2: 0.2 / 0.1 = 2 in X
  // and 0.4 / 0.5 = 0.8 in Z.
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(a.tc.datos[k], e0[k]) << k;
    EXPECT_FLOAT_EQ(a.tc.datos[6 + k], e1[k]) << k;
  }
  // First factor of C3, 0.1 / 0.1.
  EXPECT_FLOAT_EQ(a.tc.datos[12], 1.0f);
  ASSERT_EQ(a.p.n, 3u);
  ASSERT_EQ(a.tp.n, 3u);
  // precision works like del_lector1 but points into triples. P2 has a code and no deviations, so
  // it stays on the shared entry 0.
  EXPECT_EQ(a.p.datos[0].precision, 1u);
  EXPECT_EQ(a.p.datos[1].precision, 0u);
  EXPECT_EQ(a.p.datos[1].tipo, 3);
  EXPECT_EQ(a.p.datos[2].precision, 2u);
  EXPECT_EQ(a.p.datos[2].tipo, 0x38);
  // A negative a priori counts by its absolute value.
  EXPECT_FLOAT_EQ(a.tp.datos[3], 2.0f);
  // The asterisk for Y gives a factor of 1, while Z is 0.09 / 0.03 = 3.
  EXPECT_FLOAT_EQ(a.tp.datos[4], 1.0f);
  EXPECT_FLOAT_EQ(a.tp.datos[5], 3.0f);
  // Entry 2 covers positions 6 to 8, and its Z is 0.03 / 0.03.
  EXPECT_FLOAT_EQ(a.tp.datos[8], 1.0f);
  EXPECT_EQ(a.d2, 0u);

  // No individual values: tables of the group entry alone.
  Lectura b(u16(d.escribe("g.txt", "-pp\nP1 1 2 3\n")), 0.1f);
  ASSERT_EQ(b.r, 0);
  EXPECT_EQ(b.tc.n, 1u);
  EXPECT_EQ(b.tp.n, 1u);
  // No centre was read, so the list is null although its factor table still holds entry 0.
  EXPECT_EQ(b.c.datos, nullptr);
  EXPECT_EQ(b.c.capacidad, 0u);

  // A broken file leaves nothing to release and its text in the buffer.
  Lectura e(u16(d.escribe("e.txt", "-pp\nP1 1 2 3 s 0 1 1\n")), 0.1f);
  EXPECT_EQ(e.r, 3);
  // The line fails after the point's coordinates were given, so this shows that partial results
  // are dropped.
  EXPECT_EQ(e.tp.datos, nullptr);
  EXPECT_EQ(e.p.datos, nullptr);
  EXPECT_EQ(e.pp, nullptr);
  EXPECT_EQ(g.texto(), "e.txt, line 2: invalid standard deviation (it must be positive) '0'");
}

TEST(Lectores, ControlPrecisionsAndTypes) {
  Carpeta d("apy");
  Globales g;
  Apoyo a(u16(d.escribe("f.txt", "-pp\n101 1.25 2 3\n102 1 2 3 XY s 0.02 * 0.04\n104 1 2 3 XYz\n")));
  ASSERT_EQ(a.r, 0) << g.texto();
  ASSERT_EQ(a.p.n, 3u);
  EXPECT_EQ(a.p.datos[0].tipo, 7);
  EXPECT_EQ(a.p.datos[0].precision, 0u);
  EXPECT_EQ(a.p.datos[1].tipo, 3);
  // Capitals and small letters may be mixed: 1 + 2 for XY plus 0x20 for z.
  EXPECT_EQ(a.p.datos[2].tipo, 0x23);
  ASSERT_EQ(a.t.n, 2u);
  EXPECT_EQ(a.p.datos[1].precision, 1u);
  EXPECT_FLOAT_EQ(a.t.datos[3], 2.0f);  // 0.02 over 0.01
  EXPECT_FLOAT_EQ(a.t.datos[4], 1.0f);  // not given
  EXPECT_FLOAT_EQ(a.t.datos[5], 2.0f);  // 0.04 over 0.02
  EXPECT_EQ(a.d2, 2u);
  // Automatic a priori (negative): the values themselves.
  Apoyo b(u16(d.escribe("g.txt", "P 1 2 3 0.3 0.3 0.5\n")), 0, -1.0f, -1.0f);
  ASSERT_EQ(b.r, 0);
  EXPECT_FLOAT_EQ(b.t.datos[5], 0.5f);
}

TEST(Lectores, GpsSets) {
  Carpeta d("gps");
  Globales g;
  // Three sets with 4, 1 and 1 observations. Asterisks leave out a position or an attitude, offset
  // appears both on a set and on an observation, and only 1003 has its own deviations.
  GPS s(u16(d.escribe("f.txt",
                      "-uni gon\n-conjunto S1 gps 1 ins 2 grupogps 0 grupoins = offset 0.1 0.2 1.5\n"
                      "1001 10 1 2 3 0 0 0\nE7 11 1 2 3 0 0 0\n1002 12 * * * 0 0 0\n"
                      "1003 13 1 2 3 * * * offset 0 0 1 s 0.1 * 0.2 0.002 0.002 0.004\n"
                      "-conjunto S2 gps def ins no\n2001 20 1 2 3 * * *\n-conjunto S3\n3001 30 * * * * * *\n")));
  ASSERT_EQ(s.r, 0) << g.texto();
  ASSERT_EQ(s.g.n, 3u);
  EXPECT_STREQ(s.pool + s.g.datos[0].nombre.offset(), "S1");
  EXPECT_EQ(s.g.datos[0].n_observaciones, 4u);
  EXPECT_EQ(s.g.datos[0].tipo_gps, 1);
  EXPECT_EQ(s.g.datos[0].tipo_ins, 2);
  EXPECT_EQ(s.g.datos[1].tipo_gps, kTipoNavPorDefecto);
  EXPECT_EQ(s.g.datos[1].tipo_ins, kTipoNavNinguno);
  EXPECT_EQ(s.g.datos[2].tipo_gps, kTipoNavNinguno);  // no observation has a position
  EXPECT_EQ(s.g.datos[2].con_gps, 0);
  // S2 names no group, which gives -1, whereas the "=" of S1 gives -2 below.
  EXPECT_EQ(s.tabla.datos[1].grupo_gps, -1);
  EXPECT_EQ(s.tabla.datos[0].grupo_ins, -2);
  ASSERT_EQ(s.o.n, 6u);
  EXPECT_EQ(s.o.datos[2].con_gps, 0);
  EXPECT_EQ(s.o.datos[3].con_ins, 0);
  // The offset on the line of 1003 replaces the 1.5 of its set.
  EXPECT_EQ(s.o.datos[3].antena[2], 1.0);
  EXPECT_EQ(s.o.datos[0].antena[2], 1.5);  // the set's lever arm by default
  // Index of the set, so 2001 belongs to the second one.
  EXPECT_EQ(s.o.datos[4].conjunto, 1u);
  // Entry 0 is shared and entry 1 holds the values of 1003, which is why the checks start at
  // position 6.
  ASSERT_EQ(s.prec.n, 2u);
  EXPECT_FLOAT_EQ(s.prec.datos[6 + 0], 2.0f);   // 0.1 over 0.05
  EXPECT_FLOAT_EQ(s.prec.datos[6 + 2], 2.0f);   // 0.2 over 0.1
  const double gon = std::numbers::pi / 200.0;
  // The a priori 0.001 is in radians, so the gon value is converted first: 0.002 gon is about
  // 3.14e-5 rad, a factor of about 0.0314.
  EXPECT_FLOAT_EQ(s.prec.datos[6 + 3], static_cast<float>(0.002 * gon / 0.001f));
}

TEST(Lectores, LineEndsCrLfCrAlike) {
  // Regression: a file with CR-only line ends was one long comment line, read as empty.
  const std::string lineas[] = {"# control", "A 1 2 3", "B 4 5 6 XY", "# end", "C 7 8 9 z"};
  std::vector<std::vector<std::string>> nombres;
  for (const char* fin : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(fin)));
    Carpeta d("finales");
    Globales g;
    std::string texto;
    for (const std::string& l : lineas) texto += l + fin;
    Apoyo a(u16(d.escribe("f.txt", texto)));
    ASSERT_EQ(a.r, 0) << g.texto();
    ASSERT_EQ(a.p.n, 3u);
    EXPECT_EQ(a.p.datos[2].Z, 9.0);
    EXPECT_EQ(a.p.datos[2].tipo, 0x20);  // z: the check height
    // A fault is reported at the same line number whatever the line ends.
    Apoyo roto(u16(d.escribe("g.txt", "A 1 2 3" + std::string(fin) + "# x" + fin + "B 1 2" + fin)));
    // The fault is in the third line for all three ends, so CRLF must count as one line and a
    // comment line must count too.
    EXPECT_EQ(roto.r, kReadlibContenido);
    EXPECT_EQ(g.texto(), "g.txt, line 3: missing values");
  }
}

namespace {
// Bytes this process has read through read(2) so far (Linux).
uint64_t bytes_leidos() {
  std::ifstream f("/proc/self/io");
  std::string clave;
  uint64_t valor = 0;
  while (f >> clave >> valor)
    if (clave == "rchar:") return valor;
  return 0;
}
}  // namespace

TEST(Lectores, AnOffendingLineEndsTheReading) {
  // Regression: a 900 MB file of zero bytes was read to its end before the
  // NUL byte of its first line was reported.
  Carpeta d("nul");
  Globales g;
  const std::string f = d.escribe("ceros.fot", "");
  // 900 MiB is 943718400 bytes, below the 1 GiB size limit, so the failure has to come from the
  // contents.
  ASSERT_EQ(truncate(f.c_str(), off_t{900} << 20), 0);  // sparse: no disk used
  const uint64_t antes = bytes_leidos();
  EXPECT_EQ(Fotos(u16(f)).r, kReadlibContenido);
  EXPECT_EQ(g.texto(), "ceros.fot, line 1: line too long or holding a NUL byte");
  if (antes > 0) {
    // The bound is 8 MiB, far under the file size but with room for buffering.
    EXPECT_LT(bytes_leidos() - antes, uint64_t{8} << 20);  // a few blocks, not 900 MB
  }
  // A line that never ends is cut at its limit the same way.
  std::ofstream(f, std::ios::trunc) << "-c 1\n-f F\n" << std::string(size_t{20} << 20, 'x');
  // Measured afresh so that the first reading is not counted. The third line has 20 MiB without an
  // end, so reading it whole would exceed the 8 MiB bound.
  const uint64_t antes2 = bytes_leidos();
  EXPECT_EQ(Fotos(u16(f)).r, kReadlibContenido);
  EXPECT_EQ(g.texto(), "ceros.fot, line 3: line too long or holding a NUL byte");
  if (antes2 > 0) {
    EXPECT_LT(bytes_leidos() - antes2, uint64_t{8} << 20);
  }
}
