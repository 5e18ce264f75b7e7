// The TeX sources: the number writers against their rules and against
// printf's rounding; both sources compiled by pdftex with our macro files
// (names holding every TeX special, non-ASCII names and units, all four
// languages, gon and degrees), their text read back with pdftotext and their
// pages turned into PNG images (paginas_tex/ beside the test, to look at).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "bloque_sintetico.h"
#include "ficheros_resultado.h"
#include "flujo_prueba.h"
#include "programa_prueba.h"

namespace {

namespace fs = std::filesystem;
using namespace prueba;

// Writes one value to a memory stream and returns the text. It also checks that the writer leaves
// the format flags and the decimals as it found them, since later fields of the same stream depend
// on both.
std::string numero(float v, uint32_t cifras, bool significativas = true) {
  FlujoMemoria s;
  (&s)->formato = significativas ? kFormatoCifras : 0;
  (&s)->cifras = cifras;
  (&s)->decimales = 3;
  escribe_numero_tex(&s, v);
  EXPECT_EQ((&s)->formato, significativas ? kFormatoCifras : 0u);  // state restored
  EXPECT_EQ((&s)->decimales, 3u);
  return s.texto();
}

TEST(NumerosTex, TheRulesEdgeCases) {
  EXPECT_EQ(numero(0.0123f, 2), "0.012");
  EXPECT_EQ(numero(1.23f, 2), "1.2");
  EXPECT_EQ(numero(123.0f, 2), "120");  // more integer digits than figures: rounded to the figures
  // Small and large values leave the plain form for mantissa and exponent: 0.000123 becomes 1.2
  // and -4, while 0.0123 above stays plain.
  EXPECT_EQ(numero(0.000123f, 2), "\\diez{1.2}{-4}");
  EXPECT_EQ(numero(123456.0f, 2), "\\diez{1.2}{5}");
  EXPECT_EQ(numero(-1.23f, 2), "-1.2");
  // Zero has no leading figure to count from, so its form is fixed here as one decimal for two
  // figures.
  EXPECT_EQ(numero(0.0f, 2), "0.0");
  EXPECT_EQ(numero(INFINITY, 2), "\\string$");
  EXPECT_EQ(numero(NAN, 2), "\\string$");
  EXPECT_EQ(numero(1.5f, 2, false), "1.500");  // without the flag: the stream's decimals
}

// Writes a value in math mode, with the mark standing where the decimal point would be. The format
// is a parameter so that a case can add the flag that drops trailing zeros; it must come back
// unchanged.
std::string cifras(float v, uint32_t k, const char* marca, const char* unidad, uint32_t formato = kFormatoCifras) {
  FlujoMemoria s;
  (&s)->formato = formato;
  (&s)->cifras = k;
  escribe_cifras_tex(&s, v, marca, unidad);
  EXPECT_EQ((&s)->formato, formato);
  return s.texto();
}

TEST(NumerosTex, SignificantValuesWithAMark) {
  EXPECT_EQ(cifras(0.0015f, 2, "^g", "\\unig{}"), "$0^g0015 $");
  // The exponent form has no place for the mark, so the unit follows the number instead; 0.0015
  // above carries the mark and no unit.
  EXPECT_EQ(cifras(0.00015f, 2, "^g", "\\unig{}"), "$\\diez{1.5}{-4}$ \\unig{}");
  // Three figures of 12.5 would be 12.50; the flag drops the last zero. With 2.0 below no decimal
  // is left, and the mark closes the number directly.
  EXPECT_EQ(cifras(12.5f, 3, "^g", nullptr, kFormatoCifras | kFormatoSinCerosFinales), "$12^g5 $");
  EXPECT_EQ(cifras(2.0f, 3, "^g", nullptr, kFormatoCifras | kFormatoSinCerosFinales), "$2^g$");
  // Integer digits are kept whole here, even beyond the figures asked for: 123.4 with two figures
  // gives 123, where the plain writer above gives 120.
  EXPECT_EQ(cifras(123.4f, 2, "^g", nullptr), "$123^g$");
  // A value that is not finite ends at once (no decade to scale it to).
  EXPECT_EQ(cifras(INFINITY, 2, "^g", nullptr), "$\\string$$");
  EXPECT_EQ(cifras(NAN, 2, "^g", nullptr), "$\\string$$");
}

TEST(NumerosTex, ExponentFormAgreesWithPrintfRounding) {
  // The fixed seed makes each run draw the same values, so a failure can be repeated.
  std::mt19937 g(5);
  std::uniform_real_distribution<float> m(1.0f, 10.0f);
  std::uniform_int_distribution<int> e(-20, 20), k(1, 5);
  for (int i = 0; i < 5000; ++i) {
    float v = m(g) * std::pow(10.0f, static_cast<float>(e(g)));
    uint32_t c = static_cast<uint32_t>(k(g));
    std::string t = numero(v, c);
    char ref[64];
    // One leading digit plus c - 1 decimals makes c significant figures, the same count the writer
    // is asked for.
    std::snprintf(ref, sizeof ref, "%.*e", static_cast<int>(c) - 1, static_cast<double>(v));
    double mr = std::atof(std::string(ref, std::strchr(ref, 'e')).c_str());
    int er = std::atoi(std::strchr(ref, 'e') + 1);
    if (t.rfind("\\diez{", 0) == 0) {
      // Six characters is the length of the macro name with its backslash and opening brace, so
      // the mantissa starts right after them.
      double mt = std::atof(t.c_str() + 6);
      int et = std::atoi(t.c_str() + t.find("}{") + 2);
      // The mantissa is scaled in single precision: a last-figure difference is allowed.
      double paso = std::pow(10.0, 1 - static_cast<int>(c));
      // Near a power of ten one side may round up and the other not, such as 1.0e1 against 9.9e0.
      // The mantissas are then far apart although the values agree, so whole values are compared,
      // within one last figure at the larger exponent.
      if (et != er) {
        EXPECT_NEAR(mt * std::pow(10.0, et), mr * std::pow(10.0, er), paso * std::pow(10.0, std::max(et, er))) << v << " " << t;
      } else {
        EXPECT_NEAR(mt, mr, paso * 1.01) << v << " " << c << " " << t;
      }
    } else {
      // Half a unit of the last significant figure, with a little room for single precision. For
      // 123 with two figures the unit is 10 and the limit 5.1, so 120 passes.
      EXPECT_NEAR(std::atof(t.c_str()), v, std::pow(10.0, er - static_cast<int>(c) + 1) * 0.51) << v << " " << c << " " << t;
    }
  }
}

TEST(TextoTex, EverySpecialBecomesACharacterCode) {
  FlujoMemoria s;
  // In the expected text each \relax ends the character number: without it the 1 of P_1 would be
  // read as part of code 95. TeX swallows the blank after \relax, so no space is added to the
  // name. The two UTF-8 bytes of the last letter pass through unchanged.
  escribe_texto_tex(&s, "P_1 {a}\\%#$&^~\x01ñ");
  EXPECT_EQ(s.texto(), "P\\char95\\relax 1 \\char123\\relax a\\char125\\relax \\char92\\relax \\char37\\relax "
                       "\\char35\\relax \\char36\\relax \\char38\\relax \\char94\\relax \\char126\\relax "
                       "\\char1\\relax \xC3\xB1");
}

TEST(FilasTex, ControlRowsNeverReadPastTheOrder) {
  BloqueSintetico b;
  // The order reverses the array, so the output shows that rows follow the order. It has two
  // entries, which makes 2 the largest count allowed below; a negative count must give no rows.
  const uint32_t orden[2] = {1, 0};
  for (int32_t n : {-5, 0, 1, 2}) {
    FlujoMemoria s;
    escribe_tex_res_apoyo(&s, b.apoyo, b.res_apoyo, orden, n);
    size_t filas = 0;
    // Each row opens with two backslashes and a brace. A name cannot imitate that, because its own
    // backslashes and braces are written as character codes.
    for (size_t k = s.texto().find("\\\\{"); k != std::string::npos; k = s.texto().find("\\\\{", k + 1)) ++filas;
    EXPECT_EQ(filas, static_cast<size_t>(n < 0 ? 0 : n));
  }
  FlujoMemoria s;
  escribe_tex_res_apoyo(&s, b.apoyo, b.res_apoyo, orden, 2);
  // A&2 has only Z: X and Y print "-".
  EXPECT_EQ(s.texto().substr(0, 40), "\\\\{A\\char38\\relax 2}{-}{-}{-0.031}\\\\{A1}");
}

// ---- Compiling the sources ------------------------------------------------

struct Compilacion {
  fs::path dir;
  // The process number keeps simultaneous runs apart. The macro files are copied in because pdftex
  // runs inside this folder and looks for its \input files there.
  explicit Compilacion(const std::string& nombre) : dir(fs::temp_directory_path() / (nombre + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& f : fs::directory_iterator(fs::path(BELVANE_SOURCE_DIR) / "blockadj/reports/tex"))
      fs::copy_file(f.path(), dir / f.path().filename());
  }
  ~Compilacion() { fs::remove_all(dir); }
  // Takes either source writer, runs it on a real file and returns the bytes. The stream is closed
  // before reading so that the whole output is there. The checks are EXPECT because ASSERT cannot
  // be used in a function that returns a value.
  std::string escribe(const std::string& fichero, void (*f)(FlujoSalida*, const ContextoInforme&),
                      const ContextoInforme& c) {
    std::u16string ruta = (dir / fichero).u16string();
    FlujoSalida s{};
    EXPECT_EQ(toopen_mixed(&s, ruta.c_str()), 0);
    f(&s, c);
    EXPECT_EQ(toclose_generic(&s), 0);
    std::ifstream in(dir / fichero, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // pdftex; the PDF's text; its pages as PNG images kept beside the test.
  std::string compila(const std::string& fichero, const std::string& paginas) {
    // With these options an error ends pdftex with a failing status instead of waiting for an
    // answer at the terminal.
    auto r = ejecuta({"pdftex", "-halt-on-error", "-interaction=nonstopmode", fichero}, dir.string());
    EXPECT_EQ(r.estado, 0) << r.salida;
    // Cuts the last four characters, so the name passed in must end in ".tex".
    std::string pdf = fichero.substr(0, fichero.size() - 4) + ".pdf";
    EXPECT_TRUE(fs::exists(dir / pdf)) << r.salida;
    // No character the fonts lack, but for the placeholder of characters beyond Latin-1.
    EXPECT_EQ(r.salida.find("! "), std::string::npos) << r.salida;
    fs::create_directories("paginas_tex");
    // The result is not checked: the images are only for looking at. They go under the current
    // folder, so they outlive the temporary one.
    ejecuta({"pdftoppm", "-png", "-r", "70", (dir / pdf).string(), (fs::current_path() / "paginas_tex" / paginas).string()});
    auto t = ejecuta({"pdftotext", "-layout", (dir / pdf).string(), "-"});
    EXPECT_EQ(t.estado, 0);
    return t.salida;
  }
};

// The block with names that hold every TeX special, and non-ASCII names and units.
struct BloqueTex : BloqueSintetico {
  BloqueTex(uint8_t idioma_tex, int unidad) {
    nombres_puntos = {"P_1", "x#y", "A1", "A&2", "a{b}", "50%", "\xC3\xB1" "and\xC3\xBA"};
    // The records hold bare pointers into the strings, so they must be set again whenever a name
    // list is replaced.
    for (uint32_t p = 0; p < kPuntos; ++p) puntos[p].nombre.nombre = nombres_puntos[p].c_str();
    nombres_apoyo = {"A1", "A&2"};
    for (int i = 0; i < 2; ++i) apoyo[i].nombre.nombre = nombres_apoyo[i].c_str();
    nombres_fotos = {"F01", "F<2>&", "\xE6\x9D\xB1" "3"};
    for (uint32_t i = 0; i < kFotos; ++i) fotos[i].nombre.nombre = nombres_fotos[i].c_str();
    // Points in every band.
    const float m[kPuntos] = {12.5f, 7.2f, 0.5f, 4.5f, 3.1f, 3.08f, 4.9f};
    for (uint32_t p = 0; p < kPuntos; ++p) maximo[p] = m[p];
    // The count goes in the slot after the kPuntos indices, so the array needs kPuntos + 1
    // entries. Of the maxima above, 12.5 lies over 10, 7.2 between 5 and 10, 0.5 under the
    // threshold and 3.08 exactly on it.
    elevados[kPuntos] = ordena_indices_umbral(maximo.data(), elevados.data(), kPuntos, 3.08f);
    salida.idioma_tex = idioma_tex;
    const char16_t micras[] = u"\u00B5m";
    std::memset(salida.unidad_foto, 0, sizeof salida.unidad_foto);
    // Four bytes are the two UTF-16 units of the text; the terminator comes from the cleared
    // array.
    std::memcpy(salida.unidad_foto, micras, 4);
    c.nombre_trabajo = u"bloque_1 & {norte} \u00F1 100%";
    if (unidad == 2) {
      c.unidad_angulo = 2;
      c.factor_angulo = 57.2957795131;
      c.nombre_unidad_angulo = "deg";
      c.marca_angulo = "\u00B0";
    }
  }
};

TEST(FuentesTex, ResidualReportCompilesInEveryLanguage) {
  if (!disponible("pdftex") || !disponible("pdftotext")) GTEST_SKIP() << "TeX or poppler-utils not installed";
  Compilacion c("res_tex_");
  const char* idiomas[4] = {"esp", "eng", "it", "bra"};
  for (uint8_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(idiomas[i]);
    BloqueTex b(i, 1);
    std::string fuente = c.escribe("bloque_res.tex", escribe_fuente_residuos, b.c);
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // source begins with the macro file of its language. The name table must follow the order of
    // the language numbers.
    EXPECT_EQ(fuente.rfind(std::string("\\input Belvane_") + idiomas[i] + ".tex\n", 0), 0u);
    std::string texto = c.compila("bloque_res.tex", std::string("res_") + idiomas[i]);
    // Every special of the names typeset as itself.
    for (const char* n : {"P_1", "x#y", "A&2", "a{b}", "F<2>&"}) EXPECT_NE(texto.find(n), std::string::npos) << n << texto;
    // Braces in the job name come out as parentheses, unlike those in point names, which are
    // typeset as braces.
    EXPECT_NE(texto.find("bloque_1 & (norte)"), std::string::npos) << texto;
    if (i == 1) {
      EXPECT_NE(texto.find("Points with a residual greater than 10.0"), std::string::npos) << texto;
      EXPECT_NE(texto.find("between 5.00"), std::string::npos);
      EXPECT_NE(texto.find("between 3.08"), std::string::npos);
    }
  }
  // No listed point: the no-points section alone.
  BloqueTex b(1, 1);
  // Zeroing the count slot empties the list while the indices stay in place.
  b.elevados[BloqueSintetico::kPuntos] = 0;
  std::string fuente = c.escribe("vacio_res.tex", escribe_fuente_residuos, b.c);
  EXPECT_NE(fuente.find("\\section{There aren't points with a high residual}\n\n\\theend\n"), std::string::npos);
  // The search stops before the apostrophe, which TeX fonts set as a curly quote.
  EXPECT_NE(c.compila("vacio_res.tex", "res_vacio").find("There aren"), std::string::npos);
}

TEST(FuentesTex, PdfReportCompilesInGonAndDegrees) {
  if (!disponible("pdftex") || !disponible("pdftotext")) GTEST_SKIP() << "TeX or poppler-utils not installed";
  Compilacion c("inf_tex_");
  for (int unidad : {1, 2}) {
    SCOPED_TRACE(unidad);
    BloqueTex b(unidad == 1 ? 1 : 0, unidad);
    std::string fuente = c.escribe("bloque.tex", escribe_fuente_informe, b.c);
    // UTF-8 units and the check-point rows (check points present: the control points are not listed).
    EXPECT_NE(fuente.find("\\def\\unif{\xC2\xB5m}"), std::string::npos);
    EXPECT_NE(fuente.find("\\residuos={\\\\{C1}"), std::string::npos) << fuente;
    if (unidad == 1) {
      EXPECT_NE(fuente.find("^g"), std::string::npos);
    }
    std::string texto = c.compila("bloque.tex", unidad == 1 ? "informe_gon" : "informe_grados");
    EXPECT_NE(texto.find("bloque_1 & (norte)"), std::string::npos) << texto;
    EXPECT_NE(texto.find("C1"), std::string::npos);
  }
  // Without check points the control points with a component from 1.8 up are listed.
  BloqueTex b(1, 1);
  b.v.n_control = 0;
  // Index 2 is the third component of the first control point, A1; 2.5 lifts it over the 1.8
  // limit.
  b.res_apoyo_norm[2] = 2.5f;
  std::string fuente = c.escribe("apoyo.tex", escribe_fuente_informe, b.c);
  EXPECT_NE(fuente.find("\\residuos={\\\\{A1}"), std::string::npos) << fuente;
  c.compila("apoyo.tex", "informe_apoyo");
}

TEST(FuentesTex, NoImageResidualGivesFinitePercentages) {
  BloqueSintetico b;
  // With no observations a percentage would be 0/0, which is NaN and would reach the source as
  // text.
  b.v.n_obs_imagen = 0;
  FlujoMemoria s;
  escribe_fuente_informe(&s, b.c);
  std::string t = s.texto();
  EXPECT_NE(t.find("\\def\\niveluno{0.0}\n\\def\\niveldos{0.0}"), std::string::npos) << t;
  EXPECT_EQ(t.find("nan"), std::string::npos);
  // A plain substring search: any word or macro name containing these letters in the source would
  // also fail it.
  EXPECT_EQ(t.find("inf"), std::string::npos);
}

TEST(FuentesTex, ClassHistogramLeavesTheRunsLevelCountsAlone) {
  BloqueSintetico b;
  // The context is passed as const, but that does not protect arrays reached through its pointers,
  // so the counts are copied first and compared afterwards.
  std::vector<uint32_t> antes = b.cuentas_fotos;
  FlujoMemoria s;
  escribe_fuente_informe(&s, b.c);
  EXPECT_EQ(b.cuentas_fotos, antes);
}

}  // namespace
