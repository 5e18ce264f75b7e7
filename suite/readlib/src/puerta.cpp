// The readers' door onto the runtime allocator (see puerta.h).
#include "puerta.h"

#include "BVcrt.h"

namespace readlib {

void* reserva(size_t bytes) {
  void* p = bv_malloc(bytes == 0 ? 1 : bytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* reserva_o_nulo(size_t bytes) noexcept { return bv_malloc(bytes == 0 ? 1 : bytes); }

void libera(void* p) noexcept { bv_free(p); }

}  // namespace readlib
