// The one door to PROJ: map projections (grid <-> geodetic), geodetic <->
// geocentric on an ellipsoid, and the ellipsoid list. Used by marco_local.cpp;
// no other file of the tree includes proj.h. PROJ objects live in a per-thread
// cache keyed by their definition strings, so the `Sistema` stays plain data.
#pragma once
#include <string>

namespace bvsistemas {

// A pair of prepared PROJ operations: the projection (may be absent) and the
// geocentric conversion on the system's ellipsoid. Owned by the per-thread
// cache; valid until the next call of `conversor_proj` on the same thread.
struct ConversorProj;

// The conversor for a projection definition (empty: no projection) and an
// ellipsoid definition, both PROJ strings built by marco_local.cpp from the
// record's numbers. Null when PROJ refuses either definition.
const ConversorProj* conversor_proj(const std::string& proyeccion, const std::string& elipsoide);

// Grid easting/northing (m) -> longitude/latitude (radians); false on failure.
bool rejilla_a_geodesicas(const ConversorProj* c, double e, double n, double* lon, double* lat);
// Longitude/latitude (radians) -> grid easting/northing (m); false on failure.
bool geodesicas_a_rejilla(const ConversorProj* c, double lon, double lat, double* e, double* n);
// Geodetic (radians, ellipsoidal height m) -> geocentric X, Y, Z (m).
bool geodesicas_a_geocentricas(const ConversorProj* c, double lon, double lat, double h, double xyz[3]);
// Geocentric (m) -> geodetic (radians, m).
bool geocentricas_a_geodesicas(const ConversorProj* c, const double xyz[3], double* lon, double* lat,
                               double* h);

// Semi-major axis and first eccentricity squared of a named ellipsoid of
// PROJ's built-in list; the name matches the list's keyword or description
// ignoring case, blanks and punctuation ("WGS 84" = "WGS84"). False when unknown.
bool elipsoide_por_nombre(const std::string& nombre, double* a, double* e2);

}  // namespace bvsistemas
