// Intersections of the rays of two photographs (closed form and least
// squares) and the cheirality test. Used by the stereo-pair files of the block
// adjustment and by the model formation of the pairwise orientations.
//
// Conventions (doubles unless said):
// - A rotation matrix (9 values, row-major) maps ground to image: the image
//   vector of ground point X is R (X - X0); a measurement (x, y) has the image
//   vector (x, y, -c). Its ray's ground direction is R^T (x, y, -c) with slopes
//   sx = dX/dZ, sy = dY/dZ.
// - An oriented photograph: 12 consecutive values {X0, Y0, Z0, R[9]}.
// - A pair model: photograph 1 at the origin, not rotated, c = 1; photograph 2
//   at base b with rotation R2, c = 1 (model coordinates already divided by c).
// - r, the squared difference of the two rays' slopes, is floored at 1e-20
//   (parallel rays give a finite, meaningless point and quality about 5e-21).
// X receives X, Y, Z of the intersection; no argument is checked.
#pragma once
#include <cstdint>

extern "C" {

// Closed form for two oriented photographs: the height where the rays come
// planimetrically closest, X and Y the mean of both rays there. Returns r/(r+2).
float interseca_rayos_fotos(const double A[12], const double pA[2], double cA, const double B[12],
                            const double pB[2], double cB, double X[3]);

// (sx2 + x1)^2 + (sy2 + y1)^2 in the pair model, each term rounded to float first.
float angulo2_rayos_par(const double p1[2], const double R2[9], const double p2[2]);

// Closed form in the pair model. Returns r itself.
float interseca_rayos_par(const double p1[2], const double b[3], const double R2[9], const double p2[2],
                          double X[3]);

// As interseca_rayos_par; adds 0.5 gX^2 + 0.5 gY^2 (the planimetric gaps of the
// rays at the intersection height, as floats) to *suma. Returns r/(r+2).
float interseca_rayos_par_residuos(const double p1[2], const double b[3], const double R2[9], const double p2[2],
                                   double X[3], float* suma);

// As interseca_rayos_fotos with the second ray from a plane rotation and a
// scale: slopes -(x2 cos_k + y2 sin_k)/k and (x2 sin_k - y2 cos_k)/k from B.
float interseca_rayos_foto_vertical(const double A[12], const double pA[2], double cA, const double B[3],
                                    double cos_k, double sin_k, const double p2[2], double k, double X[3]);

// Cheirality of a pair-model point: 0 in front of both photographs, 1 behind
// photograph 1 only, 2 behind both, 3 behind photograph 2 only.
uint8_t comprueba_delante(const double p1[2], const double b[3], const double R2[9], const double p2[2]);

// Least squares in the pair model: two plane equations per measurement, the
// 3x3 normal matrix inverted with BVinvsim3_dbl. Adds the four squared image
// residuals (each rounded to float) to *suma. Returns 1/trace(N^-1) as float.
float interseca_rayos_par_mc(const double p1[2], const double b[3], const double R2[9], const double p2[2],
                             double X[3], float* suma);

// Least squares for two oriented photographs (measurements already divided by
// the principal distance). Sets (does not add to) *suma to the four squared
// residuals. Returns 1/trace(N^-1) as float.
float interseca_rayos_fotos_mc(const double A[12], const double pA[2], const double B[12], const double pB[2],
                               double X[3], float* suma);

}  // extern "C"
