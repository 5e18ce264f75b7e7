// Circular means of angle triples, plain and weighted: per component the
// non-positive angles are shifted by a full turn when the positive ones lie
// more than half a turn above them. Used for the mean attitude of GPS/INS sets.
#include <cstdint>
#include <numbers>

#include "BV2D3D.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kVuelta = 2 * std::numbers::pi;

}  // namespace

double* Gmedio(double out[3], const double (*a)[3], uint32_t n) {
  for (int c = 0; c < 3; ++c) {
    double sp = 0, so = 0;
    uint32_t np = 0, no = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const double x = a[i][c];
      if (x > 0) {
        sp += x;
        ++np;
      } else {
        so += x;  // non-positive values and NaN
        ++no;
      }
    }
    double media;
    if (no == 0) {
      media = sp / n;
    } else if (np == 0) {
      media = so / n;
    } else {
      double m = so / no;
      if (sp / np - m > kPi) m += kVuelta;
      media = (no * m + sp) / n;
      if (media > kPi) media -= kVuelta;
    }
    out[c] = media;
  }
  return out;
}

double* Gmedio_pesos(double out[3], const double (*a)[3], uint32_t n, const float (*w)[3]) {
  for (int c = 0; c < 3; ++c) {
    double sp = 0, so = 0;
    float wp = 0, wo = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const double x = a[i][c];
      const float p = w[i][c];
      if (x > 0) {
        sp += p * x;
        wp += p;
      } else {
        so += p * x;
        wo += p;
      }
    }
    double media;
    if (wo == 0) {
      media = sp / wp;
    } else if (wp == 0) {
      media = so / wo;
    } else {
      double m = so / wo;
      if (sp / wp - m > kPi) m += kVuelta;
      const float total = wp + wo;
      media = (m * wo + sp) / total;
      if (media > kPi) media -= kVuelta;
    }
    out[c] = media;
  }
  return out;
}
