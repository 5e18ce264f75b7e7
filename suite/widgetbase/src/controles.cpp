// The standard controls of the library: the platform's button, combo and edit
// windows subclassed so that a control's message hook sees their messages
// first, the label drawn in the interface font, and the parent notification.
#include <algorithm>
#include <string>

#include "widgetbase.h"
#include "widgetbase_interno.h"

using namespace widgetbase;

// Binds platform button, combo and edit windows to StdControl objects, and draws a label sized to
// its text. AddTo makes the window through the derived class's CreaControl, stores the object in
// GWLP_USERDATA and replaces the window procedure. From then on this procedure hands messages to
// HostedWndProc, and por_defecto ends in the platform's own procedure.
LRESULT subclase_estandar(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  auto* c = reinterpret_cast<StdControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!c || !vivo(c) || c->hwnd != hwnd) return DefWindowProcW(hwnd, m, w, l);
  const WNDPROC original = c->original_;
  const LRESULT r = LRESULT(c->HostedWndProc(m, uint64_t(w), int64_t(l)));
  // Detaching waits until the object has handled WM_DESTROY; messages that still follow, such as
  // WM_NCDESTROY, go straight to the platform's procedure.
  if (m == WM_DESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (original) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    c->hwnd = nullptr;
  }
  return r;
}

int StdControl::AddTo(RootGraphicWindow* padre, int id) {
  if (!padre || !padre->hwnd || widgetbase_inicia() != 0) return -1;
  HWND h = CreaControl(padre->hwnd, id);
  if (!h) return -1;
  hwnd = h;
  // The object must be in place before the procedure is swapped, since subclase_estandar finds it
  // there. Messages sent during creation do not reach the hooks.
  SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  original_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclase_estandar)));
  return 0;
}

int64_t StdControl::por_defecto(uint32_t m, uint64_t w, int64_t l) {
  if (m == WM_SIZE) {
    // The new size is stored first so that the resize hooks read it; the original procedure still
    // gets the message afterwards.
    ancho = LOWORD(l);
    alto = HIWORD(l);
    ganchos_tamano.Run(this);
  }
  return original_ ? CallWindowProcW(original_, hwnd, m, WPARAM(w), LPARAM(l)) : DefWindowProcW(hwnd, m, w, l);
}

namespace {
HWND crea(const char16_t* clase, const char16_t* texto, DWORD estilo, const Control& c, HWND padre, int id) {
  // The anchor is the fraction of the size lying before the point: x 100, ancho 72 and ancla_x 0.5
  // give a left edge of 64.
  const int px = c.x - int(float(c.ancho) * c.ancla_x), py = c.y - int(float(c.alto) * c.ancla_y);
  return CreateWindowExW(0, clase, texto, estilo, px, py, c.ancho, c.alto, padre,
                         reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
}
}  // namespace

HWND StdButton::CreaControl(HWND padre, int id) {
  return crea(WC_BUTTONW, texto, WS_CHILD | WS_VISIBLE | estilo_extra, *this, padre, id);
}

HWND StdComboBox::CreaControl(HWND padre, int id) {
  return crea(WC_COMBOBOXW, nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | estilo_extra, *this, padre, id);
}

HWND StdTextBox::CreaControl(HWND padre, int id) {
  return crea(WC_EDITW, nullptr, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_RIGHT | estilo_extra, *this, padre, id);
}

BV_EXPORT void SendNotificationtoParent(StdControl* c, uint16_t codigo) {
  if (!c || !c->hwnd) return;
  HWND padre = GetParent(c->hwnd);
  if (padre)
    SendMessageA(padre, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(c->hwnd)), codigo), reinterpret_cast<LPARAM>(c->hwnd));
}

// ---- Label -------------------------------------------------------------------------

void BasicLabel::setlabel() {
  // Only the first call records the requested point. Later calls anchor to it again, so a text of
  // another length stays aligned, and changes to x or y after that are ignored here.
  if (!colocada_) {
    x_pedida_ = x;
    y_pedida_ = y;
    colocada_ = true;
  }
  SIZE t{0, 0};
  if (hwnd) {
    HDC dc = GetDC(hwnd);
    if (dc) {
      SelectObject(dc, fuente_de(fuente));
      const std::u16string s = texto ? texto : u"";
      GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &t);
      ReleaseDC(hwnd, dc);
    }
  }
  // Paint starts the text at x 1, so the two extra pixels leave one on each side. Without a window
  // the size becomes 2 by 0.
  ancho = t.cx + 2;
  alto = t.cy;
  if (hwnd) {
    MoveWindow(hwnd, x_pedida_ - int(float(ancho) * ancla_x), y_pedida_ - int(float(alto) * ancla_y), ancho, alto, TRUE);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

void BasicLabel::Paint(PAINTSTRUCT* ps) {
  if (!texto) return;
  const std::u16string s = texto;
  SelectObject(ps->hdc, fuente_de(fuente));
  SetBkMode(ps->hdc, TRANSPARENT);
  SetTextColor(ps->hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetTextAlign(ps->hdc, TA_TOP | TA_LEFT);
  TextOutW(ps->hdc, 1, 0, s.c_str(), int(s.size()));
}
