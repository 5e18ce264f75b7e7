// Ray intersections and cheirality (see interseccion_rayos.h). The closed
// forms minimise the planimetric gap of the two rays over the height; the
// least-squares forms stack the collinearity planes x u2 + u0 = 0 and
// y u2 + u1 = 0 of each measurement, u the image vector.
#include "interseccion_rayos.h"

#include "BV2D3D.h"

namespace {

// Floor of r, the single-precision constant compared in double.
constexpr float kRMinimo = 1e-20f;

struct Pendientes {
  double x, y;
};

// Slopes of the ray of (x, y, -c) for rotation R (ground direction R^T v).
Pendientes pendientes(const double R[9], double x, double y, double c) {
  const double dZ = R[2] * x + R[5] * y - R[8] * c;
  return {(R[0] * x + R[3] * y - R[6] * c) / dZ, (R[1] * x + R[4] * y - R[7] * c) / dZ};
}

double suelo(double r) { return r < kRMinimo ? kRMinimo : r; }

// Closed form for a ray from A with slopes a and a ray from B with slopes b.
double interseca(const double* A, Pendientes a, const double* B, Pendientes b, double X[3]) {
  const double dX = b.x - a.x, dY = b.y - a.y;
  const double r = suelo(dX * dX + dY * dY);
  const double Z = ((A[0] - (A[2] * a.x - B[2] * b.x + B[0])) * dX + (A[1] - (A[2] * a.y - B[2] * b.y + B[1])) * dY) / r;
  X[0] = ((Z - B[2]) * b.x + B[0] + (Z - A[2]) * a.x + A[0]) / 2;
  X[1] = ((Z - B[2]) * b.y + B[1] + (Z - A[2]) * a.y + A[1]) / 2;
  X[2] = Z;
  return r;
}

// Pair model closed form; returns r and leaves the slopes of ray 2 in s2.
double interseca_par(const double p1[2], const double b[3], const double R2[9], const double p2[2], double X[3],
                     Pendientes& s2) {
  s2 = pendientes(R2, p2[0], p2[1], 1.0);
  const double dX = s2.x + p1[0], dY = s2.y + p1[1];
  const double r = suelo(dX * dX + dY * dY);
  const double Z = ((b[2] * s2.x - b[0]) * dX + (b[2] * s2.y - b[1]) * dY) / r;
  X[0] = ((Z - b[2]) * s2.x + b[0] - Z * p1[0]) / 2;
  X[1] = ((Z - b[2]) * s2.y + b[1] - Z * p1[1]) / 2;
  X[2] = Z;
  return r;
}

float calidad(double r) { return static_cast<float>(r / (r + 2)); }

// Normal equations of the least-squares intersection.
struct Normales {
  double N[9] = {};  // upper triangle filled
  double t[3] = {};  // right side

  // One plane row·(X - X0) = 0.
  void suma(const double fila[3], const double X0[3]) {
    const double f = fila[0] * X0[0] + fila[1] * X0[1] + fila[2] * X0[2];
    for (int i = 0; i < 3; ++i) {
      for (int j = i; j < 3; ++j) N[3 * i + j] += fila[i] * fila[j];
      t[i] += fila[i] * f;
    }
  }
  // Inverts N in place and solves; returns 1/trace(N^-1).
  float resuelve(double X[3]) {
    BVinvsim3_dbl(N);
    for (int i = 0; i < 3; ++i) X[i] = N[3 * i] * t[0] + N[3 * i + 1] * t[1] + N[3 * i + 2] * t[2];
    return static_cast<float>(1.0 / (N[0] + N[4] + N[8]));
  }
};

// The two planes of measurement (x, y) of a photograph with rotation R.
void filas(const double R[9], double x, double y, double a[3], double e[3]) {
  for (int j = 0; j < 3; ++j) {
    a[j] = R[j] + x * R[6 + j];
    e[j] = R[3 + j] + y * R[6 + j];
  }
}

float residuo(const double fila[3], const double X[3], const double X0[3]) {
  return static_cast<float>(fila[0] * (X[0] - X0[0]) + fila[1] * (X[1] - X0[1]) + fila[2] * (X[2] - X0[2]));
}

}  // namespace

extern "C" {

float interseca_rayos_fotos(const double A[12], const double pA[2], double cA, const double B[12],
                            const double pB[2], double cB, double X[3]) {
  return calidad(interseca(A, pendientes(A + 3, pA[0], pA[1], cA), B, pendientes(B + 3, pB[0], pB[1], cB), X));
}

float angulo2_rayos_par(const double p1[2], const double R2[9], const double p2[2]) {
  const Pendientes s2 = pendientes(R2, p2[0], p2[1], 1.0);
  const float dX = static_cast<float>(s2.x + p1[0]);
  const float dY = static_cast<float>(s2.y + p1[1]);
  return dX * dX + dY * dY;
}

float interseca_rayos_par(const double p1[2], const double b[3], const double R2[9], const double p2[2],
                          double X[3]) {
  Pendientes s2;
  return static_cast<float>(interseca_par(p1, b, R2, p2, X, s2));
}

float interseca_rayos_par_residuos(const double p1[2], const double b[3], const double R2[9], const double p2[2],
                                   double X[3], float* suma) {
  Pendientes s2;
  const double r = interseca_par(p1, b, R2, p2, X, s2);
  const double Z = X[2];
  const float gX = static_cast<float>(-Z * p1[0] - ((Z - b[2]) * s2.x + b[0]));
  const float gY = static_cast<float>(-Z * p1[1] - ((Z - b[2]) * s2.y + b[1]));
  *suma += 0.5f * gX * gX + 0.5f * gY * gY;
  return calidad(r);
}

float interseca_rayos_foto_vertical(const double A[12], const double pA[2], double cA, const double B[3],
                                    double cos_k, double sin_k, const double p2[2], double k, double X[3]) {
  const Pendientes b{-(p2[0] * cos_k + p2[1] * sin_k) / k, (p2[0] * sin_k - p2[1] * cos_k) / k};
  return calidad(interseca(A, pendientes(A + 3, pA[0], pA[1], cA), B, b, X));
}

uint8_t comprueba_delante(const double p1[2], const double b[3], const double R2[9], const double p2[2]) {
  const double x1 = p1[0], y1 = p1[1], x2 = p2[0], y2 = p2[1];
  const Pendientes s2 = pendientes(R2, x2, y2, 1.0);
  const double d1 = (b[0] - b[2] * s2.x) * (x1 + s2.x) + (b[1] - b[2] * s2.y) * (y1 + s2.y);
  // Ray 1 seen in photograph 2's frame, against c = R2 b.
  const double w = R2[6] * x1 + R2[7] * y1 - R2[8];
  const double sx1 = (R2[0] * x1 + R2[1] * y1 - R2[2]) / w;
  const double sy1 = (R2[3] * x1 + R2[4] * y1 - R2[5]) / w;
  double c[3];
  for (int i = 0; i < 3; ++i) c[i] = R2[3 * i] * b[0] + R2[3 * i + 1] * b[1] + R2[3 * i + 2] * b[2];
  const double d2 = (c[2] * sx1 - c[0]) * (x2 + sx1) + (c[2] * sy1 - c[1]) * (y2 + sy1);
  if (d1 >= 0) return d2 >= 0 ? 0 : 3;
  return d2 >= 0 ? 1 : 2;
}

float interseca_rayos_par_mc(const double p1[2], const double b[3], const double R2[9], const double p2[2],
                             double X[3], float* suma) {
  static const double kOrigen[3] = {0, 0, 0};
  const double f1[3] = {1, 0, p1[0]}, f2[3] = {0, 1, p1[1]};
  double a[3], e[3];
  filas(R2, p2[0], p2[1], a, e);
  Normales n;
  n.suma(f1, kOrigen);
  n.suma(f2, kOrigen);
  n.suma(a, b);
  n.suma(e, b);
  const float q = n.resuelve(X);
  const float v1 = residuo(f1, X, kOrigen), v2 = residuo(f2, X, kOrigen);
  const float v3 = residuo(a, X, b), v4 = residuo(e, X, b);
  *suma += v1 * v1 + v2 * v2 + v3 * v3 + v4 * v4;
  return q;
}

float interseca_rayos_fotos_mc(const double A[12], const double pA[2], const double B[12], const double pB[2],
                               double X[3], float* suma) {
  double aA[3], eA[3], aB[3], eB[3];
  filas(A + 3, pA[0], pA[1], aA, eA);
  filas(B + 3, pB[0], pB[1], aB, eB);
  Normales n;
  n.suma(aA, A);
  n.suma(eA, A);
  n.suma(aB, B);
  n.suma(eB, B);
  const float q = n.resuelve(X);
  const float v1 = residuo(aA, X, A), v2 = residuo(eA, X, A);
  const float v3 = residuo(aB, X, B), v4 = residuo(eB, X, B);
  *suma = v1 * v1 + v2 * v2 + v3 * v3 + v4 * v4;
  return q;
}

}  // extern "C"
