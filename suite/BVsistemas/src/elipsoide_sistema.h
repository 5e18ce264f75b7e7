// The ellipsoid of a `Sistema`: its own a and e2 when a is not 0, else the
// named ellipsoid of PROJ's list, else WGS84. Shared by the set-up, the
// comparison and the local frame, so the three always agree.
#pragma once
#include "sistema.h"

namespace bvsistemas {

// Semi-major axis (m) and first eccentricity squared; false when a is given
// but the pair is not usable (a not positive, e2 outside [0, 1), either not
// finite), or when the name is not in the list.
bool elipsoide_de(const Sistema& s, double* a, double* e2);

}  // namespace bvsistemas
