// Inside BVcrt: the byte-level steps of a stream shared by the stream writers.
// The callers have checked that the stream is present (not absent, not NULL).
#pragma once
#include <cstddef>
#include <cstdint>

#include "flujo_salida.h"

namespace bvcrt {
// Writes out the buffer, counts it and resets the position (the caller's protocol).
void vacia(FlujoSalida* s);
void pon_bytes(FlujoSalida* s, const void* datos, size_t n);
void pon_byte(FlujoSalida* s, uint8_t b);
}  // namespace bvcrt
