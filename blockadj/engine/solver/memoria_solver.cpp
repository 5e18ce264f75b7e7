// The solver's allocation door (memoria_solver.h): every block goes through
// the suite runtime's bv_calloc / bv_free and so meets its failure hook.
#include "memoria_solver.h"

#include <cstdint>

#include "BVcrt.h"

namespace solver_bloques {

double* reserva_doubles(size_t n) {
  if (n == 0) n = 1;
  if (n > SIZE_MAX / sizeof(double)) return nullptr;
  return static_cast<double*>(bv_calloc(n, sizeof(double)));
}

void* reserva_bytes(size_t n) { return bv_calloc(n ? n : 1, 1); }

void libera(void* bloque) {
  if (bloque) bv_free(bloque);
}

}  // namespace solver_bloques
