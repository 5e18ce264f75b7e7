// Test helper: the belvane program run as a child process (no shell), its exit
// status and what it wrote; and a scratch folder of fixture files that goes
// away with the test.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace prueba_programa {

inline std::string lee(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Salida {
  int estado = -1;  // exit status, 1000 + signal when killed
  std::string out, err;
};

// Runs BELVANE_EXE with `argumentos` from the folder `carpeta` ("" = the
// test's own); standard output goes to `salida_estandar` when given (e.g.
// "/dev/full"), else it is captured.
inline Salida ejecuta(const std::vector<std::string>& argumentos, const std::string& carpeta = "",
                      const std::string& salida_estandar = "") {
  char plantilla[] = "/tmp/belvane_cli_XXXXXX";
  const char* dir = mkdtemp(plantilla);
  const std::string out = std::string(dir ? dir : "/tmp") + "/out", err = std::string(dir ? dir : "/tmp") + "/err";
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  const std::string destino = salida_estandar.empty() ? out : salida_estandar;
  posix_spawn_file_actions_addopen(&acciones, 1, destino.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&acciones, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> todos{BELVANE_EXE};
  todos.insert(todos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (auto& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);
  Salida s;
  const std::filesystem::path antes = std::filesystem::current_path();
  if (!carpeta.empty()) std::filesystem::current_path(carpeta);
  pid_t pid;
  if (posix_spawn(&pid, BELVANE_EXE, &acciones, nullptr, argv.data(), environ) == 0) {
    int estado = 0;
    waitpid(pid, &estado, 0);
    s.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : 1000 + WTERMSIG(estado);
  }
  std::filesystem::current_path(antes);
  posix_spawn_file_actions_destroy(&acciones);
  if (salida_estandar.empty()) s.out = lee(out);
  s.err = lee(err);
  unlink(out.c_str());
  unlink(err.c_str());
  if (dir) rmdir(dir);
  return s;
}

// A fresh folder (named after the test and the process) removed at the end.
struct Carpeta {
  std::filesystem::path ruta;
  explicit Carpeta(const std::string& nombre)
      : ruta(std::filesystem::temp_directory_path() / ("belvane_" + nombre + "_" + std::to_string(getpid()))) {
    std::filesystem::remove_all(ruta);
    std::filesystem::create_directories(ruta);
  }
  ~Carpeta() {
    std::error_code ec;
    std::filesystem::remove_all(ruta, ec);
  }
  std::string de(const std::string& f) const { return (ruta / f).string(); }
  std::string escribe(const std::string& f, const std::string& contenido) const {
    std::ofstream o(de(f), std::ios::binary);
    o << contenido;
    return de(f);
  }
  // The sample block's files copied in.
  void copia_bloque_de_ejemplo() const {
    for (const auto& e : std::filesystem::directory_iterator(std::string(BELVANE_SOURCE_DIR) + "/examples/bloque"))
      std::filesystem::copy_file(e.path(), ruta / e.path().filename());
  }
  // Every name in the folder, sorted.
  std::vector<std::string> nombres() const {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(ruta)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
};

}  // namespace prueba_programa
