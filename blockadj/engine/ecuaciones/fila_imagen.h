// The collinearity rows of one image observation, shared by the split and the
// joint adjustment: computed photo coordinates, misclosures and the partials
// by the projection centre, the rotation increment and the point.
//
// Conventions: R ground to image, row-major (R1..R9 = R[0..8]); the image
// vector is (u, v, w) = R (P - X0) and the computed coordinates are
// x = -c u / w, y = -c v / w (c the principal distance). The rotation
// increment turns on the image side, R := MatrizRot_26(d) R, whose first
// order is (I + [d]x) R. The partials are those of the computed coordinates
// (the misclosure after increments a is v - partials . a), formed in double
// and stored in single precision.
#pragma once
#include <cstdint>

namespace blockadj {

// What the self-calibration columns need of the geometry.
struct GeometriaImagen {
  double x, y;      // computed photo coordinates (without self-calibration)
  double u_w, v_w;  // u / w, v / w
};

// v[2]: observed - computed (x, y); eo[12]: x row (X0, Y0, Z0, d1, d2, d3) then
// the y row; pt[6]: x row (X, Y, Z) then the y row:
//   pt_x = ((-c R1 - R7 x) / w, (-c R2 - R8 x) / w, (-c R3 - R9 x) / w),
//   pt_y = ((-c R4 - R7 y) / w, (-c R5 - R8 y) / w, (-c R6 - R9 y) / w),
//   centre columns = -pt, rotation x: (-x v/w, x u/w - c, -y),
//   rotation y: (c - y v/w, y u/w, x).
// A point behind or in the plane of the camera (w = 0) gives non-finite
// values, which the objective of the adjustment catches.
void fila_imagen(const double R[9], const double X0[3], double c, const double P[3], double x_obs, double y_obs,
                 float v[2], float eo[12], float pt[6], GeometriaImagen* g);

}  // namespace blockadj
