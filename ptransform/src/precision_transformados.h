// The report's precision of transformed points (precision_transformados.cpp):
// for an errorless point carried 1 -> 2 and 2 -> 1, a sentence, the variance
// matrix as a formula in text with the numbers, and the standard deviations at
// particular positions (casos_particulares.cpp). Matrices row-major, floats.
#pragma once
#include <cstdint>

#include "flujo_salida.h"

namespace ptransform {

// Small-rotation form: A + f X X^T + [X]^T B [X]. A1, B1: direction 2 -> 1;
// A2, B2: 1 -> 2; f the relative-scale variance.
void escribe_precision_transformados(FlujoSalida* s, int idioma, const float A1[9], const float A2[9], float f,
                                     const float B1[9], const float B2[9], bool escala, bool casos);

// Large-rotation form: A + J^T C J with C 4x4 (scale, three rotations). When
// the scale-rotation covariances of C1 or of C2 are all zero, the small form
// with f = C1[0][0] and the rotation blocks.
void escribe_precision_transformados_giros_grandes(FlujoSalida* s, int idioma, const float A1[9], const float A2[9],
                                                   const float C1[16], const float C2[16], bool escala, bool casos);

void escribe_formula_varianzas(FlujoSalida* s, const float A[9], const float B[9], bool escala, float f);
void escribe_formula_varianzas_giros(FlujoSalida* s, const float A[9], const float C[16]);

// Particular positions (casos_particulares.cpp).
void escribe_prec_casos_particulares(FlujoSalida* s, int idioma, const float A[9], float f, bool escala,
                                     const float B[9]);
void escribe_prec_casos_giros_grandes(FlujoSalida* s, int idioma, const float A[9], const float C[16]);

// Decade and rounded value of the particular positions: k = decade(v),
// m = trunc(v / 10^k + 0.8), value m 10^k (m = 10 moves to the next decade);
// `entero` is the value as an integer when the decade is >= 0, else m.
// 0 and NaN: value 0, decade -127.
struct Redondeado {
  float valor;
  int decada;
  uint32_t entero;
};
Redondeado redondea_distancia(float v);

// Label width w from D0: k1 = decade(0.57735 D0), m1 = trunc(D0 / 10^k1 + 0.8),
// k1 + 1 when m1 is 10; w = 19 + 3 k1 (k1 >= 0), else 22 - 3 k1.
uint32_t ancho_etiqueta(float D0);

}  // namespace ptransform
