// Relative orientation of a photo pair: the direct (linear, essential-matrix)
// solution, the approximation and iterative solution for near-vertical
// photographs, the final five-unknown adjustment, the choice of well-spread
// points and the intersection residual. Called by fotfot. Mathematics:
// docs/relorient.md ("Relative orientation").
//
// Conventions shared by every routine here:
// - image rays p = (x, y, -1), coordinates in units of the principal distance;
// - photograph 1 at the origin with R = I; photograph 2 with rotation R
//   (image vector = R (X - C2));
// - while an orientation is computed the base is held in photograph 2's image
//   frame, b = R (C2 - C1); the model base is R^T b (formed by the caller);
// - coplanarity value of a pair v = b . ((R p1) x p2); essential matrix
//   E = [b]x R with p2^T E p1 = 0;
// - an orientation is 12 doubles: b (3), then R (9, row-major); it is the
//   X, Y, Z, R of a FotoDeModelo.
#pragma once
#include <cstdint>

// One common point of the pair (32 bytes).
struct ParComun {
  double x1, y1;  // photograph 1
  double x2, y2;  // photograph 2
};
static_assert(sizeof(ParComun) == 32);

// ---- Direct solution -------------------------------------------------------

// Essential matrix from n >= 7 pairs (8 or more: one null vector and a Newton
// step towards det E = 0; exactly 7: two null vectors, a cubic and the choice
// among three candidates), decomposed into `orientacion`. Result: the
// cheirality flag of the chosen solution (1 = ambiguous, which callers treat
// as a failed solution; 0 = clear); 0 and orientacion untouched when n < 7.
int32_t orientacion_relativa_directa(const ParComun* pares, uint32_t n, double orientacion[12]);

// E (normalised in place so that its cofactor matrix has unit norm, hence
// |b| = 1) into base direction and rotation with a cheirality choice over the
// pairs, then the base re-estimated for the rotation. Result: cheirality flag.
int32_t descompone_esencial(double E[9], double orientacion[12], const ParComun* pares, uint32_t n);

// The base for the rotation of `orientacion` by least squares on the
// coplanarity values; normalised so that the component fixed by
// direccion_nula_3x3 is +1.
void calcula_base_coplanaridad(double orientacion[12], const ParComun* pares, uint32_t n);

// Null direction of the symmetric 3x3 M given as its upper triangle (M00, M01,
// M02, M11, M12, M22; changed): the component with the smallest diagonal
// element is fixed to 1, the other two solve the 2x2 system.
void direccion_nula_3x3(double m[6], double b[3]);

// 0.5 sum v^2 / |b|^2 over the pairs, in double.
double residuo_coplanaridad(const double orientacion[12], const ParComun* pares, uint32_t n);

// Null vector of the packed 9x9 normal matrix (45 doubles, upper triangle by
// rows; destroyed): elimination in eight steps with exchange to the first later
// larger diagonal, last unknown 1.
void nucleo_8_puntos(double N[45], double E[9]);
// Two null vectors (seven steps, pivot = largest remaining diagonal).
void nucleo_7_puntos(double N[45], double F1[9], double F2[9]);

// Real roots of t^3 + p t + q = 0; with one real root t the other two entries
// are -t/2 (the real part of the complex pair).
void raices_cubica_reducida(double p, double q, double raices[3]);

// The cofactor matrix of a 3x3 (row-major) and its determinant.
void cofactores_3x3(const double A[9], double C[9]);
double determinante_3x3(const double A[9]);

// ---- From approximations ---------------------------------------------------

// Approximate orientation of near-vertical photographs from a 2-D similarity
// between the images and a radial-discrepancy fit of the two tilts. v receives
// photograph 1's mean ray (mx1, my1, -1). 0, or -2 when the work array cannot
// be allocated.
int32_t aproxima_orientacion_relativa(const ParComun* pares, uint32_t n, double v[3], double orientacion[12]);

// The approximation refined to a base, with a second start about the vertical
// when the coplanarity residual exceeds 100 (n - 5) s2. *residuo: the
// coplanarity residual of the solution kept. 0 or -2. Requires n >= 5.
int32_t orientacion_relativa_iterativa(const ParComun* pares, uint32_t n, double orientacion[12], float* residuo,
                                       float s2);

// Gauss-Newton on the coplanarity values, single precision, the dominant base
// component fixed: at most 10 iterations. Result: the iteration count, or its
// bitwise complement (negative) when a correction was not finite; the
// orientation then holds the last values.
int32_t ajusta_orientacion_relativa(double orientacion[12], const ParComun* pares, uint32_t n);

// k well-spread pairs on photograph 1: the two extremes first, then greedily
// the pair with the smallest sum of 1/d^2 to those chosen. k is limited to n.
void ordena_puntos_dispersion(const ParComun* pares, uint32_t n, uint32_t k, uint32_t* salida);

// Intersects every pair with the base in the model frame; *residuo = the
// residual sum divided by the squared mean depth. Result 1 when the point
// depths change sign, else 0.
int32_t residuos_interseccion(const double orientacion[12], const ParComun* pares, uint32_t n, float* residuo);
