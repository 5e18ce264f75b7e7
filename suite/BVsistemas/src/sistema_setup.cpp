// Set-up and comparison of `Sistema` records: the exports setup_Sistema and
// cmp_Sistema. What "the same system" means is in docs/coordinate-systems.md.
#include <cmath>
#include <cstring>

#include "BVsistemas.h"
#include "elipsoide_sistema.h"

namespace {

using bvsistemas::elipsoide_de;

// Parameters read from text may differ in their last bits between two
// descriptions of one system; these bounds are far below any real change.
constexpr double kTolAngulo = 1e-9;       // degrees (about 0.1 mm on the Earth)
constexpr double kTolLongitud = 1e-6;     // metres (false offsets, undulation, radii)
constexpr double kTolRelativa = 1e-12;    // semi-major axis and scale factor, relative
constexpr double kTolExcentricidad = 1e-14;

bool cerca(double a, double b, double tol) { return a == b || std::fabs(a - b) <= tol; }
bool cerca_rel(double a, double b) { return a == b || std::fabs(a - b) <= kTolRelativa * std::fabs(a); }
double factor(const Sistema& s) { return s.factor_escala == 0.0 ? 1.0 : s.factor_escala; }

bool misma_rejilla(const Sistema& a, const Sistema& b) {
  return cerca(a.meridiano_central, b.meridiano_central, kTolAngulo) && cerca_rel(factor(a), factor(b)) &&
         cerca(a.falso_este, b.falso_este, kTolLongitud) && cerca(a.falso_norte, b.falso_norte, kTolLongitud);
}

}  // namespace

BV_EXPORT void setup_Sistema(Sistema* s) {
  if (!s || s->tipo == kSistemaLocal) return;
  if (s->a == 0.0) {
    double a, e2;
    if (elipsoide_de(*s, &a, &e2)) {
      s->a = a;
      s->e2 = e2;
    }
  }
  if (s->factor_escala == 0.0) s->factor_escala = 1.0;
  if (s->tipo == kSistemaUTM && s->zona >= 1 && s->zona <= 60) {
    // The zone defines the grid; the fields say so for whoever prints them.
    s->meridiano_central = 6.0 * s->zona - 183.0;
    s->factor_escala = 0.9996;
    s->falso_este = 500000.0;
    s->falso_norte = s->hemisferio_sur ? 10000000.0 : 0.0;
    s->parametro.latitud = 0.0;
  }
}

BV_EXPORT int32_t cmp_Sistema(const Sistema* pa, const Sistema* pb) {
  if (!pa || !pb) return pa == pb ? 0 : 1;
  const Sistema& a = *pa;
  const Sistema& b = *pb;
  if (a.tipo != b.tipo) return 1;
  if (a.tipo == kSistemaLocal) return 0;
  // A copy is the same system, whatever its numbers (NaN included).
  if (std::memcmp(&a, &b, offsetof(Sistema, X0)) == 0) return 0;
  if (!cerca(a.ondulacion, b.ondulacion, kTolLongitud)) return 1;
  if (a.tipo == kSistemaConforme) {
    bool igual = cerca(a.N, b.N, kTolLongitud) && cerca(a.rho, b.rho, kTolLongitud) &&
                 cerca(a.parametro.convergencia, b.parametro.convergencia, kTolAngulo) && cerca_rel(factor(a), factor(b)) &&
                 cerca(a.falso_este, b.falso_este, kTolLongitud) && cerca(a.falso_norte, b.falso_norte, kTolLongitud);
    return igual ? 0 : 1;
  }
  double aa, ea, ab, eb;
  bool va = elipsoide_de(a, &aa, &ea), vb = elipsoide_de(b, &ab, &eb);
  if (va != vb) return 1;
  if (va && !(cerca_rel(aa, ab) && cerca(ea, eb, kTolExcentricidad))) return 1;
  const double la = a.parametro.latitud, lb = b.parametro.latitud;
  switch (a.tipo) {
    case kSistemaLambert:
    case kSistemaEstereografica:
      return cerca(la, lb, kTolAngulo) && misma_rejilla(a, b) ? 0 : 1;
    case kSistemaMercator:
      return misma_rejilla(a, b) ? 0 : 1;
    case kSistemaPolar:
      return (la >= 0) == (lb >= 0) && misma_rejilla(a, b) ? 0 : 1;
    case kSistemaUTM:
      if (a.zona != b.zona) return 1;
      if (a.zona > 0) return (a.hemisferio_sur != 0) == (b.hemisferio_sur != 0) ? 0 : 1;
      return cerca(la, lb, kTolAngulo) && misma_rejilla(a, b) ? 0 : 1;
    case kSistemaGeografico:
      return (a.parametro.orden_ejes == 1) == (b.parametro.orden_ejes == 1) ? 0 : 1;
    default:
      // A kind this layer does not know: the same only when every parameter
      // byte before the local origin is the same.
      return std::memcmp(&a, &b, offsetof(Sistema, X0)) == 0 ? 0 : 1;
  }
}
