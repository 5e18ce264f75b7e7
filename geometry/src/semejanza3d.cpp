// 3-D similarity (seven-parameter Helmert) from pairs of points reached
// through pointers: closed-form centroids and scale, start rotation, at most
// four single-precision Newton refinements. Used by the engine's internal
// frame, relorient's model joins and ptransform; see docs/geometry.md.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "BV2D3D.h"
#include "rotacion_interna.h"
#include "rotacion_procrustes.h"

#if defined(BV2D3D_CON_BVCRT)
#include "bvcrt_memoria.h"
#endif

namespace {

// The work array goes through the suite runtime's allocation door, so that
// the failure hook of the tests reaches it.
void* reserva(std::size_t n) {
#if defined(BV2D3D_CON_BVCRT)
  return bv_malloc(n);
#else
  return std::malloc(n);
#endif
}
void libera(void* p) {
#if defined(BV2D3D_CON_BVCRT)
  bv_free(p);
#else
  std::free(p);
#endif
}

using bv2d3d::matriz_cayley;
using bv2d3d::inversa_simetrica3;

// The refinement stops once the squared increment (rad^2) falls below this.
constexpr float kIncrementoFinal = 1e-5f;
constexpr int kMaxIteraciones = 4;
// The linear start needs this many pairs to be worth its cost.
constexpr uint32_t kParesInicioLineal = 9;

// Outcome of one refinement run.
struct Refinado {
  bool finito;      // R and the increments stayed finite
  bool convergido;  // the last squared increment was below kIncrementoFinal
  bool maximo;      // the last normal matrix was positive definite (no saddle)
  float cof[9];     // inverse normal matrix of the last step
};

bool definida_positiva(const float N[9]) {
  const double a = N[0], b = N[1], c = N[2], d = N[4], e = N[5], f = N[8];
  const double m2 = a * d - b * b;
  const double m3 = a * (d * f - e * e) - b * (b * f - e * c) + c * (b * e - d * c);
  return a > 0 && m2 > 0 && m3 > 0;
}

// Newton steps maximising sum q . (R p) over small Cayley rotations, R := dR R.
// p_i = P + 6i, q_i = P + 6i + 3 (or the caller's centred points).
template <class T, class Acceso>
Refinado refina(T R[9], uint32_t n, Acceso par) {
  Refinado out{};
  for (int it = 0; it < kMaxIteraciones; ++it) {
    float b[3] = {0, 0, 0};
    float N[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < n; ++i) {
      const T *p, *q;
      par(i, p, q);
      const T r[3] = {R[0] * p[0] + R[1] * p[1] + R[2] * p[2], R[3] * p[0] + R[4] * p[1] + R[5] * p[2],
                      R[6] * p[0] + R[7] * p[1] + R[8] * p[2]};
      b[0] += float(r[1] * q[2] - r[2] * q[1]);
      b[1] += float(r[2] * q[0] - r[0] * q[2]);
      b[2] += float(r[0] * q[1] - r[1] * q[0]);
      const float rx = float(r[0]), ry = float(r[1]), rz = float(r[2]);
      const float qx = float(q[0]), qy = float(q[1]), qz = float(q[2]);
      N[0] += ry * qy + rz * qz;
      N[4] += rx * qx + rz * qz;
      N[8] += rx * qx + ry * qy;
      N[1] += ry * qx + rx * qy;
      N[2] += rz * qx + rx * qz;
      N[5] += rz * qy + ry * qz;
    }
    N[1] *= -0.5f;
    N[2] *= -0.5f;
    N[5] *= -0.5f;
    out.maximo = definida_positiva(N);
    inversa_simetrica3(N);
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = N[3 * k] * b[0] + N[3 * k + 1] * b[1] + N[3 * k + 2] * b[2];
    const float e = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    T dR[9];
    matriz_cayley<float, T>(d, dR);
    T Rn[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        Rn[3 * i + j] = dR[3 * i] * R[j] + dR[3 * i + 1] * R[3 + j] + dR[3 * i + 2] * R[6 + j];
    for (int k = 0; k < 9; ++k) R[k] = Rn[k];
    for (int k = 0; k < 9; ++k) out.cof[k] = N[k];
    out.convergido = e < kIncrementoFinal;
    if (out.convergido) break;
  }
  out.finito = true;
  for (int k = 0; k < 9; ++k) out.finito = out.finito && std::isfinite(R[k]);
  return out;
}

template <class T, class Rec>
int32_t estima(T* const* ptrs, uint32_t n, Rec* out, uint32_t linear_start, uint32_t in_place,
               CofactorGiros* cofactor) {
  T s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    const T* p = ptrs[2 * uint64_t(i)];
    const T* q = ptrs[2 * uint64_t(i) + 1];
    for (int k = 0; k < 3; ++k) {
      s1[k] += p[k];
      s2[k] += q[k];
    }
  }
  const T inv = T(1) / T(n);
  T c1[3], c2[3];
  for (int k = 0; k < 3; ++k) {
    c1[k] = s1[k] * inv;
    c2[k] = s2[k] * inv;
  }
  T* trabajo = nullptr;
  if (!in_place) {
    trabajo = static_cast<T*>(reserva(std::size_t(6) * n * sizeof(T)));
    if (trabajo == nullptr) return BV2D3D_SIN_MEMORIA;
  }
  T Sp = 0, Sq = 0;
  double C[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    T* p = ptrs[2 * uint64_t(i)];
    T* q = ptrs[2 * uint64_t(i) + 1];
    T* dp = in_place ? p : trabajo + 6 * uint64_t(i);
    T* dq = in_place ? q : trabajo + 6 * uint64_t(i) + 3;
    const T pc[3] = {p[0] - c1[0], p[1] - c1[1], p[2] - c1[2]};
    const T qc[3] = {q[0] - c2[0], q[1] - c2[1], q[2] - c2[2]};
    for (int k = 0; k < 3; ++k) {
      dp[k] = pc[k];
      dq[k] = qc[k];
    }
    Sp += pc[0] * pc[0] + pc[1] * pc[1] + pc[2] * pc[2];
    Sq += qc[0] * qc[0] + qc[1] * qc[1] + qc[2] * qc[2];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) C[3 * a + b] += double(qc[a]) * double(pc[b]);
  }
  const T s = std::sqrt(Sq / Sp);

  auto par = [&](uint32_t i, const T*& p, const T*& q) {
    if (in_place) {
      p = ptrs[2 * uint64_t(i)];
      q = ptrs[2 * uint64_t(i) + 1];
    } else {
      p = trabajo + 6 * uint64_t(i);
      q = p + 3;
    }
  };

  // Closed-form best-fit rotation: exact for any tilt and for coplanar sets,
  // where the linear estimate C N^-1 has no inverse to take. False when its
  // eigenproblem failed (then R is not written).
  auto inicio_cerrado = [&](T R[9]) {
    double Rd[9];
    if (bv2d3d::rotacion_procrustes(C, Rd) == bv2d3d::ResultadoProcrustes::kFalloCalculo) return false;
    for (int k = 0; k < 9; ++k) R[k] = T(Rd[k]);
    return true;
  };
  // Rotation about the vertical from the planimetric sums.
  auto inicio_vertical = [&](T R[9]) {
    const double a = C[0] + C[4], b = C[3] - C[1];
    const double h = std::sqrt(a * a + b * b);
    const T c = T(a / h), sn = T(b / h);
    const T Rv[9] = {c, -sn, 0, sn, c, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) R[k] = Rv[k];
  };

  T R[9];
  bool lineal = linear_start != 0 && n >= kParesInicioLineal;
  // Should the closed form ever fail, the vertical start stands in for it.
  if (lineal && !inicio_cerrado(R)) lineal = false;
  if (!lineal) inicio_vertical(R);
  Refinado ref = refina(R, n, par);
  if (!lineal && !(ref.finito && ref.convergido && ref.maximo)) {
    // The vertical start is only good for moderate tilts: beyond them the
    // four steps end on a saddle or do not converge. Start again from the
    // closed-form rotation, unless it failed: then the vertical result stays.
    T Rc[9];
    if (inicio_cerrado(Rc)) {
      for (int k = 0; k < 9; ++k) R[k] = Rc[k];
      ref = refina(R, n, par);
    }
  }
  libera(trabajo);

  for (int k = 0; k < 3; ++k) {
    out->c1[k] = c1[k];
    out->c2[k] = c2[k];
  }
  out->s = s;
  for (int k = 0; k < 9; ++k) out->R[k] = R[k];
  if (cofactor != nullptr)
    for (int k = 0; k < 9; ++k) cofactor->q[k] = ref.cof[k];
  return BV2D3D_OK;
}

}  // namespace

int32_t Hel3Dg___ptr_dbl(double* const* ptrs, uint32_t n, Hel3Dg* out, uint32_t linear_start, uint32_t in_place,
                         CofactorGiros* cofactor) {
  return estima(ptrs, n, out, linear_start, in_place, cofactor);
}

int32_t Hel3Dg___ptr_fl(float* const* ptrs, uint32_t n, Hel3Dg_fl* out, uint32_t linear_start, uint32_t in_place,
                        CofactorGiros* cofactor) {
  return estima(ptrs, n, out, linear_start, in_place, cofactor);
}
