// Omega-phi-kappa rotation matrices of the files' angles: R = Rz(kappa) Ry(phi)
// Rx(omega), row-major, built by the geometry kernel (element 6 = -sin phi),
// and the angles back for the marked copies. Angles in radians.
#pragma once
#include <cmath>

#include "BV2D3D.h"

namespace readlib {

inline void matriz_wfk(double w, double f, double k, double R[9]) {
  const double sc[6] = {std::sin(w), std::cos(w), std::sin(f), std::cos(f), std::sin(k), std::cos(k)};
  MatrizRotGT_ωφκ(sc, R);
}

// Inverse of matriz_wfk away from phi = +-90 degrees; atan2 keeps full accuracy
// where asin of element 6 alone would lose it near the poles of phi. Kept here
// rather than the kernel's Gmatriz_ωφκ_seg: that one reads phi by asin and
// shares kappa and omega differently near the poles, so the angles written in
// full in the marked copies would change in their last digits.
inline void angulos_wfk(const double R[9], double& w, double& f, double& k) {
  f = std::atan2(-R[6], std::hypot(R[7], R[8]));
  w = std::atan2(R[7], R[8]);
  k = std::atan2(R[3], R[0]);
}

}  // namespace readlib
