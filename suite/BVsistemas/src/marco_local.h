// The local frame of a `Sistema`: the metric east-north-up frame tangent at
// its local origin, the conversions of one point into it and back, and the
// rotation between the system's axes and the local axes at a point. Used by
// conversion_sistema.cpp; docs/coordinate-systems.md gives the mathematics.
#pragma once
#include "proj_adaptador.h"
#include "sistema.h"

namespace bvsistemas {

struct MarcoLocal {
  uint8_t tipo = 0;
  const ConversorProj* proj = nullptr;  // null for kind 0
  double ondulacion = 0;                // ellipsoidal height = Z + ondulacion
  double semieje = 0;                   // of the ellipsoid (kind 1: the Gaussian sphere's radius)
  bool y_es_latitud = true;             // kind 10 axis order
  double cos_conv = 1, sin_conv = 0;    // kind 1: grid rotation
  double falso_este = 0, falso_norte = 0;
  double lon0 = 0, lat0 = 0;            // origin, radians
  double P0[3] = {0, 0, 0};             // origin, geocentric
  double E0[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // geocentric -> east, north, up at the origin (row-major)
  double paso_jacobiano = 1;            // system units for the numerical derivatives
};

// Prepares the frame of s about its origin (X0, Y0); false when the
// parameters describe no usable system or the origin cannot be converted.
bool prepara_marco(const Sistema& s, MarcoLocal* m);

// One point from the system's coordinates into the local frame; false when it
// cannot be converted. in and out may be the same array.
bool punto_a_local(const MarcoLocal& m, const double in[3], double out[3]);
// One point from the local frame into the system's coordinates.
bool punto_a_sistema(const MarcoLocal& m, const double in[3], double out[3]);

// L (row-major): the rotation that takes a vector in the system's axes at the
// system point p (grid east, grid north, up) into the local axes. With R a
// ground-to-image rotation in the system, R L^T is the one in the local frame.
bool giro_sistema_a_local(const MarcoLocal& m, const double p[3], double L[9]);

}  // namespace bvsistemas
