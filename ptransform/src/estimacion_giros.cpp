// Weighted 3-D similarity with large rotations (estimacion.h): the kernel's
// unweighted similarity as the start, full 3x3 weights per element that carry
// both files' variances through the start's scale and rotation, centroids with
// those weights, then Gauss-Newton steps in single precision until the
// increment is negligible. Mathematics: docs/ptransform.md.
#include <cmath>

#include "BVcrt.h"
#include "BVmatrices.h"
#include "estimacion.h"
#include "estimacion_comun.h"
#include "productos_3x3.h"

namespace ptransform {
namespace {

// Unknowns of a step: a shift of the reference centroid (3), the relative
// scale increment, three small rotations about X, Y, Z of system 1.
constexpr int kIncognitas = 7;
constexpr int kEscala = 3;

// P = (diag(vR_x, vR_x, vR_z) + sR diag(vT_x, vT_x, vT_z) sR^T)^-1 in double.
void peso_combinado(const double sR[9], const float* vT, const float* vR, double P[9]) {
  const double t[3] = {vT[0], vT[0], vT[2]};
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += sR[3 * i + k] * t[k] * sR[3 * j + k];
      P[3 * i + j] = v;
    }
  P[0] += vR[0];
  P[4] += vR[0];
  P[8] += vR[2];
  BVinvsim3_dbl(P);
}

void producto(const double M[9], const double x[3], double y[3]) {
  for (int i = 0; i < 3; ++i) y[i] = M[3 * i] * x[0] + M[3 * i + 1] * x[1] + M[3 * i + 2] * x[2];
}

}  // namespace

int ajusta_semejanza3D_giros_grandes(ParElementos* pares, uint32_t n, Hel3Dg* out, uint32_t reducir, float cof16[16],
                                     float cofcg[9], const float* const* varT, const float* const* varR,
                                     uint32_t escala) {
  if (n < 3 || conjunto_degenerado(pares, n, false) || conjunto_degenerado(pares, n, true))
    return kEstimacionDegenerada;
  AlmacenTemporal almacen;
  double* privado = nullptr;
  if (!reducir) {
    privado = static_cast<double*>(almacen.reserva(size_t(6) * n * sizeof(double)));
    if (!privado) return kEstimacionSinMemoria;
  }
  uint8_t* cambia = static_cast<uint8_t*>(almacen.reserva(n));
  if (!cambia) return kEstimacionSinMemoria;
  auto red_a = [&](uint32_t i) -> double* { return privado ? privado + 6 * size_t(i) : pares[i].trf; };
  auto red_b = [&](uint32_t i) -> double* { return privado ? privado + 6 * size_t(i) + 3 : pares[i].ref; };

  // Start: the unweighted similarity of the kernel, closed-form rotation.
  Hel3Dg inicio;
  if (Hel3Dg___ptr_dbl(reinterpret_cast<double* const*>(pares), n, &inicio, 1, 0, nullptr) != BV2D3D_OK)
    return kEstimacionSinMemoria;
  double s = escala ? inicio.s : 1.0;
  double R[9];
  for (int k = 0; k < 9; ++k) R[k] = inicio.R[k];
  // The kernel's single-precision steps leave R orthonormal to a few
  // FLT_EPSILON; products of exact rotations cannot remove that, so start from
  // the nearest orthonormal matrix.
  convierte_en_R_dbl(R);
  if (!(finita(R, 9) && std::isfinite(s) && s > 0)) return kEstimacionDegenerada;
  double sR[9], sRt[9];
  for (int k = 0; k < 9; ++k) sR[k] = s * R[k];
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) sRt[3 * a + b] = sR[3 * b + a];

  // Weight matrices change only where the variance entries do; the scale and
  // rotation in them are the start's for the whole call, so the reuse is exact.
  for (uint32_t i = 0; i < n; ++i) cambia[i] = i == 0 || varT[i] != varT[i - 1] || varR[i] != varR[i - 1];

  // Centroids: CG2 = (sum Q)^-1 sum Q X2, CG1 = K sum P X1 with
  // K = s^2 R (sum Q)^-1 R^T = (sum P)^-1, in double on coordinates reduced to
  // the first pair.
  double P[9] = {}, sumQ[9] = {}, sumQX2[3] = {}, sumPX1[3] = {};
  const double *o1 = pares[0].ref, *o2 = pares[0].trf;
  for (uint32_t i = 0; i < n; ++i) {
    if (cambia[i]) peso_combinado(sR, varT[i], varR[i], P);
    double Q[9], tmp[9];
    multiplica_3x3(sRt, P, tmp);
    multiplica_3x3(tmp, sR, Q);
    double x2[3], x1[3], q2[3], p1[3];
    for (int k = 0; k < 3; ++k) {
      x2[k] = pares[i].trf[k] - o2[k];
      x1[k] = pares[i].ref[k] - o1[k];
    }
    producto(Q, x2, q2);
    producto(P, x1, p1);
    for (int k = 0; k < 9; ++k) sumQ[k] += Q[k];
    for (int k = 0; k < 3; ++k) {
      sumQX2[k] += q2[k];
      sumPX1[k] += p1[k];
    }
  }
  BVinvsim3_dbl(sumQ);
  double K[9], tmp[9];
  multiplica_3x3(R, sumQ, tmp);
  multiplica_3x3_traspuesta(tmp, R, K);
  for (double& v : K) v *= s * s;
  double cg1[3], cg2[3], c[3];
  producto(sumQ, sumQX2, c);
  for (int k = 0; k < 3; ++k) cg2[k] = o2[k] + c[k];
  producto(K, sumPX1, c);
  for (int k = 0; k < 3; ++k) cg1[k] = o1[k] + c[k];
  if (!(finita(cg1, 3) && finita(cg2, 3) && finita(K, 9))) return kEstimacionDegenerada;

  double extension = 0;  // mean squared distance from the centroid, for the size of a shift
  for (uint32_t i = 0; i < n; ++i) {
    double* da = red_a(i);
    double* db = red_b(i);
    const double* x2 = pares[i].trf;
    const double* x1 = pares[i].ref;
    for (int k = 0; k < 3; ++k) {
      const double a = x2[k] - cg2[k], b = x1[k] - cg1[k];
      da[k] = a;
      db[k] = b;
      extension += b * b;
    }
  }
  extension /= n;

  // Gauss-Newton steps. The centroids correspond exactly only when the sR of
  // the weights is the estimate's; the shift of CG1 among the unknowns
  // removes what the start's sR leaves, so error-free sets end exact.
  double desplazamiento[3] = {0, 0, 0};
  bool convergido = false;
  float e_anterior = -1;
  float Ninv[kIncognitas * kIncognitas] = {};
  float Pf[9] = {};
  for (int it = 0; it < kIteracionesMaximas && !convergido; ++it) {
    float N[kIncognitas * kIncognitas] = {};
    float g[kIncognitas] = {};
    for (uint32_t i = 0; i < n; ++i) {
      const double* a = red_a(i);
      const double* b = red_b(i);
      if (cambia[i]) {
        double Pd[9];
        peso_combinado(sR, varT[i], varR[i], Pd);
        for (int k = 0; k < 9; ++k) Pf[k] = float(Pd[k]);
      }
      double u[3];
      producto(R, a, u);
      float v[3], m[3];
      for (int k = 0; k < 3; ++k) {
        const double su = s * u[k];
        const double vk = b[k] - desplazamiento[k] - su;
        v[k] = float(vk);
        m[k] = float(0.5 * vk + su);
      }
      // J (3 x 7): the identity, then m, (0, -mz, my), (mz, 0, -mx), (-my, mx, 0).
      const float J[3 * kIncognitas] = {1, 0, 0, m[0], 0,     m[2], -m[1],  // row x
                                        0, 1, 0, m[1], -m[2], 0,    m[0],   // row y
                                        0, 0, 1, m[2], m[1],  -m[0], 0};    // row z
      float PJ[3 * kIncognitas], Pv[3];
      for (int r = 0; r < 3; ++r) {
        Pv[r] = Pf[3 * r] * v[0] + Pf[3 * r + 1] * v[1] + Pf[3 * r + 2] * v[2];
        for (int q = 0; q < kIncognitas; ++q)
          PJ[kIncognitas * r + q] =
              Pf[3 * r] * J[q] + Pf[3 * r + 1] * J[kIncognitas + q] + Pf[3 * r + 2] * J[2 * kIncognitas + q];
      }
      for (int p = 0; p < kIncognitas; ++p) {
        for (int q = p; q < kIncognitas; ++q)
          N[kIncognitas * p + q] += J[p] * PJ[q] + J[kIncognitas + p] * PJ[kIncognitas + q] +
                                    J[2 * kIncognitas + p] * PJ[2 * kIncognitas + q];
        g[p] += J[p] * Pv[0] + J[kIncognitas + p] * Pv[1] + J[2 * kIncognitas + p] * Pv[2];
      }
    }
    if (!escala) {
      // The scale increment's row becomes (0, ..., 1, ..., 0) with g = 0.
      for (int q = 0; q < kIncognitas; ++q) {
        N[kIncognitas * kEscala + q] = q == kEscala ? 1.0f : 0.0f;
        if (q < kEscala) N[kIncognitas * q + kEscala] = 0.0f;
      }
      g[kEscala] = 0;
    }
    if (BVinvsim_fl(N, kIncognitas) != kBVMatricesHecho) return kEstimacionDegenerada;
    float d[kIncognitas];
    for (int p = 0; p < kIncognitas; ++p) {
      float v = 0;
      for (int q = 0; q < kIncognitas; ++q) v += N[kIncognitas * p + q] * g[q];
      d[p] = v;
    }
    const float e = d[4] * d[4] + d[5] * d[5] + d[6] * d[6];
    const double dt2 = double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
    const float total = e + d[kEscala] * d[kEscala] + float(dt2 / extension);
    if (!std::isfinite(total)) return kEstimacionDegenerada;
    for (int k = 0; k < 3; ++k) desplazamiento[k] += d[k];
    aplica_incremento(d + 4, R);
    s *= 1.0 + double(d[kEscala]);
    for (int k = 0; k < kIncognitas * kIncognitas; ++k) Ninv[k] = N[k];
    convergido = asentado(total, e_anterior);
    e_anterior = total;
  }
  if (!(finita(R, 9) && std::isfinite(s) && s > 0)) return kEstimacionDegenerada;
  if (!convergido) return kEstimacionNoConverge;

  for (int k = 0; k < 3; ++k) cg1[k] += desplazamiento[k];
  if (reducir)
    for (uint32_t i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) pares[i].ref[k] -= desplazamiento[k];
  for (int k = 0; k < 3; ++k) {
    out->c1[k] = cg2[k];
    out->c2[k] = cg1[k];
  }
  out->s = s;
  for (int k = 0; k < 9; ++k) out->R[k] = R[k];
  // The cofactor of scale and rotations: their block of the inverse.
  if (cof16)
    for (int p = 0; p < 4; ++p)
      for (int q = 0; q < 4; ++q) cof16[4 * p + q] = Ninv[kIncognitas * (kEscala + p) + kEscala + q];
  if (cofcg)
    for (int k = 0; k < 9; ++k) cofcg[k] = float(K[k]);
  return kEstimacionBien;
}

}  // namespace ptransform
