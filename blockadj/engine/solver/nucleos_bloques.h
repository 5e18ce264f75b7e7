// Small dense kernels of the block solver: products of 6 x 6 blocks and of
// r x 6 strips, written out over the six columns. Internal to the solver.
// All matrices row-major. Every kernel accumulates in the order k = 0..5 (or
// over the strip rows in increasing order), element by element, so a vector
// unit gives the same bits as a scalar loop (no contraction: -ffp-contract=off).
#pragma once
#include <cstddef>
#include <cstring>

namespace solver_bloques {

// Two doubles in one register where the target has one; plain arithmetic on
// each lane, so the result is the scalar one.
typedef double Par __attribute__((vector_size(16)));

inline Par carga(const double* p) {
  Par v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void guarda(double* p, Par v) { std::memcpy(p, &v, sizeof v); }
inline Par dup(double x) { return Par{x, x}; }

// c[0..5] += a * b[0..5]
inline void axpy6(double* __restrict c, double a, const double* __restrict b) {
  const Par av = dup(a);
  guarda(c, carga(c) + av * carga(b));
  guarda(c + 2, carga(c + 2) + av * carga(b + 2));
  guarda(c + 4, carga(c + 4) + av * carga(b + 4));
}

// C (r x 6) += A (r x 6) * B (6 x 6).
inline void suma_AB(double* __restrict C, const double* __restrict A, const double* __restrict B, unsigned filas) {
  for (unsigned r = 0; r < filas; ++r) {
    Par c0 = carga(C + 6 * r), c1 = carga(C + 6 * r + 2), c2 = carga(C + 6 * r + 4);
    for (unsigned q = 0; q < 6; ++q) {
      const Par a = dup(A[6 * r + q]);
      c0 += a * carga(B + 6 * q);
      c1 += a * carga(B + 6 * q + 2);
      c2 += a * carga(B + 6 * q + 4);
    }
    guarda(C + 6 * r, c0);
    guarda(C + 6 * r + 2, c1);
    guarda(C + 6 * r + 4, c2);
  }
}

// C (r x 6) = -A (r x 6) * B (6 x 6).
inline void menos_AB(double* __restrict C, const double* __restrict A, const double* __restrict B, unsigned filas) {
  for (unsigned r = 0; r < filas; ++r) {
    Par c0{0.0, 0.0}, c1{0.0, 0.0}, c2{0.0, 0.0};
    for (unsigned q = 0; q < 6; ++q) {
      const Par a = dup(A[6 * r + q]);
      c0 += a * carga(B + 6 * q);
      c1 += a * carga(B + 6 * q + 2);
      c2 += a * carga(B + 6 * q + 4);
    }
    guarda(C + 6 * r, -c0);
    guarda(C + 6 * r + 2, -c1);
    guarda(C + 6 * r + 4, -c2);
  }
}

// C (6 x 6) += A^T * B with A and B (r x 6): a sum over the r strip rows.
inline void suma_AtB(double* __restrict C, const double* __restrict A, const double* __restrict B, size_t filas) {
  Par c[18];
  for (unsigned t = 0; t < 18; ++t) c[t] = carga(C + 2 * t);
  for (size_t q = 0; q < filas; ++q) {
    const double* a = A + 6 * q;
    const Par b0 = carga(B + 6 * q), b1 = carga(B + 6 * q + 2), b2 = carga(B + 6 * q + 4);
    for (unsigned r = 0; r < 6; ++r) {
      const Par av = dup(a[r]);
      c[3 * r] += av * b0;
      c[3 * r + 1] += av * b1;
      c[3 * r + 2] += av * b2;
    }
  }
  for (unsigned t = 0; t < 18; ++t) guarda(C + 2 * t, c[t]);
}

// T = B^T for a 6 x 6 block.
inline void traspone6(double* __restrict T, const double* __restrict B) {
  for (unsigned r = 0; r < 6; ++r)
    for (unsigned c = 0; c < 6; ++c) T[6 * c + r] = B[6 * r + c];
}

// y[0..5] += A (6 x 6) x.
inline void suma_Ax(double* __restrict y, const double* __restrict A, const double* __restrict x) {
  for (unsigned r = 0; r < 6; ++r) {
    double s = y[r];
    for (unsigned q = 0; q < 6; ++q) s += A[6 * r + q] * x[q];
    y[r] = s;
  }
}

// y[0..5] += A^T x with A (r x 6).
inline void suma_Atx(double* __restrict y, const double* __restrict A, const double* __restrict x, size_t filas) {
  for (size_t q = 0; q < filas; ++q) axpy6(y, x[q], A + 6 * q);
}

// y[q] += A row q . x for the r rows of A (r x 6).
inline void suma_filas_x(double* __restrict y, const double* __restrict A, const double* __restrict x, size_t filas) {
  for (size_t q = 0; q < filas; ++q) {
    const double* a = A + 6 * q;
    double s = y[q];
    for (unsigned c = 0; c < 6; ++c) s += a[c] * x[c];
    y[q] = s;
  }
}

// c[0..n) += a * b[0..n)
inline void axpy_n(double* __restrict c, double a, const double* __restrict b, size_t n) {
  const Par av = dup(a);
  size_t q = 0;
  for (; q + 2 <= n; q += 2) guarda(c + q, carga(c + q) + av * carga(b + q));
  for (; q < n; ++q) c[q] += a * b[q];
}

// c[0..n) += sum over q = 0..5 of a[q] * B[q][0..n), B with row stride ld:
// one rank-6 update of a matrix row, in the order q = 0..5 per element.
inline void suma_rango6(double* __restrict c, const double* __restrict a, const double* __restrict B, size_t ld,
                        size_t n) {
  const Par a0 = dup(a[0]), a1 = dup(a[1]), a2 = dup(a[2]), a3 = dup(a[3]), a4 = dup(a[4]), a5 = dup(a[5]);
  size_t q = 0;
  for (; q + 2 <= n; q += 2) {
    Par v = carga(c + q);
    v += a0 * carga(B + q);
    v += a1 * carga(B + ld + q);
    v += a2 * carga(B + 2 * ld + q);
    v += a3 * carga(B + 3 * ld + q);
    v += a4 * carga(B + 4 * ld + q);
    v += a5 * carga(B + 5 * ld + q);
    guarda(c + q, v);
  }
  for (; q < n; ++q) {
    double v = c[q];
    for (unsigned t = 0; t < 6; ++t) v += a[t] * B[t * ld + q];
    c[q] = v;
  }
}

// T (6 x r, row stride r) = A^T for A (r x 6).
inline void traspone_tira(double* __restrict T, const double* __restrict A, size_t filas) {
  for (size_t q = 0; q < filas; ++q)
    for (unsigned c = 0; c < 6; ++c) T[c * filas + q] = A[6 * q + c];
}

}  // namespace solver_bloques

namespace solver_bloques {

// The kernels above as a set, beside NucleosFma (nucleos_fma.h): every
// operation that runs on either set is a template over it.
struct NucleosSimples {
  static void suma_AB(double* __restrict C, const double* __restrict A, const double* __restrict B, unsigned filas) {
    solver_bloques::suma_AB(C, A, B, filas);
  }
  static void menos_AB(double* __restrict C, const double* __restrict A, const double* __restrict B, unsigned filas) {
    solver_bloques::menos_AB(C, A, B, filas);
  }
  static void suma_AtB(double* __restrict C, const double* __restrict A, const double* __restrict B, size_t filas) {
    solver_bloques::suma_AtB(C, A, B, filas);
  }
  // C (6 x 6) += A_0^T B_0 + A_1^T B_1 + ..., in that order.
  static void suma_AtB_lista(double* __restrict C, const double* const* A, const double* const* B, unsigned cuenta,
                             size_t filas) {
    for (unsigned k = 0; k < cuenta; ++k) solver_bloques::suma_AtB(C, A[k], B[k], filas);
  }
  static void axpy6(double* __restrict c, double a, const double* __restrict b) { solver_bloques::axpy6(c, a, b); }
  // suma_rango6 for (a_0, B_0), (a_1, B_1), ... in that order.
  static void suma_rango6_lista(double* __restrict c, const double* const* a, const double* const* B, unsigned cuenta,
                                size_t ld, size_t n) {
    for (unsigned k = 0; k < cuenta; ++k) solver_bloques::suma_rango6(c, a[k], B[k], ld, n);
  }
  // C (r x 6) += A_0 B_0 + A_1 B_1 + ..., in that order.
  static void suma_AB_lista(double* __restrict C, const double* const* A, const double* const* B, unsigned cuenta,
                            unsigned filas) {
    for (unsigned k = 0; k < cuenta; ++k) solver_bloques::suma_AB(C, A[k], B[k], filas);
  }
  // C (r x 6) += A (r x K, row stride lda) * B (K x 6), each element over q in order.
  static void suma_AB_largo(double* __restrict C, const double* __restrict A, size_t lda, const double* __restrict B,
                            size_t K, size_t filas) {
    for (size_t r = 0; r < filas; ++r)
      for (size_t q = 0; q < K; ++q) solver_bloques::axpy6(C + 6 * r, A[r * lda + q], B + 6 * q);
  }
  static void suma_rango6(double* __restrict c, const double* __restrict a, const double* __restrict B, size_t ld,
                          size_t n) {
    solver_bloques::suma_rango6(c, a, B, ld, n);
  }
};

}  // namespace solver_bloques
