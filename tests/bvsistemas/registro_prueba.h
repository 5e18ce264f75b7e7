// Test records of the coordinate-system tests: a centre-like record (X, Y, Z
// then a rotation, 112 bytes) and a rotation from its axis-angle vector.
#pragma once
#include <cmath>

namespace prueba_sistemas {

struct Registro {
  double xyz[3];
  double R[9];
  double otro[2];
};
static_assert(sizeof(Registro) == 112);

// Rodrigues' formula for the rotation of angle |w| about w = (ax, ay, az).
inline void rotacion(double ax, double ay, double az, double R[9]) {
  const double t = std::sqrt(ax * ax + ay * ay + az * az);
  const double k[3] = {ax / t, ay / t, az / t}, c = std::cos(t), s = std::sin(t);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) R[3 * i + j] = (i == j ? c : 0) + (1 - c) * k[i] * k[j];
  R[1] -= s * k[2];
  R[2] += s * k[1];
  R[3] += s * k[2];
  R[5] -= s * k[0];
  R[6] -= s * k[1];
  R[7] += s * k[0];
}

}  // namespace prueba_sistemas
