// Angles from rotation matrices: omega-phi-kappa with a safe branch near
// phi = +-90 degrees, the code-24 vector, and mounting angles with quarter
// and half turns about the image z axis taken off. Used by the engine and
// its reports; the branch rules are derived in docs/geometry.md.
#include <cmath>
#include <numbers>

#include "BV2D3D.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kVuelta = 2 * std::numbers::pi;
constexpr double kCuarto = std::numbers::pi / 2;

// Above this |R6| = |sin phi| (about 64 degrees) asin loses accuracy and
// the (kappa -+ omega) branch is used.
constexpr double kUmbralSenoPhi = 0.9;

// Below this trace the antisymmetric part (2 sin theta n) is too small to
// give the axis of a rotation near a half turn; the diagonal is used.
constexpr double kUmbralTraza = -0.8;

// One wrap into [-pi, pi).
double envuelve(double x) {
  if (x < -kPi) return x + kVuelta;
  if (x >= kPi) return x - kVuelta;
  return x;
}

}  // namespace

double* Gmatriz_ωφκ_seg(double a[3], const double R[9]) {
  double w, p, k;
  if (std::fabs(R[6]) < kUmbralSenoPhi) {
    p = std::asin(-R[6]);
    k = std::atan2(R[3], R[0]);
    w = std::atan2(R[7], R[8]);
  } else {
    // cos phi from the first column, which stays accurate where sin phi
    // is close to 1.
    const double p0 = std::acos(std::sqrt(R[0] * R[0] + R[3] * R[3]));
    const bool positivo = -R[6] > 0;
    double t;
    if (positivo) {
      p = p0;
      t = std::atan2(R[5] - R[1], R[4] + R[2]);  // kappa - omega
    } else {
      p = -p0;
      t = std::atan2(-R[1] - R[5], R[4] - R[2]);  // kappa + omega
    }
    if ((R[0] == 0 && R[3] == 0) || (R[7] == 0 && R[8] == 0)) {
      k = t;
      w = 0;
    } else {
      // Share the correction between kappa and omega so that their
      // combination equals t exactly.
      const double k0 = std::atan2(R[3], R[0]);
      const double w0 = std::atan2(R[7], R[8]);
      double d = (positivo ? k0 - w0 : k0 + w0) - t;
      d = envuelve(d) / 2;
      k = k0 - d;
      w = positivo ? w0 + d : w0 - d;
      k = envuelve(k);
      w = envuelve(w);
    }
  }
  a[0] = w;
  a[1] = p;
  a[2] = k;
  return a;
}

double* Gmatriz_24_seg(double v[3], const double R[9]) {
  const double T = R[0] + R[4] + R[8];
  if (T > kUmbralTraza) {
    const double f = std::sqrt(1 + T);
    v[0] = (R[7] - R[5]) / f;
    v[1] = (R[2] - R[6]) / f;
    v[2] = (R[3] - R[1]) / f;
    return v;
  }
  // Near a half turn: |v_i| = sqrt(2 R_ii + 1 - T). The largest component
  // takes its sign from the antisymmetric part (positive when that is 0,
  // exactly at a half turn); the others follow from the symmetric part,
  // R_ij + R_ji = v_i v_j, so that mixed-sign axes come back as the same
  // rotation.
  double m[3];
  for (int i = 0; i < 3; ++i) {
    const double rad = 2 * R[4 * i] + 1 - T;
    m[i] = rad > 0 ? std::sqrt(rad) : 0.0;
  }
  const int i = (m[0] >= m[1] && m[0] >= m[2]) ? 0 : (m[1] >= m[2] ? 1 : 2);
  const double anti[3] = {R[7] - R[5], R[2] - R[6], R[3] - R[1]};
  const double vi = anti[i] < 0 ? -m[i] : m[i];
  v[i] = vi;
  for (int j = 0; j < 3; ++j) {
    if (j == i) continue;
    const double sim = R[3 * i + j] + R[3 * j + i];
    v[j] = vi != 0 ? sim / vi : 0.0;
  }
  return v;
}

double* Getoffset_matriz(double a[3], const double R[9], ExtractorAngulos extractor, uint32_t* code) {
  double M[9];
  uint32_t c;
  if (R[1] * R[3] + R[0] * R[4] >= 0) {
    for (int i = 0; i < 9; ++i) M[i] = R[i];
    c = 0;
  } else {
    // M = R Rz(-90 degrees); a NaN test value lands here too.
    const double T[9] = {-R[1], R[0], R[2], -R[4], R[3], R[5], -R[7], R[6], R[8]};
    for (int i = 0; i < 9; ++i) M[i] = T[i];
    c = 1;
  }
  *code = c;
  // The address comparison holds for callers in other libraries and in
  // non-PIE programs because this library takes its own export's address
  // through the GOT (default visibility, never -Bsymbolic).
  if (extractor == &Gmatriz_ωφκ_seg) {
    Gmatriz_ωφκ_seg(a, M);
    if (std::fabs(a[2]) > kCuarto) {
      *code = c + 2;
      a[2] = a[2] >= 0 ? a[2] - kPi : a[2] + kPi;
      a[0] = -a[0];
      a[1] = -a[1];
    }
    return a;
  }
  if (M[0] < 0) {
    *code = c + 2;
    // M Rz(180 degrees) negates the first two columns.
    M[0] = -M[0];
    M[1] = -M[1];
    M[3] = -M[3];
    M[4] = -M[4];
    M[6] = -M[6];
    M[7] = -M[7];
  }
  return extractor(a, M);
}
