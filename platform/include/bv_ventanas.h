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
typedef intptr_t LONG_PTR;
typedef int32_t LONG;
typedef uint16_t WORD;
typedef uint16_t ATOM;
typedef uint8_t BYTE;
typedef int16_t SHORT;

// Points and rectangles in pixels, with the layouts callers know.
typedef struct tagPOINT {
  LONG x, y;
} POINT;
typedef struct tagRECT {
  LONG left, top, right, bottom;
} RECT;
typedef struct tagSIZE {
  LONG cx, cy;
} SIZE;

typedef LRESULT (*WNDPROC)(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam);
// Timer callback: (window or NULL, WM_TIMER, timer id, milliseconds of the monotonic clock).
typedef void (*TIMERPROC)(HWND hwnd, UINT mensaje, UINT_PTR id, DWORD tiempo);

typedef struct MSG {
  HWND hwnd;      // target window; NULL for a thread message
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;     // milliseconds of a monotonic clock when the message was queued
  POINT pt;       // pointer position on the screen when the message was queued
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
  WM_MOVE = 0x0003,       // lParam = new client origin (in the parent's client area), signed halves
  WM_SIZE = 0x0005,       // wParam = SIZE_*, lParam = client width | height << 16
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,   // wParam = the window that lost the focus
  WM_KILLFOCUS = 0x0008,  // wParam = the window that gets it
  WM_ENABLE = 0x000A,
  WM_SETTEXT = 0x000C,    // lParam = const char16_t*
  WM_GETTEXT = 0x000D,    // wParam = capacity in units, lParam = char16_t*; returns the length copied
  WM_GETTEXTLENGTH = 0x000E,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,      // DefWindowProcA destroys the window
  WM_QUIT = 0x0012,       // wParam = exit code of PostQuitMessage
  WM_ERASEBKGND = 0x0014, // wParam = HDC; DefWindowProc fills with the class background
  WM_SHOWWINDOW = 0x0018,
  WM_SETCURSOR = 0x0020,  // wParam = window under the pointer, lParam = hit code | mouse message << 16
  WM_NOTIFY = 0x004E,     // wParam = control id, lParam = NMHDR*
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
  WM_MOUSEWHEEL = 0x020A,  // wParam = key flags | signed delta << 16, lParam = SCREEN position
  WM_CAPTURECHANGED = 0x0215,  // lParam = the window that takes the capture (or NULL)
  WM_USER = 0x0400,
};

// Key flags of the mouse messages (low word of wParam).
enum { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008, MK_MBUTTON = 0x0010 };
enum { WHEEL_DELTA = 120 };
// WM_SIZE kinds, hit codes.
enum { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum { HTCLIENT = 1 };

// Halves of a WPARAM or LPARAM; the signed ones for positions and wheel deltas.
#define LOWORD(l) ((WORD)((uintptr_t)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((uintptr_t)(l) >> 16) & 0xFFFF))
#define GET_X_LPARAM(l) ((int)(SHORT)LOWORD(l))
#define GET_Y_LPARAM(l) ((int)(SHORT)HIWORD(l))
#define GET_WHEEL_DELTA_WPARAM(w) ((SHORT)HIWORD(w))
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
#define MAKELPARAM(a, b) ((LPARAM)(DWORD)MAKELONG(a, b))
#define MAKEWPARAM(a, b) ((WPARAM)(DWORD)MAKELONG(a, b))

// Virtual keys.
enum {
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_DELETE = 0x2E,
  VK_F1 = 0x70,
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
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

// ==== Windows with classes ======================================================
// Windows made by CreateWindowExW have a class, styles, an id, a parent or an
// owner, window-long slots, a text and a rectangle. With a display (GTK 3 back
// end, docs/platform.md) top-level and popup windows are real windows, child
// windows are placed inside their parent, and the standard control classes
// (bv_controles.h) are the toolkit's own widgets. Without a display
// (bv_inicia_interfaz FALSE) creation fails for every class.

typedef struct BVInstancia* HINSTANCE;
typedef struct BVMenu* HMENU;
typedef struct BVCursor* HCURSOR;
typedef HCURSOR HICON;
typedef struct BVObjetoGdi* HGDIOBJ;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HFONT;

// Window styles.
enum {
  WS_OVERLAPPED = 0x00000000,
  WS_MAXIMIZEBOX = 0x00010000,
  WS_MINIMIZEBOX = 0x00020000,
  WS_THICKFRAME = 0x00040000,
  WS_SYSMENU = 0x00080000,
  WS_BORDER = 0x00800000,
  WS_CAPTION = 0x00C00000,
  WS_DISABLED = 0x08000000,
  WS_VISIBLE = 0x10000000,
  WS_CHILD = 0x40000000,
};
#define WS_POPUP 0x80000000u
#define WS_OVERLAPPEDWINDOW (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
enum { WS_EX_TOOLWINDOW = 0x00000080, WS_EX_LAYERED = 0x00080000 };
#define CW_USEDEFAULT ((int)0x80000000)

// Class styles.
enum { CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008 };

typedef struct tagWNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;          // bytes of window-long slots, 8 per slot (offsets 0, 8, ...)
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;         // class cursor (NULL: the arrow)
  HBRUSH hbrBackground;    // WM_ERASEBKGND fill (NULL: none)
  const char16_t* lpszMenuName;
  const char16_t* lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW;

// What WM_CREATE carries in lParam for a window of CreateWindowExW.
typedef struct tagCREATESTRUCTW {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  const char16_t* lpszName;
  const char16_t* lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW;

#define MAKEINTATOM(a) ((const char16_t*)(uintptr_t)(WORD)(a))

// Registers a class; its atom (never 0 on success), 0 for a name already
// registered, a NULL procedure or name. Atoms are process-wide.
BV_EXPORT ATOM RegisterClassExW(const WNDCLASSEXW* clase);
// The class name of a window into buffer (capacity units, terminated); its length, 0 on failure.
BV_EXPORT int GetClassNameW(HWND hwnd, char16_t* buffer, int capacidad);

// Creates a window of a registered class (name or MAKEINTATOM). With WS_CHILD,
// `padre` is the parent and `menu` is the control id ((HMENU)id); without it,
// `padre` is the owner. x, y, ancho, alto: for a child, its place in the
// parent's client area; for a top-level window, its client area on the screen
// (CW_USEDEFAULT: 0 or 640x480). Negative sizes are taken as 0. Sends
// WM_CREATE (lParam = CREATESTRUCTW*; -1 refuses the window); WS_VISIBLE shows it.
// NULL: unknown class, a parent of another thread, no display, or lack of memory.
BV_EXPORT HWND CreateWindowExW(DWORD estilo_ext, const char16_t* clase, const char16_t* texto, DWORD estilo,
                               int x, int y, int ancho, int alto, HWND padre, HMENU menu, HINSTANCE instancia,
                               void* parametro);
// Destroys the window with its children and the windows it owns: WM_DESTROY
// to the window, then to each child (depth first); releases capture and
// focus held by them, stops their timers; messages still queued for them go
// to nobody. Owner thread only.
BV_EXPORT BOOL DestroyWindow(HWND hwnd);
// The default procedure of windows with classes: WM_CLOSE destroys, WM_PAINT
// validates, WM_ERASEBKGND fills with the class background, WM_SETCURSOR and
// WM_MOUSEWHEEL go to the parent first, WM_SETTEXT/WM_GETTEXT keep the text.
BV_EXPORT LRESULT DefWindowProcW(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam);
BV_EXPORT LRESULT CallWindowProcW(WNDPROC procedimiento, HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam);
#define SendMessageW SendMessageA
#define PostMessageW PostMessageA

// Window-long slots: offsets 0, 8, ... below cbWndExtra, and these indexes.
enum {
  GWLP_WNDPROC = -4,
  GWLP_HINSTANCE = -6,
  GWLP_HWNDPARENT = -8,   // the parent of a child window, the owner of a top-level one
  GWL_ID = -12,
  GWL_STYLE = -16,
  GWL_EXSTYLE = -20,
  GWLP_USERDATA = -21,
};
// 0 for an invalid handle or index (an offset not below cbWndExtra).
BV_EXPORT LONG_PTR GetWindowLongPtrW(HWND hwnd, int indice);
// Returns the previous value. GWLP_WNDPROC subclasses the window; GWL_ID
// changes the id; GWLP_HWNDPARENT changes the owner of a top-level window.
BV_EXPORT LONG_PTR SetWindowLongPtrW(HWND hwnd, int indice, LONG_PTR valor);
BV_EXPORT LONG GetWindowLongW(HWND hwnd, int indice);
#define GetWindowLongPtrA GetWindowLongPtrW
#define SetWindowLongPtrA SetWindowLongPtrW
#define GetWindowLongA GetWindowLongW

BV_EXPORT HWND GetParent(HWND hwnd);  // the parent of a child, NULL for a top-level window
enum { GW_OWNER = 4, GW_CHILD = 5 };
BV_EXPORT HWND GetWindow(HWND hwnd, UINT relacion);
BV_EXPORT HWND GetDlgItem(HWND padre, int id);  // the first child with that id
BV_EXPORT int GetDlgCtrlID(HWND hwnd);

// Text: the caption of a top-level window, the text of an edit box, ...
BV_EXPORT BOOL SetWindowTextW(HWND hwnd, const char16_t* texto);
// Copies at most capacidad-1 units and a terminator; returns the units copied.
BV_EXPORT int GetWindowTextW(HWND hwnd, char16_t* buffer, int capacidad);
// The same as UTF-8 bytes, never splitting a character; returns the bytes copied.
BV_EXPORT int GetWindowTextA(HWND hwnd, char* buffer, int capacidad);
BV_EXPORT int GetWindowTextLengthW(HWND hwnd);

enum { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_MAXIMIZE = 3, SW_SHOW = 5, SW_MINIMIZE = 6,
       SW_RESTORE = 9 };
BV_EXPORT BOOL ShowWindow(HWND hwnd, int orden);  // whether it was visible before
BV_EXPORT BOOL IsWindowVisible(HWND hwnd);
// Returns whether it was disabled before; sends WM_ENABLE on a change.
BV_EXPORT BOOL EnableWindow(HWND hwnd, BOOL activar);
BV_EXPORT BOOL IsWindowEnabled(HWND hwnd);

// ---- Geometry ----------------------------------------------------------------
// Negative widths and heights are taken as 0. A change of size sends WM_SIZE,
// a move WM_MOVE, both before the call returns; the new area is invalidated
// (all of it with repintar, else only what was uncovered).
BV_EXPORT BOOL MoveWindow(HWND hwnd, int x, int y, int ancho, int alto, BOOL repintar);
enum { SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
       SWP_NOACTIVATE = 0x0010 };
BV_EXPORT BOOL SetWindowPos(HWND hwnd, HWND despues, int x, int y, int ancho, int alto, UINT opciones);
typedef struct BVDiferido* HDWP;
// Deferred positions, applied together by EndDeferWindowPos. DeferWindowPos
// returns NULL (and frees the record) for an invalid window.
BV_EXPORT HDWP BeginDeferWindowPos(int reservadas);
BV_EXPORT HDWP DeferWindowPos(HDWP diferido, HWND hwnd, HWND despues, int x, int y, int ancho, int alto,
                              UINT opciones);
BV_EXPORT BOOL EndDeferWindowPos(HDWP diferido);
// Screen rectangle of the window (for a top-level window its frame when the
// back end knows it, else the client area).
BV_EXPORT BOOL GetWindowRect(HWND hwnd, RECT* rect);
BV_EXPORT BOOL GetClientRect(HWND hwnd, RECT* rect);  // 0, 0, width, height
BV_EXPORT BOOL ScreenToClient(HWND hwnd, POINT* punto);
BV_EXPORT BOOL ClientToScreen(HWND hwnd, POINT* punto);
typedef struct tagWINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;  // SW_SHOWMINIMIZED while the (top-level) window is minimised, else SW_SHOWNORMAL or SW_MAXIMIZE
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
} WINDOWPLACEMENT;
BV_EXPORT BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* colocacion);

// ---- Input -------------------------------------------------------------------
// Focus: the window that receives the key messages (WM_KEYDOWN, WM_KEYUP) of
// its thread. SetFocus sends WM_KILLFOCUS to the old one and WM_SETFOCUS to
// the new one; returns the old one.
BV_EXPORT HWND SetFocus(HWND hwnd);
BV_EXPORT HWND GetFocus(void);
// Capture: every mouse message of the thread goes to that window, in its
// client coordinates, wherever the pointer is. Taking or releasing it sends
// WM_CAPTURECHANGED to the window that loses it.
BV_EXPORT HWND SetCapture(HWND hwnd);
BV_EXPORT BOOL ReleaseCapture(void);
BV_EXPORT HWND GetCapture(void);
BV_EXPORT BOOL GetCursorPos(POINT* punto);
BV_EXPORT BOOL SetCursorPos(int x, int y);
// Bit 15 set (a negative value) while the key is down.
BV_EXPORT SHORT GetAsyncKeyState(int tecla);
// Position (signed screen halves) of the pointer when the last message taken
// by GetMessageA/PeekMessageA(PM_REMOVE) on this thread was queued.
BV_EXPORT DWORD GetMessagePos(void);

// ---- The display -------------------------------------------------------------
// Opens the display once per process (from the thread that becomes the
// window thread: only it can create windows with classes). FALSE when there
// is none (no DISPLAY, or it cannot be opened); idempotent.
BV_EXPORT BOOL bv_inicia_interfaz(void);
// Lets the display catch up: sends what is pending and handles every event it
// has already delivered (turned into messages of the queues), without waiting
// for new ones. For tests and start-up.
BV_EXPORT void bv_sincroniza_interfaz(void);
// Opacity of a layered window (alpha 0-255 with LWA_ALPHA); the colour key is not supported.
enum { LWA_COLORKEY = 1, LWA_ALPHA = 2 };
BV_EXPORT BOOL SetLayeredWindowAttributes(HWND hwnd, DWORD color_clave, BYTE alfa, DWORD opciones);

// ---- Message boxes -----------------------------------------------------------
enum { MB_OK = 0, MB_OKCANCEL = 1, MB_YESNO = 4, MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20,
       MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40 };
enum { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
// A modal box owned by `dueno`; messages of the thread go on being dispatched
// while it is shown. Returns the button pressed (IDOK, IDCANCEL, ...); 0 without a display.
BV_EXPORT int MessageBoxW(HWND dueno, const char16_t* texto, const char16_t* titulo, UINT tipo);
// For tests: with a non-zero answer, MessageBoxW shows nothing and returns it
// at once; every box is counted and its text kept (bv_ultima_caja copies the
// last one, terminated, and returns the count of boxes so far). 0 restores
// real boxes.
BV_EXPORT void bv_cajas_automaticas(int respuesta);
BV_EXPORT unsigned bv_ultima_caja(char16_t* texto, int capacidad);
