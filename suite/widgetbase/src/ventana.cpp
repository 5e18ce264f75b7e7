// Window objects: the general class and its procedure (the object in slot 0,
// checked against the live objects), Window, Control with its hooks, and the
// typed query of a host frame's language and folder.
#include <mutex>
#include <set>

#include "widgetbase.h"
#include "widgetbase_interno.h"

extern "C" {
// Ties C++ objects to native windows and routes window messages to them. A constructor enters the
// object in a locked set of live objects, and crea_ventana registers the window classes if needed
// and hands the object to CreateWindowExW. On WM_CREATE the general procedure stores it in slot 0;
// from then on objeto_de recovers it from the handle and its HostedWndProc receives the messages.
// Control offers each message to its hook before its own handling.
WB_CLASE ATOM Atoms[4] = {0, 0, 0, 0};
WB_CLASE int WindowBorderWidths[16] = {0, 1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 4, 4, 0};
WB_CLASE BorderPars BorderPars_color7 = {0xFFFFFF, 0x808080, 0xE9EEF0};
}

namespace widgetbase {
namespace {

std::mutex cerrojo;
std::set<const Window*>& vivos() {
  static auto* s = new std::set<const Window*>;  // never destroyed: objects may outlive static destruction
  return *s;
}

LRESULT proc_general(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  // Messages that arrive before WM_CREATE find slot 0 still zero and go to DefWindowProcW. Slot
  // and hwnd are both set here because objeto_de, called just below, requires them to agree.
  if (m == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
    auto* o = static_cast<Window*>(cs ? cs->lpCreateParams : nullptr);
    if (o && vivo(o)) {
      SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(o));
      o->hwnd = hwnd;
    }
  }
  Window* o = objeto_de(hwnd);
  if (!o) return DefWindowProcW(hwnd, m, w, l);
  const LRESULT r = LRESULT(o->HostedWndProc(m, uint64_t(w), int64_t(l)));
  // Looked up again because the handler may have deleted o: the destructor clears the slot, so o
  // is then left untouched.
  if (m == WM_DESTROY && objeto_de(hwnd) == o) {
    SetWindowLongPtrW(hwnd, 0, 0);
    o->hwnd = nullptr;
  }
  return r;
}

}  // namespace

void registra(const Window* o) {
  std::lock_guard<std::mutex> l(cerrojo);
  vivos().insert(o);
}
void olvida(const Window* o) {
  std::lock_guard<std::mutex> l(cerrojo);
  vivos().erase(o);
}
bool vivo(const Window* o) {
  std::lock_guard<std::mutex> l(cerrojo);
  return vivos().count(o) != 0;
}

}  // namespace widgetbase

using namespace widgetbase;

BV_EXPORT int widgetbase_inicia(void) {
  static std::once_flag una;
  static int resultado = 1;
  // Runs once per process, so a failure is permanent: resultado stays 1 and later calls return it
  // without retrying.
  std::call_once(una, [] {
    if (!bv_inicia_interfaz()) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc_general;
    wc.cbWndExtra = 8;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"BvGeneral";
    Atoms[0] = RegisterClassExW(&wc);
    wc.lpszClassName = u"MenuWindow";
    Atoms[1] = RegisterClassExW(&wc);
    resultado = Atoms[0] && Atoms[1] ? 0 : 1;
  });
  return resultado;
}

BV_EXPORT Window* objeto_de(HWND hwnd) {
  if (!hwnd || !Atoms[0]) return nullptr;
  char16_t clase[32];
  if (GetClassNameW(hwnd, clase, 32) == 0) return nullptr;
  const std::u16string c = clase;
  // Windows of other classes may keep anything in slot 0, so the class is checked before the slot
  // is read as a pointer.
  if (c != u"BvGeneral" && c != u"MenuWindow") return nullptr;
  auto* o = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, 0));
  // vivo must come before o->hwnd, which would otherwise read a deleted object.
  return o && vivo(o) && o->hwnd == hwnd ? o : nullptr;
}

BV_EXPORT const InfoAnfitrion* info_anfitrion_de(HWND hwnd) {
  Window* o = objeto_de(hwnd);
  return o ? o->info_anfitrion() : nullptr;
}

// ---- Window ------------------------------------------------------------------------

Window::Window() { registra(this); }

Window::~Window() {
  // Forgotten first, so messages sent by DestroyWindow below go to DefWindowProcW instead of a
  // half-destroyed object.
  olvida(this);
  if (hwnd && IsWindow(hwnd)) {
    if (reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, 0)) == this) SetWindowLongPtrW(hwnd, 0, 0);
    DestroyWindow(hwnd);
  }
  hwnd = nullptr;
}

int64_t Window::HostedWndProc(uint32_t m, uint64_t w, int64_t l) {
  return DefWindowProcW(hwnd, m, WPARAM(w), LPARAM(l));
}

void Window::Paint(PAINTSTRUCT*) {}

HWND Window::crea_ventana(DWORD estilo_ext, DWORD estilo, int x, int y, int ancho, int alto, HWND padre, UINT id) {
  if (widgetbase_inicia() != 0) return nullptr;
  HWND h = CreateWindowExW(estilo_ext, MAKEINTATOM(Atoms[0]), nullptr, estilo, x, y, ancho, alto, padre,
                           reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, this);
  if (h) hwnd = h;
  return h;
}

void RootGraphicWindow::Paint(PAINTSTRUCT*) {}

// ---- Hooks and controls --------------------------------------------------------------

void MessageHandler::AddFuncFirst(Window*, GanchoTamano f) { funciones_.insert(funciones_.begin(), std::move(f)); }
void MessageHandler::AddFunc(Window*, GanchoTamano f) { funciones_.push_back(std::move(f)); }
// Runs hooks in list order: after AddFunc(a) and AddFuncFirst(b), b goes before a.
void MessageHandler::Run(Control* c) {
  // A copy: a hook may add or clear hooks.
  const auto f = funciones_;
  for (const auto& g : f)
    if (g) g(c);
}

Control::Control() = default;
Control::~Control() = default;

HWND Control::Create(RootGraphicWindow* padre, UINT id, DWORD estilo) {
  // The anchor is the fraction of the size lying left of or above (x, y): x 300, ancho 200 and
  // ancla_x 0.5 give px 200.
  const int px = x - int(float(ancho) * ancla_x), py = y - int(float(alto) * ancla_y);
  return crea_ventana(0, estilo, px, py, ancho, alto, padre ? padre->hwnd : nullptr, id);
}

int64_t Control::HostedWndProc(uint32_t m, uint64_t w, int64_t l) {
  if (gancho_mensaje) {
    int64_t r = 0;
    // A true result ends handling; for WM_SIZE that also means ancho and alto stay unchanged and
    // the size hooks don't run.
    if (gancho_mensaje(this, m, w, l, &r)) return r;
  }
  return por_defecto(m, w, l);
}

int64_t Control::por_defecto(uint32_t m, uint64_t w, int64_t l) {
  switch (m) {
    case WM_SIZE:
      ancho = LOWORD(l);
      alto = HIWORD(l);
      ganchos_tamano.Run(this);
      return 0;
    case WM_MOVE:
      x = GET_X_LPARAM(l);
      y = GET_Y_LPARAM(l);
      return 0;
    case WM_ERASEBKGND:
      if (fondo == kSinFondo) return 0;
      {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(fondo);
        FillRect(reinterpret_cast<HDC>(w), &r, b);
        DeleteObject(b);
      }
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (!BeginPaint(hwnd, &ps)) return 0;
      if (gancho_pintura) gancho_pintura(this, &ps);
      else Paint(&ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_COMMAND:
      if (gancho_orden) {
        // Only the low word, the command identifier, is passed on: w 0x00010005 gives 5.
        gancho_orden(this, LOWORD(w));
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, m, WPARAM(w), LPARAM(l));
}
