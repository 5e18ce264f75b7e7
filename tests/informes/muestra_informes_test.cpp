// The result-file stage on the run state of the sample block as the phases
// built so far leave it (input, block model, internal frame, datum): the
// model's run values linked, the three reports written next to the copied
// photographs file in each language, the HTML page passing the independent
// checker, the counts of the block in the text report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BVcrt.h"
#include "ajuste_prueba.h"
#include "ejecucion.h"
#include "resultados/etapa_resultados.h"

using namespace blockadj;
namespace fs = std::filesystem;

namespace {

Fin g_fin = Fin::kSigue;

void tras_la_fase(EstadoAjuste& e, int fase) {
  // The last phase built before the adjustment: write the result files from here.
  if (fase == 5) g_fin = fase_ficheros_resultado(e);
}

std::string lee(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(MuestraInformes, ReportsOfTheSampleBlockInEachLanguage) {
  fs::path d = fs::temp_directory_path() / ("muestra_informes_" + std::to_string(::getpid()));
  fs::create_directories(d);
  for (const char* f : {"bloque.fot", "bloque.int", "bloque.apr", "bloque.apy", "bloque.gps"})
    fs::copy_file(fs::path(BELVANE_SOURCE_DIR) / "examples" / "bloque" / f, d / f, fs::copy_options::overwrite_existing);
  for (int idioma = 0; idioma < 3; ++idioma) {
    prueba::Ajuste a;
    a.fotogramas = prueba::u16((d / "bloque.fot").string());
    a.aproximados = prueba::u16((d / "bloque.apr").string());
    a.apoyo = prueba::u16((d / "bloque.apy").string());
    a.gps = prueba::u16((d / "bloque.gps").string());
    a.camara = prueba::u16((d / "bloque.int").string());
    a.con_apoyo = a.con_gps = a.con_camara = true;
    a.idioma = idioma;
    a.salida.ficheros = (1u << 3) | (1u << 16) | (1u << 17);
    a.salida.contenido_informe = 0x1FF003F;
    a.salida.contenido_estadisticas = 0x7F0001;
    a.salida.idioma_tex = 0xFF;
    g_fin = Fin::kMemoria;
    pon_observador_fase(tras_la_fase);
    int32_t r = a.ejecuta();
    pon_observador_fase(nullptr);
    EXPECT_EQ(g_fin, Fin::kSigue);
    EXPECT_EQ(r, kAjusteBien);  // the adjustment phases are not built yet
    EXPECT_EQ(a.salida.idioma_tex, idioma);
    std::string inf = lee(d / "bloque.inf");
    const char* calculados[3] = {"    Fotogramas calculados.........    24\n", "    Calculated photographs........    24\n",
                                 "    Fotogrammi calcolati............    24\n"};
    EXPECT_NE(inf.find(calculados[idioma]), std::string::npos) << inf.substr(0, 3000);
    EXPECT_GT(fs::file_size(d / "bloque.std"), 100u);
    std::string orden = "python3 " + std::string(BELVANE_SOURCE_DIR) + "/tests/informes/comprueba_html.py '" +
                        (d / "bloque.html").string() + "'";
    FILE* p = ::popen(orden.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char b[4096] = {};
    size_t n = std::fread(b, 1, sizeof b - 1, p);
    ::pclose(p);
    EXPECT_EQ(std::string(b, n), "OK\n") << idioma;
  }
  if (std::getenv("BELVANE_CONSERVA_MUESTRA") == nullptr) fs::remove_all(d);  // set it to look at the files
}

uint64_t g_falla = 0;

void escribe_fallando(EstadoAjuste& e, int fase) {
  if (fase != 5) return;
  // Counting restarts here: the g_falla-th allocation of the stage itself fails.
  bvcrt_falla_asignacion(g_falla, 0);
  g_fin = fase_ficheros_resultado(e);
  bvcrt_falla_asignacion(0, 0);
}

TEST(MuestraInformes, EachAllocationOfTheStageFailedInTurn) {
  // Every allocation of the result-file stage fails in turn: the stage ends
  // with the out-of-memory exit and nothing leaks (under ASan).
  fs::path d = fs::temp_directory_path() / ("muestra_memoria_" + std::to_string(::getpid()));
  fs::create_directories(d);
  for (const char* f : {"bloque.fot", "bloque.int", "bloque.apr", "bloque.apy", "bloque.gps"})
    fs::copy_file(fs::path(BELVANE_SOURCE_DIR) / "examples" / "bloque" / f, d / f, fs::copy_options::overwrite_existing);
  for (g_falla = 1;; ++g_falla) {
    prueba::Ajuste a;
    a.fotogramas = prueba::u16((d / "bloque.fot").string());
    a.aproximados = prueba::u16((d / "bloque.apr").string());
    a.apoyo = prueba::u16((d / "bloque.apy").string());
    a.gps = prueba::u16((d / "bloque.gps").string());
    a.camara = prueba::u16((d / "bloque.int").string());
    a.con_apoyo = a.con_gps = a.con_camara = true;
    a.salida.ficheros = (1u << 3) | (1u << 16) | (1u << 17);
    a.salida.contenido_informe = 0x1FF003F;
    pon_observador_fase(escribe_fallando);
    int32_t r = a.ejecuta();
    pon_observador_fase(nullptr);
    EXPECT_EQ(r, kAjusteBien);
    if (g_fin == Fin::kSigue) {
      EXPECT_GT(g_falla, 1u) << "the stage allocates at least its names";
      break;  // no allocation of the stage was left to fail
    }
    EXPECT_EQ(g_fin, Fin::kMemoria) << g_falla;
    ASSERT_LT(g_falla, 200u) << "the stage should need only a few allocations";
  }
  fs::remove_all(d);
}

}  // namespace
