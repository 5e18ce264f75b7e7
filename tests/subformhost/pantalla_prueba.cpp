// The test display (pantalla_prueba.h): a gtest environment that starts Xvfb
// with -displayfd and openbox, and ends both after the last test.
#include "pantalla_prueba.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace pantalla_prueba {
namespace {

std::string g_nombre;

// A helper process that dies with the test program.
pid_t lanza(const std::vector<std::string>& args, int fd_abierto) {
  std::vector<char*> v;
  for (auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  const pid_t padre = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != padre) _exit(1);
    const int nulo = open("/dev/null", O_WRONLY);
    dup2(nulo, 1);
    dup2(nulo, 2);
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != fd_abierto) close(fd);
    execvp(v[0], v.data());
    _exit(127);
  }
  return pid;
}

void termina(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

class Pantalla : public ::testing::Environment {
 public:
  void SetUp() override {
    for (int intento = 0; intento < 5 && g_nombre.empty(); ++intento) {
      int tubo[2];
      ASSERT_EQ(pipe(tubo), 0);
      xvfb_ = lanza({"Xvfb", "-displayfd", std::to_string(tubo[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp"},
                    tubo[1]);
      close(tubo[1]);
      std::string numero;
      pollfd p{tubo[0], POLLIN, 0};
      while (poll(&p, 1, 20000) > 0) {
        char c;
        if (read(tubo[0], &c, 1) != 1 || c == '\n') break;
        numero += c;
      }
      close(tubo[0]);
      if (!numero.empty() && ejecuta("xprop -display :" + numero + " -root >/dev/null 2>&1") == 0) {
        g_nombre = ":" + numero;
        break;
      }
      termina(xvfb_);
      std::this_thread::sleep_for(std::chrono::milliseconds(100 * (intento + 1)));
    }
    ASSERT_FALSE(g_nombre.empty()) << "Xvfb did not start (scripts/deps.sh installs it)";
    setenv("DISPLAY", g_nombre.c_str(), 1);
    gestor_ = lanza({"openbox", "--sm-disable"}, -1);
    for (int i = 0; i < 100 && ejecuta("xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1") != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The servers are left to end with the program (they get SIGTERM when it
  // exits): the runtime's forms thread keeps its display connection to the
  // end, and the display library exits the program with status 1 when that
  // connection breaks under it.
  void TearDown() override {}

 private:
  pid_t xvfb_ = -1;
  pid_t gestor_ = -1;
};

const auto* const entorno = ::testing::AddGlobalTestEnvironment(new Pantalla);

}  // namespace

const std::string& nombre() { return g_nombre; }

int ejecuta(const std::string& orden) {
  const int r = std::system(orden.c_str());
  return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

std::string salida(const std::string& orden) {
  std::string r;
  FILE* f = popen(orden.c_str(), "r");
  if (!f) return r;
  char b[4096];
  size_t n;
  while ((n = fread(b, 1, sizeof b, f)) > 0) r.append(b, n);
  pclose(f);
  return r;
}

std::string carpeta_capturas() {
  const std::string base = std::string(BELVANE_BINARY_DIR) + "/capturas";
  mkdir(base.c_str(), 0755);
  const std::string d = base + "/subformhost";
  mkdir(d.c_str(), 0755);
  return d;
}

}  // namespace pantalla_prueba

// The embedded runtime and the toolkit's libraries keep process-lifetime
// state (the runtime is never shut down, fonts and the display stay cached)
// that the leak checker would report at exit. A leak whose allocation stack
// runs through one of them is not reported; what our code allocates on the
// host's threads (version texts, command lines, the window objects) still is.
const char* pantalla_prueba::supresiones_fugas() {
  return "leak:libmonosgen-2.0\nleak:libgdiplus\nleak:libfontconfig\nleak:libcairo\nleak:libpango\n"
         "leak:libX11\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libfreetype\nleak:libharfbuzz\nleak:libpixman\n"
         // the platform layer's own toolkit, for a host with windows of its own
         "leak:libgtk-3\nleak:libgdk-3\nleak:libgio-2.0\nleak:libatk\nleak:libgdk_pixbuf\nleak:libepoxy\n"
         "leak:libdbus\nleak:libXi\n";
}

extern "C" const char* __lsan_default_suppressions() { return pantalla_prueba::supresiones_fugas(); }
