// Sending, posting and taking messages: SendMessageA (direct on the owner
// thread, queued and awaited across threads), PostMessageA,
// PostThreadMessageA, PostQuitMessage, PeekMessageA, GetMessageA, DispatchMessageA.
#include <mutex>

#include "fondo.h"
#include "ventanas_ajenas_interno.h"

using namespace bvplataforma;

// A null hwnd accepts messages of every window and of the thread itself, while
// BV_SOLO_MENSAJES_HILO accepts only those whose hwnd is null.
bool bvplataforma::pasa_filtro(const MSG& m, HWND hwnd, UINT minimo, UINT maximo) {
  if (hwnd == BV_SOLO_MENSAJES_HILO) {
    if (m.hwnd != nullptr) return false;
  } else if (hwnd != nullptr && m.hwnd != hwnd) {
    return false;
  }
  // Both limits zero switch the range test off; otherwise both ends are included. With 0x100 and
  // 0x108, message 0x108 passes and 0x109 does not.
  return (minimo == 0 && maximo == 0) || (m.message >= minimo && m.message <= maximo);
}

namespace {

constexpr LPARAM kLParamEscape = 0x00010001;  // repeat count 1, scan code 1

// Looks the window up, so call it with cerrojo() held, as PeekMessageA and GetMessageA do.
bool filtro_valido(HWND hwnd) {
  return hwnd == nullptr || hwnd == BV_SOLO_MENSAJES_HILO || busca_ventana(hwnd) != nullptr;
}

// With the lock held: the Esc notice becomes a queued key-down at this moment.
void recoge_escape(Cola& cola) {
  // exchange tests and clears the flag in one step, so one notice gives one key-down and a notice
  // arriving just afterwards stays for the next call.
  if (cola.escape_pendiente.exchange(false))
    cola.publicados.push_back(mensaje_de(nullptr, WM_KEYDOWN, VK_ESCAPE, kLParamEscape));
}

}  // namespace

// A return of 0 is ambiguous: it can be the procedure's own result, or mean that the window was
// not found, its queue is closed or an allocation failed.
BV_EXPORT LRESULT SendMessageA(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam) {
  BOOL entregado;
  if (hwnd != nullptr && entrega_ajena(hwnd, mensaje, wParam, lParam, &entregado)) return 0;
  auto propia = cola_propia();
  if (!propia) return 0;
  std::shared_ptr<Envio> envio;
  std::shared_ptr<Cola> destino;
  WNDPROC procedimiento = nullptr;
  try {
    // The lock covers only the lookup and the queueing. The procedure pointer is copied out so
    // that the call below can run unlocked.
    std::lock_guard<std::mutex> l(cerrojo());
    auto v = busca_ventana(hwnd);
    if (!v) return 0;
    if (v->dueno == propia) {
      procedimiento = v->procedimiento;
    } else {
      // A closed queue takes no more sends; the sender gets 0 at once rather than waiting for an
      // answer.
      if (v->dueno->cerrada) return 0;
      // Shared between this thread and the destination queue, so the record outlives whichever
      // side lets go first.
      envio = std::make_shared<Envio>(Envio{hwnd, mensaje, wParam, lParam, 0, false, propia});
      destino = v->dueno;
      destino->enviados.push_back(envio);
    }
  } catch (...) {
    return 0;
  }
  // Runs without cerrojo(): the procedure may send, post or invalidate, and those calls take the
  // same non-recursive mutex.
  if (procedimiento) return procedimiento(hwnd, mensaje, wParam, lParam);
  destino->despierta();
  for (;;) {
    // Serve sends aimed at us, so two threads sending to each other never deadlock.
    atiende_enviados(*propia);
    {
      std::lock_guard<std::mutex> l(cerrojo());
      // The result is read under the lock, and only once hecho is set.
      if (envio->hecho) return envio->resultado;
    }
    // Waking does not prove that the answer has come, so the loop serves incoming sends and tests
    // hecho again.
    propia->espera();
  }
}

BV_EXPORT BOOL PostMessageA(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam) {
  BOOL entregado;
  if (hwnd != nullptr && entrega_ajena(hwnd, mensaje, wParam, lParam, &entregado)) return entregado;
  std::shared_ptr<Cola> propia;
  // With a null hwnd the message goes to the calling thread's own queue, which is fetched only in
  // this case.
  if (hwnd == nullptr && !(propia = cola_propia())) return FALSE;
  try {
    std::lock_guard<std::mutex> l(cerrojo());
    std::shared_ptr<Cola> destino = propia;
    if (hwnd != nullptr) {
      auto v = busca_ventana(hwnd);
      if (!v || v->dueno->cerrada) return FALSE;
      destino = v->dueno;
    }
    publica(*destino, mensaje_de(hwnd, mensaje, wParam, lParam));
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

// The message carries a null hwnd, so a filter naming a window leaves it queued, and
// DispatchMessageA drops it unless it is a WM_TIMER with a valid function.
BV_EXPORT BOOL PostThreadMessageA(DWORD id_hilo, UINT mensaje, WPARAM wParam, LPARAM lParam) {
  try {
    std::lock_guard<std::mutex> l(cerrojo());
    auto destino = busca_cola(id_hilo);
    if (!destino) return FALSE;
    publica(*destino, mensaje_de(nullptr, mensaje, wParam, lParam));
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

// Sets a flag instead of queueing a message, so PeekMessageA reports WM_QUIT only when no posted
// message passes the caller's filter.
BV_EXPORT void PostQuitMessage(int codigo) {
  auto propia = cola_propia();
  if (!propia) return;
  std::lock_guard<std::mutex> l(cerrojo());
  propia->salir = true;
  propia->codigo_salida = codigo;
}

BV_EXPORT BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT minimo, UINT maximo, UINT opciones) {
  if (!msg) return FALSE;
  auto propia = cola_propia();
  if (!propia) return FALSE;
  // On the window thread the display's events become messages first.
  if (fondo_en_hilo_interfaz())
    for (int i = 0; i < 64 && fondo_itera(false); ++i) {
      // At most 64 rounds that do not block, ending early once something is queued, so a steady
      // flow of events cannot hold the caller here.
      std::lock_guard<std::mutex> l(cerrojo());
      if (!propia->publicados.empty() || !propia->enviados.empty()) break;
    }
  // Sends are served whatever the filter says, and before cerrojo() is taken below.
  atiende_enviados(*propia);
  const bool quita = (opciones & PM_REMOVE) != 0;
  try {
    std::lock_guard<std::mutex> l(cerrojo());
    if (!filtro_valido(hwnd)) return FALSE;
    recoge_escape(*propia);
    bool hay = false;
    // Takes the first match in arrival order; messages that the filter rejects keep their place.
    for (auto it = propia->publicados.begin(); it != propia->publicados.end(); ++it) {
      if (!pasa_filtro(*it, hwnd, minimo, maximo)) continue;
      *msg = *it;
      // erase invalidates the iterator, so the copy comes before it and the loop ends right after.
      if (quita) propia->publicados.erase(it);
      hay = true;
      break;
    }
    // WM_QUIT ignores both the window and the range filter. The exit code is widened with its
    // sign, so -1 becomes a WPARAM with all bits set.
    if (!hay && propia->salir) {
      *msg = mensaje_de(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(propia->codigo_salida)), 0);
      // Without PM_REMOVE the flag stays up and the next call reports WM_QUIT again.
      if (quita) propia->salir = false;
      hay = true;
    }
    // Painting comes after the posted messages, timers last.
    if (!hay && ((minimo == 0 && maximo == 0) || (WM_PAINT >= minimo && WM_PAINT <= maximo)))
      hay = toma_pintura(*propia, hwnd, msg);
    if (!hay) hay = toma_temporizador(*propia, hwnd, minimo, maximo, quita, msg);
    // Only a message really taken updates the stored position, packed as x in the low word and y
    // in the high one.
    if (hay && quita) propia->pos_mensaje = DWORD(MAKELONG(msg->pt.x, msg->pt.y));
    return hay ? TRUE : FALSE;
  } catch (...) {
  }
  return FALSE;
}

// Returns -1 for a null msg, a missing queue or an invalid window, 0 for WM_QUIT and 1 for other
// messages.
BV_EXPORT BOOL GetMessageA(MSG* msg, HWND hwnd, UINT minimo, UINT maximo) {
  if (!msg) return -1;
  auto propia = cola_propia();
  if (!propia) return -1;
  for (;;) {
    {
      // Checked on every round, since the window can vanish during a wait. PeekMessageA just
      // answers FALSE for it, which would leave this loop waiting forever.
      std::lock_guard<std::mutex> l(cerrojo());
      if (!filtro_valido(hwnd)) return -1;
    }
    if (PeekMessageA(msg, hwnd, minimo, maximo, PM_REMOVE)) return msg->message == WM_QUIT ? 0 : 1;
    int limite;
    {
      std::lock_guard<std::mutex> l(cerrojo());
      limite = ms_hasta_temporizador(*propia);
    }
    // A due timer that the filter rejects must not turn this into a busy loop.
    if (fondo_en_hilo_interfaz())
      fondo_itera(true);  // the display's loop, woken by the queue's eventfd and timers too
    else
      propia->espera(limite == 0 ? USER_TIMER_MINIMUM : limite);
  }
}

BV_EXPORT LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  auto propia = cola_propia();
  if (!propia) return 0;
  TIMERPROC funcion = nullptr;
  WNDPROC procedimiento = nullptr;
  {
    std::lock_guard<std::mutex> l(cerrojo());
    // lParam is only a claimed function pointer: it is called only if funcion_temporizador returns
    // one for it; otherwise the message goes to the window procedure.
    if (msg->message == WM_TIMER && msg->lParam != 0)
      funcion = funcion_temporizador(*propia, msg->hwnd, msg->wParam, reinterpret_cast<TIMERPROC>(msg->lParam));
    if (!funcion) {
      if (msg->hwnd == nullptr) return 0;
      auto v = busca_ventana(msg->hwnd);
      // A window is dispatched to only on the thread that owns it; elsewhere the message is
      // dropped with 0.
      if (!v || v->dueno != propia) return 0;
      procedimiento = v->procedimiento;
    }
  }
  if (funcion) {
    // The callback, like the window procedure below, is called after the lock is released so that
    // it can use the message functions itself.
    funcion(msg->hwnd, WM_TIMER, msg->wParam, milisegundos());
    return 0;
  }
  return procedimiento(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
