// Polar <-> Cayley conversions and the small-rotation increment (see the header).
#include "giros_cayley.h"

#include <cmath>

namespace {

template <typename T>
void a_cayley(T rho, T theta, T z[2]) {
  const T d = rho + T(1) / rho + T(2) * std::cos(theta);
  z[0] = (rho - T(1) / rho) / d;
  z[1] = T(2) * std::sin(theta) / d;
}

template <typename T>
void a_polar(T x, T y, T polar[2]) {
  // (1 + z) / (1 - z) = ((1 - x^2 - y^2) + 2 i y) / |1 - z|^2; its argument
  // needs atan2: a plain atan of the ratio loses half the turn.
  const T den = (T(1) - x) * (T(1) - x) + y * y;
  const T re = T(1) - x * x - y * y, im = T(2) * y;
  polar[0] = std::hypot(re, im) / den;
  polar[1] = std::atan2(im, re);
}

template <typename T>
void incremento(T a, T b, const T v[2], T d[2]) {
  const T k = std::sqrt(T(1) - a * a - b * b);
  d[0] = ((T(1) - k + a) * v[0] + b * v[1]) / k;
  d[1] = (b * v[0] - a * v[1] + (T(1) - k) * v[1]) / k;
}

}  // namespace

void polar_a_cayley_dbl(double rho, double theta, double z[2]) { a_cayley(rho, theta, z); }
void polar_a_cayley(float rho, float theta, float z[2]) { a_cayley(rho, theta, z); }
void cayley_a_polar_dbl(double x, double y, double polar[2]) { a_polar(x, y, polar); }
void cayley_a_polar(float x, float y, float polar[2]) { a_polar(x, y, polar); }
void incremento_giro_pequeno_dbl(double a, double b, const double v[2], double d[2]) { incremento(a, b, v, d); }
void incremento_giro_pequeno(float a, float b, const float v[2], float d[2]) { incremento(a, b, v, d); }

double* aplica_giro_pequeno_dbl(double a, double b, double v[2]) {
  double d[2];
  incremento(a, b, v, d);
  v[0] += d[0];
  v[1] += d[1];
  return v;
}

float* aplica_giro_pequeno(float a, float b, float v[2]) {
  float d[2];
  incremento(a, b, v, d);
  v[0] += d[0];
  v[1] += d[1];
  return v;
}
