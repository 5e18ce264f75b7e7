// Operations on the radial distortion coefficients: the radial correction of
// a set of basis coefficients, the conversions between basis and power
// coefficients, and the search for the extremes of the correction curve on
// the normalised radius [0, 1]. Used for the camera files and the calibration
// report; README.md beside this file.
#pragma once
#include <cstdint>

// Sum over the set bits k - 1 of a 5-bit mask of coeficientes[k - 1] b_k, with
// b_k of kind 1 at t or of kind 2 at sqrt(t); 0 for another kind.
float suma_correccion_radial(uint8_t tipo_radial, uint32_t mascara, const float coeficientes[5], float t);

// a_i = sum over k of base[k - 1] times the coefficient of t^i in b_k,
// i = 0..4; five zeros for a kind other than 1 and 2.
void convierte_base_a_potencias(uint8_t tipo_radial, const float base[5], float potencias[5]);

// The inverse, by back substitution from the highest power (the b_5 step is
// skipped when potencias[4] is 0); another kind leaves base untouched.
void convierte_potencias_a_base(uint8_t tipo_radial, float base[5], const float potencias[5]);

// The largest (smallest) value of h(t) = t suma_correccion_radial(kind, mask,
// coefficients, t^2) for t in [0, 1]: a grid of t = 0, 0.05, ..., 0.90 (h(0) = 0
// is the start) and t = 1, then, when the best t is neither 0 nor 1, eight
// refinements of steps 0.03, 0.018, ... (each 0.6 of the one before) to either
// side. Writes the t found and returns h there.
float busca_maximo_curva(uint8_t tipo_radial, uint32_t mascara, const float coeficientes[5], float* t);
float busca_minimo_curva(uint8_t tipo_radial, uint32_t mascara, const float coeficientes[5], float* t);
