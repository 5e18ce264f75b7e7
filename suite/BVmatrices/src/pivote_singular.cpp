// The shared singular-pivot test of every Cholesky elimination: the dense
// routines of this library and the sparse block solver call it, so "singular"
// means the same thing everywhere. Thresholds: BVmatrices.h.
#include <cmath>

#include "BVmatrices.h"

namespace {
template <typename T>
int pivote_singular(T pivote, T diagonal_original, T umbral) {
  // Written so that a NaN in either argument fails every comparison and lands on 1.
  if (!std::isfinite(pivote) || !std::isfinite(diagonal_original)) return 1;
  if (!(pivote > umbral * std::fabs(diagonal_original))) return 1;
  return pivote > T(0) ? 0 : 1;
}
}  // namespace

BV_EXPORT int BVpivote_singular_dbl(double pivote, double diagonal_original) {
  return pivote_singular(pivote, diagonal_original, kUmbralPivoteRelativo);
}

BV_EXPORT int BVpivote_singular_fl(float pivote, float diagonal_original) {
  return pivote_singular(pivote, diagonal_original, kUmbralPivoteRelativoFl);
}
