// Allocation door of the common helpers (see memoria_comun.h): a thin layer
// over the suite runtime's allocator.
#include "memoria_comun.h"

#include <cstdlib>

namespace bv_comun {

void* reserva(size_t bytes) { return std::malloc(bytes); }
void* rereserva(void* bloque, size_t bytes) { return std::realloc(bloque, bytes); }
void libera(void* bloque) { std::free(bloque); }

}  // namespace bv_comun
