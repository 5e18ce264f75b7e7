// The decade of a value and the decimal counts of the report (decimales.cpp):
// one single-precision helper for the decade rules of the residual, parameter
// and particular-position sections.
#pragma once
#include <cstdint>

#include "registros_semejanza.h"

namespace ptransform {

// Largest decimal count the report asks of the stream: a count from a zero or
// non-finite quantity (decade -127), or from a quantity too small to print,
// stops here.
inline constexpr uint32_t kDecimalesMaximos = 15;
inline constexpr int kDecadaNula = -127;

// The integer e with 1 <= |v| / 10^e < 10, found in single precision by
// multiplying |v| by 10 while it is below 1, then multiplying a power t
// (from 10) by 10 while |v| >= t. 0 and NaN: kDecadaNula. Infinity: the top of
// the float range (38), so every loop ends.
int decada(float v);

// max(0, -decade(x / 7)) with x / 7 as x * 0.14285715f, at most kDecimalesMaximos.
uint32_t decimales_de(float x);

// A decimal count for the stream: a negative or excessive count clamped to 0..kDecimalesMaximos.
uint32_t acota_decimales(int d);

// min of three values with the first two compared by a minimum that ignores
// a value that is not a number, then the third against it.
float minimo3(float a, float b, float c);

// The decimals of the weighted report: variance factor f, the precision
// record, l, 1/l (float), the variance records (4 floats each: centres plan,
// centres height, points plan, points height) of the reference and of the
// file to transform, and the fixed-reference flag.
void calcula_decimales(DecimalesInforme& dec, float f, const PrecisionParametros& p, double l, float inv_l,
                       const float var_ref[4], const float var_trf[4], bool ref_fijo);

}  // namespace ptransform
