// Phase 13 of a run: the binary result set (include/conjunto_resultados.h),
// the binary result file, and the set's hand-over to the host at the
// successful end.
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// The result set of the run: the tables and the information record, built
// when the host gives a container or file bit 18 asks for the binary result
// file (then written). Out-of-memory exit only; a failing file marks its word.
Fin fase_conjunto_resultados(EstadoAjuste& e);

// At the successful end, with a container: the set's blocks move from the
// run's memory list to a new one, whose id the container receives (the host
// releases it with free_plist). Every data block moves once; one that is not
// a block of the list of its own is copied. False when the new list cannot be
// had (the container then keeps 0xFFFFFFFF and the run's list frees all).
bool entrega_conjunto_resultados(EstadoAjuste& e);

}  // namespace blockadj
