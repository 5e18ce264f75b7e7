// libFuzzer target of `belvane adjust` on a fuzzed job file, in-process: the
// input is the job file, written into a scratch folder that also holds the
// sample block, so that a job that names its files runs the block. Any exit
// status is fine; a crash, a sanitizer report, a leak or a file written
// outside the scratch folder is not (the folder is emptied after every input
// and removed at the end).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host_comandos.h"

namespace {

struct Carpeta {
  std::filesystem::path ruta;
  Carpeta() {
    ruta = std::filesystem::temp_directory_path() / ("belvane_trabajo_fuzz_" + std::to_string(getpid()));
    std::filesystem::create_directories(ruta);
  }
  // The fuzzer ends through exit(): the folder goes with this static.
  ~Carpeta() {
    std::error_code ec;
    std::filesystem::remove_all(ruta, ec);
  }
  static Carpeta& carpeta() {
    static Carpeta c;
    return c;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  // Inputs are named relative to the job's folder and outputs beside them:
  // without any separator every path stays in the scratch folder, whatever
  // the job names (the containment rules themselves are tested elsewhere).
  for (size_t i = 0; i < n; ++i)
    if (datos[i] == '/' || datos[i] == '\\') return 0;
  Carpeta& c = Carpeta::carpeta();
  std::filesystem::remove_all(c.ruta);
  std::filesystem::create_directories(c.ruta);
  for (const auto& e : std::filesystem::directory_iterator(std::string(BELVANE_SOURCE_DIR) + "/examples/bloque"))
    std::filesystem::copy_file(e.path(), c.ruta / e.path().filename());
  const std::string job = (c.ruta / "job.ini").string();
  {
    std::ofstream f(job, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(datos), static_cast<std::streamsize>(n));
  }
  static FILE* nulo = std::fopen("/dev/null", "w");
  host::Contexto ctx;
  ctx.idioma = 1;
  ctx.salida = nulo;
  ctx.errores = nulo;
  std::string a0 = job;
  char* argv[] = {a0.data(), nullptr};
  host::kComandoAdjust.ejecuta(ctx, 1, argv);
  return 0;
}
