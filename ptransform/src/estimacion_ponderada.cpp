// Weighted 3-D similarity with small rotations (estimacion.h): weights per
// element, centroids and scale in closed form, then small-rotation normal
// equations in single precision until the increment is negligible. The reasons
// for the centroid weights, the right-hand side and the double increment:
// docs/ptransform.md.
#include <cmath>

#include "BVcrt.h"
#include "estimacion.h"
#include "estimacion_comun.h"
#include "rotacion_procrustes.h"

namespace ptransform {
namespace {

// Reduced coordinates of pair i: a (file to transform), b (reference).
struct Reducidas {
  ParElementos* pares;
  double* privado;  // n x 6, or null when reduced in place
  const double* a(uint32_t i) const { return privado ? privado + 6 * size_t(i) : pares[i].trf; }
  const double* b(uint32_t i) const { return privado ? privado + 6 * size_t(i) + 3 : pares[i].ref; }
};

struct Refinado {
  bool finito = false;
  bool convergido = false;
  float cof[9] = {};
};

// Iterations from R. The normal matrix is the geometric mean of the
// small-rotation matrices built from u = R a and from b; the right-hand side
// is the gradient u x W (b - l u) with the same weights, which vanishes on
// error-free data at the true rotation whatever the plan and height weights.
Refinado refina(const Reducidas& red, uint32_t n, const float* wp, const float* wh, double l, double R[9]) {
  Refinado r;
  float e_anterior = -1;
  for (int it = 0; it < kIteracionesMaximas; ++it) {
    float g[3] = {0, 0, 0};
    float N[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < n; ++i) {
      const double* a = red.a(i);
      const double* b = red.b(i);
      const double u[3] = {R[0] * a[0] + R[1] * a[1] + R[2] * a[2], R[3] * a[0] + R[4] * a[1] + R[5] * a[2],
                           R[6] * a[0] + R[7] * a[1] + R[8] * a[2]};
      const double v[3] = {b[0] - l * u[0], b[1] - l * u[1], b[2] - l * u[2]};
      const double p = wp[i], h = wh[i];
      g[0] += float(u[1] * (h * v[2]) - u[2] * (p * v[1]));
      g[1] += float(u[2] * (p * v[0]) - u[0] * (h * v[2]));
      g[2] += float(u[0] * (p * v[1]) - u[1] * (p * v[0]));
      const float ux = float(u[0]), uy = float(u[1]), uz = float(u[2]);
      const float bx = float(b[0]), by = float(b[1]), bz = float(b[2]);
      const float fp = wp[i], fh = wh[i];
      N[0] += std::sqrt((fh * uy * uy + fp * uz * uz) * (fh * by * by + fp * bz * bz));
      N[4] += std::sqrt((fh * ux * ux + fp * uz * uz) * (fh * bx * bx + fp * bz * bz));
      N[8] += std::sqrt(fp * fp * (ux * ux + uy * uy) * (bx * bx + by * by));
      // Off-diagonal terms: the geometric mean of the products b_k u_k, with
      // the sign of u_k u_j (a product of opposite signs counts as 0).
      float t[3];
      const float pk[3] = {bx * ux, by * uy, bz * uz};
      for (int k = 0; k < 3; ++k) t[k] = pk[k] < 0 ? 0.0f : (u[k] >= 0 ? pk[k] : -pk[k]);
      auto media = [](float ti, float tj) { return ti * tj > 0 ? -std::sqrt(ti * tj) : std::sqrt(-ti * tj); };
      N[1] += media(t[0], t[1]) * fh;
      N[2] += media(t[0], t[2]) * fp;
      N[5] += media(t[1], t[2]) * fp;
    }
    BVinvsim3_fl(N);
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = N[3 * k] * g[0] + N[3 * k + 1] * g[1] + N[3 * k + 2] * g[2];
    const float e = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    for (int k = 0; k < 9; ++k) r.cof[k] = N[k];
    if (!std::isfinite(e)) return r;
    aplica_incremento(d, R);
    if (asentado(e, e_anterior)) {
      r.convergido = true;
      break;
    }
    e_anterior = e;
  }
  r.finito = finita(R, 9);
  return r;
}

// The rotation cofactor, l times the first-order covariance of the estimate
// per unit variance factor (what the caller divides by l). The estimate solves
// sum u x W (b - l u) = 0 with the symmetric scale l, so a discrepancy e_i
// moves it by N^-1 sum L_i e_i, L_i = [u_i]x W_i - (l / Sbb) G w_i b_i^T with
// G = sum u_i x W_i u_i (the scale's error turning the rotation, which only
// anisotropic weights do): its covariance is N^-1 (sum L_i W_i^-1 L_i^T) N^-1.
// With equal plan and height weights G = 0 and this is N^-1 / l.
void cofactor_giros(const Reducidas& red, uint32_t n, const float* wp, const float* wh, double l, double Sbb,
                    const double R[9], const float Ninv[9], float cof9[9]) {
  double G[3] = {0, 0, 0};
  auto u_de = [&](uint32_t i, double u[3]) {
    const double* a = red.a(i);
    for (int k = 0; k < 3; ++k) u[k] = R[3 * k] * a[0] + R[3 * k + 1] * a[1] + R[3 * k + 2] * a[2];
  };
  for (uint32_t i = 0; i < n; ++i) {
    double u[3];
    u_de(i, u);
    const double Wu[3] = {wp[i] * u[0], wp[i] * u[1], wh[i] * u[2]};
    G[0] += u[1] * Wu[2] - u[2] * Wu[1];
    G[1] += u[2] * Wu[0] - u[0] * Wu[2];
    G[2] += u[0] * Wu[1] - u[1] * Wu[0];
  }
  double S[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    double u[3];
    u_de(i, u);
    const double* b = red.b(i);
    const double W[3] = {wp[i], wp[i], wh[i]};
    const double cruz[9] = {0, -u[2], u[1], u[2], 0, -u[0], -u[1], u[0], 0};
    const double k = l / Sbb * peso_elemento(wp[i], wh[i]);
    double L[9];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) L[3 * r + c] = cruz[3 * r + c] * W[c] - k * G[r] * b[c];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (int j = 0; j < 3; ++j) v += L[3 * r + j] * L[3 * c + j] / W[j];
        S[3 * r + c] += v;
      }
  }
  double NS[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double v = 0;
      for (int j = 0; j < 3; ++j) v += double(Ninv[3 * r + j]) * S[3 * j + c];
      NS[3 * r + c] = v;
    }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double v = 0;
      for (int j = 0; j < 3; ++j) v += NS[3 * r + j] * double(Ninv[3 * j + c]);
      cof9[3 * r + c] = float(l * v);
    }
}

}  // namespace

int ajusta_semejanza3D(ParElementos* pares, uint32_t n, Hel3Dg* out, uint32_t reducir, float cof9[9],
                       const float* const* var6, const float* const* var7, uint32_t giros) {
  // giros alone changes nothing here: every estimate starts from the closed form.
  if (giros && var6) return ajusta_semejanza3D_giros_grandes(pares, n, out, reducir, nullptr, nullptr, var6, var7, 1);
  if (n < 3 || conjunto_degenerado(pares, n, false) || conjunto_degenerado(pares, n, true))
    return kEstimacionDegenerada;

  AlmacenTemporal almacen;
  double* privado = nullptr;
  if (!reducir) {
    privado = static_cast<double*>(almacen.reserva(size_t(6) * n * sizeof(double)));
    if (!privado) return kEstimacionSinMemoria;
  }
  float* wp = static_cast<float*>(almacen.reserva(size_t(n) * sizeof(float)));
  float* wh = static_cast<float*>(almacen.reserva(size_t(n) * sizeof(float)));
  if (!wp || !wh) return kEstimacionSinMemoria;

  // Weights, and centroids that correspond under any rotation: one weight per
  // element for its three coordinates (the mean of its plan, plan and height
  // weights), sums on coordinates reduced to the first element.
  for (uint32_t i = 0; i < n; ++i) {
    wp[i] = 1.0f / var7[i][0];
    wh[i] = 1.0f / var7[i][2];
  }
  double cg1[3], cg2[3];
  centroides(pares, n, wp, wh, cg1, cg2);
  if (var6) {
    double D1 = 0, D2 = 0;
    for (uint32_t i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) {
        const double d1 = pares[i].ref[k] - cg1[k], d2 = pares[i].trf[k] - cg2[k];
        D1 += d1 * d1;
        D2 += d2 * d2;
      }
    // q approximates l^2: the variance of the file to transform as seen in system 1.
    const float q = float(D1 / D2);
    for (uint32_t i = 0; i < n; ++i) {
      wp[i] = 1.0f / (q * var6[i][0] + var7[i][0]);
      wh[i] = 1.0f / (q * var6[i][2] + var7[i][2]);
    }
    centroides(pares, n, wp, wh, cg1, cg2);
  }
  for (uint32_t i = 0; i < n; ++i)
    if (!(std::isfinite(wp[i]) && wp[i] > 0 && std::isfinite(wh[i]) && wh[i] > 0)) return kEstimacionDegenerada;

  // Reduction; the symmetric scale and the cross sums of the start rotation.
  Reducidas red{pares, privado};
  double Saa = 0, Sbb = 0;
  double C[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) {
      a[k] = pares[i].trf[k] - cg2[k];
      b[k] = pares[i].ref[k] - cg1[k];
    }
    double* da = privado ? privado + 6 * size_t(i) : pares[i].trf;
    double* db = privado ? privado + 6 * size_t(i) + 3 : pares[i].ref;
    for (int k = 0; k < 3; ++k) {
      da[k] = a[k];
      db[k] = b[k];
    }
    const double w = peso_elemento(wp[i], wh[i]);
    Saa += w * (a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    Sbb += w * (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) C[3 * j + k] += w * b[j] * a[k];
  }
  const double l = std::sqrt(Sbb / Saa);
  if (!(std::isfinite(l) && l > 0)) return kEstimacionDegenerada;

  // Start from the weighted closed-form rotation, whatever the tilt. (From
  // a rotation about the vertical, large tilts can end on a wrong stationary
  // point, which the geometric-mean normal matrix, positive by construction,
  // does not reveal.)
  double R[9];
  bv2d3d::rotacion_procrustes(C, R);
  const Refinado ref = refina(red, n, wp, wh, l, R);
  if (!ref.finito) return kEstimacionDegenerada;
  if (!ref.convergido) return kEstimacionNoConverge;

  for (int k = 0; k < 3; ++k) {
    out->c1[k] = cg2[k];
    out->c2[k] = cg1[k];
  }
  out->s = l;
  for (int k = 0; k < 9; ++k) out->R[k] = R[k];
  if (cof9) cofactor_giros(red, n, wp, wh, l, Sbb, R, ref.cof, cof9);
  return kEstimacionBien;
}

}  // namespace ptransform
