// The two weighted estimators of the 3-D similarity from the common elements,
// and what they share: the estimate carries the file to transform (system 2)
// onto the reference (system 1), X1 = CG1 + l R (X2 - CG2). Called by the
// drivers of transforma_completo (exportaciones.cpp); the mathematics and the
// choices that make error-free sets come out exact: docs/ptransform.md.
//
// Both return the record in the kernel's order (CG2 first: first set = file to
// transform), which the drivers turn into a Transformacion.
#pragma once
#include <cstdint>

#include "BV2D3D.h"
#include "registros_semejanza.h"

namespace ptransform {

// Outcome of an estimation.
enum EstadoEstimacion : int {
  kEstimacionBien = 0,
  kEstimacionNoConverge = 1,  // the increments did not become negligible within the iteration limit
  kEstimacionDegenerada = 2,  // coincident or collinear elements, or values that are not numbers
  kEstimacionSinMemoria = -2, // working storage could not be obtained (outputs not written, coordinates unchanged)
};

// Iteration limit of both refinements, and when the estimate has settled: the
// squared increment (rad^2, plus the relative scale increment squared) below
// kIncrementoDespreciable (1e-10 rad: a micrometre at 10 km), or below
// kIncrementoPequeno (1e-7 rad) and no longer shrinking, which is the rounding
// floor of the single-precision normal equations on noisy or ill-conditioned
// data. A converging Gauss-Newton step shrinks the increment by far more
// than the factor kReduccionMinima.
inline constexpr int kIteracionesMaximas = 30;
inline constexpr float kIncrementoDespreciable = 1e-20f;
inline constexpr float kIncrementoPequeno = 1e-14f;
inline constexpr float kReduccionMinima = 0.25f;

// Settled after an increment e (squared) that followed one of e_anterior
// (negative before the first).
inline bool asentado(float e, float e_anterior) {
  return e < kIncrementoDespreciable || (e_anterior >= 0 && e < kIncrementoPequeno && e > kReduccionMinima * e_anterior);
}

// Weighted estimate with small rotations (one 3x3 system of small rotations
// per iteration, single-precision normal equations, the plan weight for X and
// Y and the height weight for Z of every element).
// - pares: n >= 3 used pairs; reducir != 0 leaves every paired coordinate
//   reduced to its centroid (no two pairs may share a record), 0 reads only.
// - var7: per pair the variance entry of the weighting side (X at [0], Z at
//   [2]; [1] is never read); var6 (or null): the entries of the file to
//   transform when both files are weighted.
// - The start is the closed-form rotation of the sums weighted by one weight
//   per element, for any tilt. giros != 0 with var6 hands over to
//   ajusta_semejanza3D_giros_grandes (no cofactor outputs, scale estimated).
// - cof9 (or null): inverse normal matrix of the last iteration (row-major).
// On anything but kEstimacionBien `out` and cof9 are not written.
int ajusta_semejanza3D(ParElementos* pares, uint32_t n, Hel3Dg* out, uint32_t reducir, float cof9[9],
                       const float* const* var6, const float* const* var7, uint32_t giros);

// Weighted estimate with large rotations: full 3x3 weights per element from
// both files' variances carried through the start's scale and rotation, four
// parameters per iteration (relative scale increment, three small rotations).
// - varT, varR: per pair the entries of the file to transform and of the
//   reference; escala 0 fixes the scale to exactly 1.
// - cof16 (or null): inverse of the 4x4 normal matrix of the last iteration,
//   parameter order scale increment, rotations about X, Y, Z of system 1;
//   cofcg (or null): the centroid cofactor (sum of P)^-1.
int ajusta_semejanza3D_giros_grandes(ParElementos* pares, uint32_t n, Hel3Dg* out, uint32_t reducir, float cof16[16],
                                     float cofcg[9], const float* const* varT, const float* const* varR,
                                     uint32_t escala);

}  // namespace ptransform
