// `belvane adjust` as a user runs it: the sample job of the README and what
// it writes; the faults of a job file that are refused before anything is
// read or written (an output that is an input, an output outside the job's
// folder, bad values, repeated keys); a log that cannot be written; file
// names that are not UTF-8.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "programa_prueba.h"

using namespace prueba_programa;

namespace {

bool contiene(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }

// No temporary file of an output is left in the folder.
void sin_temporales(const Carpeta& c) {
  for (const std::string& n : c.nombres()) EXPECT_FALSE(n.size() > 4 && n.substr(n.size() - 4) == ".tmp") << n;
}

}  // namespace

TEST(Trabajo, SampleJobAsTheReadmeRunsIt) {
  Carpeta c("ejemplo");
  c.copia_bloque_de_ejemplo();
  const std::string apoyo = lee(c.de("bloque.apy"));
  std::filesystem::remove(c.de("bloque.gra"));
  const Salida s = ejecuta({"--lang", "en", "adjust", c.de("bloque.ini")});
  EXPECT_TRUE(contiene(s.err, "result code 0 (exit status 0)")) << s.err;
  EXPECT_EQ(s.estado, 0);
  EXPECT_TRUE(contiene(s.out, "Calculation finished")) << s.out;
  EXPECT_TRUE(contiene(s.err, "] Reading the files and orginizing the data")) << s.err;
  for (const char* f : {"bloque.inf", "bloque.html", "bloque.std", "bloque.gra"}) {
    SCOPED_TRACE(f);
    struct stat st {};
    ASSERT_EQ(stat(c.de(f).c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
    EXPECT_TRUE(contiene(s.out, c.de(f) + ": written\n")) << s.out;
  }
  EXPECT_EQ(lee(c.de("bloque.apy")), apoyo);  // the inputs are only read
  sin_temporales(c);
}

// The block graphic has no word of the run's record, so it never makes the run
// end with 101; a graphic that would fall on an input is refused all the same,
// and the list of result files says so instead of calling it written.
TEST(Trabajo, AGraphicThatWouldReplaceAnInputIsRefusedAndListedAsSuch) {
  Carpeta c("grafico_entrada");
  c.copia_bloque_de_ejemplo();
  const std::string apoyo = lee(c.de("bloque.apy"));
  std::filesystem::remove(c.de("bloque.gra"));
  std::filesystem::create_symlink("bloque.apy", c.de("bloque.gra"));
  const Salida s = ejecuta({"--lang", "en", "adjust", c.de("bloque.ini")});
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_EQ(lee(c.de("bloque.apy")), apoyo);
  EXPECT_TRUE(std::filesystem::is_symlink(c.de("bloque.gra")));
  EXPECT_TRUE(contiene(s.out, c.de("bloque.gra") + ": not written: writing not allowed")) << s.out;
  EXPECT_TRUE(contiene(s.out, c.de("bloque.inf") + ": written\n")) << s.out;
  sin_temporales(c);
}

TEST(Trabajo, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  // Regression: "log = bloque.apy" truncated the control file and the run went on without control.
  struct Caso {
    std::vector<std::string> argumentos_extra;
    std::string linea_log, entrada;
  };
  const Caso casos[] = {
      {{}, "log = bloque.apy\n", "bloque.apy"},
      {{}, "log = bloque.ini\n", "bloque.ini"},    // the job file itself
      {{}, "log = ./bloque.fot\n", "bloque.fot"},  // another spelling of the same file
      {{"--log", "@bloque.gps"}, "", "bloque.gps"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.entrada);
    Carpeta c("salida_entrada");
    c.copia_bloque_de_ejemplo();
    c.escribe("bloque.ini", lee(c.de("bloque.ini")) + k.linea_log);
    const std::string antes = lee(c.de(k.entrada));
    std::vector<std::string> args = {"adjust", c.de("bloque.ini")};
    for (const std::string& a : k.argumentos_extra) args.push_back(a[0] == '@' ? c.de(a.substr(1)) : a);
    const Salida s = ejecuta(args);
    EXPECT_EQ(s.estado, 64);
    EXPECT_TRUE(contiene(s.err, "is the input file")) << s.err;
    EXPECT_EQ(lee(c.de(k.entrada)), antes);
    EXPECT_FALSE(std::filesystem::exists(c.de("bloque.inf")));  // nothing ran
  }
}

TEST(Trabajo, OutputsNamedInAJobStayInsideItsFolder) {
  // Regression: "log = ../../x/victim.txt" wrote a file elsewhere.
  Carpeta fuera("fuera");
  const std::string victima = fuera.escribe("victima.txt", "keep me\n");
  const std::vector<std::string> lineas = {"log = ../victima.txt", "log = ..\\victima.txt", "log = " + victima,
                                           "log = sub/../../x.log", "carpeta_vexo = ../../",
                                           "carpeta_patb = " + fuera.ruta.string()};
  for (const std::string& linea : lineas) {
    SCOPED_TRACE(linea);
    Carpeta c("dentro");
    c.copia_bloque_de_ejemplo();
    c.escribe("bloque.ini", lee(c.de("bloque.ini")) + linea + "\n");
    const Salida s = ejecuta({"adjust", c.de("bloque.ini")});
    EXPECT_EQ(s.estado, 64);
    EXPECT_TRUE(contiene(s.err, "must stay inside the job's folder")) << s.err;
    EXPECT_TRUE(contiene(s.err, c.de("bloque.ini"))) << s.err;
    EXPECT_EQ(lee(victima), "keep me\n");
  }
  // Inside the folder, and on the command line anywhere: accepted.
  Carpeta c("dentro");
  c.copia_bloque_de_ejemplo();
  std::filesystem::create_directory(c.ruta / "sub");
  c.escribe("bloque.ini", lee(c.de("bloque.ini")) + "log = sub/../run.log\n");
  EXPECT_EQ(ejecuta({"adjust", c.de("bloque.ini")}).estado, 0);
  EXPECT_TRUE(std::filesystem::exists(c.de("run.log")));
  EXPECT_EQ(ejecuta({"adjust", c.de("bloque.ini"), "--log", fuera.de("linea.log")}).estado, 0);
  EXPECT_TRUE(std::filesystem::exists(fuera.de("linea.log")));
}

TEST(Trabajo, ALogThatCannotBeWrittenIsReported) {
  // Regression: "--log /dev/full" was ignored and the run reported success.
  Carpeta c("log_lleno");
  c.copia_bloque_de_ejemplo();
  const Salida s = ejecuta({"adjust", c.de("bloque.ini"), "--log", "/dev/full"});
  EXPECT_NE(s.estado, 0);
  EXPECT_TRUE(contiene(s.err, "the log /dev/full could not be written")) << s.err;
}

TEST(Trabajo, BadValuesAndRepeatedKeysNameTheKeyAndTheJobFile) {
  struct Caso {
    std::string linea, en_error;
  };
  const Caso casos[] = {
      {"formato_fotogramas = 4294967298", "formato_fotogramas = 4294967298"},  // used to wrap to 2
      {"sigma_foto = inf", "sigma_foto = inf"},
      {"sigma_foto = 1e39", "sigma_foto = 1e39"},
      {"sigma_foto = -0.003", "sigma_foto = -0.003"},
      {"modo = 7", "modo = 7"},  // used to end in "Program internal error"
      {"modo = 1", "modo = 1"},
      {"sigma_foto = 0.5", "sigma_foto given twice"},
      {"tipo_gps = 3", "tipo_gps = 3"},
      {"nada = 1", "unknown or malformed line"},
      // The result-file keys name the job file too.
      {"idioma_tex = 7", "idioma_tex must be"},
      {"decimales = 4294967298", "decimales: 4294967298"},
      {"unidad_terreno = abcdefghijklmnop", "unidad_terreno holds at most 6 characters"},
      {"ficheros = inf, foo", "ficheros: foo"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.linea);
    Carpeta c("valores");
    c.copia_bloque_de_ejemplo();
    // The line takes the place of the job's own line of that key (a repeated key is its own case).
    std::string job = lee(c.de("bloque.ini"));
    const std::string clave = k.linea.substr(0, k.linea.find(' '));
    if (k.en_error.find("given twice") == std::string::npos)
      if (size_t p = job.find("\n" + clave + " ="); p != std::string::npos) job.erase(p + 1, job.find('\n', p + 1) - p);
    c.escribe("bloque.ini", job + k.linea + "\n");
    const Salida s = ejecuta({"adjust", c.de("bloque.ini")});
    EXPECT_EQ(s.estado, 64);
    EXPECT_TRUE(contiene(s.err, k.en_error)) << s.err;
    EXPECT_TRUE(contiene(s.err, c.de("bloque.ini"))) << s.err;
    EXPECT_EQ(s.out, "");
  }
}

TEST(Trabajo, FileNamesThatAreNotUtf8AreOpenedAndNamed) {
  // Linux names are bytes: "bl\xF6que" (Latin-1) is no UTF-8. It used to be
  // mangled into U+FFFD, so the file could not be opened.
  Carpeta c("nombres");
  c.copia_bloque_de_ejemplo();
  const std::string raro = "bl\xF6que";
  std::filesystem::rename(c.de("bloque.fot"), c.de(raro + ".fot"));
  std::string job = lee(c.de("bloque.ini"));
  job.replace(job.find("fotogramas = bloque.fot"), 23, "fotogramas = " + raro + ".fot");
  c.escribe("bloque.ini", job);
  const Salida s = ejecuta({"--lang", "en", "adjust", c.de("bloque.ini"), "--log", c.de("run.log")});
  EXPECT_TRUE(contiene(s.err, "result code 13") || contiene(s.err, "result code 0")) << s.err << s.out;  // read
  EXPECT_TRUE(contiene(lee(c.de("run.log")), c.de(raro + ".fot"))) << lee(c.de("run.log"));  // named byte for byte
  // A missing one is named byte for byte in the message.
  std::filesystem::remove(c.de(raro + ".fot"));
  const Salida f = ejecuta({"--lang", "en", "adjust", c.de("bloque.ini")});
  EXPECT_TRUE(contiene(f.out, "The file '" + c.de(raro + ".fot") + "' cannot be opened or read")) << f.out;
}
