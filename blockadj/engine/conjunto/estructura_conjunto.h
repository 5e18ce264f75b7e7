// The solver structure of the joint adjustment, once per run before the
// phases: turned photographs, the fill levels of the band from the shared
// points, the effective caps (kept in the run, written back to the host's
// record in a form that reads back the same), the variant, the neighbour
// lists with the shared observations of every coupled pair, the solver's
// arrays and the point-elimination blocks.
//
// Shared observations: for every photograph i in order, its later
// neighbours j (vecinos[inicio_vecinos[i] .. inicio_vecinos[i + 1]), j
// increasing), each with its profile entry (bloque_par) and its items: one
// pair (a, b) of u32 per shared point, a = the observation's offset in i's
// run of `observaciones`, b the offset in j's run. Offsets are plain u32: no
// photograph size breaks the coding.
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// Out-of-memory exit only.
Fin prepara_estructura_conjunto(EstadoAjuste& e);

// From the level-limited to the plain variant for the rest of the run: the
// profile becomes the whole band, the coupling and multiplier arrays are made
// again for it (the level-limited ones released), every listed pair gets its
// entry in the band, and the plain operations are bound. Taken when an
// incomplete factorisation breaks down: an incomplete factorisation of a
// positive matrix can meet a pivot block that is not positive, the exact one
// cannot, so only the plain variant tells a singular system from a failed
// approximation. Out-of-memory exit only (nothing is changed then but the
// level-limited arrays, which are no longer used).
Fin pasa_a_variante_simple(EstadoAjuste& e);

}  // namespace blockadj
