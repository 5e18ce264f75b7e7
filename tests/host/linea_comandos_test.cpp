// Tests of the belvane program's command line, run as a child process: help,
// usage errors with their exit status, command help, the stubs' status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programa_prueba.h"

using namespace prueba_programa;

namespace {

// The option parser's tests have a Caso with other fields; the unnamed namespace keeps the two
// types apart if both files are linked into one program.
struct Caso {
  std::vector<std::string> argumentos;
  int estado;
  std::string en_salida;   // must appear in standard output ("" = output empty)
  std::string en_errores;  // must appear in standard error ("" = no check)
};

TEST(LineaComandos, Tabla) {
  // Status 64 covers bad arguments and an unreadable job file. Transform inputs that cannot be
  // opened get past the argument checks and give 2, with the message on standard output and the
  // code on standard error. The "nan" row matters because NaN compares false with both limits, so
  // a test for below 0 or above 100 would let it through.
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
      {{"transform", "a"}, 64, "", "expected two files"},
      {{"transform", "a", "b", "--sigmas-trf", "1,2,x,4"}, 64, "", "--sigmas-trf needs four numbers"},
      {{"transform", "a", "b", "--outputs", "inf,pdf"}, 64, "", "--outputs is a list"},
      {{"transform", "a", "b", "--weighted", "--local"}, 64, "", "exclude each other"},
      {{"transform", "a", "b", "--percent", "200"}, 64, "", "--percent needs a number from 0 to 100"},
      {{"transform", "a", "b", "--percent", "nan"}, 64, "", "--percent needs a number from 0 to 100"},
      {{"--lang", "en", "transform", "/nonexistent/a", "/nonexistent/b"}, 2,
       "Error in the reference file: The file '/nonexistent/a' cannot be opened or read", "result code 2"},
  };
  for (const auto& c : casos) {
    // The joined text only labels failures; the child receives the arguments as separate strings.
    std::string linea;
    for (auto& a : c.argumentos) linea += a + " ";
    SCOPED_TRACE("belvane " + linea);
    const Salida s = ejecuta(c.argumentos);
    EXPECT_EQ(s.estado, c.estado) << s.err;
    if (c.en_salida.empty())
      EXPECT_EQ(s.out, "");
    else
      EXPECT_NE(s.out.find(c.en_salida), std::string::npos) << s.out;
    // Searching for an empty string succeeds at position 0, so rows without an expected error pass
    // here.
    EXPECT_NE(s.err.find(c.en_errores), std::string::npos) << s.err;
  }
}

TEST(LineaComandos, AyudaListaCadaComando) {
  const Salida s = ejecuta({"--help"});
  ASSERT_EQ(s.estado, 0);
  for (const char* nombre : {"adjust", "orient", "transform"}) {
    SCOPED_TRACE(nombre);
    // The line break, two spaces and trailing space tie the match to an entry of the command list,
    // not to a mention of the name elsewhere in the help.
    EXPECT_NE(s.out.find(std::string("\n  ") + nombre + " "), std::string::npos) << s.out;
    EXPECT_EQ(ejecuta({"help", nombre}).estado, 0);
  }
}

// The sample block's approximate values carried onto its control points, as
// a user runs it: the message, the files written, their names on standard output.
TEST(LineaComandos, TransformacionDelBloqueDeEjemplo) {
  // mkdtemp replaces the X's in place, so this must be a writable array, and dir points into it.
  char plantilla[] = "/tmp/belvane_transform_XXXXXX";
  const char* dir = mkdtemp(plantilla);
  ASSERT_NE(dir, nullptr);
  const std::string d = dir, ejemplos = std::string(BELVANE_SOURCE_DIR) + "/examples/bloque/";
  // The results are written beside the input, so the samples are copied to keep the source tree
  // unchanged.
  for (const char* f : {"bloque.apy", "bloque.apr"}) {
    std::ifstream in(ejemplos + f, std::ios::binary);
    std::ofstream(d + "/" + f, std::ios::binary) << in.rdbuf();
  }
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // child reads it.
  std::ofstream(d + "/sistema.txt") << "-sistema\ntipo utm\nhuso 30 N\n";
  const Salida s = ejecuta({"--lang", "en", "transform", d + "/bloque.apy", d + "/bloque.apr", "--ref-kind", "control",
                            "--outputs", "inf,ajs,xml", "--system", d + "/sistema.txt"});
  EXPECT_EQ(s.estado, 0) << s.err;
  // The report and the coordinates add their suffix to the full input name, while the orientation
  // file replaces .apy with .ori.xml.
  EXPECT_EQ(s.out, "Calculation finished\nreport: " + d + "/bloque.apy.inf\ntransformed coordinates: " + d +
                       "/bloque.apy.ajs\norientation file: " + d + "/bloque.ori.xml\n");
  EXPECT_NE(lee(d + "/bloque.apy.inf").find("Common points................     8"), std::string::npos);
  // This run asks for the report alone and writes it over the first one; the .ajs and .xml files
  // on disk are still those of the first run.
  const Salida w = ejecuta({"--lang", "es", "transform", d + "/bloque.apy", d + "/bloque.apr", "--ref-kind", "control", "--weighted",
                            "--sigmas-ref", "0,0,0.01,0.02", "--sigmas-trf", "0.5,0.5,0.5,0.5", "--outputs", "inf"});
  EXPECT_EQ(w.estado, 0) << w.err;
  // The language option changes the result message, but the "report:" label stays in English.
  EXPECT_EQ(w.out, "Cálculo terminado\nreport: " + d + "/bloque.apy.inf\n");
  // rmdir removes only an empty folder, so a new output or fixture file must be added to this
  // list.
  for (const char* f : {"bloque.apy", "bloque.apr", "sistema.txt", "bloque.apy.inf", "bloque.apy.ajs", "bloque.ori.xml"})
    unlink((d + "/" + f).c_str());
  rmdir(dir);
}

}  // namespace
