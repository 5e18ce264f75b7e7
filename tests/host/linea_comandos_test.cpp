// Tests of the belvane program's command line, run as a child process: help,
// usage errors with their exit status, command help, the stubs' status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programa_prueba.h"

using namespace prueba_programa;

namespace {

struct Caso {
  std::vector<std::string> argumentos;
  int estado;
  std::string en_salida;   // must appear in standard output ("" = output empty)
  std::string en_errores;  // must appear in standard error ("" = no check)
};

TEST(LineaComandos, Tabla) {
  const Caso casos[] = {
      {{"--help"}, 0, "adjust", ""},
      {{"-h"}, 0, "orient", ""},
      {{"--lang", "en", "--help"}, 0, "commands:", ""},
      {{"--help"}, 0, "130  aborted by the user", ""},  // the exit statuses are listed
      {{"help"}, 0, "usage: belvane", ""},
      {{"help", "adjust"}, 0, "belvane [--lang es|en|it] adjust PROJECT", ""},
      {{"adjust", "--help"}, 0, "adjust PROJECT", ""},
      {{"help", "nada"}, 64, "", "unknown command 'nada'"},
      {{}, 64, "", "usage: belvane"},
      {{"nada"}, 64, "", "unknown command 'nada'"},
      {{"--lang", "fr", "adjust"}, 64, "", "unknown language 'fr'"},
      {{"--lang"}, 64, "", "option --lang needs a value"},
      {{"--help=1"}, 64, "", "takes no value"},
      {{"--verbose", "adjust"}, 64, "", "unknown option --verbose"},
      {{"adjust", "no_existe.ini"}, 64, "", "cannot read the job file"},
      {{"--lang=it", "orient"}, 64, "", "usage: belvane orient"},
  };
  for (const auto& c : casos) {
    std::string linea;
    for (auto& a : c.argumentos) linea += a + " ";
    SCOPED_TRACE("belvane " + linea);
    const Salida s = ejecuta(c.argumentos);
    EXPECT_EQ(s.estado, c.estado) << s.err;
    if (c.en_salida.empty())
      EXPECT_EQ(s.out, "");
    else
      EXPECT_NE(s.out.find(c.en_salida), std::string::npos) << s.out;
    EXPECT_NE(s.err.find(c.en_errores), std::string::npos) << s.err;
  }
}

TEST(LineaComandos, AyudaListaCadaComando) {
  const Salida s = ejecuta({"--help"});
  ASSERT_EQ(s.estado, 0);
  for (const char* nombre : {"adjust", "orient"}) {
    SCOPED_TRACE(nombre);
    EXPECT_NE(s.out.find(std::string("\n  ") + nombre + " "), std::string::npos) << s.out;
    EXPECT_EQ(ejecuta({"help", nombre}).estado, 0);
  }
}

}  // namespace
