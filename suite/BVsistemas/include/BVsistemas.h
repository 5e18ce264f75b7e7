// BVsistemas: the coordinate-system layer. Prepares and compares `Sistema`
// records and converts records between a system's coordinates and its local
// frame. Called by the block adjustment (internal frame, result files) and the
// point-set transformation. docs/coordinate-systems.md gives the mathematics.
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "sistema.h"

// Status of the conversions, one table for the layer. 0 is success; every
// other value is a failure of the data, never of resources.
enum EstadoSistemas : int32_t {
  kSistemasBien = 0,              // every record converted
  kSistemasPuntoFuera = 1,        // some record could not be converted (off the Earth, outside the projection)
  kSistemasNoValido = 2,          // the system's parameters do not describe a usable system
  kSistemasArgumentos = 3,        // null pointer with records, stride too small or not a multiple of 8, unknown mode
};

// The local frame of a system
// - kind 0: the system's own coordinates (the identity: no origin shift).
// - any other kind: a right-handed metric Cartesian frame (x east, y north,
//   z up) tangent to the ellipsoid at the local origin (X0, Y0) at
//   ellipsoidal height `ondulacion` (so z is about the height Z there).
// Record layout: X, Y, Z as three doubles at the address given; mode 1 adds a
// row-major 3x3 rotation matrix (9 doubles) right after Z that maps ground
// vectors to image vectors (image = R (X - X0)). The ground axes of a
// system's rotation are its grid east, grid north and up at the record's
// point (kind 10: east, north, up, whatever the axis order of its numbers).
// Records are converted in place; they may lie anywhere but must not overlap.
// A record that cannot be converted gets NaN in X, Y and Z (its rotation is
// left as it was), and the call returns kSistemasPuntoFuera.

// Prepares a record for the conversions: fills `a` and `e2` from the
// ellipsoid name when `a` is not given (no name: WGS84), and a zero or
// non-finite scale factor as 1. Does nothing for a null record or kind 0.
BV_EXPORT void setup_Sistema(Sistema* s);

// 0 when a and b describe the same system (kind, ellipsoid, undulation and
// the kind's parameters; the local origin is not compared), 1 otherwise.
// Two null pointers are the same; one null pointer differs.
BV_EXPORT int32_t cmp_Sistema(const Sistema* a, const Sistema* b);

// From the system's coordinates into its local frame, in place.
//   modo: 0 positions, 1 positions and rotation matrices.
//   x: the first record's X; paso: bytes from one record to the next;
//   n: number of records. Returns an EstadoSistemas.
BV_EXPORT int32_t XYZlocal___proy(uint32_t modo, double* x, uint32_t paso, uint32_t n, const Sistema* s);

// From the local frame into the system's coordinates, in place (same
// arguments); non-zero when some record could not be converted.
BV_EXPORT int32_t proy___XYZlocal(uint32_t modo, double* x, uint32_t paso, uint32_t n, const Sistema* s);

// The same two conversions through an array of n pointers, each to a record's X.
BV_EXPORT int32_t XYZlocal___proy_p(uint32_t modo, double* const* registros, uint32_t n, const Sistema* s);
BV_EXPORT int32_t proy___XYZlocal_p(uint32_t modo, double* const* registros, uint32_t n, const Sistema* s);

// Adapters with the mode in the name: _0 positions only, _1 with rotations.
// XYZlocal_a_proy_m goes into the local frame, proy_a_XYZlocal_m back into
// the system's coordinates (the names read result-first, like the main calls).
BV_EXPORT int32_t XYZlocal_a_proy_0(double* x, uint32_t paso, uint32_t n, const Sistema* s);
BV_EXPORT int32_t XYZlocal_a_proy_1(double* x, uint32_t paso, uint32_t n, const Sistema* s);
BV_EXPORT int32_t proy_a_XYZlocal_0(double* x, uint32_t paso, uint32_t n, const Sistema* s);
BV_EXPORT int32_t proy_a_XYZlocal_1(double* x, uint32_t paso, uint32_t n, const Sistema* s);
