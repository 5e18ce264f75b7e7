// Number and angle writers of the reports: sexagesimal angles with the degree
// sign and caller-chosen marks, values with a fixed count of significant
// figures and a mark in place of the decimal point, and a table power of ten.
// They read the stream's number-format words: flags (bit 0 trim trailing
// zeros, bit 2 significant mode), decimals D, significant figures S (below 1
// taken as 1), and set the fill character back to a blank after a fraction.
#pragma once
#include <cstdint>

#include "flujo_salida.h"

extern "C" {

// 10^n from a table of 60 floats for -30 <= n < 30; 1e-30 below and 1e29 (the
// table's last entry) from 30 up.
float potencia_diez(int n);

// Signature of the angle writers (this one, and the TeX reports' twin).
typedef void (*EscritorAngulo)(FlujoSalida* s, double grados, uint16_t marca_minuto, uint16_t marca_segundo);

// Writes `grados` as degrees, minutes and seconds: the level (whole degrees,
// minutes, seconds or seconds with d fraction digits, d at most 15) follows
// from D, or in significant mode from log10(a) - S + 1; the value is rounded up
// front by half a unit of that level (10°59'59.996" to two second decimals
// gives 11°00'00"00). With trim on, zero minutes/seconds are held back and
// dropped when nothing non-zero follows. The fraction follows the second mark
// without a point. 0 and NaN write "0"; infinities as the stream writes doubles.
// Marks are code points written as UTF-8; the degree sign is U+00B0.
void escribe_angulo_sexagesimal(FlujoSalida* s, double grados, uint16_t marca_minuto, uint16_t marca_segundo);

// Writes v with S significant figures. Exponent form when e - S >= 4 or e < -3
// (e the decimal exponent of |v|): mantissa with S - 1 decimals, "E", the sign,
// at least two exponent digits, then a blank and `unidad` when given. Fixed
// form otherwise: the integer part, the mark `marca` in place of the decimal
// point and the fraction digits (at most 15; trimmed with trim on), no unit
// ("12g3456"). Non-finite values are written as the stream writes doubles.
void escribe_valor_cifras(FlujoSalida* s, float v, const char* marca, const char* unidad);

// With a mark: escribe_valor_cifras. Without: v in the stream's number format,
// a blank and the unit. Then, with a writer: " = " and writer(s, v, U+2019, U+201D).
void escribe_valor_angulo(FlujoSalida* s, float v, const char* marca, const char* unidad, EscritorAngulo escritor);

}  // extern "C"
