// Bordered border inverse of the block solver (inversa_orla.h):
// C^-1; W = -B C^-1; A += W B^T; A^-1; B = A W; C += W^T B.
#include "inversa_orla.h"

#include <cstddef>
#include <cstring>

#include "nucleos_bloques.h"
#include "pivotes_relativos.h"
#include "sistema_bloques.h"

using namespace solver_bloques;

namespace {

// Upper triangle copied into the lower one.
void simetriza(double* M, size_t n) {
  for (size_t r = 0; r < n; ++r)
    for (size_t c = r + 1; c < n; ++c) M[c * n + r] = M[r * n + c];
}

}  // namespace

int32_t invierte_orla(double* A, double* B, double* C, uint32_t m, uint32_t k, double* W) {
  const size_t M = m, K = k;
  int32_t estado = invierte_comprobada(C, k, nullptr);
  if (estado != kSolverBien) return estado;

  // W = -B C^-1, row by row: W[r] = -sum_t B[r][t] C^-1[t].
  for (size_t r = 0; r < M; ++r) {
    double* w = W + r * K;
    std::memset(w, 0, K * sizeof(double));
    for (size_t t = 0; t < K; ++t) axpy_n(w, -B[r * K + t], C + t * K, K);
  }
  // A += W B^T on the upper triangle.
  for (size_t r = 0; r < M; ++r) {
    const double* w = W + r * K;
    for (size_t c = r; c < M; ++c) {
      const double* b = B + c * K;
      double s = 0.0;
      for (size_t t = 0; t < K; ++t) s += w[t] * b[t];
      A[r * M + c] += s;
    }
  }
  simetriza(A, M);
  estado = invierte_comprobada(A, m, nullptr);
  if (estado != kSolverBien) return estado;

  // B = A W.
  for (size_t r = 0; r < M; ++r) {
    double* b = B + r * K;
    std::memset(b, 0, K * sizeof(double));
    for (size_t q = 0; q < M; ++q) axpy_n(b, A[r * M + q], W + q * K, K);
  }
  // C += W^T B on the upper triangle: C[t][u] += sum_r W[r][t] B[r][u].
  for (size_t r = 0; r < M; ++r) {
    const double* w = W + r * K;
    const double* b = B + r * K;
    for (size_t t = 0; t < K; ++t) axpy_n(C + t * K + t, w[t], b + t, K - t);
  }
  simetriza(C, K);
  return kSolverBien;
}
