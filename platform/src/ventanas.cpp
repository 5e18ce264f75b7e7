// Windows of the message layer: creation with a procedure and a user pointer,
// destruction, lookup, and the default procedure. Queues and the window table
// live in cola_mensajes.cpp.
#include <mutex>

#include "cola_mensajes.h"

using namespace bvplataforma;

BV_EXPORT DWORD GetCurrentThreadId(void) {
  auto cola = cola_propia();
  return cola ? cola->id : 0;
}

BV_EXPORT HWND bv_crea_ventana(WNDPROC procedimiento, void* usuario) {
  if (!procedimiento) return nullptr;
  auto cola = cola_propia();
  if (!cola) return nullptr;
  HWND hwnd = nullptr;
  try {
    auto v = std::make_shared<Ventana>();
    v->procedimiento = procedimiento;
    v->usuario = usuario;
    v->dueno = cola;
    std::lock_guard<std::mutex> l(cerrojo());
    hwnd = registra_ventana(std::move(v));
  } catch (...) {
    return nullptr;
  }
  if (procedimiento(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(usuario)) == -1) {
    std::lock_guard<std::mutex> l(cerrojo());
    borra_ventana(hwnd);
    return nullptr;
  }
  return hwnd;
}

BV_EXPORT BOOL bv_destruye_ventana(HWND hwnd) {
  auto cola = cola_propia();
  std::shared_ptr<Ventana> v;
  {
    std::lock_guard<std::mutex> l(cerrojo());
    v = busca_ventana(hwnd);
    // A second destroy from inside WM_DESTROY must not recurse.
    if (!v || v->dueno != cola || v->destruyendo) return FALSE;
    v->destruyendo = true;
  }
  v->procedimiento(hwnd, WM_DESTROY, 0, 0);
  std::lock_guard<std::mutex> l(cerrojo());
  borra_temporizadores(*v->dueno, hwnd);
  borra_ventana(hwnd);
  return TRUE;
}

BV_EXPORT void* bv_datos_ventana(HWND hwnd) {
  std::lock_guard<std::mutex> l(cerrojo());
  auto v = busca_ventana(hwnd);
  return v ? v->usuario : nullptr;
}

BV_EXPORT BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> l(cerrojo());
  return busca_ventana(hwnd) ? TRUE : FALSE;
}

BV_EXPORT LRESULT DefWindowProcA(HWND hwnd, UINT mensaje, WPARAM, LPARAM) {
  if (mensaje == WM_CLOSE) bv_destruye_ventana(hwnd);
  return 0;
}
