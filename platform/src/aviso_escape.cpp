// The signal-safe Esc notice: the command-line host's SIGINT handler turns
// Ctrl-C into the Esc key-down that a run's message pump looks for. Only an
// atomic store and an eventfd write happen in the handler.
#include <mutex>
#include <new>

#include "cola_mensajes.h"

using namespace bvplataforma;

struct BVAvisoEscape {
  std::shared_ptr<Cola> cola;  // keeps the queue (and its eventfd) alive while the notice exists
};

static_assert(std::atomic<bool>::is_always_lock_free, "the notice must be usable in a signal handler");

BV_EXPORT BVAvisoEscape* bv_aviso_escape_crea(DWORD id_hilo) {
  cola_propia();  // the layer is set up before any signal arrives
  try {
    std::lock_guard<std::mutex> l(cerrojo());
    auto cola = busca_cola(id_hilo);
    if (!cola) return nullptr;
    return new BVAvisoEscape{std::move(cola)};
  } catch (...) {
    return nullptr;
  }
}

BV_EXPORT void bv_aviso_escape_envia(BVAvisoEscape* aviso) {
  if (!aviso) return;
  aviso->cola->escape_pendiente.store(true);
  aviso->cola->despierta();
}

BV_EXPORT void bv_aviso_escape_destruye(BVAvisoEscape* aviso) { delete aviso; }
