// 3x3 matrix products for rotation matrices: 9 doubles, row-major
// (element (i, j) at 3i + j), as MatrizRot stores them.
#pragma once

extern "C" {

// C := A B. C is zeroed and then accumulated row by row, so C must be neither
// A nor B (they may be the same matrix).
void multiplica_3x3(const double A[9], const double B[9], double C[9]);

// C := A B^T, each C(i, j) = A(i, .) . B(j, .) written directly; C must be
// neither A nor B.
void multiplica_3x3_traspuesta(const double A[9], const double B[9], double C[9]);

// v := M v, in place.
void rota_punto_matriz(double v[3], const double M[9]);

}  // extern "C"
