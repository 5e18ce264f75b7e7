// Tests of the host's option parser: values in both forms, flags, "--",
// stopping at the first positional, and each error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opciones.h"

namespace {

using Pares = std::vector<std::pair<std::string, std::string>>;
using Textos = std::vector<std::string>;

struct Caso {
  Textos argv;
  // When true, parsing ends before the first positional, which is left for the caller together
  // with everything after it.
  bool parar;
  bool valido;
  Pares opciones;
  Textos posicionales;
  // Counts the argv entries used, "--" included. With parar set it is the index where the command
  // starts: "--lang en adjust --x" gives 2, and --x is never examined.
  int consumidos;
  std::string error;
};

TEST(Opciones, Tabla) {
  // The flag tells whether the option takes a value.
  const std::vector<host::OpcionConocida> conocidas = {{"--lang", true}, {"--help", false}, {"-o", true}};
  const Caso casos[] = {
      {{}, false, true, {}, {}, 0, ""},
      {{"--lang", "en", "a", "b"}, false, true, {{"--lang", "en"}}, {"a", "b"}, 4, ""},
      {{"--lang=it", "--help"}, false, true, {{"--lang", "it"}, {"--help", ""}}, {}, 2, ""},
      {{"--lang=", "x"}, false, true, {{"--lang", ""}}, {"x"}, 2, ""},
      {{"-o", "salida", "--lang", "es", "--lang", "en"}, false, true,
       {{"-o", "salida"}, {"--lang", "es"}, {"--lang", "en"}}, {}, 6, ""},
      {{"a", "--", "--help", "-"}, false, true, {}, {"a", "--help", "-"}, 4, ""},
      {{"-", "--help"}, false, true, {{"--help", ""}}, {"-"}, 2, ""},
      {{"--lang", "en", "adjust", "--x"}, true, true, {{"--lang", "en"}}, {}, 2, ""},
      {{"adjust"}, true, true, {}, {}, 0, ""},
      {{"--nada"}, false, false, {}, {}, 0, "unknown option --nada"},
      {{"--lang"}, false, false, {}, {}, 0, "option --lang needs a value"},
      {{"--help=si"}, false, false, {}, {}, 0, "option --help takes no value"},
      {{"--lang-x", "en"}, false, false, {}, {}, 0, "unknown option --lang-x"},
  };
  for (const auto& c : casos) {
    std::string linea;
    for (auto& a : c.argv) linea += a + " ";
    SCOPED_TRACE(linea);
    // argv needs writable characters and the row is const. The copy must not change while argv
    // points into its strings.
    Textos copia = c.argv;
    std::vector<char*> argv;
    for (auto& a : copia) argv.push_back(a.data());
    host::Argumentos r;
    std::string error;
    ASSERT_EQ(host::analiza_argumentos(int(argv.size()), argv.data(), conocidas, c.parar, r, error), c.valido);
    // For a refused row only the message is checked, not what r holds.
    if (!c.valido) {
      EXPECT_EQ(error, c.error);
      continue;
    }
    EXPECT_EQ(r.opciones, c.opciones);
    EXPECT_EQ(r.posicionales, c.posicionales);
    EXPECT_EQ(r.consumidos, c.consumidos);
  }
}

TEST(Opciones, UltimoValorGana) {
  const char* a[] = {"--lang", "es", "--lang", "it"};
  host::Argumentos r;
  std::string error;
  ASSERT_TRUE(host::analiza_argumentos(4, const_cast<char**>(a), {{"--lang", true}}, false, r, error));
  ASSERT_NE(r.valor("--lang"), nullptr);
  // The parser keeps both pairs in order, as the table shows, so the last one winning is the work
  // of valor. An option that was not given yields null, so callers must test before dereferencing.
  EXPECT_EQ(*r.valor("--lang"), "it");
  EXPECT_EQ(r.valor("--help"), nullptr);
  EXPECT_FALSE(r.tiene("--help"));
}

}  // namespace
