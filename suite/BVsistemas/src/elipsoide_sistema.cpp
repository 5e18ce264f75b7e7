// The ellipsoid of a `Sistema` (see elipsoide_sistema.h).
#include "elipsoide_sistema.h"

#include <cmath>
#include <cstring>
#include <string>

#include "proj_adaptador.h"

namespace bvsistemas {
namespace {
// WGS84, the default when the record names no ellipsoid (a exact in metres,
// flattening as defined).
constexpr double kAWgs84 = 6378137.0;
constexpr double kFWgs84 = 1.0 / 298.257223563;
}  // namespace

bool elipsoide_de(const Sistema& s, double* a, double* e2) {
  if (s.a != 0.0) {
    if (!(std::isfinite(s.a) && s.a > 0 && std::isfinite(s.e2) && s.e2 >= 0 && s.e2 < 1)) return false;
    *a = s.a;
    *e2 = s.e2;
    return true;
  }
  std::size_t n = 0;
  while (n < sizeof s.elipsoide && s.elipsoide[n]) ++n;
  std::string nombre(s.elipsoide, n);
  bool vacio = true;
  for (char c : nombre)
    if (c != ' ') vacio = false;
  if (vacio) {
    *a = kAWgs84;
    *e2 = kFWgs84 * (2.0 - kFWgs84);
    return true;
  }
  return elipsoide_por_nombre(nombre, a, e2);
}

}  // namespace bvsistemas
