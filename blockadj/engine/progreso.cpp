// Progress texts and the user-abort pump (progreso.h).
#include "progreso.h"

#include "ejecucion.h"
#include "mensajes_ajuste.h"

#if __has_include("bv_ventanas.h")
#include "bv_ventanas.h"
// Connects a run with its host window: texts go out through SendMessageA, and the cancel pump
// reads the calling thread's queue. Both need the window header; without it nothing is sent and
// the pump reports no cancellation.
#define BLOCKADJ_CON_VENTANAS 1
#endif

namespace blockadj {

namespace {
constexpr int kMensajesPorBombeo = 4;
}

void envia_mensaje_progreso(void* ventana, uint32_t mensaje, const char16_t* texto) {
#ifdef BLOCKADJ_CON_VENTANAS
  if (ventana == nullptr) return;
  SendMessageA(reinterpret_cast<HWND>(ventana), mensaje, 0, reinterpret_cast<LPARAM>(texto));
#else
  (void)ventana;
  (void)mensaje;
  (void)texto;
#endif
}

int32_t comprueba_cancelacion() {
#ifdef BLOCKADJ_CON_VENTANAS
  for (int i = 0; i < kMensajesPorBombeo; ++i) {
    MSG m{};
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return 0;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) return -1;
    if (m.message == WM_QUIT) {
      // Taking WM_QUIT off the queue would hide it from the host's own loop, so it is posted again
      // with its exit code.
      PostQuitMessage(static_cast<int>(m.wParam));
      return -1;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
#endif
  return 0;
}

const char16_t* texto_paso(int idioma, uint32_t fase) {
  // The next call on the same thread overwrites the text.
  thread_local char16_t buffer[64];
  bvtexto::TextoAcotado(buffer, 64).agrega(mensaje(idioma, kMensajePasoDelAjuste)).agrega_numero(fase);
  return buffer;
}

void progreso(EstadoAjuste& e, const char16_t* texto) {
  envia_mensaje_progreso(e.argumentos.ventana, e.argumentos.mensaje_progreso, texto);
}

}  // namespace blockadj
