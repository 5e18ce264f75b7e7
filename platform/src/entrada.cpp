// Input of windows with classes: focus, capture, the pointer's position and
// shape, key state, GetMessagePos, and the translation of display events into
// posted mouse and key messages (routed to the capture or focus window).
#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "fondo.h"

using namespace bvplataforma;

namespace {

// Keys down as the layer saw them (for the repeat bit and GetAsyncKeyState).
std::array<std::atomic<bool>, 256> teclas_abajo{};

// Gives the point relative to hwnd's client area, packed as a mouse lParam. Each coordinate is
// held within 16 signed bits first, so a far point stops at the edge instead of wrapping to the
// other side: 40000 becomes 32767, not -25536.
LPARAM lparam_cliente(HWND hwnd, POINT pantalla) {
  POINT p = pantalla;
  ScreenToClient(hwnd, &p);
  return MAKELPARAM(int16_t(std::clamp<LONG>(p.x, -32768, 32767)), int16_t(std::clamp<LONG>(p.y, -32768, 32767)));
}

}  // namespace

namespace bvplataforma {

void publica_entrada(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam, POINT pantalla) {
  // The position is noted before the window is looked up, so it advances even when the message is
  // then dropped.
  anota_posicion(pantalla);
  std::lock_guard<std::mutex> l(cerrojo());
  auto v = busca_ventana(hwnd);
  if (!v || v->dueno->cerrada) return;
  MSG m{hwnd, mensaje, wParam, lParam, milisegundos(), pantalla};
  // An exception must not leave here, because the mouse and key paths start in GTK's C callbacks.
  // A post that throws loses its message.
  try {
    publica(*v->dueno, m);
  } catch (...) {
  }
}

void raton_desde_fondo(HWND hwnd, UINT mensaje, WPARAM flags, POINT pantalla, int delta) {
  auto cola = cola_propia();
  if (!cola) return;
  // A live capture window takes the event whatever window the pointer is over; hwnd is used
  // otherwise.
  HWND destino = cola->captura && IsWindow(cola->captura) ? cola->captura : hwnd;
  if (!destino) return;
  if (mensaje == WM_MOUSEWHEEL) {
    // The wheel goes to the focus window (or the one under the pointer), in screen coordinates.
    if (cola->foco && IsWindow(cola->foco)) destino = cola->foco;
    // The high word of wParam carries the signed delta: -120 travels as 0xFF88.
    publica_entrada(destino, mensaje, MAKEWPARAM(LOWORD(flags), WORD(int16_t(delta))),
                    MAKELPARAM(int16_t(pantalla.x), int16_t(pantalla.y)), pantalla);
    return;
  }
  if (!cola->captura) {
    // Entering another window drops the mark that SetCursor leaves, before the new window is asked
    // for its cursor.
    if (mensaje == WM_MOUSEMOVE && cola->bajo_puntero != destino) cola->cursor_fijado = false;
    // Stored before WM_SETCURSOR is sent, because a handler that calls SetCursor applies the
    // cursor to this window. During a capture it keeps its earlier value.
    cola->bajo_puntero = destino;
    if (mensaje == WM_MOUSEMOVE)
      SendMessageA(destino, WM_SETCURSOR, reinterpret_cast<WPARAM>(destino), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  }
  publica_entrada(destino, mensaje, flags, lparam_cliente(destino, pantalla), pantalla);
}

void tecla_desde_fondo(UINT mensaje, int tecla, bool) {
  auto cola = cola_propia();
  if (!cola || tecla <= 0 || tecla > 255) return;
  const bool abajo = mensaje == WM_KEYDOWN;
  // Stores the new state and fetches the old one in a single step; the old one tells a first press
  // from a repeat.
  const bool ya = teclas_abajo[size_t(tecla)].exchange(abajo);
  // Repeat count 1; bit 30: the key was already down; bits 30-31 set on a release.
  LPARAM l = 1;
  if (abajo && ya) l |= LPARAM(1) << 30;
  // The low 32 bits are 0x00000001 for a first press, 0x40000001 for a repeat and 0xC0000001 for a
  // release.
  if (!abajo) l |= LPARAM(3) << 30;
  HWND destino = cola->foco && IsWindow(cola->foco) ? cola->foco : nullptr;
  POINT p = ultima_posicion();
  if (destino) {
    publica_entrada(destino, mensaje, WPARAM(tecla), l, p);
  } else {
    // Without a focus window the key is posted to the thread's queue with a null hwnd. publica is
    // called directly here, so the lock that publica_entrada would take is taken by hand.
    std::lock_guard<std::mutex> g(cerrojo());
    publica(*cola, MSG{nullptr, mensaje, WPARAM(tecla), l, milisegundos(), p});
  }
}

void foco_desde_fondo(HWND hwnd) {
  auto cola = cola_propia();
  // The check for no change ends the loop between the two sides: SetFocus moves the toolkit's
  // focus, whose focus-in handler may arrive here first, and SetFocus's own call then sends
  // nothing more.
  if (!cola || cola->foco == hwnd) return;
  const HWND antes = cola->foco;
  // Changed before either message goes out, so a handler that calls GetFocus already sees the new
  // window.
  cola->foco = hwnd;
  if (antes && IsWindow(antes)) SendMessageA(antes, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && IsWindow(hwnd)) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(antes), 0);
}

}  // namespace bvplataforma

BV_EXPORT HWND SetFocus(HWND hwnd) {
  auto cola = cola_propia();
  if (!cola) return nullptr;
  // Read before fondo_foco, which can change cola->foco through the focus-in handler.
  const HWND antes = cola->foco;
  if (hwnd) {
    auto v = ventana(hwnd);
    // Only a window of the calling thread's own queue can take its focus.
    if (!v || !v->clase || v->dueno != cola) return nullptr;
    fondo_foco(*v);
  }
  foco_desde_fondo(hwnd);
  return antes;
}

BV_EXPORT HWND GetFocus(void) {
  auto cola = cola_propia();
  return cola ? cola->foco : nullptr;
}

BV_EXPORT HWND SetCapture(HWND hwnd) {
  auto cola = cola_propia();
  if (!cola) return nullptr;
  auto v = ventana(hwnd);
  if (!v || !v->clase || v->dueno != cola) return nullptr;
  const HWND antes = cola->captura;
  // Capturing again with the same window sends no WM_CAPTURECHANGED.
  if (antes == hwnd) return antes;
  cola->captura = hwnd;
  if (antes && IsWindow(antes)) SendMessageA(antes, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return antes;
}

BV_EXPORT BOOL ReleaseCapture(void) {
  auto cola = cola_propia();
  if (!cola) return FALSE;
  const HWND antes = cola->captura;
  cola->captura = nullptr;
  if (antes && IsWindow(antes)) SendMessageA(antes, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BV_EXPORT HWND GetCapture(void) {
  auto cola = cola_propia();
  return cola ? cola->captura : nullptr;
}

BV_EXPORT BOOL GetCursorPos(POINT* p) {
  if (!p) return FALSE;
  // Off the window thread, or without a pointer device, the last noted position is the answer.
  if (fondo_puntero(p)) {
    anota_posicion(*p);
    return TRUE;
  }
  *p = ultima_posicion();
  return TRUE;
}

BV_EXPORT BOOL SetCursorPos(int x, int y) {
  anota_posicion(POINT{x, y});
  return fondo_mueve_puntero(x, y) ? TRUE : FALSE;
}

BV_EXPORT SHORT GetAsyncKeyState(int tecla) {
  if (tecla <= 0 || tecla > 255) return 0;
  bool abajo = teclas_abajo[size_t(tecla)].load();
  // These keys are asked of the display itself. On the window thread its answer replaces the
  // recorded state; elsewhere fondo_tecla_abajo gives false and the recorded state stands.
  if (tecla == VK_CONTROL || tecla == VK_SHIFT || tecla == VK_LBUTTON || tecla == VK_RBUTTON || tecla == VK_MENU)
    abajo = fondo_tecla_abajo(tecla) || (abajo && !fondo_en_hilo_interfaz());
  return abajo ? SHORT(0x8000) : 0;
}

BV_EXPORT DWORD GetMessagePos(void) {
  auto cola = cola_propia();
  return cola ? cola->pos_mensaje : 0;
}

BV_EXPORT HCURSOR SetCursor(HCURSOR cursor) {
  auto cola = cola_propia();
  if (!cola) return nullptr;
  const HCURSOR antes = cola->cursor;
  cola->cursor = cursor;
  cola->cursor_fijado = true;
  // The cursor is applied to the capture window first, otherwise to the window last seen under the
  // pointer.
  HWND h = cola->captura ? cola->captura : cola->bajo_puntero;
  if (auto v = ventana(h); v && v->clase) fondo_pon_cursor(*v, cursor);
  return antes;
}

BV_EXPORT HCURSOR GetCursor(void) {
  auto cola = cola_propia();
  return cola ? cola->cursor : nullptr;
}
