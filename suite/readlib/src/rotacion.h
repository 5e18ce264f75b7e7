// Omega-phi-kappa rotation matrices of the files' angles: R = Rz(kappa) Ry(phi)
// Rx(omega), row-major, the kernel's standard convention (element 6 = -sin phi),
// and the angles back for the marked copies. Angles in radians.
#pragma once
#include <cmath>

namespace readlib {

inline void matriz_wfk(double w, double f, double k, double R[9]) {
  double sw = std::sin(w), cw = std::cos(w), sp = std::sin(f), cp = std::cos(f), sk = std::sin(k), ck = std::cos(k);
  R[0] = cp * ck;
  R[1] = sw * sp * ck - cw * sk;
  R[2] = sw * sk + cw * sp * ck;
  R[3] = cp * sk;
  R[4] = sw * sp * sk + cw * ck;
  R[5] = cw * sp * sk - sw * ck;
  R[6] = -sp;
  R[7] = sw * cp;
  R[8] = cw * cp;
}

// Inverse of matriz_wfk away from phi = +-90 degrees; atan2 keeps full accuracy
// where asin of element 6 alone would lose it near the poles of phi.
inline void angulos_wfk(const double R[9], double& w, double& f, double& k) {
  f = std::atan2(-R[6], std::hypot(R[7], R[8]));
  w = std::atan2(R[7], R[8]);
  k = std::atan2(R[3], R[0]);
}

}  // namespace readlib
