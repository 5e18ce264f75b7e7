// Window messages of our platform layer: opaque windows with a procedure, one
// message queue per thread, and the send/post/peek calls in the shape the
// computing and window modules expect. Behaviour and limits: docs/platform.md.
#pragma once
#include <stdint.h>

#include "bv_export.h"

typedef struct BVVentana* HWND;  // opaque: a number of this layer, never dereferenced
typedef uint32_t UINT;
typedef uint32_t DWORD;          // also thread ids of this layer (see GetCurrentThreadId)
typedef int BOOL;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

typedef uintptr_t UINT_PTR;

typedef LRESULT (*WNDPROC)(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam);
// Timer callback: (window or NULL, WM_TIMER, timer id, milliseconds of the monotonic clock).
typedef void (*TIMERPROC)(HWND hwnd, UINT mensaje, UINT_PTR id, DWORD tiempo);

typedef struct MSG {
  HWND hwnd;      // target window; NULL for a thread message
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;     // milliseconds of a monotonic clock when the message was queued
} MSG;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Message codes (values as the callers know them).
enum {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,     // sent by bv_crea_ventana; lParam = the user pointer; -1 refuses
  WM_DESTROY = 0x0002,    // sent by bv_destruye_ventana before the handle dies
  WM_SIZE = 0x0005,
  WM_CLOSE = 0x0010,      // DefWindowProcA destroys the window
  WM_QUIT = 0x0012,       // wParam = exit code of PostQuitMessage
  WM_KEYDOWN = 0x0100,    // wParam = virtual key, lParam = repeat count | scan code << 16
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,       // wParam = character code (posted by TranslateMessage)
  WM_COMMAND = 0x0111,
  WM_TIMER = 0x0113,      // wParam = timer id, lParam = its callback or 0
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MOUSEWHEEL = 0x020A,
  WM_USER = 0x0400,
};

// Virtual keys.
enum {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
};

// PeekMessageA flags, and the filter that selects thread messages only.
enum { PM_NOREMOVE = 0x0000, PM_REMOVE = 0x0001 };
#define BV_SOLO_MENSAJES_HILO ((HWND)(intptr_t)-1)

// ---- Threads -----------------------------------------------------------------
// Id (never 0) of the calling thread in this layer; the first call of a thread
// into the layer gives it its message queue. Ids are not reused.
BV_EXPORT DWORD GetCurrentThreadId(void);

// ---- Windows -----------------------------------------------------------------
// Creates a window owned by the calling thread (its messages go to that
// thread's queue) whose procedure is `procedimiento`; `usuario` is borrowed and
// returned by bv_datos_ventana. WM_CREATE is sent first; a procedure that
// returns -1 to it refuses the window. Returns NULL on a NULL procedure, a
// refusal or lack of memory.
BV_EXPORT HWND bv_crea_ventana(WNDPROC procedimiento, void* usuario);
// Sends WM_DESTROY, then the handle stops being valid; messages still queued
// for it are dispatched to nobody. Only the owner thread may destroy a window
// (FALSE otherwise, or for an invalid handle).
BV_EXPORT BOOL bv_destruye_ventana(HWND hwnd);
// The user pointer given at creation; NULL for an invalid handle.
BV_EXPORT void* bv_datos_ventana(HWND hwnd);
BV_EXPORT BOOL IsWindow(HWND hwnd);
// Default handling: WM_CLOSE destroys the window; everything else returns 0.
BV_EXPORT LRESULT DefWindowProcA(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam);

// ---- Sending and posting -----------------------------------------------------
// Calls the window's procedure and returns its result. From the owner thread
// the call is direct; from another thread the message is queued to the owner,
// which runs it inside its next PeekMessageA/GetMessageA (or while it waits in
// a SendMessageA of its own), and the caller waits for it, meanwhile serving
// messages sent to its own thread. Returns 0 for an invalid handle or when the
// owner thread ends before handling it.
BV_EXPORT LRESULT SendMessageA(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam);
// Queues the message to the window's owner thread (hwnd NULL: to the calling
// thread, as a thread message). FALSE for an invalid handle or lack of memory.
BV_EXPORT BOOL PostMessageA(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam);
// Queues a thread message (hwnd NULL) to the thread with that id; FALSE when
// the thread has no queue (never used the layer, or ended).
BV_EXPORT BOOL PostThreadMessageA(DWORD id_hilo, UINT mensaje, WPARAM wParam, LPARAM lParam);
// Asks the calling thread's loop to end: WM_QUIT (wParam = codigo) is
// delivered once every message posted before it has been taken.
BV_EXPORT void PostQuitMessage(int codigo);

// ---- Taking messages ---------------------------------------------------------
// First serves the messages other threads sent to this thread, then looks for
// the oldest posted message of the calling thread that passes the filter:
//   hwnd NULL any message; BV_SOLO_MENSAJES_HILO thread messages only; a
//   window: messages for that window only;
//   minimo = maximo = 0: every code; otherwise codes in [minimo, maximo].
// WM_QUIT passes every filter, and comes only when no other posted message
// passes it; a due timer's WM_TIMER comes only after both. PM_REMOVE takes the message out, PM_NOREMOVE leaves it (and the
// quit request) in place. TRUE when *msg was filled, FALSE otherwise.
BV_EXPORT BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT minimo, UINT maximo, UINT opciones);
// As PeekMessageA with PM_REMOVE, but waits (also for the next timer) until a
// message passes the filter.
// Returns 0 for WM_QUIT, -1 for an invalid window filter or msg NULL, else 1.
BV_EXPORT BOOL GetMessageA(MSG* msg, HWND hwnd, UINT minimo, UINT maximo);
// WM_KEYDOWN of a key that produces a character (letters as lower case,
// digits, space, return, tab, backspace, Esc) posts WM_CHAR so that it is the
// next message taken; TRUE when it did.
BV_EXPORT BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of msg->hwnd and returns its result; 0 for a thread
// message or an invalid handle. A WM_TIMER whose lParam is the callback of a
// live timer of the calling thread (same window and id) calls that callback
// instead and returns 0; a callback address that no timer holds is never
// called (a posted WM_TIMER cannot make the layer jump to any address).
BV_EXPORT LRESULT DispatchMessageA(const MSG* msg);

// ---- Timers -----------------------------------------------------------------
// Shortest period: shorter ones (0 included) are raised to it.
enum { USER_TIMER_MINIMUM = 10 };
// Starts (or restarts, for the same window and id) a timer of the calling
// thread: WM_TIMER (wParam = id, lParam = funcion) comes every periodo_ms,
// counted from the last time its WM_TIMER was taken with PM_REMOVE. A
// WM_TIMER is produced only when no posted message and no quit request passes
// the filter (timers come last), one per timer however late it is. hwnd must
// be a window of the calling thread (0 otherwise); hwnd NULL makes a thread
// timer with a new id (`id` is ignored), the value returned. With a window,
// returns id, or 1 for id 0. 0 on failure.
BV_EXPORT UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodo_ms, TIMERPROC funcion);
// Stops the timer; TRUE when it existed. Destroying a window stops its timers.
BV_EXPORT BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- Esc from a signal handler -----------------------------------------------
// A prepared notice that puts an Esc key-down (WM_KEYDOWN, VK_ESCAPE, hwnd NULL,
// lParam 0x00010001) into a thread's queue. bv_aviso_escape_envia is
// async-signal-safe (an atomic flag and a write to an eventfd): call it from a
// SIGINT handler. The key-down enters the queue, behind the messages already
// posted, at the thread's next PeekMessageA/GetMessageA, and wakes a waiting
// GetMessageA; notices sent before the thread looks collapse into one.
typedef struct BVAvisoEscape BVAvisoEscape;
// NULL when the thread has no queue or memory is short.
BV_EXPORT BVAvisoEscape* bv_aviso_escape_crea(DWORD id_hilo);
BV_EXPORT void bv_aviso_escape_envia(BVAvisoEscape* aviso);  // NULL: nothing
// Remove the signal handler before destroying the notice. NULL is accepted.
BV_EXPORT void bv_aviso_escape_destruye(BVAvisoEscape* aviso);
