// TranslateMessage: the key-down to character step of a message loop, kept to
// the keys that give the same character on every layout (no shift state).
// Caller: the message loops of the window modules and the run's pump.
#include <mutex>

#include "cola_mensajes.h"

using namespace bvplataforma;

namespace {

// The character of a virtual key, or 0 when the key gives none.
WPARAM caracter_de_tecla(WPARAM tecla) {
  if (tecla >= 'A' && tecla <= 'Z') return tecla - 'A' + 'a';
  if (tecla >= '0' && tecla <= '9') return tecla;
  switch (tecla) {
    case VK_SPACE:
    case VK_RETURN:
    case VK_TAB:
    case VK_BACK:
    case VK_ESCAPE:
      return tecla;
    default:
      return 0;
  }
}

}  // namespace

BV_EXPORT BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  const WPARAM c = caracter_de_tecla(msg->wParam);
  if (c == 0) return FALSE;
  auto propia = cola_propia();
  if (!propia) return FALSE;
  try {
    std::lock_guard<std::mutex> l(cerrojo());
    publica(*propia, MSG{msg->hwnd, WM_CHAR, c, msg->lParam, msg->time, msg->pt}, /*delante=*/true);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}
