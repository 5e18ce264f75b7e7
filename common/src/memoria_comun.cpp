// Allocation door of the common helpers (see memoria_comun.h): the suite
// runtime's door, so its k-th-allocation failure hook reaches every block.
#include "memoria_comun.h"

#include "BVcrt.h"

namespace bv_comun {

void* reserva(size_t bytes) { return bv_malloc(bytes); }
void* rereserva(void* bloque, size_t bytes) { return bv_realloc(bloque, bytes); }
void libera(void* bloque) { bv_free(bloque); }

}  // namespace bv_comun
