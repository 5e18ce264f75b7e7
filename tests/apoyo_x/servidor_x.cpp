// The test display: Xvfb chooses a free display number (-displayfd), so
// several test programs can run at once; openbox gives focus and minimising.
#include "servidor_x.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bv_gdi.h"

extern char** environ;

// The toolkit keeps process-lifetime caches (fonts, types, the display) that
// the leak checker would otherwise report at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
         "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libX11\nleak:libatk\nleak:libgdk_pixbuf\n"
         "leak:libharfbuzz\nleak:libfreetype\nleak:libpixman\nleak:libepoxy\nleak:libdbus\nleak:libXi\n";
}

namespace prueba_x {
namespace {

std::string nombre_pantalla;

// Starts a helper that dies with the test program, even when the test crashes.
pid_t lanza(const std::vector<std::string>& args, int fd_abierto = -1) {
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

class ServidorX : public ::testing::Environment {
 public:
  void SetUp() override {
    // Several test programs start servers at once; a server that cannot be
    // reached (a race for a display number) is replaced by a new one.
    for (int intento = 0; intento < 5 && nombre_pantalla.empty(); ++intento) {
      int tubo[2];
      ASSERT_EQ(pipe(tubo), 0);
      xvfb_ = lanza({"Xvfb", "-displayfd", std::to_string(tubo[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp"},
                    tubo[1]);
      ASSERT_GT(xvfb_, 0);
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
        nombre_pantalla = ":" + numero;
        break;
      }
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
      xvfb_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100 * (intento + 1)));
    }
    ASSERT_FALSE(nombre_pantalla.empty()) << "Xvfb did not start (scripts/deps.sh installs it)";
    setenv("DISPLAY", nombre_pantalla.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GTK_THEME", "Adwaita", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);  // the file chooser's settings need no session bus
    gestor_ = lanza({"openbox", "--sm-disable"});
    // openbox takes the screen asynchronously: wait until it has (xprop exits 0
    // whether the property is there or not, so its output is what tells).
    for (int i = 0; i < 600 && ejecuta("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  void TearDown() override {
    if (gestor_ > 0) {
      kill(gestor_, SIGTERM);
      waitpid(gestor_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }

 private:
  pid_t xvfb_ = -1;
  pid_t gestor_ = -1;
};

const auto* const entorno = ::testing::AddGlobalTestEnvironment(new ServidorX);

}  // namespace

const std::string& pantalla() { return nombre_pantalla; }

int ejecuta(const std::string& orden) {
  const int r = std::system(orden.c_str());
  return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

int xdotool(const std::string& argumentos) {
  bv_sincroniza_interfaz();
  const int r = ejecuta("xdotool " + argumentos);
  bv_sincroniza_interfaz();
  return r;
}

bool captura(const std::string& ruta) {
  bombea(150);
  return ejecuta("import -window root '" + ruta + "' 2>/dev/null") == 0;
}

uint32_t pixel_pantalla(int x, int y) {
  bombea(100);
  const std::string orden = "import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                            " -depth 8 rgb:- 2>/dev/null";
  FILE* f = popen(orden.c_str(), "r");
  if (!f) return 0xFFFFFFFFu;
  unsigned char b[3];
  const size_t n = fread(b, 1, 3, f);
  pclose(f);
  return n == 3 ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 : 0xFFFFFFFFu;
}

void bombea(int ms) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    bv_sincroniza_interfaz();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(int(m.wParam));
        return;
      }
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < fin);
}

std::string carpeta_salida() {
  const char* base = std::getenv("BELVANE_CAPTURAS");
  std::string d = base ? base : (std::string(BELVANE_BINARY_DIR) + "/capturas");
  mkdir(d.c_str(), 0755);
  return d;
}

}  // namespace prueba_x
