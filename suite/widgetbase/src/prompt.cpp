// Bordered windows, the modal prompt (OK and Cancel under the caller's
// controls, its own message loop while shown) and the file dialog over the
// platform's open and save dialogs.
#include <string>

#include "widgetbase.h"
#include "widgetbase_interno.h"

namespace {
// Runs a modal prompt with two buttons and wraps the platform's file dialogs. Crea makes the
// window hidden and calls Setup for the buttons; Show then pumps messages until resultado_ is
// nonzero, which a button, the window's close or a key brings about. Show hides the window instead
// of destroying it, so the same prompt can be shown again.
constexpr UINT kIdAceptar = 0xF001, kIdCancelar = 0xF002;
const char16_t* const kAceptar[3] = {u"Aceptar", u"OK", u"OK"};
const char16_t* const kCancelar[3] = {u"Cancelar", u"Cancel", u"Annulla"};
}  // namespace

void BVWindow::Paint(PAINTSTRUCT*) {}

WPrompt::~WPrompt() = default;

int WPrompt::Crea(HWND dueno, DWORD estilo_ext, DWORD estilo, int px, int py, int w, int h) {
  if (fondo == kSinFondo) fondo = GetSysColor(COLOR_BTNFACE);
  x = px;
  y = py;
  ancho = w;
  alto = h;
  // WS_VISIBLE is removed so that the prompt first appears in Show, with its controls already in
  // place.
  if (!crea_ventana(estilo_ext, estilo & ~WS_VISIBLE, px, py, w, h, dueno, 0)) return -1;
  Setup();
  return 0;
}

void WPrompt::Setup() {
  RECT r;
  GetClientRect(hwnd, &r);
  const int bw = 72, bh = 26, margen = 8;
  aceptar_.ancho = cancelar_.ancho = bw;
  aceptar_.alto = cancelar_.alto = bh;
  // In a client area 300 wide, OK starts at 140 and Cancel at 220, leaving 8 pixels between them
  // and at the edge.
  aceptar_.x = r.right - 2 * bw - 2 * margen;
  cancelar_.x = r.right - bw - margen;
  aceptar_.y = cancelar_.y = r.bottom - bh - margen;
  aceptar_.texto = kAceptar[idioma < 3 ? idioma : 0];
  cancelar_.texto = kCancelar[idioma < 3 ? idioma : 0];
  aceptar_.AddTo(this, int(kIdAceptar));
  cancelar_.AddTo(this, int(kIdCancelar));
}

void WPrompt::do_update_idioma() {
  const uint32_t i = idioma < 3 ? idioma : 0;
  // Before Crea there are no button windows; the stored idioma is then used by Setup.
  if (aceptar_.hwnd) SetWindowTextW(aceptar_.hwnd, kAceptar[i]);
  if (cancelar_.hwnd) SetWindowTextW(cancelar_.hwnd, kCancelar[i]);
}

void WPrompt::update_idioma(uint32_t i) {
  idioma = i;
  do_update_idioma();
}

int64_t WPrompt::HostedWndProc(uint32_t m, uint64_t w, int64_t l) {
  if (m == WM_COMMAND && (LOWORD(w) == kIdAceptar || LOWORD(w) == kIdCancelar) && HIWORD(w) == BN_CLICKED) {
    resultado_ = LOWORD(w) == kIdAceptar ? IDOK : IDCANCEL;
    return 0;
  }
  if (m == WM_CLOSE) {  // closing the prompt cancels it; the window stays for the next time
    resultado_ = IDCANCEL;
    return 0;
  }
  return Control::HostedWndProc(m, w, l);
}

int WPrompt::Show() {
  // A call made while the prompt is already showing returns as cancelled instead of nesting a
  // second loop.
  if (!hwnd || abierto_) return IDCANCEL;
  abierto_ = true;
  resultado_ = 0;
  HWND dueno = GetWindow(hwnd, GW_OWNER);
  // Only an owner that was enabled is disabled, so one already disabled by others is not enabled
  // at the end.
  const bool desactiva = dueno && IsWindowEnabled(dueno);
  if (desactiva) EnableWindow(dueno, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  while (resultado_ == 0 && IsWindow(hwnd)) {
    MSG m;
    const BOOL r = GetMessageA(&m, nullptr, 0, 0);
    if (r == 0) {
      // This loop has consumed WM_QUIT, so it is posted again for the outer loop to end too.
      PostQuitMessage(int(m.wParam));
      resultado_ = IDCANCEL;
      break;
    }
    if (r < 0) break;
    // Return confirms and Esc cancels while the prompt is shown.
    if (m.message == WM_KEYDOWN && (m.wParam == VK_RETURN || m.wParam == VK_ESCAPE)) {
      // Leaving before dispatch means the focused control does not receive this key press.
      resultado_ = m.wParam == VK_RETURN ? IDOK : IDCANCEL;
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (IsWindow(hwnd)) ShowWindow(hwnd, SW_HIDE);
  if (desactiva) EnableWindow(dueno, TRUE);
  abierto_ = false;
  // A result still at 0, after a GetMessage error or the window's destruction, counts as cancel.
  return resultado_ == IDOK ? IDOK : IDCANCEL;
}

bool DialogoAbrir::Mostrar() {
  OPENFILENAMEW o{};
  o.lStructSize = sizeof o;
  o.hwndOwner = dueno;
  o.lpstrFilter = filtro;
  o.nFilterIndex = indice_filtro;
  o.lpstrFile = ruta;
  o.nMaxFile = 260;
  o.lpstrTitle = modo == 3 ? titulo_guardar : titulo_abrir;
  o.Flags = modo == 3 ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
  const BOOL r = modo == 3 ? GetSaveFileNameW(&o) : GetOpenFileNameW(&o);
  // On cancel or failure the filter index and name positions keep their earlier values.
  if (!r) return false;
  indice_filtro = o.nFilterIndex;
  pos_nombre = o.nFileOffset;
  pos_extension = o.nFileExtension;
  return true;
}
