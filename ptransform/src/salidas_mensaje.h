// The caller's message buffer (contexto.cpp): every text of a call reaches it
// through these, bounded by kCapacidadMensaje.
#pragma once

#include "contexto.h"

namespace ptransform {

// The no-memory exit's text: entry 5 alone when the buffer is empty, else
// entry 5 and two line feeds in front of what it holds. Returns -2.
int sin_memoria(Contexto& c);

// The buffer := texto.
void copia_cadena_mensaje(Contexto& c, const char16_t* texto);

// The final text of a call that ran to its end: entry 4, then the notes.
void mensaje_final(Contexto& c);

}  // namespace ptransform
