// Small 3x3 helpers of relorient's rotation work: products, rotating a vector
// by R or R^T, the cross product and the rotation about the vertical. Row-major
// 9 doubles (element (i, j) at 3i + j); outputs must not alias inputs.
#pragma once
#include <cmath>
#include <cstring>

namespace relorient {

// C := A B, each element summed in one expression, (a0 b0 + a1 b1) + a2 b2.
// Not multiplica_3x3: that one accumulates from +0, which turns an exact -0
// element into +0, and the orientations and adjustments were made with this form.
inline void producto(const double A[9], const double B[9], double C[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) C[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
}

// C := A^T B.
inline void producto_tn(const double A[9], const double B[9], double C[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) C[3 * i + j] = A[i] * B[j] + A[3 + i] * B[3 + j] + A[6 + i] * B[6 + j];
}

// out := R p.
inline void rota(const double R[9], const double p[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = R[3 * i] * p[0] + R[3 * i + 1] * p[1] + R[3 * i + 2] * p[2];
}

// out := R^T v.
inline void traspuesta_por(const double R[9], const double v[3], double out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = R[i] * v[0] + R[3 + i] * v[1] + R[6 + i] * v[2];
}

// out := a x b.
inline void cruz(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// The rotation about the vertical with cosine c and sine s.
inline void giro_vertical(double c, double s, double R[9]) {
  const double V[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
  std::memcpy(R, V, sizeof V);
}

// The rotation about the vertical closest to R (the identity when R has no
// component about the vertical).
inline void vertical_cercana(const double R[9], double out[9]) {
  double c = R[0] + R[4], s = R[3] - R[1];
  double h = std::hypot(c, s);
  if (h > 0) {
    c /= h;
    s /= h;
  } else {
    c = 1;
    s = 0;
  }
  giro_vertical(c, s, out);
}

}  // namespace relorient
