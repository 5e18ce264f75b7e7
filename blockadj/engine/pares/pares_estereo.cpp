// Stereo-pair kernels (pares_estereo.h).
#include "pares_estereo.h"

#include <algorithm>
#include <cmath>

#include "BVcrt.h"

namespace {

// |trace(R2 R1^T) - 1| below this (a relative rotation above about 25
// degrees and below 155) is no stereo pair.
constexpr double kTrazaMinima = 1.8;
// The base is along an axis when 1.16 times its squared component exceeds
// |b|^2 - 0.75 h^2 (h the component along the first viewing axis).
constexpr double kFactorEje = 1.16;
constexpr double kFactorAltura = 0.75;
// A mean viewing direction within about 25 degrees of a frame axis picks the
// second model axis from that frame axis.
constexpr double kEjeDominante = 0.9;
// A second axis shorter than this (for a unit base) is not defined.
constexpr double kEjeMinimo = 1e-12;

constexpr uint32_t kPasoRegistro = 4;  // u32 per 16-byte record

double punto(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

extern "C" {

uint32_t empareja_identificadores(const uint32_t* a, uint32_t na, const uint32_t* b, uint32_t nb, uint32_t* pares) {
  const uint32_t maximo = std::min(na, nb);
  if (maximo == 0) return 0;
  uint32_t n = 0;
  // b's identifiers with their record numbers in one key (identifier above,
  // record below), sorted: equal identifiers fall in record order, so the
  // lower bound is the first record of b with that identifier. One compact
  // array keeps the search in cache.
  auto* orden = static_cast<uint64_t*>(bv_malloc(size_t{nb} * sizeof(uint64_t)));
  if (orden == nullptr) {
    for (uint32_t i = 0; i < na && n < maximo; ++i)
      for (uint32_t j = 0; j < nb; ++j)
        if (b[size_t{j} * kPasoRegistro] == a[size_t{i} * kPasoRegistro]) {
          pares[2 * n] = i;
          pares[2 * n + 1] = j;
          ++n;
          break;
        }
    return n;
  }
  for (uint32_t j = 0; j < nb; ++j) orden[j] = uint64_t{b[size_t{j} * kPasoRegistro]} << 32 | j;
  std::sort(orden, orden + nb);
  for (uint32_t i = 0; i < na && n < maximo; ++i) {
    const uint64_t id = a[size_t{i} * kPasoRegistro];
    const uint64_t* p = std::lower_bound(orden, orden + nb, id << 32);
    if (p != orden + nb && (*p >> 32) == id) {
      pares[2 * n] = i;
      pares[2 * n + 1] = static_cast<uint32_t>(*p);
      ++n;
    }
  }
  bv_free(orden);
  return n;
}

int32_t clasifica_par_estereo(const double c1[12], const double c2[12], double* s) {
  const double* R1 = c1 + 3;
  const double* R2 = c2 + 3;
  *s = 0;
  // trace(R2 R1^T) = sum of the element-wise products.
  double traza = 0;
  for (int k = 0; k < 9; ++k) traza += R2[k] * R1[k];
  double t = traza - 1.0;
  if (!(std::fabs(t) >= kTrazaMinima)) return 0;
  int32_t signo = t < 0 ? -1 : 1;
  const double b[3] = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
  double h = punto(b, R1 + 6);
  double q = punto(b, b) - kFactorAltura * h * h;
  double x = punto(b, R1);
  *s = x;
  if (kFactorEje * x * x > q) return signo * (x >= 0 ? 1 : 2);
  double y = punto(b, R1 + 3);
  *s = y;
  if (kFactorEje * y * y > q) return signo * (y >= 0 ? 3 : 4);
  return 0;
}

int32_t calcula_ejes_modelo_estereo(const double c1[12], const double c2[12], double ejes[9]) {
  static const double kIdentidad[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double u[3] = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
  double largo = std::sqrt(punto(u, u));
  if (!(largo > 0) || !std::isfinite(largo)) {
    std::copy(kIdentidad, kIdentidad + 9, ejes);
    return 1;
  }
  for (double& v : u) v /= largo;
  const double* R1 = c1 + 3;
  const double* R2 = c2 + 3;
  const double m[3] = {0.5 * (R1[6] + R2[6]), 0.5 * (R1[7] + R2[7]), 0.5 * (R1[8] + R2[8])};
  double w[3];
  if (m[2] >= kEjeDominante) {
    w[0] = -u[1], w[1] = u[0], w[2] = 0;
  } else if (m[2] <= -kEjeDominante) {
    w[0] = u[1], w[1] = -u[0], w[2] = 0;
  } else if (m[1] >= kEjeDominante) {
    w[0] = u[2], w[1] = 0, w[2] = -u[0];
  } else if (m[1] <= -kEjeDominante) {
    w[0] = -u[2], w[1] = 0, w[2] = u[0];
  } else if (m[0] >= kEjeDominante) {
    w[0] = 0, w[1] = -u[2], w[2] = u[1];
  } else if (m[0] <= -kEjeDominante) {
    w[0] = 0, w[1] = u[2], w[2] = -u[1];
  } else {
    w[0] = m[1] * u[2] - m[2] * u[1];
    w[1] = m[2] * u[0] - m[0] * u[2];
    w[2] = m[0] * u[1] - m[1] * u[0];
  }
  double lw = std::sqrt(punto(w, w));
  if (!(lw > kEjeMinimo) || !std::isfinite(lw)) {
    std::copy(kIdentidad, kIdentidad + 9, ejes);
    return 1;
  }
  for (double& v : w) v /= lw;
  ejes[0] = u[0], ejes[1] = u[1], ejes[2] = u[2];
  ejes[3] = w[0], ejes[4] = w[1], ejes[5] = w[2];
  ejes[6] = u[1] * w[2] - u[2] * w[1];
  ejes[7] = u[2] * w[0] - u[0] * w[2];
  ejes[8] = u[0] * w[1] - u[1] * w[0];
  return 0;
}

}  // extern "C"
