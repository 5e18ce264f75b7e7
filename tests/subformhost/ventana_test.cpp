// The form on the screen, as the X server and the window manager see it: its
// position and size, the four border modes side by side (the owner-less two
// from the runtime's own launcher), sizable forms and their minimum size,
// activation, a hidden form. Screenshots go to the build tree's
// capturas/subformhost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <string>

#include "arnes.h"
#include "pantalla_prueba.h"

using arnes::Duenno;
using arnes::Subordinada;

namespace {

constexpr int kBorde = 4, kTitulo = 20;  // the frame of the bordered form
constexpr uint32_t kTituloConDuenno = 0x2F4F6F, kTituloSinDuenno = 0x505050, kBordeRedimensionable = 0xB0883C;

// The colour (0xRRGGBB) of a screen pixel as the server shows it.
uint32_t pixel(int x, int y) {
  const std::string s = pantalla_prueba::salida("import -window root -crop 1x1+" + std::to_string(x) + "+" +
                                                std::to_string(y) + " -depth 8 rgb:- 2>/dev/null");
  if (s.size() != 3) return 0xFFFFFFFF;
  return uint32_t(uint8_t(s[0])) << 16 | uint32_t(uint8_t(s[1])) << 8 | uint8_t(s[2]);
}

Subordinada::Opciones en(Duenno& d, int x, int y, int id, const char16_t* linea) {
  Subordinada::Opciones o;
  o.parent = d.hwnd();
  o.x = x;
  o.y = y;
  o.thread_id = id;
  o.con_linea = true;
  o.linea = linea;
  return o;
}

// The owner-less forms come from managed code run by the runtime's launcher
// (nothing in subformhost builds them); it keeps them up while its standard
// input stays open.
class SinDuenno {
 public:
  SinDuenno() {
    int tubo[2], salida[2];
    if (pipe(tubo) != 0 || pipe(salida) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(tubo[0], 0);
      dup2(salida[1], 1);
      close(tubo[1]);
      close(salida[0]);
      setenv("MONO_PATH", BELVANE_BINARY_DIR "/lib", 1);
#ifdef BELVANE_LIBASAN
      setenv("LD_PRELOAD", BELVANE_LIBASAN, 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the launcher's own caches are not ours
#endif
      execlp("mono", "mono", BELVANE_COMPROBADOR, "sin_duenno", BELVANE_MODULOS_DIR "/muestra.dll", nullptr);
      _exit(127);
    }
    close(tubo[0]);
    close(salida[1]);
    entrada_ = tubo[1];
    lector_ = fdopen(salida[0], "r");
    char linea[256];
    while (lector_ && std::fgets(linea, sizeof linea, lector_)) {
      texto_ += linea;
      if (std::string(linea) == "listo\n") break;
    }
  }
  ~SinDuenno() {
    if (entrada_ >= 0) close(entrada_);
    if (lector_) fclose(lector_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  const std::string& texto() const { return texto_; }

 private:
  pid_t pid_ = -1;
  int entrada_ = -1;
  FILE* lector_ = nullptr;
  std::string texto_;
};

TEST(Ventana, FourBorderModes) {
  Duenno d;
  Subordinada fijo(en(d, 560, 141, 2, u"--titulo \"modo 2: con dueno, fijo\""));
  Subordinada redim(
      en(d, 560, 420, 3, u"--titulo \"modo 3: con dueno, redimensionable\" --redimensionable --minimo 200x120"));
  ASSERT_TRUE(fijo.creada(d));
  ASSERT_TRUE(redim.creada(d));
  SinDuenno sin;
  ASSERT_NE(sin.texto().find("listo"), std::string::npos) << sin.texto();
  EXPECT_EQ(sin.texto().find("MAL"), std::string::npos) << sin.texto();
  ASSERT_TRUE(d.espera([&] {
    return arnes::geometria(fijo.hwnd_formulario()).visible && arnes::geometria(redim.hwnd_formulario()).visible;
  }));
  d.bombea(300);

  // The record's position, and the panel's 320 x 200 inside the frame.
  for (const Subordinada* s : {&fijo, &redim}) {
    const arnes::Geometria g = arnes::geometria(s->hwnd_formulario());
    EXPECT_EQ(g.x, 560);
    EXPECT_EQ(g.y, s == &fijo ? 141 : 420);
    EXPECT_EQ(g.ancho, 320 + 2 * kBorde);
    EXPECT_EQ(g.alto, 200 + kTitulo + kBorde);
  }
  // Owned forms stay out of the taskbar.
  for (const Subordinada* s : {&fijo, &redim})
    EXPECT_NE(pantalla_prueba::salida("xprop -id " + arnes::marco(s->hwnd_formulario()) + " _NET_WM_STATE")
                  .find("_NET_WM_STATE_SKIP_TASKBAR"),
              std::string::npos);
  EXPECT_EQ(fijo.ventana()->is_sizable(), 0u);
  EXPECT_EQ(redim.ventana()->is_sizable(), 1u);
  const SIZE_VENTANA mf = fijo.ventana()->get_minsize(), mr = redim.ventana()->get_minsize();
  EXPECT_EQ(mf.cx, 328);  // a fixed form keeps its size
  EXPECT_EQ(mf.cy, 224);
  EXPECT_EQ(mr.cx, 200 + 2 * kBorde);  // the panel's minimum inside the frame
  EXPECT_EQ(mr.cy, 120 + kTitulo + kBorde);

  // The frames as the server draws them: caption by owner, edges by mode.
  struct Sonda {
    int x, y;
    uint32_t color;
  } sondas[] = {
      {77, 143, kTituloSinDuenno}, {76, 250, kTituloSinDuenno},             // mode 0
      {77, 422, kTituloSinDuenno}, {76, 530, kBordeRedimensionable},        // mode 1
      {562, 143, kTituloConDuenno}, {561, 250, kTituloConDuenno},           // mode 2
      {562, 422, kTituloConDuenno}, {561, 530, kBordeRedimensionable},      // mode 3
      {570 + 300, 141 + 150, 0xD8E8F4}, {570 + 300, 420 + 150, 0xD8E8F4},  // the sample panel
  };
  for (const Sonda& p : sondas) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(pixel(p.x, p.y), p.color);
  }
  EXPECT_EQ(pantalla_prueba::ejecuta("import -window root '" + pantalla_prueba::carpeta_capturas() +
                                     "/modos_borde.png'"),
            0);
}

// A sizable form resized from outside (as the window manager does) tells its
// owner with a posted size notice.
TEST(Ventana, SizableFormResized) {
  Duenno d;
  Subordinada s(en(d, 200, 200, 9, u"--redimensionable --minimo 200x120"));
  ASSERT_TRUE(s.creada(d));
  const HWND f = s.hwnd_formulario();
  ASSERT_TRUE(d.espera([&] { return arnes::geometria(f).visible; }));
  d.bombea(200);
  d.olvida();
  ASSERT_EQ(pantalla_prueba::ejecuta("xdotool windowsize " + arnes::marco(f) + " 420 310"), 0);
  ASSERT_TRUE(d.espera([&] { return d.llego(SFH_TAMANO); }));
  EXPECT_FALSE(d.de(SFH_TAMANO).at(0).enviado);
  EXPECT_EQ(d.de(SFH_TAMANO).at(0).wParam, WPARAM(9));
  ASSERT_TRUE(d.espera([&] { return arnes::geometria(f).ancho == 420; }, 3000));
  EXPECT_EQ(arnes::geometria(f).alto, 310);
  // The minimum size holds against the window manager too.
  d.olvida();
  ASSERT_EQ(pantalla_prueba::ejecuta("xdotool windowsize " + arnes::marco(f) + " 50 40"), 0);
  ASSERT_TRUE(d.espera([&] { return d.llego(SFH_TAMANO); }));
  d.bombea(300);
  EXPECT_GE(arnes::geometria(f).ancho, 200 + 2 * kBorde);
  EXPECT_GE(arnes::geometria(f).alto, 120 + kTitulo + kBorde);
}

// Activating one form and then another: each owner hears 1, then 0, with its
// own ThreadId.
TEST(Ventana, Activation) {
  Duenno d;
  Subordinada a(en(d, 100, 100, 21, u"--titulo A"));
  Subordinada b(en(d, 500, 100, 22, u"--titulo B"));
  ASSERT_TRUE(a.creada(d));
  ASSERT_TRUE(b.creada(d));
  ASSERT_TRUE(d.espera([&] {
    return arnes::geometria(a.hwnd_formulario()).visible && arnes::geometria(b.hwnd_formulario()).visible;
  }));
  d.bombea(300);
  d.olvida();
  pantalla_prueba::ejecuta("xdotool windowactivate --sync " + arnes::marco(a.hwnd_formulario()));
  ASSERT_TRUE(d.espera([&] {
    auto v = d.de(SFH_ACTIVACION, 21);
    return !v.empty() && v.back().lParam == 1;
  }));
  pantalla_prueba::ejecuta("xdotool windowactivate --sync " + arnes::marco(b.hwnd_formulario()));
  ASSERT_TRUE(d.espera([&] {
    auto va = d.de(SFH_ACTIVACION, 21), vb = d.de(SFH_ACTIVACION, 22);
    return !va.empty() && va.back().lParam == 0 && !vb.empty() && vb.back().lParam == 1;
  }));
  for (const arnes::Aviso& x : d.de(SFH_ACTIVACION)) EXPECT_FALSE(x.enviado);
}

// A form created hidden is not on the screen until the host shows it.
TEST(Ventana, HiddenAtCreation) {
  Duenno d;
  Subordinada::Opciones o = en(d, 300, 300, 5, u"--cierre 0");
  o.visible = false;
  Subordinada s(o);
  ASSERT_TRUE(s.creada(d));
  d.bombea(300);
  const arnes::Geometria g = arnes::geometria(s.hwnd_formulario());
  EXPECT_TRUE(g.existe);
  EXPECT_FALSE(g.visible);
  EXPECT_FALSE(d.llego(SFH_ACTIVACION, 1));
}

// A host whose owner is a window on the screen, a top-level window of our
// platform layer drawn by its own toolkit: both toolkits live in one process,
// the owner hears the form, the form hears the owner.
std::vector<UINT> g_del_marco;

LRESULT proc_marco(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= SFH_CIERRE_RECHAZADO && m <= SFH_DECIDE_DUENNO) {
    g_del_marco.push_back(m);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

TEST(Ventana, OwnerIsAWindowOnTheScreen) {
  ASSERT_TRUE(bv_inicia_interfaz());
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc_marco;
  wc.lpszClassName = u"MarcoAnfitrion";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  const HWND marco = CreateWindowExW(0, u"MarcoAnfitrion", u"marco del anfitrion", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     40, 40, 420, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(marco, nullptr);
  Duenno d;  // pumps this thread's messages, the frame's included
  d.bombea(200);
  Subordinada::Opciones o = en(d, 300, 200, 31, u"--cierre 1,0 --titulo \"con un marco de la plataforma\"");
  o.parent = marco;
  Subordinada s(o);
  ASSERT_TRUE(s.creada(d));
  const HWND f = s.hwnd_formulario();
  ASSERT_TRUE(d.espera([&] { return arnes::geometria(f).visible; }));
  ASSERT_TRUE(d.espera([&] { return !g_del_marco.empty(); }));
  EXPECT_EQ(g_del_marco.front(), UINT(SFH_TAMANO));
  d.bombea(200);
  EXPECT_EQ(pantalla_prueba::ejecuta("import -window root '" + pantalla_prueba::carpeta_capturas() +
                                     "/marco_y_formulario.png'"),
            0);
  ASSERT_TRUE(PostMessageA(f, SFH_PIDE_CIERRE, 0, 0));
  ASSERT_TRUE(d.espera([&] {
    return std::find(g_del_marco.begin(), g_del_marco.end(), UINT(SFH_CIERRE_RECHAZADO)) != g_del_marco.end();
  }));
  ASSERT_TRUE(PostMessageA(f, SFH_PIDE_CIERRE, 0, 0));
  ASSERT_TRUE(s.terminada(d));
  EXPECT_TRUE(arnes::desaparece(f));
  EXPECT_TRUE(IsWindow(marco));
  DestroyWindow(marco);
}

}  // namespace
