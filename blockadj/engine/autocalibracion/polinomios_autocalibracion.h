// The fixed polynomials of the self-calibration model: the five radial basis
// polynomials b_k and the nine general radial polynomials P_n, each in r^2
// (radial kind 1) and in r (kind 2). Used by the fields, the coefficient
// conversions and the observation columns; README.md beside this file.
#pragma once
#include <cstdint>

// b_k (k = 1..5) of kind 1 at t = r^2; 0 for k outside 1..5. Single precision.
float polinomio_radial_r2(uint32_t k, float t);
// b_k of kind 2 at sqrt(t) (t = r^2 as for kind 1); 0 for k outside 1..5.
float polinomio_radial_r(uint32_t k, float t);
// P_n (n = 1..9) in t = r^2 (kind 1); 0 for n outside 1..9.
float polinomio_general_r2(uint32_t n, float t);
// P_n of kind 2 at sqrt(t); 0 for n outside 1..9.
float polinomio_general_r(uint32_t n, float t);

// Coefficient of t^i (i = 0..4) in b_k of the radial kind (1 or 2); 0 beyond
// the polynomial's degree or for another kind. The conversions between basis
// and power coefficients read the table through it.
float coeficiente_base_radial(uint8_t tipo, uint32_t k, uint32_t i);
