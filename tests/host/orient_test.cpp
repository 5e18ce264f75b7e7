// `belvane orient` as a user runs it: the faults it refuses (the same
// photograph twice) and the results it must report (a file too big for
// memory, standard output that cannot be written).
#include <gtest/gtest.h>

#include <unistd.h>

#include "programa_prueba.h"

using namespace prueba_programa;

namespace {
bool contiene(const std::string& texto, const std::string& parte) { return texto.find(parte) != std::string::npos; }
const std::string kFotogramas = std::string(BELVANE_SOURCE_DIR) + "/examples/bloque/bloque.fot";
}  // namespace

TEST(Orient, SampleBlockIsGrownPhotographByPhotograph) {
  const Salida s = ejecuta({"orient", kFotogramas});
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_TRUE(contiene(s.out, "pair 1001 1002: code 0 (success)")) << s.out;
}

TEST(Orient, ThePhotographTwiceIsInvalidInput) {
  // Regression: "pair 1001 1001: code 0".
  Carpeta c("orient_dos");
  const std::string texto = lee(kFotogramas);
  const size_t segunda = texto.find("\n-f ", texto.find("-f ") + 1);
  const std::string primera = texto.substr(texto.find("-f "), segunda - texto.find("-f "));
  const std::string ruta = c.escribe("dos.fot", texto.substr(0, segunda + 1) + primera + "\n");
  const Salida s = ejecuta({"orient", ruta});
  EXPECT_EQ(s.estado, 2);
  EXPECT_TRUE(contiene(s.err, "appears twice in " + ruta)) << s.err;
  EXPECT_FALSE(contiene(s.out, "code 0")) << s.out;
}

TEST(Orient, EveryReaderResultPrintsItsText) {
  // Regression: results 5 (too big) and -2 printed an empty message.
  Carpeta c("orient_grande");
  const std::string ruta = c.escribe("grande.fot", "");
  ASSERT_EQ(truncate(ruta.c_str(), (off_t{1} << 30) + 1), 0);  // sparse: no disk used
  const Salida s = ejecuta({"--lang", "en", "orient", ruta});
  EXPECT_EQ(s.estado, 2);
  EXPECT_EQ(s.out, "The file '" + ruta + "' is too big for memory\n");
  EXPECT_TRUE(contiene(s.err, "result code 5")) << s.err;
}

TEST(Orient, StandardOutputThatCannotBeWrittenIsAFailure) {
  // Regression: writing into a full standard output exited 0.
  const Salida s = ejecuta({"orient", kFotogramas}, "", "/dev/full");
  EXPECT_EQ(s.estado, 1);
  EXPECT_TRUE(contiene(s.err, "could not be written to standard output")) << s.err;
}
