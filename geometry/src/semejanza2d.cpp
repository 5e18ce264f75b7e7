// Closed-form 2-D similarity (four-parameter Helmert) between corresponding
// point sets in six memory layouts, and its plain translation form. Used by
// relorient and the polynomial transformations; see docs/geometry.md.
#include <cmath>
#include <cstdint>

#include "BV2D3D.h"

namespace {

// A point at byte offset `off` from `base`: its first two values.
template <class T>
inline const T* en(const T* base, uint64_t off) {
  // Offsets count bytes, not elements, so the points may sit inside larger records; base + off
  // must be aligned for T.
  return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(base) + off);
}

// The estimate from an accessor par(i, p, q) that sets the two points of
// pair i. Two passes: centroids, then centred sums.
template <class T, class Rec, class Par>
Rec* estima(Rec* out, uint32_t n, Par par) {
  T s1x = 0, s1y = 0, s2x = 0, s2y = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const T *p, *q;
    par(i, p, q);
    s1x += p[0];
    s1y += p[1];
    s2x += q[0];
    s2y += q[1];
  }
  // With n = 0 this is infinite, and the zero sums times it give NaN, which then reaches every
  // field of the result.
  const T inv = T(1) / T(n);
  const T c1x = s1x * inv, c1y = s1y * inv, c2x = s2x * inv, c2y = s2y * inv;
  T Sp = 0, Sq = 0, a = 0, b = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const T *p, *q;
    par(i, p, q);
    // Centring removes the translation, so only rotation and scale remain in the sums; it also
    // keeps the products small when coordinates are large.
    const T dpx = p[0] - c1x, dpy = p[1] - c1y;
    const T dqx = q[0] - c2x, dqy = q[1] - c2y;
    Sp += dpx * dpx + dpy * dpy;
    Sq += dqx * dqx + dqy * dqy;
    // For dq = s R(theta) dp, the dot products add up to a = s cos(theta) Sp and the cross
    // products to b = s sin(theta) Sp. With dp = (1, 0) and dq = (0, 2), a = 0 and b = 2: a turn
    // of +90 degrees.
    a += dqx * dpx + dqy * dpy;
    b += dqy * dpx - dqx * dpy;
  }
  const T r = std::sqrt(a * a + b * b);
  out->c1[0] = c1x;
  out->c1[1] = c1y;
  out->c2[0] = c2x;
  out->c2[1] = c2y;
  // The ratio of the two spreads does not depend on the rotation, and swapping the sets gives 1/s.
  // In the example above it is sqrt(4 / 1) = 2.
  out->s = std::sqrt(Sq / Sp);
  // Dividing by r makes cosine and sine a unit pair without any angle being computed. If all
  // points of one set coincide, r is 0 and both become NaN.
  out->cos_theta = a / r;
  out->sin_theta = b / r;
  return out;
}

// Computes t = c1 - R^T c2 / s, so the translation belongs to the mapping from the second set back
// to the first, p = t + R^T q / s, while s and the angle keep their first-to-second sense. With c1
// = (1, 1), c2 = (0, 4), s = 2 and +90 degrees, t = (-1, 1).
template <class T, class Rec, class Plano>
Plano* forma_plana(Plano* out, const Rec* g) {
  const T s = g->s, c = g->cos_theta, sn = g->sin_theta;
  const T c1x = g->c1[0], c1y = g->c1[1], c2x = g->c2[0], c2y = g->c2[1];
  out->t[0] = c1x - (c2x * c + c2y * sn) / s;
  out->t[1] = c1y + (c2x * sn - c2y * c) / s;
  out->s = s;
  out->cos_theta = c;
  out->sin_theta = sn;
  return out;
}

template <class T, class Rec>
Rec* g_t(Rec* out, const T* base, uint64_t stride, uint32_t n) {
  return estima<T>(out, n, [&](uint32_t i, const T*& p, const T*& q) {
    // Points alternate between the sets: with a stride of 24, pair 3 is at bytes 144 and 168.
    // Widening i before doubling keeps large indices from wrapping at 32 bits.
    p = en(base, 2 * uint64_t(i) * stride);
    q = en(base, (2 * uint64_t(i) + 1) * stride);
  });
}

template <class T, class Rec>
Rec* mixed_t(Rec* out, const T* first, uint64_t s1, const T* second, uint64_t s2, uint32_t n) {
  return estima<T>(out, n, [&](uint32_t i, const T*& p, const T*& q) {
    p = en(first, uint64_t(i) * s1);
    q = en(second, uint64_t(i) * s2);
  });
}

template <class T, class Rec>
Rec* p_t(Rec* out, const T (*rows)[4], uint32_t n) {
  return estima<T>(out, n, [&](uint32_t i, const T*& p, const T*& q) {
    // Each row holds one whole pair: x, y of the first set, then x, y of the second.
    p = rows[i];
    q = rows[i] + 2;
  });
}

template <class T, class Rec>
Rec* pp_t(Rec* out, const T (*xy1)[2], const T (*xy2)[2], uint32_t n) {
  return estima<T>(out, n, [&](uint32_t i, const T*& p, const T*& q) {
    p = xy1[i];
    q = xy2[i];
  });
}

template <class T, class Rec>
Rec* ptr_t(Rec* out, T* const* ptrs, uint32_t n) {
  return estima<T>(out, n, [&](uint32_t i, const T*& p, const T*& q) {
    p = ptrs[2 * uint64_t(i)];
    q = ptrs[2 * uint64_t(i) + 1];
  });
}

}  // namespace

Hel2Dg* Hel2Dg___g_dbl(Hel2Dg* out, const double* base, uint64_t stride, uint32_t n) {
  return g_t(out, base, stride, n);
}
Hel2Dg* Hel2Dg___gg_dbl(Hel2Dg* out, const double* first, const double* second, uint64_t stride, uint32_t n) {
  return mixed_t(out, first, stride, second, stride, n);
}
Hel2Dg* Hel2Dg___mixed_dbl(Hel2Dg* out, const double* first, uint64_t stride1, const double* second,
                           uint64_t stride2, uint32_t n) {
  return mixed_t(out, first, stride1, second, stride2, n);
}
Hel2Dg* Hel2Dg___p_dbl(Hel2Dg* out, const double (*rows)[4], uint32_t n) { return p_t(out, rows, n); }
Hel2Dg* Hel2Dg___pp_dbl(Hel2Dg* out, const double (*xy1)[2], const double (*xy2)[2], uint32_t n) {
  return pp_t(out, xy1, xy2, n);
}
Hel2Dg* Hel2Dg___ptr_dbl(Hel2Dg* out, double* const* ptrs, uint32_t n) { return ptr_t(out, ptrs, n); }
// T must be named, as it cannot be deduced from either record type.
Hel2D* Hel2D___Hel2Dg_dbl(Hel2D* out, const Hel2Dg* g) { return forma_plana<double>(out, g); }

// The float versions also accumulate their sums in float, so large coordinates or many pairs cost
// digits in the centroids.
Hel2Dg_fl* Hel2Dg___g_fl(Hel2Dg_fl* out, const float* base, uint64_t stride, uint32_t n) {
  return g_t(out, base, stride, n);
}
Hel2Dg_fl* Hel2Dg___gg_fl(Hel2Dg_fl* out, const float* first, const float* second, uint64_t stride, uint32_t n) {
  return mixed_t(out, first, stride, second, stride, n);
}
Hel2Dg_fl* Hel2Dg___mixed_fl(Hel2Dg_fl* out, const float* first, uint64_t stride1, const float* second,
                             uint64_t stride2, uint32_t n) {
  return mixed_t(out, first, stride1, second, stride2, n);
}
Hel2Dg_fl* Hel2Dg___p_fl(Hel2Dg_fl* out, const float (*rows)[4], uint32_t n) { return p_t(out, rows, n); }
Hel2Dg_fl* Hel2Dg___pp_fl(Hel2Dg_fl* out, const float (*xy1)[2], const float (*xy2)[2], uint32_t n) {
  return pp_t(out, xy1, xy2, n);
}
Hel2Dg_fl* Hel2Dg___ptr_fl(Hel2Dg_fl* out, float* const* ptrs, uint32_t n) { return ptr_t(out, ptrs, n); }
Hel2D_fl* Hel2D___Hel2Dg_fl(Hel2D_fl* out, const Hel2Dg_fl* g) { return forma_plana<float>(out, g); }
