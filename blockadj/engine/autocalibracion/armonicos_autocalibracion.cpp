// Angular harmonics of the general self-calibration terms (see the header).
#include "armonicos_autocalibracion.h"

#include <cmath>

namespace {

// Away from the centre the products are as the model states them; at the
// centre the harmonic is 0 (see the header).
bool en_centro(float x, float y, float s) { return !std::isfinite(s) || (x == 0.0f && y == 0.0f); }

constexpr FuncionArmonico kTabla[7] = {armonico_sen_3, armonico_sen_2, armonico_sen_1, nullptr,
                                       armonico_cos_1, armonico_cos_2, armonico_cos_3};

}  // namespace

float armonico_sen_3(float x, float y, float s) {
  if (en_centro(x, y, s)) return 0.0f;
  return (3.0f * x * x - y * y) * y * s;
}
float armonico_sen_2(float x, float y, float s) {
  if (en_centro(x, y, s)) return 0.0f;
  return 2.0f * x * y * s;
}
float armonico_sen_1(float, float y, float) { return y; }
float armonico_cos_1(float x, float, float) { return x; }
float armonico_cos_2(float x, float y, float s) {
  if (en_centro(x, y, s)) return 0.0f;
  return (x * x - y * y) * s;
}
float armonico_cos_3(float x, float y, float s) {
  if (en_centro(x, y, s)) return 0.0f;
  return (x * x - 3.0f * y * y) * x * s;
}

FuncionArmonico armonico(int32_t m) {
  if (m < -3 || m > 3) return nullptr;
  return kTabla[m + 3];
}
