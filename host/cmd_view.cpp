// `belvane view FILE.gra`: the viewer panel in a window of its own, as the
// suite's host shows graphic files: a frame whose object carries the language
// and the host's folder, the panel filling it, key messages forwarded to the
// panel, the title following the file shown.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_comandos.h"
#include "opciones.h"
#include "plotpanel.h"

namespace host {
namespace {

// Shows the viewer panel inside a frame window and runs the message loop until that frame is
// closed. ejecuta_view checks the command line, starts the widget layer, creates the frame and
// then the panel, and hands over an optional file as a quoted command line. The panel reports back
// through aviso, which finds the frame by the global marco_activo, so that pointer is set before
// the panel exists. Closing the frame posts a quit message; the loop then ends and the panel is
// closed and deleted while the frame is still alive.
class Marco : public VentanaAnfitrion {
 public:
  // Null until the panel has been created. The frame does not own it: ejecuta_view deletes it.
  PanelCompleto* panel = nullptr;
  int64_t HostedWndProc(uint32_t m, uint64_t w, int64_t l) override {
    // Size messages can arrive before the panel exists, hence the null tests. A minimised frame is
    // skipped so that the panel keeps its last size.
    if (m == WM_SIZE && panel && panel->hwnd && w != SIZE_MINIMIZED)
      MoveWindow(panel->hwnd, 0, 0, LOWORD(l), HIWORD(l), TRUE);
    // Not passed on to the base class: the close request only ends the loop, and the panel is
    // taken down afterwards in ejecuta_view.
    if (m == WM_CLOSE) {
      PostQuitMessage(0);
      return 0;
    }
    return VentanaAnfitrion::HostedWndProc(m, w, l);
  }
};

// The callback receives the panel but not the frame, so it reaches the frame through this
// non-owning pointer.
Marco* marco_activo = nullptr;

// The meaning of dato depends on the code: for a title it is UTF-16 text or null, and for a
// language it is the index itself stored in the pointer value, never to be dereferenced.
uint64_t aviso(PanelGrafico*, uint32_t codigo, void* dato) {
  if (!marco_activo || !marco_activo->hwnd) return 0;
  if (codigo == kAvisoTitulo) {
    std::u16string t = u"Belvane";
    if (dato) t += u" \u2013 " + std::u16string(static_cast<const char16_t*>(dato));
    SetWindowTextW(marco_activo->hwnd, t.c_str());
  } else if (codigo == kAvisoIdioma) {
    marco_activo->info.idioma = uint32_t(reinterpret_cast<uintptr_t>(dato));
  }
  return 0;
}

// A command line of one quoted token that the panel's splitter gives back as `ruta`.
std::u16string linea_de(const std::u16string& ruta) {
  std::u16string l = u"\"";
  for (char16_t c : ruta) {
    // Quotes inside the path are escaped so that they do not end the token: a"b becomes "a\"b".
    if (c == u'"') l += u'\\';
    l += c;
  }
  // The splitter drops one space before the closing quote, and a '\' there would escape it.
  if (!ruta.empty() && (ruta.back() == u' ' || ruta.back() == u'\\')) l += u' ';
  return l + u"\"";
}

bool tamano_de(const std::string& t, int* w, int* h) {
  const size_t x = t.find('x');
  if (x == std::string::npos) return false;
  char* fin = nullptr;
  const long a = std::strtol(t.c_str(), &fin, 10), b = std::strtol(t.c_str() + x + 1, &fin, 10);
  // "900x650" passes, while "900x650px" stops at 'p' and is refused. Numbers that overflow come
  // back as the extremes of long and fail the limits. The outputs are written only after this
  // test.
  if (a < 200 || b < 150 || a > 8192 || b > 8192 || *fin) return false;
  *w = int(a);
  *h = int(b);
  return true;
}

int ejecuta_view(const Contexto& ctx, int argc, char** argv) {
  static const std::vector<OpcionConocida> conocidas = {{"--size", true}};
  Argumentos a;
  std::string error;
  if (!analiza_argumentos(argc, argv, conocidas, false, a, error)) {
    std::fprintf(ctx.errores, "belvane view: %s\n", error.c_str());
    return kSalidaUso;
  }
  if (a.posicionales.size() > 1) {
    std::fprintf(ctx.errores, "belvane view: one graphic file at most\n");
    return kSalidaUso;
  }
  int w = 900, h = 650;
  if (const std::string* t = a.valor("--size"); t && !tamano_de(*t, &w, &h)) {
    std::fprintf(ctx.errores, "belvane view: --size takes WIDTHxHEIGHT, at least 200x150\n");
    return kSalidaUso;
  }
  // Comes after the command-line checks, so usage errors are reported even without a display.
  if (widgetbase_inicia() != 0) {
    std::fprintf(ctx.errores, "belvane view: no display to show the panel on (is DISPLAY set?)\n");
    return kSalidaNoDisponible;
  }
  Marco marco;
  marco.info.idioma = uint32_t(ctx.idioma);
  // The host's folder: where the program lives.
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // readlink adds no terminator, so one byte of the array was held back for it.
  if (n > 0) {
    exe[n] = 0;
    std::string carpeta(exe);
    // Keeps the final slash: "/opt/bv/belvane" becomes "/opt/bv/".
    carpeta.erase(carpeta.find_last_of('/') + 1);
    const std::u16string c = utf16_de_utf8(carpeta.c_str());
    // At most 259 units plus the terminator are copied; a longer folder leaves the field as it
    // was.
    if (c.size() < 260) std::char_traits<char16_t>::copy(marco.info.carpeta, c.c_str(), c.size() + 1);
  }
  marco_activo = &marco;
  if (!marco.crea_ventana(0, WS_OVERLAPPEDWINDOW, 80, 60, w, h, nullptr, 0)) {
    std::fprintf(ctx.errores, "belvane view: the window cannot be created\n");
    return kSalidaNoDisponible;
  }
  SetWindowTextW(marco.hwnd, u"Belvane");
  PanelGrafico* p = createSetup_Panel(marco.hwnd, 1, nullptr, aviso);
  if (!p) {
    std::fprintf(ctx.errores, "belvane view: the panel cannot be created\n");
    marco_activo = nullptr;
    return kSalidaNoDisponible;
  }
  PanelCompleto* panel = plotpanel_interfaz(p);
  marco.panel = panel;
  panel->actualiza_idioma(uint32_t(ctx.idioma));
  // The frame got its size before it knew the panel, so the first fit has to be made by hand;
  // later ones follow WM_SIZE.
  MoveWindow(panel->hwnd, 0, 0, w, h, TRUE);
  ShowWindow(marco.hwnd, SW_SHOW);
  if (!a.posicionales.empty()) {
    std::u16string linea = linea_de(utf16_de_utf8(a.posicionales[0].c_str()));
    panel->abre_argumentos(linea.data());
  }
  MSG m;
  // GetMessageA gives 0 for the quit message and -1 for an error; testing for > 0 ends the loop on
  // both.
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    // The panel sees keys whichever window has the focus, and the message is then dispatched as
    // usual.
    if (m.message == WM_KEYDOWN || m.message == WM_KEYUP)
      panel->teclado(m.hwnd, m.message, m.wParam, m.lParam);
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // marco_activo stays set during the closing calls, so notices sent from them still find the
  // frame; it is cleared before marco is destroyed.
  panel->cierra();
  panel->cierra_final();
  delete panel;
  marco_activo = nullptr;
  return kSalidaBien;
}

}  // namespace

const Comando kComandoView = {
    "view",
    "the viewer panel on a graphic file (.gra), in a window",
    "usage: belvane [--lang es|en|it] view [FILE.gra] [--size WIDTHxHEIGHT]\n"
    "\n"
    "Opens the viewer panel in a window of its own and shows the graphic file:\n"
    "zoom with the wheel or the zoom button, pan with a left drag (or Ctrl),\n"
    "fit with the fit button, pick elements with Selection, hide element types\n"
    "in the trees, choose and save display configurations (.cfg), export to\n"
    "PostScript or DXF from the File menu. Needs a display (DISPLAY).\n"
    "\n"
    "options:\n"
    "  --size WxH   size of the window's client area (900x650)\n",
    ejecuta_view,
};

}  // namespace host
