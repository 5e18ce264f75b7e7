// The exits of a run and its successful end (salidas.cpp).
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// Ends the run through the exit `fin` (never Fin::kSigue): message, log line,
// clean-up (joint-adjustment blocks, block graphic, log flush, memory list).
// Returns the status word.
int32_t termina(EstadoAjuste& e, Fin fin);

// The successful end: hand-over, release, message 27 (status 0) or 32 (101).
int32_t termina_bien(EstadoAjuste& e);

// User abort at a pump point: the stage name goes to the buffer from its third
// unit on; returns Fin::kUsuario for the caller to pass up.
Fin aborto_usuario(EstadoAjuste& e, const char16_t* etapa);

}  // namespace blockadj
