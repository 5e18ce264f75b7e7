// Inside BVcrt: the byte-level steps of a stream shared by the stream writers.
// The callers have checked that the stream is present (not absent, not NULL).
#pragma once
#include <cstddef>
#include <cstdint>

#include "flujo_salida.h"

namespace bvcrt {
// A stream the writers may use: present, and set up by toopen_mixed or
// SetupFormatter (a zero-filled record never opened has no buffer and is
// left alone rather than written through a null pointer or closing fd 0).
inline bool utilizable(const FlujoSalida* s) {
  if (flujo_ausente(s) || s->inicio == nullptr || s->posicion == nullptr || s->fin == nullptr) return false;
  return s->manejador >= kFlujoDescarte || s->manejador <= 0x7FFFFFFFu;
}
// Writes out the buffer, counts it and resets the position (the caller's protocol).
void vacia(FlujoSalida* s);
void pon_bytes(FlujoSalida* s, const void* datos, size_t n);
void pon_byte(FlujoSalida* s, uint8_t b);
}  // namespace bvcrt
