// bininfo: the binary result file of a block adjustment
// (docs/formats/bnf.md), written from the result set the run hands to the
// host (include/conjunto_resultados.h).
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "conjunto_resultados.h"

// Results of escribe_ficherobnf (1 to 4 are the open codes of the streams).
inline constexpr int32_t kBnfEscrito = 0;
inline constexpr int32_t kBnfSinMemoria = -2;
inline constexpr int32_t kBnfMalformado = 9;  // a block of unknown kind, or no data for a non-zero count

// Writes the set into `ruta`: beside it first, renamed over it only when
// complete (a failure leaves no half file and an existing file as it was).
// Names become pool offsets, the system its fields, reserved bytes 0.
// Returns 0; -2 out of memory; 1 unknown open error, 2 invalid name,
// 3 no more files, 4 writing not allowed; 5 a write failed, 6 the device is
// full, 7 closing failed; 9 a malformed set.
BV_EXPORT int32_t escribe_ficherobnf(const char16_t* ruta, const ConjuntoResultados* conjunto);
