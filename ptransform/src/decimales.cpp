// Decades and decimal counts of the report (decimales.h).
#include "decimales.h"

#include <cmath>

namespace ptransform {

// Finds decades by repeated scaling and derives from them how many decimals the report gives each
// quantity. The counts follow the smallest sigma of each group, so the most precise member keeps
// its digits.
int decada(float v) {
  float a = std::fabs(v);
  if (!(a > 0)) return kDecadaNula;  // 0 and NaN
  if (std::isinf(a)) return 38;
  int e = 0;
  while (a < 1.0f) {
    a *= 10.0f;
    --e;
  }
  if (a >= 10.0f) {
    // Near the top of the range t overflows to infinity, which ends the loop at 38.
    float t = 10.0f;
    while (a >= t) {
      t *= 10.0f;
      ++e;
    }
  }
  return e;
}

uint32_t acota_decimales(int d) {
  if (d < 0) return 0;
  if (d > int(kDecimalesMaximos)) return kDecimalesMaximos;
  return uint32_t(d);
}

uint32_t decimales_de(float x) { return acota_decimales(-decada(x * 0.14285715f)); }

float minimo3(float a, float b, float c) {
  const float m = std::fmin(a, b);
  return c < m ? c : m;
}

void calcula_decimales(DecimalesInforme& dec, float f, const PrecisionParametros& p, double l, float inv_l,
                       const float V1[4], const float V2[4], bool ref_fijo) {
  uint32_t* d = dec.d;
  const float lf = float(l);
  d[0] = decimales_de(minimo3(p.t1[0], p.t1[1], p.t1[2]));
  d[1] = decimales_de(minimo3(p.t2[0], p.t2[1], p.t2[2]));
  d[2] = decimales_de(lf * p.escala);
  d[3] = decimales_de(minimo3(p.giros[0], p.giros[1], p.giros[2]));
  for (int grupo = 0; grupo < 2; ++grupo) {
    const int i = 2 * grupo;
    // The square of l brings system 2 variances into system 1, where they can be compared with V1.
    float w = lf * lf * std::fmin(V2[i], V2[i + 1]);
    if (!ref_fijo) w = std::fmin(w, std::fmin(V1[i], V1[i + 1]));
    const float a = std::sqrt(f * w);
    d[4 + grupo] = decimales_de(a);
    d[6 + grupo] = decimales_de(a * inv_l);
    if (!ref_fijo) {
      const float b = std::sqrt(f * std::fmin(V1[i], V1[i + 1]));
      d[8 + grupo] = decimales_de(b);
      d[10 + grupo] = decimales_de(b * inv_l);
    }
  }
  // A fixed reference has no variances to use, so its counts repeat those of the combined groups.
  if (ref_fijo)
    for (int k = 0; k < 4; ++k) d[8 + k] = d[4 + k];
}

}  // namespace ptransform
