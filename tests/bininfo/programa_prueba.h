// Test helper: runs an outside program (an independent reader, xmllint,
// pdftex) without a shell, its standard output captured, in a working folder.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace prueba {

struct Resultado {
  int estado = -1;  // exit status; -1 when the program could not be started
  std::string salida;
};

inline Resultado ejecuta(const std::vector<std::string>& argumentos, const std::string& carpeta = "") {
  Resultado r;
  int tubo[2];
  if (::pipe(tubo) != 0) return r;
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
  posix_spawn_file_actions_addclose(&acciones, tubo[0]);
  posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", 0, 0);
  if (!carpeta.empty()) posix_spawn_file_actions_addchdir_np(&acciones, carpeta.c_str());
  std::vector<char*> argv;
  for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int e = posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  ::close(tubo[1]);
  if (e != 0) {
    ::close(tubo[0]);
    return r;
  }
  char b[4096];
  ssize_t n;
  while ((n = ::read(tubo[0], b, sizeof b)) > 0) r.salida.append(b, static_cast<size_t>(n));
  ::close(tubo[0]);
  int w = 0;
  ::waitpid(pid, &w, 0);
  r.estado = WIFEXITED(w) ? WEXITSTATUS(w) : 128;
  return r;
}

// Is the program there (on PATH)?
inline bool disponible(const std::string& programa) {
  const char* path = std::getenv("PATH");
  std::istringstream in(path ? path : "");
  std::string d;
  while (std::getline(in, d, ':'))
    if (!d.empty() && ::access((d + "/" + programa).c_str(), X_OK) == 0) return true;
  return false;
}

// key=value lines into a map.
inline std::map<std::string, std::string> claves(const std::string& texto) {
  std::map<std::string, std::string> m;
  std::istringstream in(texto);
  std::string l;
  while (std::getline(in, l)) {
    size_t i = l.find('=');
    if (i != std::string::npos) m[l.substr(0, i)] = l.substr(i + 1);
  }
  return m;
}

}  // namespace prueba
