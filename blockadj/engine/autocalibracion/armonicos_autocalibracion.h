// Angular harmonics of the general self-calibration terms, A_m(x, y, s) for
// m = -3..3 with s = 1 / r^2 on normalised image coordinates: cos and sin of
// m theta, times r for |m| = 3 and for |m| = 1 (A_1 = x, A_-1 = y). Used by
// campos_autocalibracion.cpp.
#pragma once
#include <cstdint>

// Single precision. At the image centre (s not finite, or x = y = 0) the
// harmonics of |m| >= 2 give 0: their value there has no limit (|m| = 2) or
// tends to 0 (|m| = 3), and every field built on them tends to 0, whereas the
// plain products would give 0 * infinity = NaN.
float armonico_sen_3(float x, float y, float s);  // (3x^2 - y^2) y s = r sin 3 theta
float armonico_sen_2(float x, float y, float s);  // 2 x y s = sin 2 theta
float armonico_sen_1(float x, float y, float s);  // y
float armonico_cos_1(float x, float y, float s);  // x
float armonico_cos_2(float x, float y, float s);  // (x^2 - y^2) s = cos 2 theta
float armonico_cos_3(float x, float y, float s);  // (x^2 - 3y^2) x s = r cos 3 theta

using FuncionArmonico = float (*)(float x, float y, float s);

// The harmonic of order m (-3..3), through the table of seven entries whose
// middle (m = 0) is empty; null for m = 0 or outside the range.
FuncionArmonico armonico(int32_t m);
