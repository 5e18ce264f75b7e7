// Geometry of windows with classes: moving and sizing (MoveWindow,
// SetWindowPos, the deferred positions), rectangles and coordinate changes,
// the placement of top-level windows, and user resizes coming from the display.
#include <algorithm>
#include <mutex>
#include <vector>

#include "fondo.h"

using namespace bvplataforma;

namespace bvplataforma {

// Climbs the parents, adding each child's offset, until a top-level window supplies its live
// client origin. A child at (10, 20) in a window whose client area starts at (100, 200) gives
// (110, 220).
POINT origen_pantalla(HWND hwnd) {
  POINT p{0, 0};
  // The bound ends the walk even if the parent links formed a ring.
  for (int n = 0; n < 256 && hwnd; ++n) {
    auto v = ventana(hwnd);
    if (!v || !v->clase) break;
    if (!(v->estilo & WS_CHILD) || !v->padre) {
      const POINT o = fondo_origen_superior(*v);
      p.x += o.x;
      p.y += o.y;
      break;
    }
    p.x += v->rect.left;
    p.y += v->rect.top;
    hwnd = v->padre;
  }
  return p;
}

}  // namespace bvplataforma

namespace {

// Applies a new rectangle: the back end, the invalid areas and WM_MOVE / WM_SIZE.
BOOL coloca(HWND hwnd, int x, int y, int ancho, int alto, bool mover, bool dimensionar, bool repintar) {
  auto v = ventana(hwnd);
  if (!v || !v->clase) return FALSE;
  const RECT antes = v->rect;
  // Negative sizes (a layout that does not fit) become empty windows.
  ancho = std::max(ancho, 0);
  alto = std::max(alto, 0);
  // Starts from the old rectangle, so a part the caller did not ask to change keeps its value and
  // the matching arguments are ignored.
  RECT r = antes;
  if (mover) {
    r.left = x;
    r.top = y;
  }
  const int w = dimensionar ? ancho : antes.right - antes.left;
  const int h = dimensionar ? alto : antes.bottom - antes.top;
  r.right = r.left + w;
  r.bottom = r.top + h;
  const bool movida = r.left != antes.left || r.top != antes.top;
  const bool cambia = w != antes.right - antes.left || h != antes.bottom - antes.top;
  // An unchanged rectangle succeeds silently. This also stops echoes: a size the display reports
  // back after the program set it causes no second WM_SIZE.
  if (!movida && !cambia) return TRUE;
  // Stored before the back end is called, since fondo_coloca reads the new rectangle from the
  // window and compares it with the old one.
  v->rect = r;
  fondo_coloca(*v, antes);
  if (repintar && cambia) InvalidateRect(hwnd, nullptr, TRUE);
  if (movida && (v->estilo & WS_CHILD)) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(r.left, r.top));
  // Sent last, so the handler finds the rectangle and the surface already at the new size. A
  // client area of 300 by 200 arrives as 0x00C8012C, with the width in the low word.
  if (cambia) SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w, h));
  return TRUE;
}

}  // namespace

namespace bvplataforma {

void tamano_desde_fondo(HWND hwnd, int ancho, int alto) {
  auto v = ventana(hwnd);
  if (!v) return;
  // The position arguments are unused because mover is false. No full repaint is asked for;
  // fondo_coloca invalidates the strips that a larger size uncovers.
  coloca(hwnd, 0, 0, ancho, alto, false, true, false);
}

}  // namespace bvplataforma

BV_EXPORT BOOL MoveWindow(HWND hwnd, int x, int y, int ancho, int alto, BOOL repintar) {
  return coloca(hwnd, x, y, ancho, alto, true, true, repintar);
}

// The window to insert after is ignored, so the stacking order does not change here. Of the
// options, only SWP_NOMOVE, SWP_NOSIZE and SWP_NOREDRAW have an effect.
BV_EXPORT BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int ancho, int alto, UINT opciones) {
  return coloca(hwnd, x, y, ancho, alto, !(opciones & SWP_NOMOVE), !(opciones & SWP_NOSIZE),
                !(opciones & SWP_NOREDRAW));
}

// The batch behind an HDWP. It belongs to the handle and ends in EndDeferWindowPos or in a
// DeferWindowPos that fails.
struct BVDiferido {
  struct Paso {
    HWND hwnd;
    int x, y, ancho, alto;
    UINT opciones;
  };
  std::vector<Paso> pasos;
};

BV_EXPORT HDWP BeginDeferWindowPos(int reservadas) {
  try {
    auto* d = new BVDiferido;
    // The count is only a hint for reserving memory, held between 0 and 1024; more steps than that
    // can still be added.
    d->pasos.reserve(size_t(std::clamp(reservadas, 0, 1024)));
    return d;
  } catch (...) {
    return nullptr;
  }
}

BV_EXPORT HDWP DeferWindowPos(HDWP d, HWND hwnd, HWND, int x, int y, int ancho, int alto, UINT opciones) {
  if (!d) return nullptr;
  auto v = ventana(hwnd);
  if (!v || !v->clase) {
    // A failure deletes the whole batch, including steps already added, so the caller must go on
    // with the returned handle and not with the one it passed.
    delete d;
    return nullptr;
  }
  try {
    d->pasos.push_back({hwnd, x, y, ancho, alto, opciones});
  } catch (...) {
    delete d;
    return nullptr;
  }
  return d;
}

BV_EXPORT BOOL EndDeferWindowPos(HDWP d) {
  if (!d) return FALSE;
  BOOL bien = TRUE;
  // The steps run one after another in the order they were added. One that fails, for instance
  // because its window has gone, makes the result FALSE but does not stop the rest.
  for (const auto& p : d->pasos)
    if (!SetWindowPos(p.hwnd, nullptr, p.x, p.y, p.ancho, p.alto, p.opciones)) bien = FALSE;
  delete d;
  return bien;
}

BV_EXPORT BOOL GetClientRect(HWND hwnd, RECT* r) {
  auto v = ventana(hwnd);
  if (!v || !v->clase || !r) return FALSE;
  *r = RECT{0, 0, v->rect.right - v->rect.left, v->rect.bottom - v->rect.top};
  return TRUE;
}

BV_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* r) {
  auto v = ventana(hwnd);
  if (!v || !v->clase || !r) return FALSE;
  // A top-level window reports its frame, decorations included, once the back end knows it.
  // Children, and windows not yet realized, use the client origin and the stored size.
  if (!(v->estilo & WS_CHILD) && fondo_marco(*v, r)) return TRUE;
  const POINT o = origen_pantalla(hwnd);
  *r = RECT{o.x, o.y, o.x + (v->rect.right - v->rect.left), o.y + (v->rect.bottom - v->rect.top)};
  return TRUE;
}

BV_EXPORT BOOL ScreenToClient(HWND hwnd, POINT* p) {
  auto v = ventana(hwnd);
  if (!v || !v->clase || !p) return FALSE;
  const POINT o = origen_pantalla(hwnd);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

BV_EXPORT BOOL ClientToScreen(HWND hwnd, POINT* p) {
  auto v = ventana(hwnd);
  if (!v || !v->clase || !p) return FALSE;
  const POINT o = origen_pantalla(hwnd);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BV_EXPORT BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* w) {
  auto v = ventana(hwnd);
  if (!v || !v->clase || !w) return FALSE;
  w->flags = 0;
  // Minimized is tested first, so a window that is both visible and minimized reports
  // SW_SHOWMINIMIZED.
  w->showCmd = v->minimizada ? SW_SHOWMINIMIZED : (v->visible ? SW_SHOWNORMAL : SW_HIDE);
  w->ptMinPosition = POINT{-1, -1};
  w->ptMaxPosition = POINT{-1, -1};
  GetWindowRect(hwnd, &w->rcNormalPosition);
  return TRUE;
}
