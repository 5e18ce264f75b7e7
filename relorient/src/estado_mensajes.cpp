// The one table of relorient status codes and their texts (codes in relorient.h).
#include "relorient.h"

namespace {
// Turns status codes into fixed English texts, from the code alone or from the whole adjustment
// record. The record form defers to the code form except for kRelDivergencia, where it can tell
// the causes apart. The texts are string literals, so the caller must not free them.
constexpr const char* kCodigoDesconocido = "unknown status code";
}

BV_EXPORT const char* relorient_mensaje(int32_t codigo) {
  switch (codigo) {
    case kRelSinMemoria: return "out of memory";
    case kRelExito: return "success";
    case kRelDivergencia: return "diverged, not connected or too few common points";
    case kRelInterseccionDebil: return "a point intersects at a vanishing angle";
    case kRelPocosBuenos: return "fewer good points than the minimum";
    case kRelDetras: return "too many points behind the cameras";
    case kRelEntradaInvalida: return "invalid model or photograph data";
    case kRelMejorInicial: return "no update improved the initial state";
    case kRelMejorNoFinito1: return "diverged; first update kept";
    case kRelMejorNoFinito: return "diverged; best earlier update kept";
    case kRelMejorPeor: return "last update worse; best earlier update kept";
    default: return kCodigoDesconocido;
  }
}

BV_EXPORT const char* relorient_mensaje_estado(const EstadoAjuste* estado) {
  if (estado == nullptr) return kCodigoDesconocido;
  if (estado->codigo != kRelDivergencia) return relorient_mensaje(estado->codigo);
  // With this code iteraciones may hold a cause set by codigo_sin_conexion instead of a count; a
  // value that is neither cause is read as a true divergence.
  switch (estado->iteraciones) {
    case kRelCausaNoConectado: return "not connected by common points";
    case kRelCausaPocosComunes: return "too few common points";
    default: return "the adjustment diverged";
  }
}
