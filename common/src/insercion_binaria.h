// The stable binary insertion that defines every index sort of the library.
// The sorts run a stable O(n log n) sort instead whenever the "goes before"
// test is a strict weak order on their keys (it then yields the same
// permutation); this literal form remains for keys that are not (NaN floats).
#pragma once
#include <cstdint>
#include <cstring>

namespace bv_comun {

// Inserts positions desde..desde+n-1 of the caller's keys one by one into
// indices[0..]: the insertion point among the first i entries is found with
// lo = 0, hi = i, mid = (lo + hi - 1) / 2, hi := mid when antes(new, indices[mid]),
// else lo := mid + 1; entries from lo move up one place. `antes(i, j)` is the
// strict "goes before" test of key i against key j.
template <class Antes>
void inserta_binaria(uint32_t* indices, uint32_t i, uint32_t nuevo, Antes&& antes) {
  uint64_t lo = 0, hi = i;
  while (lo != hi) {
    const uint64_t mid = (lo + hi - 1) / 2;
    if (antes(nuevo, indices[mid])) hi = mid;
    else lo = mid + 1;
  }
  std::memmove(indices + lo + 1, indices + lo, (i - lo) * sizeof *indices);
  indices[lo] = nuevo;
}

template <class Antes>
void ordena_insercion_binaria(uint32_t* indices, uint32_t n, Antes&& antes) {
  for (uint32_t i = 0; i < n; ++i) inserta_binaria(indices, i, i, antes);
}

}  // namespace bv_comun
