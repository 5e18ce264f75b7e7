// The command-line tokenizer as a table (quoted paths with spaces, escapes,
// a trailing backslash, an unterminated quote, an empty line), checked on a
// heap buffer of the line's exact size; the PostScript scale text; dialog
// paths that would not fit.
#include <gtest/gtest.h>

#include <random>

#include "BVcrt.h"
#include "panel_comandos.h"

namespace {

std::string utf8(const char16_t* t) {
  std::string s(strlen16(t) * 3 + 1, '\0');
  s.resize(str8___str16(s.data(), s.size(), t, nullptr));
  return s;
}

std::vector<std::string> divide(const std::u16string& linea) {
  // On an exact-size heap block, so that ASan sees any write past the line.
  auto* b = static_cast<char16_t*>(bv_malloc((linea.size() + 1) * sizeof(char16_t)));
  std::copy(linea.begin(), linea.end(), b);
  b[linea.size()] = 0;
  char16_t** t = plotpanel::divide_linea_comandos(b);
  std::vector<std::string> r;
  for (size_t i = 0; t[i] != nullptr; ++i) r.push_back(utf8(t[i]));
  std::free(t);
  bv_free(b);
  return r;
}

TEST(Tokenizador, Tabla) {
  using V = std::vector<std::string>;
  struct Caso {
    std::u16string linea;
    V tokens;
  };
  const Caso casos[] = {
      {u"", V{}},
      {u"  \t\n ", V{}},
      {u"\"C:/mis datos/bloque.gra\"", V{"C:/mis datos/bloque.gra"}},
      {u"a.gra b.gra", V{"a.gra", "b.gra"}},
      {u"prog \"una \\\"cita\\\" aqui\" fin", V{"prog", "una \"cita\" aqui", "fin"}},
      {u"\"con espacio final \"", V{"con espacio final"}},  // one trailing space dropped
      {u"\"dos  \"", V{"dos "}},
      {u"ruta\\", V{"ruta"}},                                  // a trailing backslash is dropped
      {u"a\\ b c", V{"a\\ b", "c"}},                            // a backslash keeps the next character
      {u"\"sin cerrar y mas", V{"sin cerrar y mas"}},          // an unterminated quote ends at the line's end
      {u"pre\"dentro\"post", V{"pre", "dentro", "post"}},
      {u"\"\"", V{""}},
      {u"\"a\"\"b\"", V{"a", "b"}},
      {u"\"\\\"", V{"\""}},                                    // \" then the end: unterminated
      {u"x \"", V{"x", ""}},
      {u"\\\"", V{"\\\""}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(utf8(c.linea.c_str()));
    EXPECT_EQ(divide(c.linea), c.tokens);
  }
  EXPECT_EQ(plotpanel::divide_linea_comandos(nullptr), nullptr);
}

// Random lines of the characters that matter: the count and the writes of
// the one scanner always agree (no write past the array or the line).
TEST(Tokenizador, LineasAleatoriasSinDesbordes) {
  std::mt19937 azar(3);
  const char16_t alfabeto[] = u" \t\n\"\\ab";
  for (int i = 0; i < 20000; ++i) {
    std::u16string l;
    size_t n = azar() % 24;
    for (size_t k = 0; k < n; ++k) l += alfabeto[azar() % 7];
    std::vector<std::string> t = divide(l);
    ASSERT_LE(t.size(), l.size());
  }
}

TEST(EscalaPostscript, Tabla) {
  struct Caso {
    const char* texto;
    float escala;
  };
  const Caso casos[] = {{"500", 0.002f},   {"1000", 0.001f}, {" 250", 0.004f},  {"0", 0.0001f},
                        {"abc", 0.0001f},  {"-5", 0.0001f},  {"", 0.0001f},    {"nan", 0.0001f},
                        {"inf", 0.0001f},  {"1e39", 0.0001f}, {"1e-40", 0.0001f}, {"2.5e3", 0.0004f},
                        {"123456789012345", 1.0f / 12345678901.0f}};  // at most 11 characters read
  for (const Caso& c : casos) EXPECT_FLOAT_EQ(plotpanel::escala_postscript(c.texto), c.escala) << c.texto;
  EXPECT_EQ(plotpanel::escala_postscript(nullptr), 0.0001f);
}

TEST(RutasDialogo, Extensiones) {
  char16_t r[plotpanel::kRutaDialogo];
  ASSERT_TRUE(plotpanel::compone_ruta(r, 260, u"/datos/", u"a", u".gra"));
  uint32_t pos = 9;  // just after the dot
  ASSERT_TRUE(plotpanel::cambia_extension(r, &pos, u"ps"));
  EXPECT_EQ(utf8(r), "/datos/a.ps");
  pos = 8;  // a path without extension: the end
  ASSERT_TRUE(plotpanel::compone_ruta(r, 260, u"/datos/x"));
  ASSERT_TRUE(plotpanel::cambia_extension(r, &pos, u"ps"));
  EXPECT_EQ(utf8(r), "/datos/x.ps");
  EXPECT_EQ(pos, 9u);
  // Pieces that do not fit: an empty proposal, never a write past 260.
  std::u16string largo(255, u'a');
  EXPECT_FALSE(plotpanel::compone_ruta(r, 260, largo.c_str(), u"/", u"bloque.gra"));
  EXPECT_EQ(r[0], 0);
  ASSERT_TRUE(plotpanel::compone_ruta(r, 260, largo.c_str()));
  pos = 255;
  EXPECT_TRUE(plotpanel::cambia_extension(r, &pos, u"ps"));  // 255 + '.' + 2 + NUL = 259
  pos = 258;
  EXPECT_FALSE(plotpanel::cambia_extension(r, &pos, u"dxf"));
  EXPECT_EQ(plotpanel::posicion_nombre(u"a/b\\c.gra"), 4u);
  EXPECT_EQ(plotpanel::posicion_nombre(u"c.gra"), 0u);
}

}  // namespace
