// Block model assembly, the steps of a run around the datum: phase 2 (the
// self-calibration set-up, matching by name, the photograph order, the model
// points, the GPS/INS sets and their parameter groups) and phase 5 (the
// approximate set parameters, reference times, axis codes and name orders).
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// Phase 2. Ends with status 1 (message 13) when no centre matches a
// photograph, or the out-of-memory exit.
Fin fase_pasos_previos(EstadoAjuste& e);

// Phase 5. Only the out-of-memory exit.
Fin fase_grupos_aproximados(EstadoAjuste& e);

// κ of m = Rx(ω) Ry(φ) Rz(κ) (row-major).
double kappa_de_matriz(const double m[9]);
// floor(log10 |x|) by repeated multiplication in float; 0 and NaN give -127
// (and so does an infinite x, which has no decimal exponent).
int exponente_decimal(float x);
// Image-axis code of a mounting κ.
uint32_t codigo_ejes_de_kappa(double kappa);

}  // namespace blockadj
