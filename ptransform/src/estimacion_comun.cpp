// Shared pieces of the weighted estimators (estimacion_comun.h).
#include "estimacion_comun.h"

#include <cmath>

#include "BV2D3D.h"
#include "BVcrt.h"
#include "productos_3x3.h"

namespace ptransform {

// The first n_ slots hold real blocks, because reserva() counts a block only after its allocation
// succeeded, so no null is passed to bv_free().
AlmacenTemporal::~AlmacenTemporal() {
  for (int k = 0; k < n_; ++k) bv_free(bloques_[k]);
}

void* AlmacenTemporal::reserva(size_t bytes) {
  // Four blocks at most. A fifth request returns null just like a refused allocation, so callers
  // need only one test.
  if (n_ == int(sizeof(bloques_) / sizeof(bloques_[0]))) return nullptr;
  void* p = bv_malloc(bytes);
  if (p) bloques_[n_++] = p;
  return p;
}

void centroides(const ParElementos* pares, uint32_t n, const float* wp, const float* wh, double cg1[3],
                double cg2[3]) {
  double sw = 0, s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
  const double *o1 = pares[0].ref, *o2 = pares[0].trf;
  for (uint32_t i = 0; i < n; ++i) {
    const double w = peso_elemento(wp[i], wh[i]);
    sw += w;
    for (int k = 0; k < 3; ++k) {
      s1[k] += w * (pares[i].ref[k] - o1[k]);
      s2[k] += w * (pares[i].trf[k] - o2[k]);
    }
  }
  for (int k = 0; k < 3; ++k) {
    // Adding the first pair back undoes the reduction, which keeps large coordinates from eating
    // the digits of the sums. The sum of weights must not be 0, and n must be at least 1.
    cg1[k] = o1[k] + s1[k] / sw;
    cg2[k] = o2[k] + s2[k] / sw;
  }
}

bool conjunto_degenerado(const ParElementos* pares, uint32_t n, bool ref) {
  if (n == 0) return true;
  auto p = [&](uint32_t i) { return ref ? pares[i].ref : pares[i].trf; };
  const double* o = p(0);
  double c[3] = {0, 0, 0};
  for (uint32_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) c[k] += p(i)[k] - o[k];
  for (double& v : c) v /= n;
  double S[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = p(i)[k] - o[k] - c[k];
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) S[3 * j + k] += d[j] * d[k];
  }
  const double traza = S[0] + S[4] + S[8];
  const double menores = S[0] * S[4] - S[1] * S[1] + S[0] * S[8] - S[2] * S[2] + S[4] * S[8] - S[5] * S[5];
  // Written as a negation so that NaN also counts as degenerate. For (0,0,0), (1,0,0), (0,1,0) the
  // minors sum to 1/3 and the trace is 4/3, so the set passes; points along X give 0 and fail.
  return !(menores > 1e-12 * traza * traza);
}

bool definida_positiva(const float N[9]) {
  const double a = N[0], b = N[1], c = N[2], d = N[4], e = N[5], f = N[8];
  const double m2 = a * d - b * b;
  const double m3 = a * (d * f - e * e) - b * (b * f - e * c) + c * (b * e - d * c);
  return a > 0 && m2 > 0 && m3 > 0;
}

bool finita(const double* v, int n) {
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

void aplica_incremento(const float d[3], double R[9]) {
  double g[3] = {d[0], d[1], d[2]};
  double dR[9], Rn[9];
  MatrizRot_26(g, dR);
  multiplica_3x3(dR, R, Rn);
  // The product goes through Rn because R is still being read while it is formed.
  for (int k = 0; k < 9; ++k) R[k] = Rn[k];
}

}  // namespace ptransform
