// `belvane adjust` as a user runs it: the sample job of the README and what
// it writes; the faults of a job file that are refused before anything is
// read or written (an output that is an input, an output outside the job's
// folder, bad values, repeated keys); a log that cannot be written; file
// names that are not UTF-8.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <sstream>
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
  const Salida s = ejecuta({"--lang", "en", "adjust", c.de("bloque.ini")});
  EXPECT_TRUE(contiene(s.err, "result code 0 (exit status 0)")) << s.err;
  EXPECT_EQ(s.estado, 0);
  EXPECT_TRUE(contiene(s.out, "Calculation finished")) << s.out;
  EXPECT_TRUE(contiene(s.err, "] Reading the files and orginizing the data")) << s.err;
  // The files the job asks for and the block graphic, each listed as written.
  for (const char* f : {"bloque.inf", "bloque.html", "bloque.std", "bloque.gra"}) {
    SCOPED_TRACE(f);
    struct stat st {};
    ASSERT_EQ(stat(c.de(f).c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
  }
  // bloque.gra was there before (the sample's own): replaced by the run's.
  for (const char* f : {".inf: written", ".html: written", ".std: written", ".gra: written"})
    EXPECT_TRUE(contiene(s.out, c.de("bloque") + f)) << s.out;
  // A graphic that cannot be written is listed so (the run's result is not
  // touched: the graphics have no outcome word).
  std::filesystem::remove(c.de("bloque.gra"));
  std::filesystem::create_directory(c.de("bloque.gra"));
  const Salida d = ejecuta({"--lang", "en", "adjust", c.de("bloque.ini")});
  EXPECT_EQ(d.estado, 0) << d.err;
  EXPECT_TRUE(contiene(d.out, c.de("bloque") + ".gra: not written")) << d.out;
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

TEST(Trabajo, SampleJobWithEveryResultFileOfItsOwn) {
  // Every result file a run can write beside its photographs file, and the
  // exchange families in folders of their own: each one listed as written
  // and there, none left half written.
  Carpeta c("ejemplo_todo");
  c.copia_bloque_de_ejemplo();
  std::string job = lee(c.de("bloque.ini"));
  job.replace(job.find("ficheros = inf, html, std"), 25,
              "ficheros = inf, html, std, res_tex, ajs, ori, ori_xml, eo, intercambio, imaster, bnf, tex, res_gra\n"
              "pares = todo\nimaster_ficheros = todo\nclase_pares = 3\n"
              "carpeta_vexo = vexo\ncarpeta_patb = patb\ncarpeta_imaster = imaster\ncarpeta_imc = imc");
  c.escribe("bloque.ini", job);
  const Salida s = ejecuta({"--lang", "en", "adjust", c.de("bloque.ini")});
  EXPECT_EQ(s.estado, 0) << s.err << s.out;
  const std::string b = c.de("bloque");
  for (const char* f : {".inf", ".html", ".std", "_res.tex", ".ajs", ".ori", ".ori.xml", ".eo, _imu.eo", ".tex", ".bnf"}) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(contiene(s.out, b + f + ": written\n")) << s.out;
  }
  EXPECT_TRUE(contiene(s.out, "photograph and pair files (PAT-B, Vexo): written\n")) << s.out;
  EXPECT_TRUE(contiene(s.out, "Image Master files: written\n")) << s.out;
  for (const char* f : {"_res.gra", ".gra"}) EXPECT_TRUE(contiene(s.out, b + f + ": written\n")) << s.out;
  for (const char* f : {"bloque.inf", "bloque.html", "bloque.std", "bloque_res.tex", "bloque.ajs", "bloque.ori",
                        "bloque.ori.xml", "bloque.eo", "bloque_imu.eo", "bloque.tex", "bloque.bnf", "bloque.gra",
                        "bloque_res.gra"}) {
    SCOPED_TRACE(f);
    struct stat st {};
    ASSERT_EQ(stat(c.de(f).c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
  }
  // One file of each exchange kind in its folder.
  auto cuenta = [&](const char* carpeta, const std::string& extension) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(c.ruta / carpeta))
      n += e.path().extension() == extension;
    return n;
  };
  const int fotos = 24;  // the sample block: 3 strips of 8 photographs
  EXPECT_EQ(cuenta("patb", ".f"), fotos);
  EXPECT_EQ(cuenta("imc", ".imc"), fotos);
  EXPECT_EQ(cuenta("imaster", ".ext"), fotos);
  EXPECT_GT(cuenta("patb", ".mod"), 0);
  EXPECT_GT(cuenta("vexo", ".rel"), 0);
  EXPECT_EQ(cuenta("vexo", ".abs"), cuenta("vexo", ".rel"));
  EXPECT_EQ(cuenta("vexo", ".abs2"), cuenta("vexo", ".rel"));
  EXPECT_EQ(cuenta("patb", ".mod"), cuenta("vexo", ".rel"));
  EXPECT_EQ(cuenta("imaster", ".rel") % 2, 0);  // both orders of each pair
  EXPECT_EQ(cuenta("imaster", ".pairlist"), 2);
  for (const auto& e : std::filesystem::recursive_directory_iterator(c.ruta))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  // The binary result file through the independent reader: the redundancy
  // numbers of the groups sum to components minus unknowns, and sigma0 over
  // the a-priori photo sigma in photo units (0.3 pixels of 0.009 mm, the
  // sample's job and camera) is the .ajs file's sigma0 over that sigma.
  std::string bnf;
  {
    const std::string orden = "python3 '" + std::string(BELVANE_SOURCE_DIR) + "/tests/bininfo/lee_bnf.py' '" + c.de("bloque.bnf") + "'";
    FILE* p = popen(orden.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char trozo[4096];
    for (size_t n; (n = fread(trozo, 1, sizeof trozo, p)) > 0;) bnf.append(trozo, n);
    ASSERT_EQ(pclose(p), 0) << bnf;
  }
  std::map<std::string, std::string> m;
  std::istringstream lineas(bnf);
  for (std::string l; std::getline(lineas, l);)
    if (size_t k = l.find('='); k != std::string::npos) m[l.substr(0, k)] = l.substr(k + 1);
  auto lista = [&](const std::string& k) {
    std::vector<double> v;
    std::istringstream is(m[k]);
    for (std::string x; std::getline(is, x, ',');) v.push_back(std::stod(x));
    return v;
  };
  const double componentes = std::stod(m["componentes"]), incognitas = std::stod(m["incognitas"]);
  const std::vector<double> r = lista("redundancias"), apriori = lista("apriori"), posteriori = lista("posteriori");
  ASSERT_EQ(r.size(), 4u);
  ASSERT_GT(componentes, incognitas);
  EXPECT_NEAR(r[0] + r[1] + r[2] + r[3], componentes - incognitas, 1e-3 * componentes);
  ASSERT_FALSE(apriori.empty());
  ASSERT_FALSE(posteriori.empty());
  const std::string ajs = lee(c.de("bloque.ajs"));
  const size_t k = ajs.find("\n       sigma ");
  ASSERT_NE(k, std::string::npos) << ajs;
  const double sigma0 = std::stod(ajs.substr(k + 15));
  EXPECT_NEAR(std::stod(m["sigma0_relativa"]), sigma0 / (0.3 * 0.009), 1e-5);
  EXPECT_NEAR(apriori[0], 0.3, 1e-6);
  EXPECT_NEAR(posteriori[0] / apriori[0], std::stod(m["sigma0_relativa"]), 0.05);  // near sigma0: one group dominates
  EXPECT_EQ(m["contador.n fotogramas"], std::to_string(fotos));
}

TEST(Trabajo, CameraFilesAreListedAsTheRunLeftThem) {
  // The camera files are only made with self-calibration unknowns, the
  // compact ones only for a final camera of that form (the sample's has
  // decentring terms): asked for and not made, they are never listed as written.
  const std::string pedidos = "ficheros = inf, camara_ajs, camara_tex, camara_ini, camara_cmr, camara_cam";
  const std::string no_hecho = ": not written: not made by this run";
  struct Caso {
    std::string lineas;
    std::vector<std::string> escritos, no_hechos;
  };
  const Caso casos[] = {
      {pedidos + "\nautocalibracion = si\nautocal_radial = r2\nautocal_terminos_radiales = 2,3",
       {"_ajs.int", "_int.tex", "_dif.int"}, {"_int.ini", "_int.cmr", "_int.cam"}},
      {pedidos, {}, {"_ajs.int", "_int.tex", "_int.ini", "_int.cmr", "_int.cam"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.lineas);
    Carpeta c("camaras");
    c.copia_bloque_de_ejemplo();
    std::string job = lee(c.de("bloque.ini"));
    job.replace(job.find("ficheros = inf, html, std"), 25, k.lineas);
    c.escribe("bloque.ini", job);
    const Salida s = ejecuta({"--lang", "en", "adjust", c.de("bloque.ini")});
    EXPECT_EQ(s.estado, 0) << s.err << s.out;
    for (const std::string& f : k.escritos) {
      EXPECT_TRUE(contiene(s.out, c.de("bloque" + f) + ": written\n")) << s.out;
      EXPECT_TRUE(std::filesystem::is_regular_file(c.de("bloque" + f))) << f;
    }
    for (const std::string& f : k.no_hechos) {
      EXPECT_TRUE(contiene(s.out, c.de("bloque" + f) + no_hecho)) << s.out;
      EXPECT_FALSE(std::filesystem::exists(c.de("bloque" + f))) << f;
    }
    EXPECT_EQ(contiene(s.out, "_dif.int"), !k.escritos.empty()) << s.out;
  }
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
  EXPECT_TRUE(contiene(s.err, "result code 0")) << s.err << s.out;  // read
  EXPECT_TRUE(contiene(lee(c.de("run.log")), c.de(raro + ".fot"))) << lee(c.de("run.log"));  // named byte for byte
  // A missing one is named byte for byte in the message.
  std::filesystem::remove(c.de(raro + ".fot"));
  const Salida f = ejecuta({"--lang", "en", "adjust", c.de("bloque.ini")});
  EXPECT_TRUE(contiene(f.out, "The file '" + c.de(raro + ".fot") + "' cannot be opened or read")) << f.out;
}
