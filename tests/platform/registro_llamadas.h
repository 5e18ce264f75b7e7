// A window procedure that records every call, for the message-layer tests:
// the user pointer of the window is a Registro.
#pragma once
#include <mutex>
#include <vector>

#include "bv_ventanas.h"

namespace prueba {

struct Llamada {
  HWND hwnd;
  UINT mensaje;
  WPARAM wParam;
  LPARAM lParam;
  DWORD hilo;
};

struct Registro {
  std::mutex m;
  std::vector<Llamada> llamadas;
  LRESULT respuesta = 0;  // returned to every message but WM_CREATE
  std::vector<UINT> mensajes() {
    std::lock_guard<std::mutex> l(m);
    std::vector<UINT> v;
    for (auto& c : llamadas) v.push_back(c.mensaje);
    return v;
  }
};

inline LRESULT procedimiento_registro(HWND hwnd, UINT mensaje, WPARAM w, LPARAM l) {
  auto* r = static_cast<Registro*>(mensaje == WM_CREATE ? reinterpret_cast<void*>(l) : bv_datos_ventana(hwnd));
  std::lock_guard<std::mutex> g(r->m);
  r->llamadas.push_back(Llamada{hwnd, mensaje, w, l, GetCurrentThreadId()});
  return mensaje == WM_CREATE ? 0 : r->respuesta;
}

// Takes every message of the calling thread that passes the filter (PM_REMOVE)
// and returns their codes.
inline std::vector<UINT> vacia_cola(HWND filtro = nullptr, UINT minimo = 0, UINT maximo = 0) {
  std::vector<UINT> v;
  MSG m;
  while (PeekMessageA(&m, filtro, minimo, maximo, PM_REMOVE)) {
    v.push_back(m.message);
    if (m.message == WM_QUIT) break;
  }
  return v;
}

}  // namespace prueba
