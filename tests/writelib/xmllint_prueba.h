// Test helper: runs xmllint (libxml2-utils) on a file as a child process, no
// shell, C locale: validity against a schema and values read by XPath, so the
// XML files are checked by a parser of their own, not by ours.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace prueba {

struct SalidaXmllint {
  int estado = -1;  // exit status; -1 when xmllint could not be run
  std::string salida;
};

inline SalidaXmllint xmllint(const std::vector<std::string>& argumentos) {
  std::vector<std::string> a = {"xmllint"};
  a.insert(a.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> args;
  for (auto& s : a) args.push_back(s.data());
  args.push_back(nullptr);
  std::string lc = "LC_ALL=C";
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("LC_", 0) != 0 && std::string(*e).rfind("LANG", 0) != 0) env.push_back(*e);
  env.push_back(lc.data());
  env.push_back(nullptr);
  int tubo[2];
  SalidaXmllint r;
  if (pipe(tubo) != 0) return r;
  posix_spawn_file_actions_t acc;
  posix_spawn_file_actions_init(&acc);
  posix_spawn_file_actions_adddup2(&acc, tubo[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&acc, tubo[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&acc, tubo[0]);
  posix_spawn_file_actions_addclose(&acc, tubo[1]);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, "xmllint", &acc, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&acc);
  close(tubo[1]);
  if (err != 0) {
    close(tubo[0]);
    return r;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = read(tubo[0], buf, sizeof buf);
    if (n > 0) r.salida.append(buf, size_t(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(tubo[0]);
  int estado = 0;
  while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  r.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
  return r;
}

// The schema of the orientation files, in the source tree.
inline std::string esquema_ori_xml() { return std::string(BELVANE_SOURCE_DIR) + "/docs/formats/ori-xml.xsd"; }

// The string value of an XPath expression, or nullopt when xmllint fails.
inline std::optional<std::string> xpath(const std::string& fichero, const std::string& expresion) {
  SalidaXmllint r = xmllint({"--xpath", "string(" + expresion + ")", fichero});
  if (r.estado != 0) return std::nullopt;
  if (!r.salida.empty() && r.salida.back() == '\n') r.salida.pop_back();
  return r.salida;
}

}  // namespace prueba
