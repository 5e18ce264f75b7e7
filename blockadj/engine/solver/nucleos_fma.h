// The 6 x 6 block kernels of the block solver on 256-bit vectors with fused
// multiply-add, for processors that have AVX2 and FMA. Internal to the
// solver; chosen at run time (despacho_nucleos.h), so one portable binary
// runs everywhere and uses them where they exist.
//
// Why the solver may fuse when the build forbids contraction
// (-ffp-contract=off, no -march=native): that rule guards the routines whose
// single-precision steps and operation order are prescribed. The solver has
// none: its normal equations, products and sums are double throughout, and a
// fused a * b + c is the same algorithm with one rounding less. The fusion is
// written out here (intrinsics), never left to the compiler, and stays inside
// the solver's files. Every kernel keeps the order of NucleosSimples (each
// element summed over q = 0..5, or over the strip rows, in increasing order),
// so the two sets differ only by the roundings the fusion saves.
//
// A 6 x 6 block is held as two rows at a time in three vectors:
// (r0..r3 of row x), (r4, r5 of row x, r0, r1 of row x+1), (r2..r5 of row
// x+1), which are the block's own consecutive doubles: a block loads and
// stores as nine whole vectors.
#pragma once
#include <immintrin.h>

#include <cstddef>

#define SOLVER_FMA __attribute__((target("avx2,fma")))

namespace solver_bloques {

struct NucleosFma {
  // c0 c1 c2 (two rows x, x+1 in the pair layout) += x * row q of B for row
  // x, y * row q for row x+1, with row q in the pair layout: b0 = q0..q3,
  // b1 = q4 q5 q0 q1, b2 = q2..q5.
  SOLVER_FMA static inline void fma_par(__m256d& c0, __m256d& c1, __m256d& c2, __m256d x, __m256d y, __m256d b0,
                                        __m256d b1, __m256d b2) {
    c0 = _mm256_fmadd_pd(x, b0, c0);
    c1 = _mm256_fmadd_pd(_mm256_blend_pd(x, y, 0xC), b1, c1);
    c2 = _mm256_fmadd_pd(y, b2, c2);
  }
  SOLVER_FMA static inline __m256d cero_o(bool cero, const double* c) {
    return cero ? _mm256_setzero_pd() : _mm256_loadu_pd(c);
  }
  SOLVER_FMA static inline void guarda(double* c, __m256d v, bool resta) {
    _mm256_storeu_pd(c, resta ? _mm256_sub_pd(_mm256_setzero_pd(), v) : v);
  }

  // Rows x .. x + 2P - 1 of C (r x 6) += A * B (or = -(A * B) with kResta),
  // P = 1..3 pairs: the pairs advance together over q, so that 3P
  // independent sums hide the latency of the fused operation. Written out
  // variable by variable so that every sum stays in a register.
  template <bool kResta, int P>
  SOLVER_FMA static inline void pares(double* __restrict c, const double* __restrict a,
                                      const double* __restrict B) {
    __m256d c00 = cero_o(kResta, c), c01 = cero_o(kResta, c + 4), c02 = cero_o(kResta, c + 8);
    __m256d c10 = _mm256_setzero_pd(), c11 = c10, c12 = c10, c20 = c10, c21 = c10, c22 = c10;
    if (P > 1) c10 = cero_o(kResta, c + 12), c11 = cero_o(kResta, c + 16), c12 = cero_o(kResta, c + 20);
    if (P > 2) c20 = cero_o(kResta, c + 24), c21 = cero_o(kResta, c + 28), c22 = cero_o(kResta, c + 32);
#pragma GCC unroll 6
    for (unsigned q = 0; q < 6; ++q) {
      const __m256d b0 = _mm256_loadu_pd(B + 6 * q), b2 = _mm256_loadu_pd(B + 6 * q + 2);
      const __m256d b1 = _mm256_permute2f128_pd(b2, b0, 0x21);
      fma_par(c00, c01, c02, _mm256_broadcast_sd(a + q), _mm256_broadcast_sd(a + 6 + q), b0, b1, b2);
      if (P > 1) fma_par(c10, c11, c12, _mm256_broadcast_sd(a + 12 + q), _mm256_broadcast_sd(a + 18 + q), b0, b1, b2);
      if (P > 2) fma_par(c20, c21, c22, _mm256_broadcast_sd(a + 24 + q), _mm256_broadcast_sd(a + 30 + q), b0, b1, b2);
    }
    guarda(c, c00, kResta), guarda(c + 4, c01, kResta), guarda(c + 8, c02, kResta);
    if (P > 1) guarda(c + 12, c10, kResta), guarda(c + 16, c11, kResta), guarda(c + 20, c12, kResta);
    if (P > 2) guarda(c + 24, c20, kResta), guarda(c + 28, c21, kResta), guarda(c + 32, c22, kResta);
  }

  // C (r x 6) += A (r x 6) * B (6 x 6); with kResta, C = -(A * B) (C not read).
  template <bool kResta>
  SOLVER_FMA static inline void producto(double* __restrict C, const double* __restrict A,
                                         const double* __restrict B, unsigned filas) {
    unsigned r = 0;
    for (; r + 6 <= filas; r += 6) pares<kResta, 3>(C + 6 * r, A + 6 * r, B);
    if (r + 4 <= filas) {
      pares<kResta, 2>(C + 6 * r, A + 6 * r, B);
      r += 4;
    } else if (r + 2 <= filas) {
      pares<kResta, 1>(C + 6 * r, A + 6 * r, B);
      r += 2;
    }
    if (r < filas) {
      double* c = C + 6 * r;
      const double* a = A + 6 * r;
      __m256d lo = kResta ? _mm256_setzero_pd() : _mm256_loadu_pd(c);
      __m128d hi = kResta ? _mm_setzero_pd() : _mm_loadu_pd(c + 4);
      for (unsigned q = 0; q < 6; ++q) {
        const __m256d x = _mm256_broadcast_sd(a + q);
        lo = _mm256_fmadd_pd(x, _mm256_loadu_pd(B + 6 * q), lo);
        hi = _mm_fmadd_pd(_mm256_castpd256_pd128(x), _mm_loadu_pd(B + 6 * q + 4), hi);
      }
      if (kResta) {
        lo = _mm256_sub_pd(_mm256_setzero_pd(), lo);
        hi = _mm_sub_pd(_mm_setzero_pd(), hi);
      }
      _mm256_storeu_pd(c, lo);
      _mm_storeu_pd(c + 4, hi);
    }
  }
  SOLVER_FMA static inline void suma_AB(double* __restrict C, const double* __restrict A,
                                        const double* __restrict B, unsigned filas) {
    producto<false>(C, A, B, filas);
  }
  SOLVER_FMA static inline void menos_AB(double* __restrict C, const double* __restrict A,
                                         const double* __restrict B, unsigned filas) {
    producto<true>(C, A, B, filas);
  }

  // Rows x .. x + 2P - 1 of C (r x 6) += sum over k of A_k * B_k, offset
  // fila into every A_k: the contributions of several rows of a panel added
  // in one pass over C, k in order.
  template <int P>
  SOLVER_FMA static inline void pares_lista(double* __restrict c, const double* const* A, const double* const* B,
                                            unsigned cuenta, size_t fila) {
    __m256d c00 = _mm256_loadu_pd(c), c01 = _mm256_loadu_pd(c + 4), c02 = _mm256_loadu_pd(c + 8);
    __m256d c10 = _mm256_setzero_pd(), c11 = c10, c12 = c10, c20 = c10, c21 = c10, c22 = c10;
    if (P > 1) c10 = _mm256_loadu_pd(c + 12), c11 = _mm256_loadu_pd(c + 16), c12 = _mm256_loadu_pd(c + 20);
    if (P > 2) c20 = _mm256_loadu_pd(c + 24), c21 = _mm256_loadu_pd(c + 28), c22 = _mm256_loadu_pd(c + 32);
    for (unsigned k = 0; k < cuenta; ++k) {
      const double* a = A[k] + 6 * fila;
      const double* b = B[k];
#pragma GCC unroll 6
      for (unsigned q = 0; q < 6; ++q) {
        const __m256d b0 = _mm256_loadu_pd(b + 6 * q), b2 = _mm256_loadu_pd(b + 6 * q + 2);
        const __m256d b1 = _mm256_permute2f128_pd(b2, b0, 0x21);
        fma_par(c00, c01, c02, _mm256_broadcast_sd(a + q), _mm256_broadcast_sd(a + 6 + q), b0, b1, b2);
        if (P > 1)
          fma_par(c10, c11, c12, _mm256_broadcast_sd(a + 12 + q), _mm256_broadcast_sd(a + 18 + q), b0, b1, b2);
        if (P > 2)
          fma_par(c20, c21, c22, _mm256_broadcast_sd(a + 24 + q), _mm256_broadcast_sd(a + 30 + q), b0, b1, b2);
      }
    }
    _mm256_storeu_pd(c, c00), _mm256_storeu_pd(c + 4, c01), _mm256_storeu_pd(c + 8, c02);
    if (P > 1) _mm256_storeu_pd(c + 12, c10), _mm256_storeu_pd(c + 16, c11), _mm256_storeu_pd(c + 20, c12);
    if (P > 2) _mm256_storeu_pd(c + 24, c20), _mm256_storeu_pd(c + 28, c21), _mm256_storeu_pd(c + 32, c22);
  }

  // C (r x 6) += A_0 B_0 + A_1 B_1 + ... (A_k r x 6, B_k 6 x 6), in that
  // order: the same sums as one suma_AB per k, with one pass over C.
  SOLVER_FMA static inline void suma_AB_lista(double* __restrict C, const double* const* A, const double* const* B,
                                              unsigned cuenta, unsigned filas) {
    unsigned r = 0;
    for (; r + 6 <= filas; r += 6) pares_lista<3>(C + 6 * r, A, B, cuenta, r);
    if (r + 4 <= filas) {
      pares_lista<2>(C + 6 * r, A, B, cuenta, r);
      r += 4;
    } else if (r + 2 <= filas) {
      pares_lista<1>(C + 6 * r, A, B, cuenta, r);
      r += 2;
    }
    if (r < filas)
      for (unsigned k = 0; k < cuenta; ++k) producto<false>(C + 6 * r, A[k] + 6 * r, B[k], 1);
  }

  // Rows x .. x + 2P - 1 of C (r x 6) += A (r x K, row stride lda) * B (K x 6).
  template <int P>
  SOLVER_FMA static inline void pares_largo(double* __restrict c, const double* __restrict a, size_t lda,
                                            const double* __restrict B, size_t K) {
    __m256d c00 = _mm256_loadu_pd(c), c01 = _mm256_loadu_pd(c + 4), c02 = _mm256_loadu_pd(c + 8);
    __m256d c10 = _mm256_setzero_pd(), c11 = c10, c12 = c10, c20 = c10, c21 = c10, c22 = c10;
    if (P > 1) c10 = _mm256_loadu_pd(c + 12), c11 = _mm256_loadu_pd(c + 16), c12 = _mm256_loadu_pd(c + 20);
    if (P > 2) c20 = _mm256_loadu_pd(c + 24), c21 = _mm256_loadu_pd(c + 28), c22 = _mm256_loadu_pd(c + 32);
    for (size_t q = 0; q < K; ++q) {
      const __m256d b0 = _mm256_loadu_pd(B + 6 * q), b2 = _mm256_loadu_pd(B + 6 * q + 2);
      const __m256d b1 = _mm256_permute2f128_pd(b2, b0, 0x21);
      fma_par(c00, c01, c02, _mm256_broadcast_sd(a + q), _mm256_broadcast_sd(a + lda + q), b0, b1, b2);
      if (P > 1)
        fma_par(c10, c11, c12, _mm256_broadcast_sd(a + 2 * lda + q), _mm256_broadcast_sd(a + 3 * lda + q), b0, b1,
                b2);
      if (P > 2)
        fma_par(c20, c21, c22, _mm256_broadcast_sd(a + 4 * lda + q), _mm256_broadcast_sd(a + 5 * lda + q), b0, b1,
                b2);
    }
    _mm256_storeu_pd(c, c00), _mm256_storeu_pd(c + 4, c01), _mm256_storeu_pd(c + 8, c02);
    if (P > 1) _mm256_storeu_pd(c + 12, c10), _mm256_storeu_pd(c + 16, c11), _mm256_storeu_pd(c + 20, c12);
    if (P > 2) _mm256_storeu_pd(c + 24, c20), _mm256_storeu_pd(c + 28, c21), _mm256_storeu_pd(c + 32, c22);
  }

  // C (r x 6) += A (r x K, row stride lda) * B (K x 6): a border block times
  // a strip of multipliers, each element summed over q = 0..K-1 in order.
  SOLVER_FMA static inline void suma_AB_largo(double* __restrict C, const double* __restrict A, size_t lda,
                                              const double* __restrict B, size_t K, size_t filas) {
    size_t r = 0;
    for (; r + 6 <= filas; r += 6) pares_largo<3>(C + 6 * r, A + r * lda, lda, B, K);
    if (r + 4 <= filas) {
      pares_largo<2>(C + 6 * r, A + r * lda, lda, B, K);
      r += 4;
    } else if (r + 2 <= filas) {
      pares_largo<1>(C + 6 * r, A + r * lda, lda, B, K);
      r += 2;
    }
    if (r < filas)
      for (size_t q = 0; q < K; ++q) axpy6(C + 6 * r, A[r * lda + q], B + 6 * q);
  }

  // C (6 x 6) += A_0^T B_0 + A_1^T B_1 + ... (A_k and B_k r x 6, the sum over
  // their rows in order, then the next k): C stays in registers throughout.
  SOLVER_FMA static inline void suma_AtB_lista(double* __restrict C, const double* const* A, const double* const* B,
                                               unsigned cuenta, size_t filas) {
    __m256d c00 = _mm256_loadu_pd(C), c01 = _mm256_loadu_pd(C + 4), c02 = _mm256_loadu_pd(C + 8);
    __m256d c10 = _mm256_loadu_pd(C + 12), c11 = _mm256_loadu_pd(C + 16), c12 = _mm256_loadu_pd(C + 20);
    __m256d c20 = _mm256_loadu_pd(C + 24), c21 = _mm256_loadu_pd(C + 28), c22 = _mm256_loadu_pd(C + 32);
    for (unsigned k = 0; k < cuenta; ++k) {
      for (size_t q = 0; q < filas; ++q) {
        const double* b = B[k] + 6 * q;
        const double* a = A[k] + 6 * q;
        const __m256d b0 = _mm256_loadu_pd(b), b2 = _mm256_loadu_pd(b + 2);
        const __m256d b1 = _mm256_permute2f128_pd(b2, b0, 0x21);
        fma_par(c00, c01, c02, _mm256_broadcast_sd(a), _mm256_broadcast_sd(a + 1), b0, b1, b2);
        fma_par(c10, c11, c12, _mm256_broadcast_sd(a + 2), _mm256_broadcast_sd(a + 3), b0, b1, b2);
        fma_par(c20, c21, c22, _mm256_broadcast_sd(a + 4), _mm256_broadcast_sd(a + 5), b0, b1, b2);
      }
    }
    _mm256_storeu_pd(C, c00), _mm256_storeu_pd(C + 4, c01), _mm256_storeu_pd(C + 8, c02);
    _mm256_storeu_pd(C + 12, c10), _mm256_storeu_pd(C + 16, c11), _mm256_storeu_pd(C + 20, c12);
    _mm256_storeu_pd(C + 24, c20), _mm256_storeu_pd(C + 28, c21), _mm256_storeu_pd(C + 32, c22);
  }

  // C (6 x 6) += A^T * B with A and B (r x 6).
  SOLVER_FMA static inline void suma_AtB(double* __restrict C, const double* __restrict A,
                                         const double* __restrict B, size_t filas) {
    const double* a[1] = {A};
    const double* b[1] = {B};
    suma_AtB_lista(C, a, b, 1, filas);
  }

  // c[0..5] += a * b[0..5]
  SOLVER_FMA static inline void axpy6(double* __restrict c, double a, const double* __restrict b) {
    const __m256d x = _mm256_set1_pd(a);
    _mm256_storeu_pd(c, _mm256_fmadd_pd(x, _mm256_loadu_pd(b), _mm256_loadu_pd(c)));
    _mm_storeu_pd(c + 4, _mm_fmadd_pd(_mm256_castpd256_pd128(x), _mm_loadu_pd(b + 4), _mm_loadu_pd(c + 4)));
  }

  // c[0..n) += the sums of suma_rango6 for (a_0, B_0), (a_1, B_1), ... in that
  // order, with one pass over c.
  SOLVER_FMA static inline void suma_rango6_lista(double* __restrict c, const double* const* a,
                                                  const double* const* B, unsigned cuenta, size_t ld, size_t n) {
    size_t q = 0;
    for (; q + 4 <= n; q += 4) {
      __m256d v = _mm256_loadu_pd(c + q);
      for (unsigned k = 0; k < cuenta; ++k) {
        const double* b = B[k] + q;
        const double* x = a[k];
        v = _mm256_fmadd_pd(_mm256_broadcast_sd(x), _mm256_loadu_pd(b), v);
        v = _mm256_fmadd_pd(_mm256_broadcast_sd(x + 1), _mm256_loadu_pd(b + ld), v);
        v = _mm256_fmadd_pd(_mm256_broadcast_sd(x + 2), _mm256_loadu_pd(b + 2 * ld), v);
        v = _mm256_fmadd_pd(_mm256_broadcast_sd(x + 3), _mm256_loadu_pd(b + 3 * ld), v);
        v = _mm256_fmadd_pd(_mm256_broadcast_sd(x + 4), _mm256_loadu_pd(b + 4 * ld), v);
        v = _mm256_fmadd_pd(_mm256_broadcast_sd(x + 5), _mm256_loadu_pd(b + 5 * ld), v);
      }
      _mm256_storeu_pd(c + q, v);
    }
    for (; q < n; ++q) {
      double v = c[q];
      for (unsigned k = 0; k < cuenta; ++k)
        for (int t = 0; t < 6; ++t) v = __builtin_fma(a[k][t], B[k][t * ld + q], v);
      c[q] = v;
    }
  }

  // c[0..n) += sum over t = 0..5 of a[t] * B[t][0..n) (row stride ld), t in order.
  SOLVER_FMA static inline void suma_rango6(double* __restrict c, const double* __restrict a,
                                            const double* __restrict B, size_t ld, size_t n) {
    const __m256d x0 = _mm256_set1_pd(a[0]), x1 = _mm256_set1_pd(a[1]), x2 = _mm256_set1_pd(a[2]);
    const __m256d x3 = _mm256_set1_pd(a[3]), x4 = _mm256_set1_pd(a[4]), x5 = _mm256_set1_pd(a[5]);
    size_t q = 0;
    for (; q + 4 <= n; q += 4) {
      __m256d v = _mm256_loadu_pd(c + q);
      v = _mm256_fmadd_pd(x0, _mm256_loadu_pd(B + q), v);
      v = _mm256_fmadd_pd(x1, _mm256_loadu_pd(B + ld + q), v);
      v = _mm256_fmadd_pd(x2, _mm256_loadu_pd(B + 2 * ld + q), v);
      v = _mm256_fmadd_pd(x3, _mm256_loadu_pd(B + 3 * ld + q), v);
      v = _mm256_fmadd_pd(x4, _mm256_loadu_pd(B + 4 * ld + q), v);
      v = _mm256_fmadd_pd(x5, _mm256_loadu_pd(B + 5 * ld + q), v);
      _mm256_storeu_pd(c + q, v);
    }
    for (; q < n; ++q) {
      double v = c[q];
      for (int t = 0; t < 6; ++t) v = __builtin_fma(a[t], B[t * ld + q], v);
      c[q] = v;
    }
  }
};

}  // namespace solver_bloques
