// How an export call ends: code 1 with its cause, and the failures after
// which modfot and modmod leave their models as on entry. Used by the four
// exports; the codes themselves are in relorient.h.
#pragma once
#include <cstdint>

#include "relorient.h"

namespace relorient {

// Code 1 with its cause (kRelCausaNoConectado or kRelCausaPocosComunes) in
// e->iteraciones; returns the code for the caller to pass up.
inline int32_t codigo_sin_conexion(EstadoAjuste* e, int32_t causa) {
  e->iteraciones = causa;
  return kRelDivergencia;
}

// Out of memory, code 1 and invalid input leave the models as on entry.
inline bool restaura_modelos(int32_t codigo) {
  return codigo == kRelSinMemoria || codigo == kRelDivergencia || codigo == kRelEntradaInvalida;
}

}  // namespace relorient
