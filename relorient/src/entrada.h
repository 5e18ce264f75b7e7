// Checks made at every export entry, before anything is changed: host Modelo
// consistency (counts, capacities, pointers, index positions in range) and
// photograph ids (0xFFFFFFFF and ids >= 2^31 are refused). Used by the four
// exports.
#pragma once
#include <cstdint>

#include "relorient.h"

namespace relorient {

// Ids at or above this value are refused: the joins mark points by the
// bitwise complement of their id, and 0xFFFFFFFF is the empty key.
inline constexpr uint32_t kIdLimite = 0x80000000u;

// true when the photograph's principal distance is finite and not 0, its
// observation array can be read and every id is below kIdLimite.
bool fotograma_valido(const Fotograma* f);

// true when every count is within its capacity, every array with a count is
// present, every photograph entry points at a valid Fotograma, and every index
// entry, single ray and rejected point names positions in range.
bool modelo_valido(const Modelo* m);

}  // namespace relorient
