// The local frame of a `Sistema` (see marco_local.h): PROJ definitions built
// from the record's numbers, the origin's east-north-up frame, the point
// conversions through geocentric coordinates and the axis rotation at a point.
#include "marco_local.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "elipsoide_sistema.h"

namespace bvsistemas {
namespace {

constexpr double kGrado = std::numbers::pi / 180.0;

// Step of the central differences that give the axis rotation: 10 m keeps the
// rounding of geocentric coordinates (about 1e-9 m) below 1e-10 in the
// derivative, while the third-order term (h^2 / R^2) stays near 1e-12.
constexpr double kPasoJacobianoMetros = 10.0;

// A point taken back into the system must come forward again onto the same
// local point: a projection outside its domain may answer without an error
// but not invertibly. A millimetre is far above PROJ's round-trip error.
constexpr double kToleranciaIdaVuelta = 1e-3;

// A point whose ellipsoidal height is more than one semi-major axis from the
// ellipsoid is off the Earth: no map grid or tangent frame means anything there.
bool altura_valida(const MarcoLocal& m, double h) { return std::fabs(h) <= m.semieje; }

bool finito(double v) { return std::isfinite(v); }

// Appends " +key=value" with all the digits of a double.
void anade(std::string* s, const char* clave, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " +%s=%.17g", clave, v);
  *s += buf;
}

double factor(const Sistema& s) { return s.factor_escala == 0.0 ? 1.0 : s.factor_escala; }

// The PROJ strings of the projection (empty for kind 10) and of the ellipsoid.
bool definiciones(const Sistema& s, std::string* proy, std::string* elip, double* semieje) {
  double a = 0, e2 = 0;
  if (s.tipo == kSistemaConforme) {
    // The conformal grid without a name is taken as a stereographic map of the
    // Gaussian sphere of the grid's centre, radius sqrt(N rho).
    if (!(s.N > 0 && s.rho > 0 && finito(s.N) && finito(s.rho))) return false;
    a = std::sqrt(s.N * s.rho);
  } else if (!elipsoide_de(s, &a, &e2)) {
    return false;
  }
  *semieje = a;
  elip->clear();
  if (e2 == 0.0) {
    anade(elip, "R", a);
  } else {
    anade(elip, "a", a);
    anade(elip, "es", e2);
  }
  elip->erase(0, 1);

  const double k = factor(s);
  const double lat = s.parametro.latitud, lon = s.meridiano_central;
  if (s.tipo != kSistemaGeografico) {
    if (!(k > 0 && finito(k) && finito(s.falso_este) && finito(s.falso_norte) && finito(lon))) return false;
  }
  proy->clear();
  switch (s.tipo) {
    case kSistemaGeografico:
      return true;
    case kSistemaConforme:
      *proy = "+proj=stere +lat_0=0 +lon_0=0 +x_0=0 +y_0=0";
      anade(proy, "k_0", k);
      break;
    case kSistemaLambert:
      if (!finito(lat)) return false;
      *proy = "+proj=lcc";
      anade(proy, "lat_1", lat);
      anade(proy, "lat_0", lat);
      anade(proy, "lon_0", lon);
      anade(proy, "k_0", k);
      anade(proy, "x_0", s.falso_este);
      anade(proy, "y_0", s.falso_norte);
      break;
    case kSistemaMercator:
      *proy = "+proj=merc";
      anade(proy, "lon_0", lon);
      anade(proy, "k_0", k);
      anade(proy, "x_0", s.falso_este);
      anade(proy, "y_0", s.falso_norte);
      break;
    case kSistemaEstereografica:
      if (!finito(lat)) return false;
      *proy = "+proj=sterea";
      anade(proy, "lat_0", lat);
      anade(proy, "lon_0", lon);
      anade(proy, "k_0", k);
      anade(proy, "x_0", s.falso_este);
      anade(proy, "y_0", s.falso_norte);
      break;
    case kSistemaUTM:
      if (s.zona > 60) return false;
      if (s.zona > 0) {
        *proy = "+proj=utm +zone=" + std::to_string(s.zona);
        if (s.hemisferio_sur) *proy += " +south";
      } else {
        if (!finito(lat)) return false;
        *proy = "+proj=tmerc";
        anade(proy, "lat_0", lat);
        anade(proy, "lon_0", lon);
        anade(proy, "k_0", k);
        anade(proy, "x_0", s.falso_este);
        anade(proy, "y_0", s.falso_norte);
      }
      break;
    case kSistemaPolar:
      if (!finito(lat)) return false;
      *proy = lat >= 0 ? "+proj=stere +lat_0=90" : "+proj=stere +lat_0=-90";
      anade(proy, "lon_0", lon);
      anade(proy, "k_0", k);
      anade(proy, "x_0", s.falso_este);
      anade(proy, "y_0", s.falso_norte);
      break;
    default:
      return false;
  }
  *proy += " " + *elip;
  return true;
}

// Geodetic longitude and latitude (radians) of the system's planimetric pair.
bool a_geodesicas(const MarcoLocal& m, double X, double Y, double* lon, double* lat) {
  if (m.tipo == kSistemaGeografico) {
    double la = m.y_es_latitud ? Y : X, lo = m.y_es_latitud ? X : Y;
    if (!(finito(la) && finito(lo) && std::fabs(la) <= 90.0)) return false;
    *lon = lo * kGrado;
    *lat = la * kGrado;
    return true;
  }
  double e = X, n = Y;
  if (m.tipo == kSistemaConforme) {
    double dx = X - m.falso_este, dy = Y - m.falso_norte;
    e = dx * m.cos_conv + dy * m.sin_conv;
    n = -dx * m.sin_conv + dy * m.cos_conv;
  }
  return rejilla_a_geodesicas(m.proj, e, n, lon, lat);
}

bool de_geodesicas(const MarcoLocal& m, double lon, double lat, double* X, double* Y) {
  if (m.tipo == kSistemaGeografico) {
    // Keep the longitude on the origin's side of the antimeridian.
    double lo = (m.lon0 + std::remainder(lon - m.lon0, 2 * std::numbers::pi)) / kGrado;
    double la = lat / kGrado;
    *X = m.y_es_latitud ? lo : la;
    *Y = m.y_es_latitud ? la : lo;
    return true;
  }
  double e, n;
  if (!geodesicas_a_rejilla(m.proj, lon, lat, &e, &n)) return false;
  if (m.tipo == kSistemaConforme) {
    *X = m.falso_este + e * m.cos_conv - n * m.sin_conv;
    *Y = m.falso_norte + e * m.sin_conv + n * m.cos_conv;
  } else {
    *X = e;
    *Y = n;
  }
  return true;
}

bool directo(const MarcoLocal& m, const double in[3], double out[3]) {
  double lon, lat, P[3];
  if (!a_geodesicas(m, in[0], in[1], &lon, &lat)) return false;
  if (!altura_valida(m, in[2] + m.ondulacion)) return false;
  if (!geodesicas_a_geocentricas(m.proj, lon, lat, in[2] + m.ondulacion, P)) return false;
  double d[3] = {P[0] - m.P0[0], P[1] - m.P0[1], P[2] - m.P0[2]};
  for (int i = 0; i < 3; ++i) out[i] = m.E0[3 * i] * d[0] + m.E0[3 * i + 1] * d[1] + m.E0[3 * i + 2] * d[2];
  return finito(out[0]) && finito(out[1]) && finito(out[2]);
}

}  // namespace

bool prepara_marco(const Sistema& s, MarcoLocal* m) {
  *m = MarcoLocal{};
  m->tipo = s.tipo;
  if (s.tipo == kSistemaLocal) return true;
  std::string proy, elip;
  if (!definiciones(s, &proy, &elip, &m->semieje)) return false;
  if (!finito(s.ondulacion) || !finito(s.X0) || !finito(s.Y0)) return false;
  m->proj = conversor_proj(proy, elip);
  if (!m->proj) return false;
  m->ondulacion = s.ondulacion;
  m->y_es_latitud = s.parametro.orden_ejes == 1;
  if (s.tipo == kSistemaConforme) {
    if (!finito(s.parametro.convergencia)) return false;
    m->cos_conv = std::cos(s.parametro.convergencia * kGrado);
    m->sin_conv = std::sin(s.parametro.convergencia * kGrado);
    m->falso_este = s.falso_este;
    m->falso_norte = s.falso_norte;
  }
  if (!a_geodesicas(*m, s.X0, s.Y0, &m->lon0, &m->lat0)) return false;
  // An origin outside the grid's domain may still come out of PROJ: it must
  // go back onto itself.
  double x0, y0;
  if (!de_geodesicas(*m, m->lon0, m->lat0, &x0, &y0)) return false;
  const double escala = s.tipo == kSistemaGeografico ? m->semieje * kGrado : 1.0;
  if (!(std::hypot(x0 - s.X0, y0 - s.Y0) * escala <= kToleranciaIdaVuelta)) return false;
  if (!geodesicas_a_geocentricas(m->proj, m->lon0, m->lat0, m->ondulacion, m->P0)) return false;
  const double sl = std::sin(m->lon0), cl = std::cos(m->lon0);
  const double sf = std::sin(m->lat0), cf = std::cos(m->lat0);
  const double E0[9] = {-sl, cl, 0, -sf * cl, -sf * sl, cf, cf * cl, cf * sl, sf};
  std::memcpy(m->E0, E0, sizeof E0);
  m->paso_jacobiano = s.tipo == kSistemaGeografico ? kPasoJacobianoMetros / (m->semieje * kGrado)
                                                   : kPasoJacobianoMetros;
  return true;
}

bool punto_a_local(const MarcoLocal& m, const double in[3], double out[3]) {
  if (m.tipo == kSistemaLocal) {
    for (int i = 0; i < 3; ++i) out[i] = in[i];
    return true;
  }
  double r[3];
  if (!directo(m, in, r)) return false;
  for (int i = 0; i < 3; ++i) out[i] = r[i];
  return true;
}

bool punto_a_sistema(const MarcoLocal& m, const double in[3], double out[3]) {
  if (m.tipo == kSistemaLocal) {
    for (int i = 0; i < 3; ++i) out[i] = in[i];
    return true;
  }
  for (int i = 0; i < 3; ++i)
    if (!finito(in[i])) return false;
  double P[3];
  for (int i = 0; i < 3; ++i) P[i] = m.P0[i] + m.E0[i] * in[0] + m.E0[3 + i] * in[1] + m.E0[6 + i] * in[2];
  double lon, lat, h, r[3];
  if (!geocentricas_a_geodesicas(m.proj, P, &lon, &lat, &h) || !altura_valida(m, h)) return false;
  if (!de_geodesicas(m, lon, lat, &r[0], &r[1])) return false;
  r[2] = h - m.ondulacion;
  double vuelta[3];
  if (!directo(m, r, vuelta)) return false;
  double d2 = 0;
  for (int i = 0; i < 3; ++i) d2 += (vuelta[i] - in[i]) * (vuelta[i] - in[i]);
  if (!(d2 <= kToleranciaIdaVuelta * kToleranciaIdaVuelta)) return false;
  for (int i = 0; i < 3; ++i) out[i] = r[i];
  return true;
}

bool giro_sistema_a_local(const MarcoLocal& m, const double p[3], double L[9]) {
  if (m.tipo == kSistemaLocal) {
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(L, I, sizeof I);
    return true;
  }
  // Columns of the Jacobian of the conversion at p, by central differences.
  double c[3][3];
  for (int j = 0; j < 3; ++j) {
    const double h = j < 2 ? m.paso_jacobiano : kPasoJacobianoMetros;
    double a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[1], p[2]}, fa[3], fb[3];
    a[j] += h;
    b[j] -= h;
    if (!directo(m, a, fa) || !directo(m, b, fb)) return false;
    for (int i = 0; i < 3; ++i) c[j][i] = (fa[i] - fb[i]) / (2 * h);
  }
  // The system's axes are east, north, up; a geographic system whose X is the
  // latitude has them in the order of its numbers swapped.
  const bool cambia = m.tipo == kSistemaGeografico && !m.y_es_latitud;
  const double* ce = cambia ? c[1] : c[0];
  const double* cn = cambia ? c[0] : c[1];
  // Orthonormal by Gram-Schmidt from the vertical: the scale of a projection
  // (and the cosine of latitude of a geographic one) is not a rotation.
  double u[3], e[3], n[3];
  double nu = std::sqrt(c[2][0] * c[2][0] + c[2][1] * c[2][1] + c[2][2] * c[2][2]);
  if (!(nu > 0)) return false;
  for (int i = 0; i < 3; ++i) u[i] = c[2][i] / nu;
  double eu = ce[0] * u[0] + ce[1] * u[1] + ce[2] * u[2];
  for (int i = 0; i < 3; ++i) e[i] = ce[i] - eu * u[i];
  double ne = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  if (!(ne > 0)) return false;
  for (int i = 0; i < 3; ++i) e[i] /= ne;
  n[0] = u[1] * e[2] - u[2] * e[1];
  n[1] = u[2] * e[0] - u[0] * e[2];
  n[2] = u[0] * e[1] - u[1] * e[0];
  if (!(n[0] * cn[0] + n[1] * cn[1] + n[2] * cn[2] > 0)) return false;
  for (int r = 0; r < 3; ++r) {
    L[3 * r] = e[r];
    L[3 * r + 1] = n[r];
    L[3 * r + 2] = u[r];
  }
  return true;
}

}  // namespace bvsistemas
