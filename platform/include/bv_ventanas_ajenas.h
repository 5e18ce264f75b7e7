// Foreign windows: windows of another toolkit in this process (a managed
// form's X window) that this layer's PostMessageA and SendMessageA reach
// through a deliverer of the toolkit's own. Behaviour: docs/platform.md.
#pragma once

#include "bv_ventanas.h"

// Hands one message to the foreign window's toolkit (from the sender's
// thread; it must not wait for the window's thread). TRUE when accepted.
typedef BOOL (*BVEntregaAjena)(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam, void* datos);

// Makes `hwnd` (a handle of the other toolkit) a foreign window of this
// layer: PostMessageA to it calls entrega(hwnd, ..., datos) and returns its
// result; SendMessageA to it delivers the message the same way, as a post,
// and returns 0 (a call that waited for the other toolkit's thread could
// deadlock with that thread's own sends to us). A new registration of the
// same handle replaces the old one. FALSE for NULL arguments, a handle that
// is one of this layer's live windows, or lack of memory.
BV_EXPORT BOOL bv_registra_ventana_ajena(HWND hwnd, BVEntregaAjena entrega, void* datos);
// Ends the registration; waits for a delivery to that window in progress on
// another thread, so `datos` may be released once it returns. Unknown: nothing.
BV_EXPORT void bv_quita_ventana_ajena(HWND hwnd);
