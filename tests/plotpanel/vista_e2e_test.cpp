// `belvane view` as a user drives it, on a private display: the sample
// block's graphic (examples/bloque/bloque.gra) shown, zoomed with the
// wheel, panned with Ctrl and a drag, fitted again, a type hidden in a tree,
// an element picked, and every menu command run once (configurations saved,
// opened and removed, PostScript with the prompt confirmed and cancelled,
// DXF, the language, closing, opening and exit). Input is xdotool; checks are
// on screenshots (the screen as the X server has it), the window title and the
// files written. Screenshots stay in build/<variant>/capturas/.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "servidor_x.h"

extern "C" const char* __lsan_default_suppressions();

namespace {

namespace fs = std::filesystem;

std::string lee_orden(const std::string& orden) {
  std::string r;
  if (FILE* f = popen(orden.c_str(), "r")) {
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0) r.append(b, n);
    pclose(f);
  }
  while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
  return r;
}

void espera(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A screenshot of the window's client area, as RGB bytes.
struct Imagen {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  uint32_t pixel(int x, int y) const {
    const unsigned char* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

class Visor : public ::testing::Test {
 protected:
  void SetUp() override {
    char plantilla[] = "/tmp/belvane_visor_XXXXXX";
    carpeta_ = mkdtemp(plantilla);
    grafico_ = carpeta_ + "/bloque.gra";
    fs::copy_file(BELVANE_SOURCE_DIR "/examples/bloque/bloque.gra", grafico_);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(carpeta_);
  }

  void lanza(const std::vector<std::string>& extra, const std::string& nombre = "^Belvane \xE2\x80\x93") {
    std::vector<std::string> args = {BELVANE_EXE, "--lang", "en", "view", "--size", "900x650"};
    args.insert(args.end(), extra.begin(), extra.end());
    // Under the leak checker, the program gets the toolkit's process-lifetime caches to ignore too.
    const std::string supresiones = carpeta_ + "/lsan.supp";
    std::ofstream(supresiones) << __lsan_default_suppressions();
    const std::string lsan = "suppressions=" + supresiones + ":print_suppressions=0";
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      setenv("LSAN_OPTIONS", lsan.c_str(), 1);
      if (chdir(carpeta_.c_str()) != 0) _exit(126);
      std::vector<char*> v;
      for (auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
      v.push_back(nullptr);
      execv(v[0], v.data());
      _exit(127);
    }
    ASSERT_GT(pid_, 0);
    ventana_ = lee_orden("timeout 20 xdotool search --sync --onlyvisible --name '" + nombre + "' | head -1");
    ASSERT_FALSE(ventana_.empty()) << "no window";
    espera(1200);
    const std::string info = lee_orden("xwininfo -id " + ventana_);
    x0_ = std::stoi(info.substr(info.find("Absolute upper-left X:") + 22));
    y0_ = std::stoi(info.substr(info.find("Absolute upper-left Y:") + 22));
  }
  std::string titulo() { return lee_orden("xdotool getwindowname " + ventana_); }
  // xdotool at a client point of the viewer's window.
  void en(int x, int y, const std::string& accion) {
    prueba_x::ejecuta("xdotool mousemove " + std::to_string(x0_ + x) + " " + std::to_string(y0_ + y) + " " + accion);
    espera(250);
  }
  void teclas(const std::string& t) {
    prueba_x::ejecuta("xdotool key --delay 80 " + t);
    espera(300);
  }
  void escribe(const std::string& t) {
    prueba_x::ejecuta("xdotool type --delay 20 '" + t + "'");
    espera(300);
  }
  // Opens a menu of the bar (English texts) and chooses its item: Down n times, then the extra keys.
  void menu(int x_entrada, int abajo, const std::string& resto = "Return") {
    en(x_entrada, 8, "click 1");
    espera(400);
    for (int i = 0; i < abajo; ++i) teclas("Down");
    std::istringstream r(resto);
    for (std::string k; r >> k;) {
      teclas(k);
      espera(150);
    }
  }
  // The file dialog (found by its title), showing the viewer's folder: the file
  // name typed (over the proposal when saving; as a search of the list when
  // opening), then Return. Only names: a typed path would open the toolkit's
  // completion list, which takes the keys.
  void dialogo(const std::string& ruta, bool guardar, const std::string& titulo = "") {
    const std::string nombre = fs::path(ruta).filename().string();
    const std::string t = !titulo.empty() ? titulo : guardar ? "Save the graphic" : "Open a graphic";
    ASSERT_FALSE(lee_orden("timeout 10 xdotool search --sync --onlyvisible --name '" + t + "' | tail -1").empty())
        << "no dialog " << t;
    espera(700);
    if (guardar) teclas("ctrl+a");
    escribe(nombre);
    espera(400);
    teclas("Return");
    // Until the dialog has gone.
    for (int i = 0; i < 50 && !lee_orden("xdotool search --onlyvisible --name '" + t + "' 2>/dev/null").empty(); ++i)
      espera(100);
    espera(500);
  }
  // Whether a file appears within a few seconds.
  static bool aparece(const std::string& ruta) {
    for (int i = 0; i < 30; ++i) {
      if (fs::exists(ruta)) return true;
      espera(100);
    }
    return false;
  }
  Imagen captura(const std::string& nombre) {
    const std::string png = prueba_x::carpeta_salida() + "/visor_" + nombre + ".png";
    espera(300);
    prueba_x::ejecuta("import -window root -crop 900x650+" + std::to_string(x0_) + "+" + std::to_string(y0_) + " '" +
                      png + "' 2>/dev/null");
    Imagen im;
    im.w = 900;
    im.h = 650;
    const std::string crudo = lee_orden("/usr/bin/convert '" + png + "' -depth 8 rgb:- 2>/dev/null");
    im.rgb.assign(crudo.begin(), crudo.end());
    if (im.rgb.size() != size_t(im.w) * size_t(im.h) * 3) im.rgb.assign(size_t(im.w) * size_t(im.h) * 3, 0);
    return im;
  }
  // Pixels of the drawing area (0, 43, 734 x 590) that differ between a and b shifted by dx.
  static int diferencias(const Imagen& a, const Imagen& b, int dx = 0) {
    int n = 0;
    for (int y = 43; y < 43 + 590; ++y)
      for (int x = std::max(0, -dx); x < std::min(734, 734 - dx); ++x)
        if (a.pixel(x, y) != b.pixel(x + dx, y)) ++n;
    return n;
  }
  static int dibujados(const Imagen& a) {
    int n = 0;
    for (int y = 43; y < 43 + 590; ++y)
      for (int x = 0; x < 734; ++x)
        if (a.pixel(x, y) != 0) ++n;
    return n;
  }
  bool termina(int ms) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < fin) {
      int estado = 0;
      if (waitpid(pid_, &estado, WNOHANG) == pid_) {
        pid_ = -1;
        estado_ = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
        return true;
      }
      espera(50);
    }
    return false;
  }

  std::string carpeta_, grafico_, ventana_;
  pid_t pid_ = -1;
  int x0_ = 0, y0_ = 0, estado_ = -1;
};

constexpr int kArchivo = 16, kSeleccion = 70, kOpciones = 136;

TEST_F(Visor, VerAmpliarDesplazarAjustarOcultarYSeleccionar) {
  lanza({grafico_});
  EXPECT_EQ(titulo(), "Belvane \u2013 bloque.gra");
  const Imagen inicial = captura("1_cargado");
  EXPECT_GT(dibujados(inicial), 2000) << "the graphic is drawn";
  EXPECT_NE(inicial.pixel(450, 8), 0u) << "the menu bar is shown";
  EXPECT_EQ(inicial.pixel(40, 30), 0xF0F0F0u) << "the combo strip shows the dialog colour";

  // Three forward wheel notches at the area's centre: a closer view.
  en(367, 43 + 295, "click 4 click 4 click 4");
  const Imagen ampliada = captura("2_ampliada");
  EXPECT_GT(diferencias(inicial, ampliada), 2000);

  // Ctrl and a left drag of 50 pixels to the right: the picture follows the mouse.
  prueba_x::ejecuta("xdotool mousemove " + std::to_string(x0_ + 300) + " " + std::to_string(y0_ + 300) +
                    " keydown ctrl mousedown 1 mousemove " + std::to_string(x0_ + 325) + " " +
                    std::to_string(y0_ + 300) + " sleep 0.1 mousemove " + std::to_string(x0_ + 350) + " " +
                    std::to_string(y0_ + 300) + " sleep 0.1 mouseup 1 keyup ctrl");
  espera(400);
  const Imagen desplazada = captura("3_desplazada");
  const int solape = 590 * (734 - 50);
  EXPECT_LT(diferencias(ampliada, desplazada, 50), solape / 100) << "the overlap is the same picture, 50 px on";
  EXPECT_GT(diferencias(ampliada, desplazada), 1000);

  // The fit button shows the whole graphic again, as it was loaded.
  en(900 - 17 + 8, 650 - 17 + 8, "click 1");
  const Imagen ajustada = captura("4_ajustada");
  EXPECT_LT(diferencias(inicial, ajustada), 50);

  // Unchecking the first type of the first tree hides it; checking it again brings it back.
  en(900 - 160 + 12, 43 + 11, "click 1");
  const Imagen sin_tipo = captura("5_tipo_oculto");
  EXPECT_GT(diferencias(inicial, sin_tipo), 500);
  EXPECT_LT(dibujados(sin_tipo), dibujados(inicial));
  en(900 - 160 + 12, 43 + 11, "click 1");
  const Imagen con_tipo = captura("6_tipo_visible");
  EXPECT_LT(diferencias(inicial, con_tipo), 50);

  // Selection: pick the element under a drawn point (a tie point's cross). Where
  // several elements lie near the click the first candidate may be one that
  // draws nothing visible there; then Esc leaves the mode and the next point is tried.
  std::vector<std::pair<int, int>> amarillos;
  for (int y = 100; y < 600; y += 2)
    for (int x = 20; x < 700; x += 2) {
      const uint32_t c = inicial.pixel(x, y);
      const bool amarillo = ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) > 140 && (c & 0xFF) < 90;
      bool lejos = true;
      for (auto& [ax, ay] : amarillos) lejos = lejos && (std::abs(ax - x) > 40 || std::abs(ay - y) > 40);
      if (amarillo && lejos) amarillos.emplace_back(x, y);
    }
  ASSERT_FALSE(amarillos.empty()) << "no point drawn";
  int cambio = 0;
  Imagen elegida;
  for (size_t i = 0; i < amarillos.size() && i < 6 && cambio == 0; ++i) {
    menu(kSeleccion, 1);
    en(amarillos[i].first, amarillos[i].second, "click 1");
    elegida = captura("7_seleccion");
    cambio = diferencias(inicial, elegida);
    if (cambio == 0) teclas("Escape");
  }
  EXPECT_GT(cambio, 0) << "the picked element is highlighted";
  EXPECT_LT(cambio, 3000) << "only around the element";
  // Esc ends the selection mode (the selection stays); a second Esc removes it.
  teclas("Escape");
  EXPECT_GT(diferencias(inicial, captura("8_esc")), 0);
  teclas("Escape");
  EXPECT_LT(diferencias(inicial, captura("9_esc_esc")), 50);
}

TEST_F(Visor, CadaOrdenDelMenu) {
  lanza({grafico_});
  const std::string cfg = carpeta_ + "/guardada.cfg", ps = carpeta_ + "/plano.ps", ps_no = carpeta_ + "/no.ps",
                    dxf = carpeta_ + "/plano.dxf";
  // File 4: save the configuration in force.
  menu(kArchivo, 4);
  dialogo(cfg, true);
  EXPECT_TRUE(aparece(cfg));
  // File 3: open it again (same name as the one in force: it replaces it).
  menu(kArchivo, 3);
  dialogo(cfg, false);
  captura("m1_configuracion");
  // File 6, Export, PostScript: the scale prompt confirmed writes the file...
  menu(kArchivo, 6, "Right Return");
  dialogo(ps, true);
  teclas("Return");
  espera(800);
  ASSERT_TRUE(aparece(ps));
  std::ifstream f(ps);
  std::string cabecera;
  std::getline(f, cabecera);
  EXPECT_EQ(cabecera.rfind("%!PS", 0), 0u);
  // ... and cancelled writes nothing.
  menu(kArchivo, 6, "Right Return");
  dialogo(ps_no, true);
  teclas("Escape");
  espera(500);
  EXPECT_FALSE(fs::exists(ps_no)) << "a cancelled prompt exports nothing";
  // File 6, Export, Dxf.
  menu(kArchivo, 6, "Right Down Return");
  dialogo(dxf, true);
  ASSERT_TRUE(aparece(dxf));
  std::ifstream g(dxf);
  const std::string todo((std::istreambuf_iterator<char>(g)), {});
  EXPECT_NE(todo.find("EOF"), std::string::npos);
  // File 5: remove the configuration in force; the graphic is drawn with the defaults.
  menu(kArchivo, 5);
  EXPECT_GT(dibujados(captura("m2_sin_configuracion")), 2000);
  // Options, Language, Italiano: the texts change, the title stays.
  const Imagen ingles = captura("m3_ingles");
  menu(kOpciones, 1, "Right Down Down Return");
  const Imagen italiano = captura("m4_italiano");
  int barra = 0;
  for (int x = 0; x < 300; ++x)
    for (int y = 0; y < 17; ++y) barra += ingles.pixel(x, y) != italiano.pixel(x, y);
  EXPECT_GT(barra, 20) << "the menu texts are Italian";
  EXPECT_EQ(titulo(), "Belvane \u2013 bloque.gra");
  // File 2: close the graphic.
  menu(kArchivo, 2);
  EXPECT_EQ(titulo(), "Belvane");
  EXPECT_LT(dibujados(captura("m5_cerrado")), 10);
  // File 1: open it again through the dialog.
  menu(kArchivo, 1);
  dialogo(grafico_, false, "Aprire un grafico");
  EXPECT_EQ(titulo(), "Belvane \u2013 bloque.gra");
  // File 7: exit.
  menu(kArchivo, 7);
  ASSERT_TRUE(termina(5000));
  EXPECT_EQ(estado_, 0);
}

TEST_F(Visor, FicheroRotoYRutaQueNoExiste) {
  const std::string roto = carpeta_ + "/roto.gra";
  std::ofstream(roto) << "esto no es un grafico\n";
  lanza({roto}, "^Belvane$");
  // The panel says why in a box and stays without a graphic; Return closes the box.
  espera(500);
  captura("r1_roto");
  teclas("Return");
  EXPECT_EQ(titulo(), "Belvane");
  // The window manager's close button (Alt+F4 in openbox) ends the program.
  prueba_x::ejecuta("xdotool windowactivate --sync " + ventana_ + " key alt+F4");
  EXPECT_TRUE(termina(5000));
}

}  // namespace
