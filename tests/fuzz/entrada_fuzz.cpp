// libFuzzer target of the whole run entry, in-process: the first byte picks
// one of the sample block's five files, the rest takes its place; the run
// reads the block with every marked copy and every result file asked for.
// Any result is fine; a crash, a sanitizer report, a leak, a result outside
// the table or a message buffer left without a terminator is not. What the
// run writes is removed after every input, the folder at the end.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BVcrt.h"
#include "blockadj.h"
#include "buffer_mensaje.h"

namespace {

const char* const kFicheros[5] = {"bloque.fot", "bloque.apr", "bloque.apy", "bloque.gps", "bloque.int"};

struct Muestra {
  std::filesystem::path carpeta;
  std::string contenido[5];
  Muestra() {
    carpeta = std::filesystem::temp_directory_path() / ("belvane_entrada_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(carpeta);
    for (int i = 0; i < 5; ++i) {
      std::ifstream f(std::string(BELVANE_SOURCE_DIR) + "/examples/bloque/" + kFicheros[i], std::ios::binary);
      contenido[i].assign(std::istreambuf_iterator<char>(f), {});
    }
  }
  // The fuzzer ends through exit(): the folder goes with this static.
  ~Muestra() {
    std::error_code ec;
    std::filesystem::remove_all(carpeta, ec);
  }
  static Muestra& muestra();
};

Muestra& Muestra::muestra() {
  static Muestra m;
  return m;
}

std::u16string u16(const std::filesystem::path& p) {
  const std::string s = p.string();
  std::u16string r(s.size() + 1, u'\0');
  r.resize(ruta16___ruta8(r.data(), r.size(), s.c_str(), nullptr));
  return r;
}

bool resultado_conocido(int32_t r) {
  return (r >= -2 && r <= 13 && r != 8) || r == kAjusteDesconocido || r == kAjusteConErroresSalida;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  if (n == 0) return 0;
  Muestra& m = Muestra::muestra();
  const int elegido = datos[0] % 5;
  for (int i = 0; i < 5; ++i) {
    std::ofstream f(m.carpeta / kFicheros[i], std::ios::binary | std::ios::trunc);
    if (i == elegido)
      f.write(reinterpret_cast<const char*>(datos + 1), static_cast<std::streamsize>(n - 1));
    else
      f << m.contenido[i];
  }
  std::u16string rutas[5];
  for (int i = 0; i < 5; ++i) rutas[i] = u16(m.carpeta / kFicheros[i]);
  SigmasApriori sigmas{0.3f, 0.01f, 0.02f, 0.05f, 0.05f, 0.003f, 0.005f};
  uint8_t pesos[3] = {0, 0, 0};
  OpcionesEstimador estimador{};
  OpcionesNiveles niveles{};
  OpcionesAutocalibracion autocal{};
  Sistema sistema{};
  // Every result file with every section, so that the report, exchange,
  // camera, binary and graphic writers read what a mutated block leaves.
  OpcionesSalida salida{};
  salida.ficheros = kFicheroResiduosTex | kFicheroEstadisticas | kFicheroGraficoResiduos | kFicheroValoresAjustados |
                    kFicheroOrientaciones | kFicheroOrientacionesXml | kFicheroIntercambio |
                    kFicheroListaOrientaciones | kFicheroImageMaster | kFicheroInformeTexto | kFicheroInformeHtml |
                    kFicheroConjunto | kFicheroFuentePdf | kFicheroCamaraAjustada | kFicheroInformeCalibracion |
                    kFicheroCamaraIni | kFicheroCamaraCmr | kFicheroCamaraCam;
  salida.bits_pares = 0x1F;
  salida.bits_imaster = 0xF;
  salida.contenido_informe = 0x1FF003Fu;
  salida.contenido_estadisticas = 0x7F0001u;
  salida.idioma_tex = 0xFF;
  salida.unidad_foto[0] = salida.unidad_medida[0] = u'm';
  salida.unidad_terreno[0] = u'm';
  const float limites[4] = {1.0f, 2.0f, 3.0f, NAN};
  static char16_t mensaje[kCapacidadMensaje];
  const int32_t r = mainabsoluta(nullptr, 0, nullptr, 0, 0, 0, 0, rutas[0].c_str(), 0, rutas[1].c_str(), 0, 0,
                                 rutas[2].c_str(), 0, rutas[3].c_str(), 0, 0, 1, 0, 1, 0, 0, rutas[4].c_str(), 0, 0xE,
                                 &sigmas, pesos, &estimador, &niveles, 0, &autocal, 0, &sistema, datos[0] / 5 % 3,
                                 &salida, nullptr, limites, 0, 0, nullptr, mensaje, datos[0] / 15 % 3);
  if (!resultado_conocido(r)) __builtin_trap();
  bool terminado = false;
  for (char16_t u : mensaje) terminado = terminado || u == 0;
  if (!terminado) __builtin_trap();
  // Outputs of the run (copies, the list of repeated points, the result files
  // and their folders) go; the inputs are rewritten next time.
  for (const auto& e : std::filesystem::directory_iterator(m.carpeta)) {
    bool entrada = false;
    for (const char* f : kFicheros) entrada = entrada || e.path().filename() == f;
    if (!entrada) std::filesystem::remove_all(e.path());
  }
  return 0;
}
