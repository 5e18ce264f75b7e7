// BVcrt number format: the one text of a double in every report and log,
// locale-independent and exact (the digits are the correctly rounded decimal
// value of the binary double). The rules, with examples: docs/number-format.md.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"

// Largest decimal count and significant-figure count honoured; larger
// requests are clamped to these (they are already beyond a double's precision).
inline constexpr uint32_t kBvMaxDecimales = 40;
inline constexpr uint32_t kBvMaxCifras = 40;
// Enough for any text str8___double produces, terminator included.
inline constexpr size_t kBvTextoNumeroMax = 400;

// Formats v as a stream with these fields would (formato flags of
// flujo_salida.h: bit 0 trim, bit 2 significant figures, bit 4 TeX exponent
// form; signo 0 = none). Writes at most `capacidad` bytes including the
// terminator (nothing when capacidad is 0; a cut text stays NUL-terminated)
// and returns the length of the full text, as snprintf does: the text was
// complete when the result is below capacidad.
BV_EXPORT size_t str8___double(char* dst, size_t capacidad, double v, uint32_t formato,
                               uint32_t decimales, uint32_t cifras, uint8_t signo);
