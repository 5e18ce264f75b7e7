// Arrays of the adjustment from the run's memory list: zero-filled, none for
// a count of 0 (nothing reads an array a configuration does not need).
#pragma once
#include <cstddef>
#include <cstring>

#include "ejecucion.h"

namespace blockadj {

// p := a registered block of n zeroed elements (null for n = 0). False when
// memory ran out (the caller takes the out-of-memory exit).
template <typename T>
bool pide(EstadoAjuste& e, T*& p, size_t n) {
  p = nullptr;
  if (n == 0) return true;
  if (n > SIZE_MAX / sizeof(T)) return false;
  p = static_cast<T*>(reserva(e, n * sizeof(T)));
  if (p == nullptr) return false;
  std::memset(static_cast<void*>(p), 0, n * sizeof(T));
  return true;
}

}  // namespace blockadj
