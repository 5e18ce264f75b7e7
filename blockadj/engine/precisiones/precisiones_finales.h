// Final precisions and residual statistics (phase 9 of a run), in the internal
// frame: the final redundancy terms, sigma0, the group factors and the seven
// a-posteriori sigmas, the normalised residuals, the residual-level counts,
// the photo residuals in measurement units and the check-point residuals.
// Run mode 2 makes no statistics (nothing was adjusted); run mode 3 has no
// cofactors (no solution): its redundancy terms stay as they were and no
// precision is formed.
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// Phase 9. Only the out-of-memory exit.
Fin fase_precisiones(EstadoAjuste& e);

// sigma0 = sqrt(objective / redundancy); the photo a-priori sigma when the
// redundancy is 0 or negative (fewer observations than unknowns).
float sigma0_final(float objetivo, int64_t redundancia, float sigma_foto);

// A normalised photo residual u = v / (sigma0 r) with the guard against tiny
// redundancies: u > 3 while v / sigma0 < 0.5 gives 1, u < -3 while
// v / sigma0 > -0.5 gives -1; 0 when sigma0 is 0.
float residuo_normalizado_foto(float v, float sigma0, float r);

}  // namespace blockadj
