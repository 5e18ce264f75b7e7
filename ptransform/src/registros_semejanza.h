// Records of one transformation call: the pairs of common elements, the pair
// lists, the variance tables, the transformation as the drivers hold it, the
// precision record and the report decimals. Shared by every part of ptransform.
#pragma once
#include <cstddef>
#include <cstdint>

#include "BV2D3D.h"

namespace ptransform {

// One common element: its X, Y, Z in the file to transform and in the reference.
struct ParElementos {
  double* trf;
  double* ref;
};
static_assert(sizeof(ParElementos) == 16);

// Growable array of u32 words {data, count, capacity}; the pair lists hold two
// words per common element: its index in the file to transform, then in the
// reference. Capacity grows by half (plus one below 2).
struct ListaDinamica {
  uint32_t* datos;
  uint32_t n;
  uint32_t capacidad;
};

// A precision table as the readers return it: entries of `ancho` floats (6 for
// centres, 3 for points), entry 0 the group values. After prepara_varianzas
// values 0 and 1 hold the planimetric variance, value 2 the altimetric one.
struct TablaVarianzas {
  float* datos;
  uint32_t n;
  uint32_t ancho;
};

// The transformation after the estimation: X1 = cg1 + l R (X2 - cg2). The same
// 128 bytes as the kernel's Hel3Dg with the centroids the other way round, so
// a type of its own: it is never handed to the kernel.
struct Transformacion {
  double cg1[3];  // centroid of the used reference coordinates
  double cg2[3];  // centroid of the used coordinates of the file to transform
  double l;       // scale
  double R[9];    // rotation, row-major
};
static_assert(sizeof(Transformacion) == sizeof(Hel3Dg));

// The estimators' record (first set = file to transform) as the drivers hold it.
inline Transformacion transformacion_de(const Hel3Dg& h) {
  Transformacion t{};
  for (int k = 0; k < 3; ++k) {
    t.cg1[k] = h.c2[k];
    t.cg2[k] = h.c1[k];
  }
  t.l = h.s;
  for (int k = 0; k < 9; ++k) t.R[k] = h.R[k];
  return t;
}

// Sigmas of the parameters (10 floats): translation in system 1 (X, Y, Z),
// in system 2 (X, Y, Z), relative scale, rotations omega, phi, kappa (radians).
struct PrecisionParametros {
  float t1[3];
  float t2[3];
  float escala;
  float giros[3];
};
static_assert(sizeof(PrecisionParametros) == 40);

// The report decimals (12 u32), by entry: 0 translation and centroid in
// system 1, 1 in system 2, 2 scale, 3 rotation, 4 and 5 coordinates of
// centres and points, 6 and 7 the same over l, 8 and 9 residuals of centres
// and points in system 1, 10 and 11 in system 2.
struct DecimalesInforme {
  uint32_t d[12];
};

// 4x4 cofactor of (relative scale increment, rotations about X, Y, Z).
struct CofactorEscalaGiros {
  float q[16];
};

}  // namespace ptransform
