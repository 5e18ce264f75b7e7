// Rotation-matrix builders of the kernel: angle and sine orders, rotation
// vectors of codes 20, 24, 26 and 28, the single-precision increment. Called
// by the engine, relorient and ptransform; formulas in docs/geometry.md.
#include <cmath>

#include "BV2D3D.h"
#include "rotacion_interna.h"

namespace bv2d3d {

void MatrizRot_ωφκ(const double a[3], double R[9]) {
  matriz_wpk_senos(std::sin(a[0]), std::cos(a[0]), std::sin(a[1]), std::cos(a[1]), std::sin(a[2]),
                   std::cos(a[2]), R);
}

namespace {

// Adds the antisymmetric part of axial vector v to R (R1 -= vz, R3 += vz,
// R2 += vy, R6 -= vy, R5 -= vx, R7 += vx).
void suma_antisimetrica(const double v[3], double R[9]) {
  R[1] -= v[2];
  R[3] += v[2];
  R[2] += v[1];
  R[6] -= v[1];
  R[5] -= v[0];
  R[7] += v[0];
}

// Below this angle (rad) the Rodrigues factors take their limits: the
// neglected terms (theta^2/24, theta^2/6) are under 1e-17.
constexpr double kAnguloSerie = 1e-8;

}  // namespace
}  // namespace bv2d3d

using namespace bv2d3d;

void MatrizRot_κωφ(double a[3], double R[9]) {
  const double w = a[0], p = a[1], k = a[2];
  a[0] = k;
  a[1] = w;
  a[2] = p;
  double Rp[9];
  MatrizRot_ωφκ(a, Rp);
  static constexpr int perm[3] = {1, 2, 0};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) R[3 * i + j] = Rp[3 * perm[i] + perm[j]];
}

void MatrizRotGT_ωφκ(const double sc[6], double R[9]) {
  matriz_wpk_senos(sc[0], sc[1], sc[2], sc[3], sc[4], sc[5], R);
}

void MatrizRotGT_κωφ(double sc[6], double R[9]) {
  const double sw = sc[0], cw = sc[1], sp = sc[2], cp = sc[3], sk = sc[4], ck = sc[5];
  R[0] = ck * cp + sp * sk * sw;
  R[1] = sp * ck * sw - sk * cp;
  R[2] = sp * cw;
  R[3] = sk * cw;
  R[4] = ck * cw;
  R[5] = -sw;
  R[6] = sk * sw * cp - ck * sp;
  R[7] = sk * sp + ck * sw * cp;
  R[8] = cw * cp;
  sc[0] = sk;
  sc[1] = ck;
  sc[2] = sw;
  sc[3] = cw;
  sc[4] = sp;
  sc[5] = cp;
}

void MatrizRotGT_κwκ(const double sc[6], double R[9]) {
  const double s1 = sc[0], c1 = sc[1], sw = sc[2], cw = sc[3], s2 = sc[4], c2 = sc[5];
  R[0] = c2 * c1 - cw * s1 * s2;
  R[1] = -c2 * s1 - cw * c1 * s2;
  R[2] = sw * s2;
  R[3] = cw * s1 * c2 + c1 * s2;
  R[4] = cw * c1 * c2 - s1 * s2;
  R[5] = -c2 * sw;
  R[6] = sw * s1;
  R[7] = sw * c1;
  R[8] = cw;
}

void MatrizRot_20(double v[3], double R[9]) {
  const double vx = v[0], vy = v[1], vz = v[2];
  const double theta = std::sqrt(vx * vx + vy * vy + vz * vz);
  // k = (1 - cos theta)/theta^2 written as 2 sin^2(theta/2)/theta^2, which
  // has no cancellation for small angles; at the origin the quotients are
  // 0/0, so their limits are used.
  double k = 0.5, sinc = 1.0;
  if (theta >= kAnguloSerie) {
    const double h = std::sin(theta / 2) / theta;
    k = 2 * h * h;
    sinc = std::sin(theta) / theta;
  }
  R[0] = 1 - k * (vy * vy + vz * vz);
  R[4] = 1 - k * (vx * vx + vz * vz);
  R[8] = 1 - k * (vx * vx + vy * vy);
  R[1] = R[3] = k * vx * vy;
  R[2] = R[6] = k * vx * vz;
  R[5] = R[7] = k * vy * vz;
  v[0] = sinc * vx;
  v[1] = sinc * vy;
  v[2] = sinc * vz;
  suma_antisimetrica(v, R);
}

void MatrizRot_24(double v[3], double R[9]) {
  const double vx = v[0], vy = v[1], vz = v[2];
  R[0] = 1 - (vy * vy + vz * vz) / 2;
  R[4] = 1 - (vx * vx + vz * vz) / 2;
  R[8] = 1 - (vx * vx + vy * vy) / 2;
  R[1] = R[3] = vx * vy / 2;
  R[2] = R[6] = vx * vz / 2;
  R[5] = R[7] = vy * vz / 2;
  // A half turn read back from a matrix may come with |v| a rounding above
  // 2; the scalar part is then 0, not NaN.
  const double rad = 1 - (vx * vx + vy * vy + vz * vz) / 4;
  const double q0 = rad > 0 ? std::sqrt(rad) : 0.0;
  v[0] = q0 * vx;
  v[1] = q0 * vy;
  v[2] = q0 * vz;
  suma_antisimetrica(v, R);
}

void MatrizRot_26(double g[3], double R[9]) { matriz_cayley<double, double>(g, R); }

void MatrizRot_28(const double a[3], double R[9]) {
  const double s1 = std::sin(a[0] / 2), s2 = std::sin(a[1] / 2), s3 = std::sin(a[2] / 2);
  const double c1 = std::cos(a[0]), c2 = std::cos(a[1]), c3 = std::cos(a[2]);
  const double k = std::sqrt(2 * (c1 + c2 + c3) - 2);
  R[0] = c2 + c3 - 1;
  R[4] = c1 + c3 - 1;
  R[8] = c1 + c2 - 1;
  R[1] = 2 * s1 * s2 - k * s3;
  R[3] = 2 * s1 * s2 + k * s3;
  R[2] = 2 * s1 * s3 + k * s2;
  R[6] = 2 * s1 * s3 - k * s2;
  R[5] = 2 * s2 * s3 - k * s1;
  R[7] = 2 * s2 * s3 + k * s1;
}

float MatrizDeltafl_dbl(float g[3], double R[9]) { return matriz_cayley<float, double>(g, R); }

float MatrizDeltafl_fl(float g[3], float R[9]) { return matriz_cayley<float, float>(g, R); }
