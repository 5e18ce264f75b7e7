// The native side of the managed DllImports (FormSub.Nativo): the form's
// notices to its owner go through our platform layer, and the form's window is
// registered there as a foreign window whose messages are handed to the form's
// thread (FormSub.Anfitrion.Entrega posts them with BeginInvoke).
#include "bv_ventanas.h"
#include "bv_ventanas_ajenas.h"
#include "runtime_mono.h"

namespace {

BOOL entrega_al_formulario(HWND, UINT mensaje, WPARAM wParam, LPARAM lParam, void* datos) {
  intptr_t registro = reinterpret_cast<intptr_t>(datos);
  int32_t numero = int32_t(mensaje);
  intptr_t w = intptr_t(wParam);
  intptr_t l = lParam;
  void* args[4] = {&registro, &numero, &w, &l};
  return subformhost::invoca_entero(subformhost::Entrada::Entrega, args) != 0 ? TRUE : FALSE;
}

}  // namespace

BV_EXPORT int32_t subformhost_publica(HWND ventana, int32_t mensaje, intptr_t wParam, intptr_t lParam) {
  return PostMessageA(ventana, UINT(mensaje), WPARAM(wParam), lParam);
}

BV_EXPORT intptr_t subformhost_envia(HWND ventana, int32_t mensaje, intptr_t wParam, intptr_t lParam) {
  return SendMessageA(ventana, UINT(mensaje), WPARAM(wParam), lParam);
}

BV_EXPORT int32_t subformhost_registra_formulario(HWND ventana, intptr_t formulario) {
  return bv_registra_ventana_ajena(ventana, entrega_al_formulario, reinterpret_cast<void*>(formulario));
}

BV_EXPORT void subformhost_quita_formulario(HWND ventana) { bv_quita_ventana_ajena(ventana); }

BV_EXPORT void subformhost_termina_bucle(int32_t hilo) { PostThreadMessageA(DWORD(hilo), WM_QUIT, 0, 0); }

BV_EXPORT void subformhost_atiende_envios(void) {
  MSG m;
  PeekMessageA(&m, BV_SOLO_MENSAJES_HILO, 0, 0, PM_NOREMOVE);
}

BV_EXPORT void subformhost_hilo_listo(void* aviso) { subformhost::hilo_listo(aviso); }
