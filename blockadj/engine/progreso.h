// Progress texts to the host window and the user-abort pump of a run, over the
// platform's window messages.
#pragma once
#include <cstdint>

namespace blockadj {

// One SendMessageA(window, message number, 0, text); no result. Null window: nothing.
void envia_mensaje_progreso(void* ventana, uint32_t mensaje, const char16_t* texto);

// Takes at most 4 messages of the calling thread's queue: empty queue -> 0;
// Esc key-down -> -1 at once; WM_QUIT -> posted again, -1; any other message is
// translated and dispatched, and after the fourth the pump returns 0.
int32_t comprueba_cancelacion();

// "Adjustment: Step " + the phase index, in a per-thread buffer that stays valid
// while the window handles it.
const char16_t* texto_paso(int idioma, uint32_t fase);

}  // namespace blockadj
