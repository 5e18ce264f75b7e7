// `belvane subform` run as a user runs it: the sample module shown, closed
// from the terminal with Ctrl-C through the close state table, and the
// command's answers to a bad module or command line.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pantalla_prueba.h"

namespace {

#ifdef BELVANE_LIBASAN
std::string supresiones() {
  const std::string ruta = std::string(BELVANE_BINARY_DIR) + "/subformhost_fugas.supp";
  if (FILE* f = std::fopen(ruta.c_str(), "w")) {
    std::fputs(pantalla_prueba::supresiones_fugas(), f);
    std::fclose(f);
  }
  return ruta;
}
#endif

// The program as a child, its standard output and error read as they come.
class Programa {
 public:
  // Everything the child needs is made before the fork: the test program
  // runs threads of its own, so the child only execs.
  explicit Programa(const std::vector<std::string>& args, bool sin_pantalla = false) {
    std::vector<std::string> entorno;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      if (sin_pantalla && v.rfind("DISPLAY=", 0) == 0) continue;
      entorno.push_back(v);
    }
#ifdef BELVANE_LIBASAN
    // A sanitized program: the runtime's own allocations are not its leaks.
    entorno.push_back("LSAN_OPTIONS=suppressions=" + supresiones());
#endif
    std::vector<char*> v{const_cast<char*>(BELVANE_EXE)}, e;
    for (const std::string& a : args) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    for (const std::string& x : entorno) e.push_back(const_cast<char*>(x.c_str()));
    e.push_back(nullptr);
    int tubo[2];
    if (pipe(tubo) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(tubo[1], 1);
      dup2(tubo[1], 2);
      close(tubo[0]);
      execve(BELVANE_EXE, v.data(), e.data());
      _exit(127);
    }
    close(tubo[1]);
    salida_ = tubo[0];
  }
  ~Programa() {
    if (pid_ > 0 && estado_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (salida_ >= 0) close(salida_);
  }
  // Reads until the output holds `texto` (after what was already seen) or `ms` pass.
  bool espera(const std::string& texto, int ms = 30000) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (texto_.find(texto, visto_) == std::string::npos) {
      const int resta =
          int(std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now()).count());
      pollfd p{salida_, POLLIN, 0};
      if (resta <= 0 || poll(&p, 1, resta) <= 0) return false;
      char b[512];
      const ssize_t n = read(salida_, b, sizeof b);
      if (n <= 0) return texto_.find(texto, visto_) != std::string::npos;
      texto_.append(b, size_t(n));
    }
    visto_ = texto_.find(texto, visto_) + texto.size();
    return true;
  }
  void senal(int s) { kill(pid_, s); }
  // The exit status (-1 when it did not end within `ms`).
  int termina(int ms = 15000) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (estado_ < 0 && std::chrono::steady_clock::now() < fin) {
      int e = 0;
      if (waitpid(pid_, &e, WNOHANG) == pid_) estado_ = WIFEXITED(e) ? WEXITSTATUS(e) : 128 + WTERMSIG(e);
      else usleep(20000);
    }
    espera("\x01", 200);  // whatever it wrote last
    return estado_;
  }
  const std::string& texto() const { return texto_; }

 private:
  pid_t pid_ = -1;
  int salida_ = -1;
  int estado_ = -1;
  std::string texto_;
  size_t visto_ = 0;
};

const std::string kModulos = BELVANE_MODULOS_DIR;

// Ctrl-C asks the panel; it refuses once, then leaves the decision to the
// host, whose next Ctrl-C closes the form without asking.
TEST(Anfitrion, CtrlCThroughTheCloseStateTable) {
  Programa p({"subform", kModulos, "muestra", "Muestra", "--at", "700,500", "--args",
              "--cierre 1,2 --motivo \"Hay cambios sin guardar\" --titulo \"belvane subform\""});
  ASSERT_TRUE(p.espera("module muestra version 2.3.0\n")) << p.texto();
  ASSERT_TRUE(p.espera("window shown; Ctrl-C closes it\n")) << p.texto();
  pantalla_prueba::ejecuta("timeout 10 xdotool search --sync --onlyvisible --name 'belvane subform' >/dev/null");
  EXPECT_EQ(pantalla_prueba::ejecuta("import -window root '" + pantalla_prueba::carpeta_capturas() +
                                     "/belvane_subform.png'"),
            0);
  p.senal(SIGINT);
  ASSERT_TRUE(p.espera("the panel refused to close\n")) << p.texto();
  p.senal(SIGINT);
  ASSERT_TRUE(p.espera("the panel leaves the close to the host: Hay cambios sin guardar (Ctrl-C again closes it)\n"))
      << p.texto();
  p.senal(SIGINT);
  ASSERT_TRUE(p.espera("closed\n")) << p.texto();
  EXPECT_EQ(p.termina(), 0) << p.texto();
}

// SIGTERM closes at once, whatever the panel would answer.
TEST(Anfitrion, SigtermClosesWithoutAsking) {
  Programa p({"subform", kModulos + "/", "muestra", "Muestra", "--notices", "--args", "--cierre 1"});
  ASSERT_TRUE(p.espera("window shown; Ctrl-C closes it\n")) << p.texto();
  // Notices of the form's making wait in the owner's queue until the loop runs.
  EXPECT_TRUE(p.espera("size changed\n")) << p.texto();
  p.senal(SIGTERM);
  EXPECT_EQ(p.termina(), 0) << p.texto();
  EXPECT_EQ(p.texto().find("refused"), std::string::npos) << p.texto();
  EXPECT_NE(p.texto().find("closed\n"), std::string::npos) << p.texto();
}

TEST(Anfitrion, BadModuleOrCommandLine) {
  struct Caso {
    std::vector<std::string> args;
    bool sin_pantalla;
    int estado;
    const char* texto;
  } casos[] = {
      {{"subform", kModulos, "no_existe", "Muestra"}, false, 2, "no_existe.dll cannot be loaded as a module"},
      {{"subform", kModulos, "muestra", "NoHay"}, false, 2,
       "module muestra version 2.3.0\nbelvane subform: muestra gives no window"},
      {{"subform", std::string(5000, 'd'), "muestra", "Muestra"}, false, 2, "cannot be loaded as a module"},
      {{"subform", kModulos, "muestra"}, false, 64, "give the module's folder, its name and its namespace"},
      {{"subform", kModulos, "muestra", "Muestra", "--at", "12"}, false, 64, "--at takes X,Y"},
      {{"subform", kModulos, "muestra", "Muestra", "--bad"}, false, 64, "--bad"},
      {{"subform", kModulos, "muestra", "Muestra"}, true, 69, "no display"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    Programa p(c.args, c.sin_pantalla);
    EXPECT_EQ(p.termina(), c.estado) << p.texto();
    EXPECT_NE(p.texto().find(c.texto), std::string::npos) << p.texto();
  }
}

}  // namespace
