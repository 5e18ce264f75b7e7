// Per-thread message queues and the window table of the message layer: the
// registry, the thread-exit clean-up, the eventfd wake-up, and the serving of
// messages sent across threads. Callers: ventanas.cpp, mensajes.cpp.
#include "cola_mensajes.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <unordered_map>
#include <vector>

namespace bvplataforma {
namespace {

struct Registro {
  std::mutex cerrojo;
  std::unordered_map<DWORD, std::shared_ptr<Cola>> colas;
  std::unordered_map<uintptr_t, std::shared_ptr<Ventana>> ventanas;
  DWORD siguiente_hilo = 1;
  uintptr_t siguiente_ventana = 1;
};

// Never destroyed: threads may still end (and clean up) while the process exits.
Registro& registro() {
  static Registro* r = new Registro;
  return *r;
}

// Closes the thread's queue when the thread ends: its windows die without
// messages, and threads waiting on a send to it get 0.
struct PropietarioCola {
  std::shared_ptr<Cola> cola;
  ~PropietarioCola() {
    if (!cola) return;
    std::vector<std::shared_ptr<Envio>> pendientes;
    {
      std::lock_guard<std::mutex> l(registro().cerrojo);
      cola->cerrada = true;
      registro().colas.erase(cola->id);
      for (auto it = registro().ventanas.begin(); it != registro().ventanas.end();)
        it = (it->second->dueno == cola) ? registro().ventanas.erase(it) : std::next(it);
      for (auto& e : cola->enviados) {
        e->hecho = true;
        e->resultado = 0;
        pendientes.push_back(e);
      }
      cola->enviados.clear();
    }
    for (auto& e : pendientes) e->remitente->despierta();
  }
};

thread_local PropietarioCola propietario;

}  // namespace

Cola::Cola() : fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Cola::~Cola() {
  if (fd >= 0) close(fd);
}

void Cola::despierta() const {
  if (fd < 0) return;
  const int guardado = errno;
  const uint64_t uno = 1;
  ssize_t r = write(fd, &uno, sizeof uno);
  (void)r;  // a full counter already wakes the reader
  errno = guardado;
}

void Cola::espera(int limite_ms) const {
  if (fd < 0) {
    // No eventfd (descriptors exhausted): poll the queue every few milliseconds.
    const int ms = (limite_ms >= 0 && limite_ms < 5) ? limite_ms : 5;
    const timespec paso{0, long(ms) * 1000 * 1000};
    nanosleep(&paso, nullptr);
    return;
  }
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, limite_ms) > 0) {
    uint64_t cuenta = 0;
    ssize_t r = read(fd, &cuenta, sizeof cuenta);
    (void)r;  // EAGAIN: another wait drained it; the caller re-checks its condition
  }
}

std::mutex& cerrojo() { return registro().cerrojo; }

std::shared_ptr<Cola> cola_propia() {
  if (propietario.cola) return propietario.cola;
  try {
    auto cola = std::make_shared<Cola>();
    std::lock_guard<std::mutex> l(registro().cerrojo);
    cola->id = registro().siguiente_hilo++;
    registro().colas.emplace(cola->id, cola);
    propietario.cola = cola;
    return cola;
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<Cola> busca_cola(DWORD id) {
  auto it = registro().colas.find(id);
  return it == registro().colas.end() ? nullptr : it->second;
}

std::shared_ptr<Ventana> busca_ventana(HWND hwnd) {
  auto it = registro().ventanas.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == registro().ventanas.end() ? nullptr : it->second;
}

HWND registra_ventana(std::shared_ptr<Ventana> v) {
  const uintptr_t id = registro().siguiente_ventana++;
  registro().ventanas.emplace(id, std::move(v));
  return reinterpret_cast<HWND>(id);
}

std::vector<std::shared_ptr<Ventana>> ventanas_de(const Cola& cola) {
  std::vector<std::shared_ptr<Ventana>> r;
  for (auto& [id, v] : registro().ventanas)
    if (v->dueno.get() == &cola) r.push_back(v);
  return r;
}

namespace {
std::atomic<uint64_t> posicion_puntero{0};
}

POINT ultima_posicion() {
  const uint64_t p = posicion_puntero.load(std::memory_order_relaxed);
  return POINT{int32_t(uint32_t(p >> 32)), int32_t(uint32_t(p))};
}

void anota_posicion(POINT p) {
  posicion_puntero.store((uint64_t(uint32_t(p.x)) << 32) | uint32_t(p.y), std::memory_order_relaxed);
}

MSG mensaje_de(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam) {
  return MSG{hwnd, mensaje, wParam, lParam, milisegundos(), ultima_posicion()};
}

void borra_ventana(HWND hwnd) { registro().ventanas.erase(reinterpret_cast<uintptr_t>(hwnd)); }

DWORD milisegundos() {
  const auto t = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count());
}

void atiende_enviados(Cola& cola) {
  for (;;) {
    std::shared_ptr<Envio> e;
    std::shared_ptr<Ventana> v;
    {
      std::lock_guard<std::mutex> l(registro().cerrojo);
      if (cola.enviados.empty()) return;
      e = cola.enviados.front();
      cola.enviados.pop_front();
      v = busca_ventana(e->hwnd);
    }
    const LRESULT r = v ? v->procedimiento(e->hwnd, e->mensaje, e->wParam, e->lParam) : 0;
    {
      std::lock_guard<std::mutex> l(registro().cerrojo);
      e->resultado = r;
      e->hecho = true;
    }
    e->remitente->despierta();
  }
}

void publica(Cola& cola, const MSG& msg, bool delante) {
  if (delante)
    cola.publicados.push_front(msg);
  else
    cola.publicados.push_back(msg);
  cola.despierta();
}

}  // namespace bvplataforma
