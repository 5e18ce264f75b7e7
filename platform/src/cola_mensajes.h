// Internals of the message layer: the per-thread queue, the window table and
// the one lock that guards both. Used by every source of platform/; the
// public calls are in bv_ventanas.h.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bv_ventanas.h"

namespace bvplataforma {

struct Cola;

// A message sent from another thread, waiting for the owner to run it.
struct Envio {
  HWND hwnd;
  UINT mensaje;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT resultado = 0;
  bool hecho = false;
  std::shared_ptr<Cola> remitente;
};

using Reloj = std::chrono::steady_clock;

// A timer of a thread: WM_TIMER for (hwnd, id) once `vence` has passed.
struct Temporizador {
  HWND hwnd;
  UINT_PTR id;
  UINT periodo_ms;
  TIMERPROC funcion;
  Reloj::time_point vence;
};

// One thread's queue. Fields other than `id`, `escape_pendiente` and `fd` are
// guarded by cerrojo(); the wake-up (despierta) needs no lock.
struct Cola {
  DWORD id = 0;
  std::deque<MSG> publicados;
  std::deque<std::shared_ptr<Envio>> enviados;
  std::deque<Temporizador> temporizadores;
  UINT_PTR siguiente_temporizador = 1;     // ids of thread timers (hwnd NULL)
  bool salir = false;
  int codigo_salida = 0;
  bool cerrada = false;                    // the thread has ended
  std::atomic<bool> escape_pendiente{false};
  int fd = -1;                             // eventfd that wakes the owner; -1: none (polls instead)
  // Input state of the thread's windows (owner thread only).
  HWND foco = nullptr;
  HWND captura = nullptr;
  HWND bajo_puntero = nullptr;             // window of the last mouse event
  HCURSOR cursor = nullptr;
  bool cursor_fijado = false;              // SetCursor was called (else the class cursor)
  DWORD pos_mensaje = 0;                   // GetMessagePos
  std::vector<HWND> por_pintar;            // windows with an invalid area, guarded by cerrojo()

  Cola();
  ~Cola();
  Cola(const Cola&) = delete;
  Cola& operator=(const Cola&) = delete;
  // Async-signal-safe; errno is preserved.
  void despierta() const;
  // Blocks until despierta() was called since the last wait, or for at most
  // `limite_ms` milliseconds when it is not negative (briefly without an eventfd).
  void espera(int limite_ms = -1) const;
};

struct Clase;
struct Lienzo;

// A window. The fields after `destruyendo` belong to windows made by
// CreateWindowExW (classes, styles, geometry, ...); a window of
// bv_crea_ventana leaves them empty. They are read and written on the owner
// thread, under cerrojo() when another thread may look (the table, the slots).
struct Ventana {
  WNDPROC procedimiento = nullptr;
  void* usuario = nullptr;
  std::shared_ptr<Cola> dueno;
  bool destruyendo = false;

  std::shared_ptr<Clase> clase;          // null: a window of bv_crea_ventana
  HWND propia = nullptr;                 // its own handle
  DWORD estilo = 0, estilo_ext = 0;
  UINT_PTR id = 0;                       // control id of a child window
  HWND padre = nullptr;                  // parent (child windows)
  HWND dueno_ventana = nullptr;          // owner (top-level windows)
  std::vector<LONG_PTR> extra;           // window-long slots (cbWndExtra / 8)
  LONG_PTR datos_usuario = 0;            // GWLP_USERDATA
  std::u16string texto;
  RECT rect{};                           // child: in the parent's client area; top-level: client area on screen
  bool visible = false, activa = true;
  bool minimizada = false;
  std::vector<HWND> hijos;               // children in creation order
  Lienzo* lienzo = nullptr;              // back end (gtk_fondo.cpp); null without a display
};

std::mutex& cerrojo();
// The calling thread's queue, created and registered on first use; null only
// when memory is short.
std::shared_ptr<Cola> cola_propia();
// With cerrojo() held: the queue of a live thread, or null.
std::shared_ptr<Cola> busca_cola(DWORD id);
// With cerrojo() held: the window table.
std::shared_ptr<Ventana> busca_ventana(HWND hwnd);
// With cerrojo() held: every window of a thread.
std::vector<std::shared_ptr<Ventana>> ventanas_de(const Cola& cola);
// A message stamped with the time and the last known pointer position.
MSG mensaje_de(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam);
// The pointer position last seen by the layer (any thread).
POINT ultima_posicion();
void anota_posicion(POINT p);
HWND registra_ventana(std::shared_ptr<Ventana> v);
void borra_ventana(HWND hwnd);

DWORD milisegundos();
// Runs every message other threads sent to `cola` (the caller's own queue),
// without the lock held during the procedures.
void atiende_enviados(Cola& cola);
// With cerrojo() held: queues a posted message and wakes the owner.
void publica(Cola& cola, const MSG& msg, bool delante = false);

// Whether a message passes a PeekMessageA filter (window and code range).
bool pasa_filtro(const MSG& m, HWND hwnd, UINT minimo, UINT maximo);

// Timers (temporizadores.cpp); all with cerrojo() held.
// The WM_TIMER of the earliest due timer that passes the filter, re-armed when `quita`.
bool toma_temporizador(Cola& cola, HWND hwnd, UINT minimo, UINT maximo, bool quita, MSG* msg);
// Milliseconds until the next timer of the queue is due (0 when one is), -1 with none.
int ms_hasta_temporizador(const Cola& cola);
void borra_temporizadores(Cola& cola, HWND hwnd);
// The callback of the live timer (hwnd, id) when it is `funcion`, else null.
TIMERPROC funcion_temporizador(const Cola& cola, HWND hwnd, UINT_PTR id, TIMERPROC funcion);

}  // namespace bvplataforma
