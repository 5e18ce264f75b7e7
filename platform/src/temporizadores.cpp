// Timers of the message layer: SetTimer/KillTimer and the WM_TIMER that
// PeekMessageA produces when nothing else is waiting. Timers belong to the
// calling thread's queue (cola_mensajes.h); DispatchMessageA calls callbacks.
#include <mutex>

#include "cola_mensajes.h"

using namespace bvplataforma;

namespace bvplataforma {

// Among the due timers that pass the filter, the longest overdue wins, so a timer just served
// waits behind others already due. With quita false nothing is rescheduled and the same timer is
// found again. For example, a 100 ms timer due at 1000 and taken at 1350 is next due at 1450.
bool toma_temporizador(Cola& cola, HWND hwnd, UINT minimo, UINT maximo, bool quita, MSG* msg) {
  const auto ahora = Reloj::now();
  Temporizador* elegido = nullptr;
  for (auto& t : cola.temporizadores) {
    if (t.vence > ahora) continue;
    const MSG candidato{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.funcion), 0, {0, 0}};
    if (!pasa_filtro(candidato, hwnd, minimo, maximo)) continue;
    if (!elegido || t.vence < elegido->vence) elegido = &t;
  }
  if (!elegido) return false;
  *msg = mensaje_de(elegido->hwnd, WM_TIMER, elegido->id, reinterpret_cast<LPARAM>(elegido->funcion));
  // However late, one WM_TIMER per period: the next one counts from now.
  if (quita) elegido->vence = ahora + std::chrono::milliseconds(elegido->periodo_ms);
  return true;
}

// Gives -1 with no timers and 0 when one is already due. Otherwise 12.3 ms left gives 13, capped
// because a UINT period can exceed an int.
int ms_hasta_temporizador(const Cola& cola) {
  if (cola.temporizadores.empty()) return -1;
  const auto ahora = Reloj::now();
  auto proximo = cola.temporizadores.front().vence;
  for (const auto& t : cola.temporizadores)
    if (t.vence < proximo) proximo = t.vence;
  if (proximo <= ahora) return 0;
  // Rounded up, so the wait never ends just before the timer is due.
  const auto falta = std::chrono::ceil<std::chrono::milliseconds>(proximo - ahora).count();
  return falta > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(falta);
}

void borra_temporizadores(Cola& cola, HWND hwnd) {
  std::erase_if(cola.temporizadores, [hwnd](const Temporizador& t) { return t.hwnd == hwnd; });
}

// Confirms that a timer with this window, id and callback still exists, so a callback whose timer
// was killed comes back as null.
TIMERPROC funcion_temporizador(const Cola& cola, HWND hwnd, UINT_PTR id, TIMERPROC funcion) {
  for (const auto& t : cola.temporizadores)
    if (t.hwnd == hwnd && t.id == id && t.funcion == funcion) return funcion;
  return nullptr;
}

}  // namespace bvplataforma

BV_EXPORT UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodo_ms, TIMERPROC funcion) {
  auto propia = cola_propia();
  if (!propia) return 0;
  if (periodo_ms < USER_TIMER_MINIMUM) periodo_ms = USER_TIMER_MINIMUM;
  try {
    std::lock_guard<std::mutex> l(cerrojo());
    if (hwnd != nullptr) {
      auto v = busca_ventana(hwnd);
      if (!v || v->dueno != propia) return 0;
    } else {
      // Without a window the caller's id is ignored and the queue's counter supplies one.
      id = propia->siguiente_temporizador++;
    }
    const auto vence = Reloj::now() + std::chrono::milliseconds(periodo_ms);
    for (auto& t : propia->temporizadores) {
      // Setting an existing timer again replaces it in place and restarts its period, so no
      // duplicate appears.
      if (t.hwnd == hwnd && t.id == id) {
        t = Temporizador{hwnd, id, periodo_ms, funcion, vence};
        // Since 0 means failure, a window timer with id 0 reports 1 but stays stored, and must be
        // killed, under 0.
        return hwnd && id == 0 ? 1 : id;
      }
    }
    propia->temporizadores.push_back(Temporizador{hwnd, id, periodo_ms, funcion, vence});
    return hwnd && id == 0 ? 1 : id;
  } catch (...) {
    return 0;
  }
}

BV_EXPORT BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto propia = cola_propia();
  if (!propia) return FALSE;
  std::lock_guard<std::mutex> l(cerrojo());
  // Windowless timers match with a null hwnd and the id that SetTimer returned.
  const size_t borrados = std::erase_if(propia->temporizadores,
                                        [&](const Temporizador& t) { return t.hwnd == hwnd && t.id == id; });
  return borrados ? TRUE : FALSE;
}
