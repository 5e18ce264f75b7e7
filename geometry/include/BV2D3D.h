// The geometry kernel BV2D3D: rotation matrices and their angles, circular
// angle means, 2-D and 3-D similarity estimation, 2-D polynomial
// transformations. Called by blockadj, relorient, ptransform and the common
// helpers; the mathematics is explained in docs/geometry.md.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"

// ---------------------------------------------------------------------------
// Conventions shared by every routine below
//
// - Storage: a 3x3 matrix is 9 values in ROW-MAJOR order, element (i, j) at
//   index 3i + j. A `MatrizRot` in the system's standard omega-phi-kappa
//   convention is R = Rz(kappa) Ry(phi) Rx(omega), so that R[0] = cos phi cos
//   kappa and R[6] = -sin phi, with
//     Rx(a) = [[1,0,0],[0,c,-s],[0,s,c]], Ry(a) = [[c,0,s],[0,1,0],[-s,0,c]],
//     Rz(a) = [[c,-s,0],[s,c,0],[0,0,1]]   (c = cos a, s = sin a).
//   It maps ground to image: image vector = R (X - X0).
// - Units: angles in radians; coordinates in whatever unit the caller uses.
// - Precision: `_dbl` routines work in double, `_fl` twins in single
//   precision (about 7 significant digits, FLT_EPSILON = 1.19e-7); names
//   without a suffix are double only. Where a routine prescribes single
//   precision steps inside a double routine, its comment says so.
// - No routine keeps state, allocates (except the work array of the 3-D
//   similarity), checks its arguments or reports an error. Input outside the
//   stated domain gives non-finite values and nothing else. All are safe on
//   any thread on distinct arrays.
// - Aliasing: output and input arrays of a routine must not overlap unless the
//   comment says "in place".
// - Every routine that fills an output record returns that record.
// ---------------------------------------------------------------------------

// Status codes of the kernel (only the 3-D similarity reports one).
//   0  success
//  -2  out of memory: the work array could not be allocated
enum {
  BV2D3D_OK = 0,
  BV2D3D_SIN_MEMORIA = -2,
};

// ---- Records --------------------------------------------------------------

// Rotation matrix, 9 values row-major (see above).
struct MatrizRot {
  double m[9];
};
struct MatrizRot_fl {
  float m[9];
};

// Angle triple (omega, phi, kappa) in radians, in that order.
struct TernaAngulos {
  double omega;
  double phi;
  double kappa;
};

// Precomputed sines and cosines, in this order.
struct SenosCosenos {
  double sin_omega;
  double cos_omega;
  double sin_phi;
  double cos_phi;
  double sin_kappa;
  double cos_kappa;
};

// 2-D similarity in centred form: q - c2 = s R(theta) (p - c1) for a
// first-set point p and its second-set point q, R(theta) = [[cos, -sin],
// [sin, cos]]. s is the ratio of the spreads of the two sets.
struct Hel2Dg {
  double c1[2];  // first-set centroid x, y
  double c2[2];  // second-set centroid x, y
  double s;
  double cos_theta;
  double sin_theta;
};
struct Hel2Dg_fl {
  float c1[2];
  float c2[2];
  float s;
  float cos_theta;
  float sin_theta;
};

// 2-D similarity in plain form, second set carried back onto the first:
// p = t + R(theta)^T q / s.
struct Hel2D {
  double t[2];
  double s;
  double cos_theta;
  double sin_theta;
};
struct Hel2D_fl {
  float t[2];
  float s;
  float cos_theta;
  float sin_theta;
};

// 3-D similarity (Helmert): X2 = c2 + s R (X1 - c1).
struct Hel3Dg {
  double c1[3];  // first-set centroid
  double c2[3];  // second-set centroid
  double s;      // ratio of the spreads of the two sets
  double R[9];   // MatrizRot, row-major
};
struct Hel3Dg_fl {
  float c1[3];
  float c2[3];
  float s;
  float R[9];
};

// Inverse of the 3x3 normal matrix of the three small-rotation parameters of
// the last refinement step of a 3-D similarity, row-major, both triangles
// filled. Single precision in both twins.
struct CofactorGiros {
  float q[9];
};

// Plane transformation from a centroid shift up to a cubic polynomial:
//   x' = c2x + sum ax[k] t_k(dx, dy),  y' = c2y + sum ay[k] t_k(dx, dy),
//   (dx, dy) = point - c1, t = (dx, dy, dx^2, dx dy, dy^2, dx^3, dx^2 dy,
//   dx dy^2, dy^3); quadratic terms count for order codes >= 6, cubic ones
//   for codes >= 7.
// Order codes: 0 centroid shift, 1 rotation and shift, 2 similarity,
// 3 affine, 6 quadratic, 7 cubic.
struct Trans_Polinomica2D {
  uint32_t orden;
  double c1[2];
  double c2[2];  // after orders >= 3 it includes the fitted constant terms
  double ax[9];
  double ay[9];
};
struct Trans_Polinomica2D_fl {
  uint32_t orden;
  float c1[2];
  float c2[2];
  float ax[9];
  float ay[9];
};

static_assert(sizeof(MatrizRot) == 72);
static_assert(sizeof(MatrizRot_fl) == 36);
static_assert(sizeof(TernaAngulos) == 24);
static_assert(sizeof(SenosCosenos) == 48);
static_assert(sizeof(Hel2Dg) == 56 && sizeof(Hel2Dg_fl) == 28);
static_assert(offsetof(Hel2Dg, s) == 32 && offsetof(Hel2Dg, sin_theta) == 48);
static_assert(sizeof(Hel2D) == 40 && sizeof(Hel2D_fl) == 20);
static_assert(sizeof(Hel3Dg) == 128 && sizeof(Hel3Dg_fl) == 64);
static_assert(offsetof(Hel3Dg, c2) == 24 && offsetof(Hel3Dg, s) == 48 && offsetof(Hel3Dg, R) == 56);
static_assert(offsetof(Hel3Dg_fl, s) == 24 && offsetof(Hel3Dg_fl, R) == 28);
static_assert(sizeof(CofactorGiros) == 36);
static_assert(sizeof(Trans_Polinomica2D) == 184 && sizeof(Trans_Polinomica2D_fl) == 92);
static_assert(offsetof(Trans_Polinomica2D, c1) == 8 && offsetof(Trans_Polinomica2D, ax) == 40 &&
              offsetof(Trans_Polinomica2D, ay) == 112);
static_assert(offsetof(Trans_Polinomica2D_fl, c1) == 4 && offsetof(Trans_Polinomica2D_fl, ax) == 20 &&
              offsetof(Trans_Polinomica2D_fl, ay) == 56);

// Angle extractor accepted by Getoffset_matriz: fills a[3] from R[9], returns a.
typedef double* (*ExtractorAngulos)(double a[3], const double R[9]);

extern "C" {

// ===== Rotation matrices ====================================================

// R = Ry(phi) Rx(omega) Rz(kappa) from a = (omega, phi, kappa), radians.
// Side effect: a is left REORDERED as (kappa, omega, phi); calling twice on
// the same array builds a different matrix the second time.
BV_EXPORT void MatrizRot_κωφ(double a[3], double R[9]);

// R = Rz(kappa) Ry(phi) Rx(omega) from sc = SenosCosenos (sin omega, cos
// omega, sin phi, cos phi, sin kappa, cos kappa), computed by the caller.
BV_EXPORT void MatrizRotGT_ωφκ(const double sc[6], double R[9]);

// R = Ry(phi) Rx(omega) Rz(kappa) from SenosCosenos. Side effect: sc is left
// REORDERED as (sin kappa, cos kappa, sin omega, cos omega, sin phi, cos phi).
BV_EXPORT void MatrizRotGT_κωφ(double sc[6], double R[9]);

// R = Rz(kappa2) Rx(omega) Rz(kappa1) from sc = (sin kappa1, cos kappa1,
// sin omega, cos omega, sin kappa2, cos kappa2). (The name has a Latin w.)
BV_EXPORT void MatrizRotGT_κwκ(const double sc[6], double R[9]);

// Rotation-vector builders for a rotation by theta about the unit axis n.
// Each OVERWRITES its vector with sin(theta) n, the axial vector of the
// antisymmetric part of R ((R7 - R5)/2, (R2 - R6)/2, (R3 - R1)/2).
//
// Code 20: v = theta n (rotation vector, Rodrigues matrix). The zero vector
// gives the identity (a series is used for theta below 1e-8 rad).
BV_EXPORT void MatrizRot_20(double v[3], double R[9]);
// Code 24: v = 2 sin(theta/2) n (twice the vector part of the unit
// quaternion); |v| <= 2. The scalar part is clamped at 0 when rounding puts
// |v| a hair above 2 (half turns).
BV_EXPORT void MatrizRot_24(double v[3], double R[9]);
// Code 26: g = 2 tan(theta/2) n (Cayley vector), any g; g = 0 gives I.
// R = I + 2d [g]x + d [g]x^2 with d = 1/(|g|^2/2 + 2). The system's increment
// of orientation unknowns: multiply on the left, R := dR R.
BV_EXPORT void MatrizRot_26(double g[3], double R[9]);
// Code 28: angles (a1, a2, a3) with quaternion vector part (sin(a1/2),
// sin(a2/2), sin(a3/2)); needs cos a1 + cos a2 + cos a3 >= 1. a is not changed.
BV_EXPORT void MatrizRot_28(const double a[3], double R[9]);

// The code-26 (Cayley) matrix of a single-precision vector g. d, the squares
// and all products are formed in single precision; each element of R is then
// formed in double from those float terms. g := sin(theta) n (in float).
// Returns |g|^2 of the vector PASSED IN (float), used as the increment size.
BV_EXPORT float MatrizDeltafl_dbl(float g[3], double R[9]);
// The same, everything in single precision.
BV_EXPORT float MatrizDeltafl_fl(float g[3], float R[9]);

// In place: a near-orthogonal matrix M becomes a right-handed orthonormal
// matrix close to it. Of the rows or of the columns (whichever has the longer
// middle line), the longest is normalised, the middle one orthogonalised
// against it and normalised, the shortest replaced by their cross product.
// A matrix with a zero line gives non-finite values.
BV_EXPORT void convierte_en_R_dbl(double M[9]);
BV_EXPORT void convierte_en_R_fl(float M[9]);

// In place: m (symmetric 3x3, given by its UPPER triangle, elements 0, 1, 2,
// 4, 5, 8) becomes its inverse, all nine elements written (symmetric).
// Elements 3, 6, 7 are ignored on entry. Gaussian elimination from the first
// pivot, no pivoting, no singularity test: a zero pivot gives non-finite
// values.
BV_EXPORT void BVinvsim3_dbl(double m[9]);
BV_EXPORT void BVinvsim3_fl(float m[9]);

// ===== Angles from rotation matrices (double only) ==========================

// a = (omega, phi, kappa) of R read as Rz(kappa) Ry(phi) Rx(omega), phi in
// [-pi/2, pi/2], omega and kappa in [-pi, pi). Near phi = +-90 degrees
// (|R6| >= 0.9) a branch that keeps kappa - omega (or kappa + omega) exact;
// at exactly +-90 degrees omega = 0 and kappa carries the whole turn.
// Returns a.
BV_EXPORT double* Gmatriz_ωφκ_seg(double a[3], const double R[9]);

// v = code-24 vector of the rotation R: 2 sin(theta/2) n with theta in
// [0, pi]. Near a half turn (trace <= -0.8) it is read from the diagonal,
// the signs taken from the symmetric part relative to the largest component.
// Returns v.
BV_EXPORT double* Gmatriz_24_seg(double v[3], const double R[9]);

// Angles of a mounting matrix after whole quarter and half turns about the
// image z axis are taken off: a describes R Rz(-code x 90 degrees) through
// the extractor, and *code (0 to 3: bit 0 = a quarter turn was taken off,
// +2 = a half turn was taken off) is stored as soon as it is known.
// `extractor` is normally Gmatriz_ωφκ_seg, recognised by its address from any
// library or program (then a half turn is taken off when |kappa| > pi/2);
// any other extractor sees the matrix turned by a half turn when its
// element 0 is negative. Returns a.
BV_EXPORT double* Getoffset_matriz(double a[3], const double R[9], ExtractorAngulos extractor,
                                   uint32_t* code);

// Per-component circular mean of n >= 1 angle triples a[n][3] (radians):
// the non-positive values are shifted by 2 pi when the positive ones lie
// more than pi above them; the mean is brought into (-pi, pi]. NaN values
// count with the non-positive group. Returns out.
BV_EXPORT double* Gmedio(double out[3], const double (*a)[3], uint32_t n);

// The same with one float weight per angle (w[n][3]); weighted sums in
// double, weight totals in single precision. All weights 0 gives NaN.
// Returns out.
BV_EXPORT double* Gmedio_pesos(double out[3], const double (*a)[3], uint32_t n, const float (*w)[3]);

// ===== Two-dimensional similarity ===========================================
//
// Six layouts of the n >= 1 pairs (first-set point p, second-set point q);
// a point is the two values x, y at the start of its record, strides are in
// BYTES. The estimate: c1, c2 = centroids; s = sqrt(Sq / Sp) (ratio of the
// spreads, not the least-squares scale); (cos, sin) = (a, b) / |(a, b)| with
// a = sum (dqx dpx + dqy dpy), b = sum (dqy dpx - dqx dpy). n = 0, all first
// points equal or a = b = 0 give non-finite values. Each returns out.

// pair i: first point at base + 2i stride, second at base + (2i+1) stride.
BV_EXPORT Hel2Dg* Hel2Dg___g_dbl(Hel2Dg* out, const double* base, uint64_t stride, uint32_t n);
// pair i: first + i stride and second + i stride.
BV_EXPORT Hel2Dg* Hel2Dg___gg_dbl(Hel2Dg* out, const double* first, const double* second, uint64_t stride,
                                  uint32_t n);
// pair i: first + i stride1 and second + i stride2.
BV_EXPORT Hel2Dg* Hel2Dg___mixed_dbl(Hel2Dg* out, const double* first, uint64_t stride1, const double* second,
                                     uint64_t stride2, uint32_t n);
// row i = (x1, y1, x2, y2).
BV_EXPORT Hel2Dg* Hel2Dg___p_dbl(Hel2Dg* out, const double (*rows)[4], uint32_t n);
// xy1[i] and xy2[i].
BV_EXPORT Hel2Dg* Hel2Dg___pp_dbl(Hel2Dg* out, const double (*xy1)[2], const double (*xy2)[2], uint32_t n);
// ptrs[2i] first point, ptrs[2i + 1] second point.
BV_EXPORT Hel2Dg* Hel2Dg___ptr_dbl(Hel2Dg* out, double* const* ptrs, uint32_t n);
// Plain form: tx = c1x - (c2x cos + c2y sin)/s, ty = c1y + (c2x sin - c2y cos)/s.
BV_EXPORT Hel2D* Hel2D___Hel2Dg_dbl(Hel2D* out, const Hel2Dg* g);

// Single-precision twins: same arguments with floats, strides still in bytes.
BV_EXPORT Hel2Dg_fl* Hel2Dg___g_fl(Hel2Dg_fl* out, const float* base, uint64_t stride, uint32_t n);
BV_EXPORT Hel2Dg_fl* Hel2Dg___gg_fl(Hel2Dg_fl* out, const float* first, const float* second, uint64_t stride,
                                    uint32_t n);
BV_EXPORT Hel2Dg_fl* Hel2Dg___mixed_fl(Hel2Dg_fl* out, const float* first, uint64_t stride1, const float* second,
                                       uint64_t stride2, uint32_t n);
BV_EXPORT Hel2Dg_fl* Hel2Dg___p_fl(Hel2Dg_fl* out, const float (*rows)[4], uint32_t n);
BV_EXPORT Hel2Dg_fl* Hel2Dg___pp_fl(Hel2Dg_fl* out, const float (*xy1)[2], const float (*xy2)[2], uint32_t n);
BV_EXPORT Hel2Dg_fl* Hel2Dg___ptr_fl(Hel2Dg_fl* out, float* const* ptrs, uint32_t n);
BV_EXPORT Hel2D_fl* Hel2D___Hel2Dg_fl(Hel2D_fl* out, const Hel2Dg_fl* g);

// ===== Three-dimensional similarity =========================================

// Estimates X2 = c2 + s R (X1 - c1) from n pairs: ptrs[2i] addresses the
// first-set point of pair i, ptrs[2i + 1] its second-set point, each three
// consecutive values X, Y, Z. n >= 1 and the pairs must not all coincide.
//
// - Centroids c1, c2 and s = sqrt(Sq / Sp) (ratio of the spreads, never
//   refined).
// - Start rotation: linear_start != 0 takes the closed-form best-fit rotation
//   (proper, det +1) of the centred sets, which also serves coplanar sets;
//   otherwise a rotation about the vertical from the planimetric sums.
// - At most 4 Newton refinements over small Cayley rotations, accumulated in
//   single precision, stopping when |d|^2 < 1e-5; when the vertical start
//   does not lead to a converged maximum (non-finite values, no convergence
//   after the fourth step, a saddle), the estimate is redone from the
//   closed-form start. After a float step R is orthonormal to a few
//   FLT_EPSILON.
// - in_place != 0: no work array; the caller's points are written back
//   centred (first points minus c1, second points minus c2) and stay so. No
//   two pairs may then share a point record (it would be centred twice).
//   in_place == 0: the points are only read.
// - cofactor (may be null): the inverse of the 3x3 normal matrix of the last
//   refinement step, symmetric.
// Returns BV2D3D_OK, or BV2D3D_SIN_MEMORIA when the work array (6 values per
// pair) cannot be allocated; then neither out nor cofactor is written.
BV_EXPORT int32_t Hel3Dg___ptr_dbl(double* const* ptrs, uint32_t n, Hel3Dg* out, uint32_t linear_start,
                                   uint32_t in_place, CofactorGiros* cofactor);
// Single-precision twin: float points, float record, float work array.
BV_EXPORT int32_t Hel3Dg___ptr_fl(float* const* ptrs, uint32_t n, Hel3Dg_fl* out, uint32_t linear_start,
                                  uint32_t in_place, CofactorGiros* cofactor);

// ===== Two-dimensional polynomial transformations ===========================

// Fills t for the order code the caller stored in t->orden, from n pairs at
// ptrs[2i] (first point x, y) and ptrs[2i + 1] (second point x, y).
// Codes above 7 are stored as 7; codes 4 and 5 are stored as 3 (affine).
// Orders >= 3 fit the polynomial to what the 2-D similarity leaves over and
// expand it into plain coefficients of (dx, dy). A singular system (fewer
// pairs than unknowns, degenerate points) leaves the polynomial terms at zero,
// so that t is the similarity alone. n = 0 gives non-finite values.
BV_EXPORT void Trans_Polinomica2D___puntosxy_dbl(Trans_Polinomica2D* t, double* const* ptrs, uint32_t n);
// xy := t(xy), in place; the order code is read as stored.
BV_EXPORT void transforma_punto2D_dbl(const Trans_Polinomica2D* t, double xy[2]);
// Single-precision twins.
BV_EXPORT void Trans_Polinomica2D___puntosxy_fl(Trans_Polinomica2D_fl* t, float* const* ptrs, uint32_t n);
BV_EXPORT void transforma_punto2D_fl(const Trans_Polinomica2D_fl* t, float xy[2]);

}  // extern "C"
