// Every exit the input phase can take, with the exact message (English) and
// status, from small fixtures each broken in one way; the log lines; a run
// that reads everything runs to its successful end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <sstream>

#include "ajuste_prueba.h"
#include "readlib.h"

using namespace prueba;

namespace {

// The order matters: StatusAndMessage uses these values as indices into its array of file names,
// so a new kind of file needs its name at the same position there.
enum Fichero { kFot, kApr, kApy, kGps, kInt };

// One run of a BloqueMinimo in which a single file is replaced by contenido. A null mensaje leaves
// the text unchecked and only the status counts.
struct Caso {
  const char* nombre;
  Fichero fichero;
  const char* contenido;
  int32_t estado;
  const char* mensaje;  // "%" stands for the folder of the fixtures
};

// The status follows the file at fault: 2 photographs, 3 camera, 4 approximate values, 5 control,
// 6 GPS/INS. 7 is a camera file that reads well but does not fit the photo coordinates, and 0 is
// success. The repeated-unused-point case expects 1 instead of 4: the repetition must not stop the
// run while it reads the approximate values.
const Caso kCasos[] = {
    {"fot_reader", kFot, "-f F1\nP1 1 2\n", 2,
     "Error in the photographs file: b.fot, line 1: the principal distance is missing"},
    {"fot_repeated_photo", kFot, "-c 100\n-f F1\nP1 1 2\n-f F1\nP2 1 2\n", 2, "The photograph F1 appears twice"},
    {"fot_point_twice", kFot, "-c 100\n-f F1\nP1 1 2\nP2 1 1\nP1 3 4\n", 2,
     "In the photograph F1, the point P1 appears twice"},
    {"fot_bad_number", kFot, "-c 100\n-f F1\nP1 1,5 2\n", 2,
     "Error in the photographs file: b.fot, line 3: invalid number '1,5'"},
    {"int_reader", kInt, "area 0 1 0 1\n", 3, "Error in the camera file: b.int, line 1: the principal distance is missing"},
    {"int_kind", kInt, "c 100\n", 3, "Error in the camera file: b.int: format code, kind or option not available (9)"},
    {"int_much_smaller", kInt, "c 100\narea -1000 1000 -1000 1000\n", 7,
     "The data from the camera file does not correspond with the photo coordinates of this work.\n\n"
     "The area covered by the photo coordinates is much smaller than the area specified in the camera file.\n"
     "Is there maybe a confusion between units: pixels, millimeters, microns, etc.?"},
    {"int_much_larger", kInt, "c 100\narea -1 1 -1 1\n", 7,
     "The data from the camera file does not correspond with the photo coordinates of this work.\n\n"
     "The area covered by the photo coordinates is much larger than the area specified in the camera file.\n"
     "Is there maybe a confusion between units: pixels, millimeters, microns, etc.?"},
    {"apr_reader", kApr, "-uni gon\n-ccpp\nF1 0 0 1000 0 0\n-pp\n", 4,
     "Error in the approximate values file: b.apr, line 3: missing values"},
    {"apr_no_points_marker", kApr, "-uni gon\n-ccpp\nF1 0 0 1000 0 0 0\n", 4,
     "Error in the approximate values file: b.apr\n\nThe key -pp that marks the beginning of the points is missing"},
    {"apr_no_centres_marker", kApr, "-pp\nP1 0 0 0\n", 4,
     "Error in the approximate values file: b.apr\n\nThe key -ccpp that marks the beginning of the projection "
     "centers is missing"},
    {"apr_repeated_centre", kApr, "-uni gon\n-ccpp\nF1 0 0 1 0 0 0\nF1 0 0 1 0 0 0\n-pp\n", 4,
     "The projection centre F1 appears twice"},
    {"apr_repeated_point", kApr, "-uni gon\n-ccpp\n-pp\nP1 0 0 0\nP1 0 0 0\n", 4,
     "The point P1 appears twice in the approximate values file"},
    {"apr_repeated_unused_point_is_fine", kApr, "-uni gon\n-ccpp\n-pp\nP1 0 0 0 0\nP1 0 0 0\n", 1, nullptr},
    {"apy_reader", kApy, "P1 0 0\n", 5, "Error in the control file: b.apy, line 1: missing values"},
    {"apy_repeated_once", kApy, "P1 0 0 0\nP2 0 0 0\nP1 0 0 0\n", 5, "The control or check point P1 appears twice"},
    {"apy_repeated_several", kApy, "A 0 0 0\nA 0 0 0\nA 0 0 0\nB 0 0 0\nB 0 0 0\n", 5,
     "There are several control points that appear more than once in the control file, they are listed in the "
     "file apoyo_repetidos.txt"},
    {"gps_reader", kGps, "F1 0 0 0\n", 6, "Error in the GPS/INS file: b.gps, line 1: missing values"},
    // Regression: an empty photographs file ended as "the data from the camera file does not correspond".
    {"fot_empty", kFot, "", 2, "Error in the photographs file: b.fot: the file holds no photographs"},
    {"fot_comments_only", kFot, "# nothing yet\n\n", 2,
     "Error in the photographs file: b.fot: the file holds no photographs"},
    {"fot_bom_only", kFot, "\xEF\xBB\xBF", 2, "Error in the photographs file: b.fot: the file holds no photographs"},
    {"apr_empty", kApr, "# nothing\n", 4,
     "Error in the approximate values file: b.apr: the file holds no projection centres and no points"},
    // Regression: a repeated set name was accepted.
    {"gps_repeated_set", kGps, "-uni gon\n-conjunto S\nF1 0 0 0 1000 0 0 0\n-conjunto S\nF2 1 200 0 1000 0 0 0\n", 6,
     "Error in the GPS/INS file: b.gps: The GPS/INS set S appears twice"},
    {"gps_repeated", kGps, "F1 0 0 0 1000\nF1 1 0 0 1000\n", 6, "The gps/ins projection centre F1 appears twice"},
    {"all_read", kGps, "F1 0 0 0 1000\n", 0, "Calculation finished"},
};

class SalidaDeLectura : public testing::TestWithParam<Caso> {};

}  // namespace

// The block is complete before the one file is overwritten, so the status and the message can be
// put down to that file alone. The test's folder takes the case's name.
TEST_P(SalidaDeLectura, StatusAndMessage) {
  const Caso& c = GetParam();
  BloqueMinimo b(c.nombre);
  const char* nombres[] = {"b.fot", "b.apr", "b.apy", "b.gps", "b.int"};
  b.c.escribe(nombres[c.fichero], c.contenido);
  // The kind of camera is an argument of the host and not part of the file, so the text of the
  // case cannot provoke this error; the 9 set here is the one shown in brackets in the expected
  // message.
  if (std::string(c.nombre) == "int_kind") b.a.tipo_camara = 9;
  EXPECT_EQ(b.a.ejecuta(), c.estado);
  if (c.mensaje) {
    EXPECT_EQ(b.a.texto(), c.mensaje);
  }
  // Only a success hands the result set over; every other end keeps the marker.
  EXPECT_EQ(b.a.resultados.lista == 0xFFFFFFFFu, c.estado != 0);
  // The list holds a name once for each appearance after the first: A stands three times in the
  // control file and B twice, which gives A, A, B.
  if (std::string(c.nombre) == "apy_repeated_several") {
    EXPECT_EQ(lee(b.c.ruta("apoyo_repetidos.txt")), "A\nA\nB\n");
  }
}

// The case's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Casos, SalidaDeLectura, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<Caso>& i) { return std::string(i.param.nombre); });

TEST(Salidas, FileTooBigEndsAsOutOfMemoryWithTheFileMessage) {
  BloqueMinimo b("grande");
  // The size becomes 2^30 + 1 = 1,073,741,825 bytes, one more than 1 GiB. This is an ASSERT
  // because a failed truncate would leave the small valid file in place and the checks below would
  // say nothing about size.
  ASSERT_EQ(truncate(b.c.ruta("b.fot").c_str(), (off_t{1} << 30) + 1), 0);  // sparse: no disk used
  EXPECT_EQ(b.a.ejecuta(), kAjusteSinMemoria);
  // Although the photographs file is the cause, the status is the out-of-memory one and its text
  // comes first; the file's own message follows after a blank line.
  EXPECT_EQ(b.a.texto(),
            "Not enough memory for the adjustment\n\nThe photographs file: 'b.fot' is too big. Is it surely a "
            "photographs file ?");
}

// A file that cannot be opened is named with its full path, while the content errors in the table
// above show only the file name, such as b.apr.
TEST(Salidas, MissingFileNamesThePath) {
  BloqueMinimo b("falta");
  b.a.aproximados = u16(b.c.ruta("no_existe.apr"));
  EXPECT_EQ(b.a.ejecuta(), kAjusteAproximados);
  EXPECT_EQ(b.a.texto(), "Error in the approximate values file: The file '" + b.c.ruta("no_existe.apr") +
                             "' cannot be opened or read");
}

TEST(Salidas, SpanishTextsOfAnError) {
  BloqueMinimo b("es");
  b.a.idioma = 0;
  // The second Ñu has no points: the repeated name alone must end the run.
  b.c.escribe("b.fot", "-c 100\n-f Ñu\nP1 1 2\n-f Ñu\n");
  EXPECT_EQ(b.a.ejecuta(), kAjusteFotogramas);
  EXPECT_EQ(b.a.texto(), "El fotograma Ñu está repetido");  // UTF-8 names decoded, not widened byte-wise
}

namespace {
// n starts at 0 so that a null text gives an empty string. The explicit length keeps a zero
// character inside the log, which would then show up as a difference.
std::string texto_log(FlujoSalida& s) {
  size_t n = 0;
  const char* t = formatter_text(&s, &n);
  return std::string(t ? t : "", n);
}
// Both log tests expect this in front of everything else. It is in Spanish whatever the language
// of the run, as are the other fixed lines of the log.
const char kBanner[] =
    "\n***Comienzo del programa 'blockadj', v. 3.6, 5 de mayo de 2021 (recomp. de la v. de 19/08/2016)***\n";
}  // namespace

TEST(Salidas, LogLinesOfAnErrorExit) {
  BloqueMinimo b("log");
  b.c.escribe("b.fot", "-c 100\n-f F1\nP1 1 2\n-f F1\n");
  FlujoSalida s{};
  SetupFormatter(&s);
  b.a.log = &s;
  // With detail 0 one line stands for the reading of all the files; with detail 1, in the next
  // test, each file gets a line with its path. The reason at the end is the run's own message, so
  // here it is English behind a Spanish line.
  b.a.detalle = 0;
  b.a.ejecuta();
  EXPECT_EQ(texto_log(s), std::string(kBanner) + "\nLeyendo los ficheros..." +
                              "\nPrograma 'blockadj' terminado por: The photograph F1 appears twice\n");
  // The stream is closed last, after texto_log has copied its text.
  toclose_generic(&s);
}

TEST(Salidas, LogLinesWithFileDetailAndUtf8) {
  BloqueMinimo b("logd");
  FlujoSalida s{};
  SetupFormatter(&s);
  b.a.log = &s;
  b.a.detalle = 1;
  b.a.idioma = 0;
  // Without control and GPS/INS the run takes the free adjustment, and the log must name only the
  // two files still in use.
  b.a.con_apoyo = b.a.con_gps = b.a.con_camara = false;
  b.a.ejecuta();
  std::string fot = b.c.ruta("b.fot"), apr = b.c.ruta("b.apr");
  // Two photographs with 6 unknowns each and four points with 3 make 24 unknowns, against 2 x 4 x
  // 2 = 16 image coordinates. Even without the 7 of the free datum, 17 remain. The graphic's lines
  // come after the error line because the graphic is written at this end too.
  EXPECT_EQ(texto_log(s), std::string(kBanner) + "\nLeyendo el fichero de fotogramas " + fot + "\n" +
                              "Leyendo el fichero de valores aproximados " + apr + "\n" +
                              "No hay puntos de apoyo ni datos gps, se calcula el ajuste libre\n" +
                              "\nComienzo del ajuste alterno\nComienzo del ajuste conjunto\n" +
                              // Two photographs of four points in a free datum: more unknowns than
                              // observations, a singular system.
                              "\nPrograma 'blockadj' terminado por: Error en el ajuste del bloque\n" +
                              "Creando el fichero de gráfico...\nTerminado de generar el gráfico\n");
  toclose_generic(&s);
}

TEST(Salidas, AbsentLogStreamGetsNothing) {
  BloqueMinimo b("sinlog");
  FlujoSalida s{};
  // SetupFormatter is left out on purpose: the stream stays all zero but for this marker, so any
  // write would show in the position or in the count. The detail of 0xFF below asks for as much
  // log as the argument can.
  s.manejador = kFlujoAusente;
  b.a.log = &s;
  b.a.detalle = 0xFF;
  b.a.ejecuta();
  EXPECT_EQ(s.manejador, kFlujoAusente);
  EXPECT_EQ(s.posicion, nullptr);
  EXPECT_EQ(s.escritos, 0u);
}

TEST(Salidas, LongPathsNeverOverrunTheHostBuffer) {
  // A heap buffer of exactly the agreed capacity: ASan reports any unit written past it.
  BloqueMinimo b("largo");
  // The path alone is longer than the message buffer, so the error that quotes it has to be cut.
  std::u16string largo = b.a.fotogramas + std::u16string(6000, u'x');
  auto buffer = std::make_unique<char16_t[]>(kCapacidadMensaje);
  Ajuste& a = b.a;
  // The entry point is called directly because Ajuste passes its own message array, and here the
  // text must land in the heap buffer.
  int32_t r = mainabsoluta(nullptr, 0, nullptr, 0, 0, 0, 0, largo.c_str(), 0, a.aproximados.c_str(), 0, 0, nullptr, 0,
                           nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, &a.sigmas, a.pesos, &a.estimador, &a.niveles, 0,
                           nullptr, 0, &a.sistema, 1, &a.salida, nullptr, a.limites, 0, 0, nullptr, buffer.get(), 1);
  EXPECT_EQ(r, kAjusteFotogramas);
  // This reads up to the terminator; had the run filled all the units without one, the read itself
  // would leave the buffer and ASan would report it.
  std::u16string texto(buffer.get());
  EXPECT_EQ(texto.size(), kCapacidadMensaje - 1);  // cut, and terminated
  EXPECT_EQ(u8(texto).rfind("Error in the photographs file: The file '", 0), 0u);
}

TEST(Salidas, ReadersNeverWriteIntoTheBufferOfARunThatEnded) {
  // Regression: the readers' text buffer stayed pointed at the host's buffer
  // after the run, so a later reader's error overwrote that text (and, once
  // the host's buffer is gone, memory it no longer owns).
  BloqueMinimo b("despues");
  // The repeated photograph makes the run end with a text in the host's buffer, the text that must
  // survive the reader's error below.
  b.c.escribe("b.fot", "-c 100\n-f F1\nP1 1 2\n-f F1\n");
  ASSERT_EQ(b.a.ejecuta(), kAjusteFotogramas);
  const std::string antes = b.a.texto();
  ListaPuntos puntos{};
  char* pool = nullptr;
  ListaTriples precisiones{};
  int32_t formato = 0;
  // P1 lacks its third coordinate, so the reader fails on the content and has an error text to put
  // somewhere.
  std::string roto = b.c.escribe("roto.apy", "P1 0 0\n");
  // The reader is called on its own, with no run under way. Its result is checked first: without
  // an error the comparison below would prove nothing.
  EXPECT_EQ(lee_ficheroapy(u16(roto).c_str(), &formato, 1, &puntos, &pool, &precisiones, 1, 1, nullptr),
            kReadlibContenido);
  EXPECT_EQ(b.a.texto(), antes);
}

TEST(Salidas, CrOnlyLineEndsReadLikeLf) {
  // Regression: control and GPS/INS files with CR-only line ends silently held no data.
  std::string esperado;
  int32_t estado = 0;
  // LF goes first and sets the expected status and message; the CR pass must then give the same.
  for (const char* fin : {"\n", "\r"}) {
    BloqueMinimo b(std::string("finales") + (fin[0] == '\r' ? "cr" : "lf"));
    // Only the control and GPS/INS files are rewritten with the line end under test; the block's
    // other files stay as they are.
    auto con_fin = [&](const std::string& t) {
      std::string r;
      for (char ch : t) r += ch == '\n' ? std::string(fin) : std::string(1, ch);
      return r;
    };
    b.c.escribe("b.apy", con_fin("P1 -100 -100 0\nP2 100 -100 0\nP3 100 100 0 XY\n"));
    b.c.escribe("b.gps", con_fin("F1 0 0 0 1000\nF2 1 200 0 1000\n"));
    const int32_t r = b.a.ejecuta();
    // An empty text marks the first pass, which holds only while the run ends with a message; with
    // an empty one the second pass would store its result instead of comparing it.
    if (esperado.empty()) {
      esperado = b.a.texto();
      estado = r;
    } else {
      EXPECT_EQ(r, estado);
      EXPECT_EQ(b.a.texto(), esperado);
    }
  }
}

TEST(Salidas, AMarkedCopyThatIsAnInputIsRefused) {
  // The .prm copy of the approximate values would fall on the photographs file.
  BloqueMinimo b("copia_entrada");
  b.c.escribe("b.apr", "-uni gon\nF1 0 0 1000 0 0 0\nF2 200 0 1000 0 0 0\nP1 -100 -100 0\nP2 100 -100 0\n"
                       "P3 100 100 0\nP4 -100 100 0\n");  // plain: the run writes its marked copy
  const std::string fot = lee(b.c.ruta("b.fot"));
  // The same photographs under the name b.prm, which is also the name the marked copy of b.apr
  // would take in this folder.
  b.a.fotogramas = u16(b.c.escribe("b.prm", fot));
  // Bit 1 asks for the marked copy of the approximate values, hence the approximate values status
  // below although the file in danger is the photographs one.
  b.a.copias = 1u << 1;
  EXPECT_EQ(b.a.ejecuta(), kAjusteAproximados);
  EXPECT_EQ(b.a.texto(), "The output file '" + b.c.ruta("b.prm") + "' would overwrite the input file '" +
                             b.c.ruta("b.prm") + "'");
  // The refusal must come before the output is opened: the input still has its full content.
  EXPECT_EQ(lee(b.c.ruta("b.prm")), fot);
}

TEST(Salidas, SampleBlockWithoutPointsOrControlEndsWithItsMessage) {
  // Regression: approximate values without points and an empty control file
  // took the address of element 0 of an empty array (the sanitizer build aborted).
  Carpeta c("sin_puntos");
  // The sample is copied to a folder of the test's own because a run leaves its outputs beside its
  // inputs, as apoyo_repetidos.txt above shows.
  const std::string d = std::string(BELVANE_SOURCE_DIR) + "/examples/bloque/";
  std::string apr;
  {
    std::istringstream s(lee(d + "bloque.apr"));
    std::string l;
    // The first 15 lines must end before the sample's points. If lines are added to or removed
    // from the top of bloque.apr, this count has to follow, or the test no longer covers a block
    // without points.
    for (int i = 0; i < 15 && std::getline(s, l); ++i) apr += l + "\n";
  }
  Ajuste a;
  a.fotogramas = u16(c.escribe("bloque.fot", lee(d + "bloque.fot")));
  a.camara = u16(c.escribe("bloque.int", lee(d + "bloque.int")));
  a.aproximados = u16(c.escribe("bloque.apr", apr));
  // The file exists but is empty, and con_apoyo stays true, so the run still goes through the
  // control reader instead of skipping it.
  a.apoyo = u16(c.escribe("bloque.apy", ""));
  a.gps = u16(c.escribe("bloque.gps", lee(d + "bloque.gps")));
  a.con_apoyo = a.con_gps = a.con_camara = true;
  const int32_t r = a.ejecuta();
  // Success is 0 and out of memory is -2, so a positive status leaves only the ends caused by the
  // data. Which of them it is stays open.
  EXPECT_GT(r, 0) << a.texto();  // a data outcome with its message, never a crash
  EXPECT_FALSE(a.texto().empty());
}
