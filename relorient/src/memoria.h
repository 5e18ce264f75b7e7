// Allocation of relorient: every block goes through the runtime's door
// (bv_malloc/bv_realloc), so a test can fail the k-th allocation, and the
// blocks stay plain malloc blocks that the host may free(). Used by every file
// of the library.
#pragma once
#include <cstddef>
#include <cstdint>

#include "BVcrt.h"

namespace relorient {

// Growth of every array of a model and of the working lists: capacity +
// capacity/2, plus 1 when capacity < 2.
inline uint32_t capacidad_siguiente(uint32_t cap) { return cap + cap / 2 + (cap < 2 ? 1u : 0u); }

// Grows *bloque (an array of `tam` bytes per element, capacity *cap) so that it
// holds at least `necesario` elements, in steps of the rule above (from
// `inicial` when *bloque is null). Returns
// false when the allocation fails or the size does not fit; *bloque and *cap
// are then unchanged (the old block is kept).
bool asegura_capacidad(void** bloque, uint32_t* cap, uint32_t necesario, size_t tam, uint32_t inicial = 4);

template <typename T>
bool asegura(T** bloque, uint32_t* cap, uint32_t necesario, uint32_t inicial = 4) {
  void* b = *bloque;
  bool ok = asegura_capacidad(&b, cap, necesario, sizeof(T), inicial);
  *bloque = static_cast<T*>(b);
  return ok;
}

// n elements of T through the door; null when n * sizeof(T) overflows or the
// allocation fails.
template <typename T>
T* reserva_n(size_t n) {
  if (n != 0 && n > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(bv_malloc(n * sizeof(T)));
}

// Frees the blocks handed to it when it goes out of scope (working memory of
// one call); a block taken back with suelta() is not freed.
class Bloques {
 public:
  Bloques() = default;
  Bloques(const Bloques&) = delete;
  Bloques& operator=(const Bloques&) = delete;
  ~Bloques();
  // Allocates and registers; null on failure.
  template <typename T>
  T* nuevo(size_t n) {
    T* p = reserva_n<T>(n);
    return (p != nullptr && registra(p)) ? p : nullptr;
  }
  // Registers p; on failure p has been freed (the runtime frees a block it
  // cannot register) and false is returned.
  bool registra(void* p);
  void suelta(void* p);

 private:
  ListaPunteros lista_ = kListaNinguna;
};

}  // namespace relorient
