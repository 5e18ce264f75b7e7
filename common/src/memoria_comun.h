// Allocation door of the common helpers: every block they allocate goes
// through these two calls, so the runtime's k-th-allocation failure hook
// reaches them. Internal to the library.
#pragma once
#include <cstddef>

namespace bv_comun {

void* reserva(size_t bytes);
void* rereserva(void* bloque, size_t bytes);
void libera(void* bloque);

}  // namespace bv_comun
