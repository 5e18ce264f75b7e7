// Natural order of point and photograph names (P9 before P10) and the index
// sorts by name. Numeral runs compare by length first, then numeral by numeral,
// so leading zeros count (A007 after A7); a numeral run sorts before any other
// byte at the same place; other bytes compare as unsigned values; a prefix sorts
// first. The order is strict and total: 0 only for identical names.
#pragma once
#include <cstdint>

#include "registros_bloque.h"

extern "C" {

// Negative: a before b; 0: equal; positive: a after b. For numeral runs of
// equal length the result is the byte difference at their first difference
// (P3 against P1 gives 2). Names must not be null.
int compara_nombres_natural(const char* a, const char* b);

// indices := 0..n-1 in natural order of the names; the name address is the
// first field of each record (`paso` bytes apart). Stable: equal names keep
// their input order. n = 0 writes nothing.
void ordena_indices_nombre(const void* registros, uint32_t n, uint32_t paso, uint32_t* indices);

// As ordena_indices_nombre for 112-byte centre records whose first field points
// to a record (the matched photograph) whose own first field is the name.
void ordena_indices_nombre_centros(const RegistroCentro* centros, uint32_t n, uint32_t* indices);

}  // extern "C"
