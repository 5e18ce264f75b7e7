// The stable binary insertion written out literally, as the reference the
// sort tests compare against (O(n^2) moves: small inputs only).
#pragma once
#include <cstdint>
#include <vector>

namespace prueba {

// Inserts `nuevo` among v[0..i-1] by bisection; antes(a, b) is "a goes before b".
template <class T, class Antes>
void inserta(std::vector<T>& v, size_t i, T nuevo, Antes antes) {
  uint32_t lo = 0, hi = static_cast<uint32_t>(i);
  while (lo != hi) {
    uint32_t mid = (lo + hi - 1) / 2;
    if (antes(nuevo, v[mid])) hi = mid;
    else lo = mid + 1;
  }
  for (size_t j = i; j > lo; --j) v[j] = v[j - 1];
  v[lo] = nuevo;
}

template <class Antes>
std::vector<uint32_t> insercion(uint32_t n, Antes antes) {
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; ++i) inserta(v, i, i, antes);
  return v;
}

}  // namespace prueba
