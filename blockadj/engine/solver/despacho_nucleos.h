// Which kernel set the block solver's factorisation and selected inverse run
// on: the fused 256-bit kernels (nucleos_fma.h) where the processor has AVX2
// and FMA, the plain ones (nucleos_bloques.h) elsewhere. Decided once, at the
// first call, from the processor itself; tests and the benchmark may force a
// set. Internal to the solver.
#pragma once

namespace solver_bloques {

enum class JuegoNucleos { kAutomatico, kSimples, kFma };

// true when the operations run on the fused kernels.
bool usa_nucleos_fma();

// Forces a set (kAutomatico: the processor's choice again). Forcing kFma on a
// processor without AVX2 and FMA is refused (returns false, nothing changes).
// Not for concurrent use with running operations.
bool fuerza_nucleos(JuegoNucleos juego);

// An operation on the fused set is entered through a function marked
// SOLVER_FMA_ENTRADA: compiled for AVX2 and FMA with everything it calls
// inlined into it, so that only that function holds those instructions and
// the rest of the library stays portable.
#define SOLVER_FMA_ENTRADA __attribute__((target("avx2,fma"), flatten))

}  // namespace solver_bloques
