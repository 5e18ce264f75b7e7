// Exterior orientations at the navigation epochs: the GPS/INS observations
// of the sets that no photograph was taken at, turned into projection centres
// and rotations with the adjusted set parameters, in the internal frame (the
// way back converts them with the photographs).
#pragma once
#include <cstdint>

#include "estado_ajuste.h"

namespace blockadj {

// One epoch of set g (image-axis code `codigo`) at time variable dt (since
// the set's reference time), from the antenna position and the observed
// attitude A (both in the internal frame):
//   position: minus t dG (GPS type 2), minus s (GPS type >= 1);
//   rotation: R = A for INS type 0 with the identity code; else R = M^T A
//     (INS types 0 and 1; M holds the axis matrix for type 0), or
//     R = (D M)^T A with D = MatrizRot_26(dt dI) (type 2), inverting the
//     attitude model S = K R A^T;
//   centre: X = antenna - R^T e (the antenna is X0 + R^T e).
void orientacion_epoca(const GrupoNAV& g, uint32_t codigo, double dt, const double antena[3], const double A[9],
                       double X[3], double R[9]);

// Step of phase 9: only with GPS and INS rows, argument 38 not 0, the results
// in the job's own system and GPS/INS sets. Argument 38 = 1 takes the epochs
// between the first and the last photo-linked ones, any other value all;
// argument 39 interpolates the neighbouring photographs' GPS and INS
// residuals in time (an epoch before the first or after the last takes its
// one neighbour's; equal times take the earlier). Out-of-memory exit only.
Fin orientaciones_epocas(EstadoAjuste& e);

}  // namespace blockadj
