// The call's allocations and its texts (contexto.h, salidas_mensaje.h).
#include "contexto.h"

#include "BVcrt.h"
#include "cadenas16.h"
#include "mensajes_semejanza.h"
#include "salidas_mensaje.h"

namespace ptransform {

// Ties the call's memory to its allocation list and composes the caller's message within its fixed
// capacity. Blocks obtained here are released through the list, not one by one. Notes gather in
// the context until the final text is built.
void* reserva(Contexto& c, size_t bytes) {
  void* p = bv_malloc(bytes);
  if (!p) return nullptr;
  // On failure the list frees the block itself.
  if (addto_delete(c.lista, p) != 0) return nullptr;
  return p;
}

bool registra_celda(Contexto& c, void** celda) { return addto_delete_ind(c.lista, celda) == 0; }

// Each note starts with its own line break, so the finished text and the notes can be joined
// without a separator.
void agrega_nota(Contexto& c, const char16_t* texto, const char16_t* texto16, const char* texto8) {
  const size_t usado = strlen16(c.notas);
  char16_t* fin = strbuild16(c.notas + usado, kCapacidadMensaje - usado, nullptr, u"\n", texto,
                             texto16 ? texto16 : u"", nullptr);
  if (texto8) {
    const size_t resto = kCapacidadMensaje - size_t(fin - c.notas);
    str16___str8(fin, resto, texto8, nullptr);
  }
}

// Reads the message first, so the buffer must already be terminated; earlier text is kept below
// the error.
int sin_memoria(Contexto& c) {
  const char16_t* e5 = mensaje_semejanza(kMsjSinMemoria, c.idioma);
  if (c.mensaje[0] == 0) copia_cadena16(c.mensaje, kCapacidadMensaje, e5);
  else antepone_dos_cadenas16(e5, u"\n\n", c.mensaje, kCapacidadMensaje);
  return kSemejanzaSinMemoria;
}

void copia_cadena_mensaje(Contexto& c, const char16_t* texto) { copia_cadena16(c.mensaje, kCapacidadMensaje, texto); }

// Replaces whatever the message held, so notes must be added before this call.
void mensaje_final(Contexto& c) {
  strbuild16(c.mensaje, kCapacidadMensaje, nullptr, mensaje_semejanza(kMsjTerminado, c.idioma), c.notas, nullptr);
}

}  // namespace ptransform
