// `belvane orient` end to end: a photographs file written from a synthetic
// strip is read, oriented pairwise and grown; the program reports one line per
// call with code 0 and the worst point by name.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "escena.h"

// Runs the real executable against a photographs file made from synthetic data and judges it only
// by exit status and standard output. The test writes the observations to a temporary file, and
// the helper spawns the program, waits for it and hands back what it printed. One good run is
// followed by two that must be refused.
extern char** environ;

namespace {

std::string ejecuta(const std::vector<std::string>& args, int* estado) {
  std::string out = ::testing::TempDir() + "orient_out.txt";
  posix_spawn_file_actions_t acc;
  posix_spawn_file_actions_init(&acc);
  posix_spawn_file_actions_addopen(&acc, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&acc, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> todos{BELVANE_EXE};
  todos.insert(todos.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  *estado = -1;
  if (posix_spawn(&pid, BELVANE_EXE, &acc, nullptr, argv.data(), environ) == 0) {
    int e = 0;
    // Waiting comes before the output file is read, otherwise the text could be incomplete. A
    // child ended by a signal yields 1000, which no exit status (0 to 255) can equal.
    waitpid(pid, &e, 0);
    *estado = WIFEXITED(e) ? WEXITSTATUS(e) : 1000;
  }
  posix_spawn_file_actions_destroy(&acc);
  std::ifstream f(out);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(OrientCli, StripFromPhotographsFile) {
  const double c = 153.0;  // mm
  Escena s(c);
  s.puntos_aleatorios(240, 1, {-500, -500, -50}, {2300, 500, 50}, 4);
  for (int f = 0; f < 4; ++f) s.agrega_foto({600.0 * f, 10.0 * f, 1500}, rotacion_opk(0.01, -0.01, 0.05 * f));
  s.observa(0.6, 0.002, 5);
  std::string ruta = ::testing::TempDir() + "orient_tira.txt";
  {
    // The inner scope closes the stream, which flushes the file before the program opens it.
    std::ofstream o(ruta);
    o << "-c 153\n";
    // The default six significant digits would write 61.234567 as 61.2346.
    o.precision(10);
    for (int f = 0; f < 4; ++f)
      for (const ObservacionImagen& ob : s.observaciones(f)) o << "F" << f << " P" << ob.punto << " " << ob.x << " " << ob.y << "\n";
  }
  int estado;
  std::string out = ejecuta({"--lang", "en", "orient", ruta, "--sigma", "0.002"}, &estado);
  EXPECT_EQ(estado, 0) << out;
  EXPECT_NE(out.find("pair F0 F1: code 0"), std::string::npos) << out;
  EXPECT_NE(out.find("add F2: code 0"), std::string::npos) << out;
  EXPECT_NE(out.find("add F3: code 0"), std::string::npos) << out;
  EXPECT_NE(out.find("worst point P"), std::string::npos) << out;
  std::string mal = ejecuta({"orient", ruta, "--method", "nada"}, &estado);
  EXPECT_EQ(estado, 64);
  ejecuta({"orient", ruta + ".no"}, &estado);
  EXPECT_NE(estado, 0);
}

}  // namespace
