// 2-D polynomial transformations (shift, similarity, affine, quadratic,
// cubic): fitted to what the 2-D similarity leaves over in its own frame and
// expanded into plain coefficients of the offsets from the first centroid.
// Used by the engine's internal frame; the expansion is in docs/geometry.md.
#include <cstdint>

#include "BV2D3D.h"

#if defined(BV2D3D_CON_BVMATRICES)
#include "BVmatrices.h"
#endif

namespace {

// Packed symmetric solve with two right-hand sides; false when the system is
// singular (then the caller keeps the similarity alone).
bool resuelve(double* N, double* bx, double* by, uint32_t m) {
#if defined(BV2D3D_CON_BVMATRICES)
  // The solver works in place: on success bx and by hold the coefficients that estima reads back,
  // and a return of 0 counts as solved.
  return resuelve_sistema_sim_t_2_dbl(N, bx, by, m) == 0;
#else
  (void)N, (void)bx, (void)by, (void)m;
  // Without the matrix library, orders 3 and up always end as the similarity.
  return false;
#endif
}
bool resuelve(float* N, float* bx, float* by, uint32_t m) {
#if defined(BV2D3D_CON_BVMATRICES)
  return resuelve_sistema_sim_t_2_fl(N, bx, by, m) == 0;
#else
  (void)N, (void)bx, (void)by, (void)m;
  return false;
#endif
}

Hel2Dg_fl* similitud(Hel2Dg_fl* g, float* const* ptrs, uint32_t n) { return Hel2Dg___ptr_fl(g, ptrs, n); }
Hel2Dg* similitud(Hel2Dg* g, double* const* ptrs, uint32_t n) { return Hel2Dg___ptr_dbl(g, ptrs, n); }

// Maps the scalar type to the similarity record that matches it, so that estima can be written
// once for both precisions.
template <class T>
struct Tipos;
template <>
struct Tipos<double> {
  using Sim = Hel2Dg;
};
template <>
struct Tipos<float> {
  using Sim = Hel2Dg_fl;
};

// Reads t->orden as the requested model and may rewrite it, so it must be set beforehand. Orders 1
// and 2 come straight from the similarity; higher orders fit its residuals by least squares and
// then fold both steps into one polynomial about c1.
template <class T, class Rec>
void estima(Rec* t, T* const* ptrs, uint32_t n) {
  if (t->orden > 7) t->orden = 7;
  // Codes 4 and 5 have no polynomial of their own: they would form a
  // 10-unknown system whose cubic rows are never filled. They mean affine.
  if (t->orden == 4 || t->orden == 5) t->orden = 3;
  for (int k = 0; k < 9; ++k) t->ax[k] = t->ay[k] = 0;
  const uint32_t orden = t->orden;
  if (orden == 0) {
    T s[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < n; ++i) {
      // Even entries point to the first system, odd ones to the second. The index is widened
      // before doubling because i = 2^31 would wrap to 0 in 32 bits.
      const T* p = ptrs[2 * uint64_t(i)];
      const T* q = ptrs[2 * uint64_t(i) + 1];
      s[0] += p[0];
      s[1] += p[1];
      s[2] += q[0];
      s[3] += q[1];
    }
    const T inv = T(1) / T(n);
    t->c1[0] = s[0] * inv;
    t->c1[1] = s[1] * inv;
    t->c2[0] = s[2] * inv;
    t->c2[1] = s[3] * inv;
    return;
  }
  typename Tipos<T>::Sim g;
  similitud(&g, ptrs, n);
  t->c1[0] = g.c1[0];
  t->c1[1] = g.c1[1];
  t->c2[0] = g.c2[0];
  t->c2[1] = g.c2[1];
  T a = g.cos_theta, b = g.sin_theta;
  // Order 1 stays a pure rotation; the others take the scale into a and b. With s = 2, cos 0.6 and
  // sin 0.8 this gives a = 1.2, b = 1.6.
  if (orden != 1) {
    a = g.s * g.cos_theta;
    b = g.s * g.sin_theta;
  }
  if (orden <= 2) {
    t->ax[0] = a;
    t->ax[1] = -b;
    t->ay[0] = b;
    t->ay[1] = a;
    return;
  }
  const uint32_t m = orden == 3 ? 3 : (orden == 6 ? 6 : 10);
  // Lower triangle packed by rows: row r starts at r(r+1)/2, so ten unknowns need 10 * 11 / 2 = 55
  // entries.
  T N[55] = {};
  T bx[10] = {}, by[10] = {};
  for (uint32_t i = 0; i < n; ++i) {
    const T* p = ptrs[2 * uint64_t(i)];
    const T* q = ptrs[2 * uint64_t(i) + 1];
    const T dx = p[0] - t->c1[0], dy = p[1] - t->c1[1];
    const T u = a * dx - b * dy;
    const T v = b * dx + a * dy;
    const T ex = (q[0] - t->c2[0]) - u;
    const T ey = (q[1] - t->c2[1]) - v;
    // The order of these monomials fixes the meaning of every solved coefficient; the expansion
    // below relies on it.
    T f[10] = {1, u, v, u * u, u * v, v * v, 0, 0, 0, 0};
    if (m == 10) {
      f[6] = u * u * u;
      f[7] = u * u * v;
      f[8] = u * v * v;
      f[9] = v * v * v;
    }
    for (uint32_t r = 0; r < m; ++r) {
      T* fila = N + r * (r + 1) / 2;
      for (uint32_t c = 0; c <= r; ++c) fila[c] += f[r] * f[c];
      bx[r] += ex * f[r];
      by[r] += ey * f[r];
    }
  }
  if (!resuelve(N, bx, by, m)) {
    // No trustworthy polynomial (fewer pairs than unknowns, degenerate
    // points): the transformation stays the similarity.
    for (uint32_t k = 0; k < m; ++k) bx[k] = by[k] = 0;
  }
  const T* x = bx;
  const T* y = by;
  // The constant terms move the second centroid, so t->c2 is no longer the plain mean after a
  // successful fit.
  t->c2[0] += x[0];
  t->c2[1] += y[0];
  // Puts u = a dx - b dy and v = b dx + a dy into u + x1 u + x2 v. The 1 restores the similarity
  // itself, so zero coefficients give back a, -b, b, a.
  t->ax[0] = (1 + x[1]) * a + x[2] * b;
  t->ax[1] = x[2] * a - (1 + x[1]) * b;
  t->ay[0] = y[1] * a + (1 + y[2]) * b;
  t->ay[1] = (1 + y[2]) * a - y[1] * b;
  if (orden >= 6) {
    // Expands u², uv and v² into dx², dx dy and dy². Check with a = 0, b = 1: u = -dy, so x[3]
    // ends up in ax[4] alone.
    const T A = a * a, B = b * b, P = a * b;
    t->ax[2] = x[3] * A + x[4] * P + x[5] * B;
    t->ax[3] = 2 * P * (x[5] - x[3]) + (A - B) * x[4];
    t->ax[4] = x[3] * B - x[4] * P + x[5] * A;
    t->ay[2] = y[3] * A + y[4] * P + y[5] * B;
    t->ay[3] = 2 * P * (y[5] - y[3]) + (A - B) * y[4];
    t->ay[4] = y[3] * B - y[4] * P + y[5] * A;
  }
  if (orden >= 7) {
    const T a3 = a * a * a, a2b = a * a * b, ab2 = a * b * b, b3 = b * b * b;
    // Same substitution for the cubic terms, written to o[5] to o[8] as dx³, dx² dy, dx dy², dy³.
    // With a = 0, b = 1, u³ becomes -dy³ and o[8] = -z[6].
    auto cubicos = [&](const T* z, T* o) {
      o[5] = z[6] * a3 + z[7] * a2b + z[8] * ab2 + z[9] * b3;
      o[6] = -3 * a2b * z[6] + (a3 - 2 * ab2) * z[7] + (2 * a2b - b3) * z[8] + 3 * ab2 * z[9];
      o[7] = 3 * ab2 * z[6] + (b3 - 2 * a2b) * z[7] + (a3 - 2 * ab2) * z[8] + 3 * a2b * z[9];
      o[8] = -b3 * z[6] + ab2 * z[7] - a2b * z[8] + a3 * z[9];
    };
    cubicos(x, t->ax);
    cubicos(y, t->ay);
  }
}

template <class T, class Rec>
void aplica(const Rec* t, T xy[2]) {
  // Offsets must be taken from the same c1 the fit used, since the coefficients hold only about
  // that point.
  const T dx = xy[0] - t->c1[0], dy = xy[1] - t->c1[1];
  T x = t->c2[0] + t->ax[0] * dx + t->ax[1] * dy;
  T y = t->c2[1] + t->ay[0] * dx + t->ay[1] * dy;
  if (t->orden >= 6) {
    x += t->ax[2] * dx * dx + t->ax[3] * dx * dy + t->ax[4] * dy * dy;
    y += t->ay[2] * dx * dx + t->ay[3] * dx * dy + t->ay[4] * dy * dy;
  }
  if (t->orden >= 7) {
    x += t->ax[5] * dx * dx * dx + t->ax[6] * dx * dx * dy + t->ax[7] * dx * dy * dy + t->ax[8] * dy * dy * dy;
    y += t->ay[5] * dx * dx * dx + t->ay[6] * dx * dx * dy + t->ay[7] * dx * dy * dy + t->ay[8] * dy * dy * dy;
  }
  xy[0] = x;
  xy[1] = y;
}

}  // namespace

void Trans_Polinomica2D___puntosxy_dbl(Trans_Polinomica2D* t, double* const* ptrs, uint32_t n) {
  estima(t, ptrs, n);
}
void transforma_punto2D_dbl(const Trans_Polinomica2D* t, double xy[2]) { aplica(t, xy); }
void Trans_Polinomica2D___puntosxy_fl(Trans_Polinomica2D_fl* t, float* const* ptrs, uint32_t n) {
  estima(t, ptrs, n);
}
void transforma_punto2D_fl(const Trans_Polinomica2D_fl* t, float xy[2]) { aplica(t, xy); }
