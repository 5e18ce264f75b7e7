// Collinearity rows of one image observation (fila_imagen.h).
#include "ecuaciones/fila_imagen.h"

namespace blockadj {

// Projects one ground point into the image and derives the misclosures and both rows of partials
// from the same intermediate values, in double until they are stored.
void fila_imagen(const double R[9], const double X0[3], double c, const double P[3], double x_obs, double y_obs,
                 float v[2], float eo[12], float pt[6], GeometriaImagen* g) {
  double d[3] = {P[0] - X0[0], P[1] - X0[1], P[2] - X0[2]};
  double u = R[0] * d[0] + R[1] * d[1] + R[2] * d[2];
  double vv = R[3] * d[0] + R[4] * d[1] + R[5] * d[2];
  double w = R[6] * d[0] + R[7] * d[1] + R[8] * d[2];
  double u_w = u / w, v_w = vv / w;
  double x = -c * u_w, y = -c * v_w;
  v[0] = static_cast<float>(x_obs - x);
  v[1] = static_cast<float>(y_obs - y);
  for (int j = 0; j < 3; ++j) {
    // Quotient rule, with x standing in for -c u / w: the change of u gives -c R[j] and that of w
    // gives -R[6 + j] x. With R the identity, c = 100, w = -1000 and x = 0, px for j = 0 is 0.1.
    double px = (-c * R[j] - R[6 + j] * x) / w;
    double py = (-c * R[3 + j] - R[6 + j] * y) / w;
    pt[j] = static_cast<float>(px);
    pt[3 + j] = static_cast<float>(py);
    eo[j] = static_cast<float>(-px);
    eo[6 + j] = static_cast<float>(-py);
  }
  eo[3] = static_cast<float>(-x * v_w);
  eo[4] = static_cast<float>(x * u_w - c);
  eo[5] = static_cast<float>(-y);
  eo[9] = static_cast<float>(c - y * v_w);
  eo[10] = static_cast<float>(y * u_w);
  eo[11] = static_cast<float>(x);
  if (g != nullptr) *g = GeometriaImagen{x, y, u_w, v_w};
}

}  // namespace blockadj
