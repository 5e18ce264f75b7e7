// 3x3 products (see productos_3x3.h). The sums run in index order, so results
// are reproducible to the bit.
#include "productos_3x3.h"

extern "C" {

void multiplica_3x3(const double A[9], const double B[9], double C[9]) {
  for (int k = 0; k < 9; ++k) C[k] = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j) C[3 * i + j] += A[3 * i + k] * B[3 * k + j];
}

void multiplica_3x3_traspuesta(const double A[9], const double B[9], double C[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      C[3 * i + j] = A[3 * i] * B[3 * j] + A[3 * i + 1] * B[3 * j + 1] + A[3 * i + 2] * B[3 * j + 2];
}

void rota_punto_matriz(double v[3], const double M[9]) {
  const double x = v[0], y = v[1], z = v[2];
  for (int i = 0; i < 3; ++i) v[i] = M[3 * i] * x + M[3 * i + 1] * y + M[3 * i + 2] * z;
}

}  // extern "C"
