// The solver's door to the suite runtime's allocator, so that the tests can
// fail each allocation in turn. Internal to the solver.
#pragma once
#include <cstddef>

namespace solver_bloques {

// Zero-filled block of n doubles, or null (also when n * 8 overflows).
double* reserva_doubles(size_t n);
// Zero-filled block of n bytes, or null.
void* reserva_bytes(size_t n);
// Accepts null.
void libera(void* bloque);

}  // namespace solver_bloques
