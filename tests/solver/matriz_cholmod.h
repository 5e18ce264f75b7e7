// The synthetic block as a CHOLMOD matrix (upper triangle, stype 1): the one
// set-up of the independent sparse reference, for the solver tests and the
// solver benchmark.
#pragma once
#include <cholmod.h>

#include "bloque_sintetico.h"

namespace prueba_solver {

// The whole matrix of b in CHOLMOD's compressed columns, or null when CHOLMOD
// ran out of memory. Release with cholmod_free_sparse on the same common.
cholmod_sparse* matriz_cholmod(const BloqueSintetico& b, cholmod_common* c);

}  // namespace prueba_solver
