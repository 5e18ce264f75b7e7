// Internal templates shared by the rotation builders, the orthonormalisation,
// the symmetric inverse and the 3-D similarity, so that each double routine
// and its float twin run one body. Hidden: nothing here is exported.
#pragma once
#include <cmath>

namespace bv2d3d {

// R = Rz(kappa) Ry(phi) Rx(omega) from sines and cosines; R0 = cp ck,
// R6 = -sp. Row-major.
template <class T>
inline void matriz_wpk_senos(T sw, T cw, T sp, T cp, T sk, T ck, T R[9]) {
  R[0] = cp * ck;
  R[1] = sw * sp * ck - cw * sk;
  R[2] = sw * sk + cw * sp * ck;
  R[3] = cp * sk;
  R[4] = sw * sp * sk + cw * ck;
  R[5] = cw * sp * sk - sw * ck;
  R[6] = -sp;
  R[7] = sw * cp;
  R[8] = cw * cp;
}

// The omega-phi-kappa builder from angles (radians); one sine and cosine
// evaluation per angle. Kept internal: callers outside use the sine form.
void MatrizRot_ωφκ(const double a[3], double R[9]);

// Cayley matrix of g (code 26): d = 1/(|g|^2/2 + 2), R = I + 2d [g]x +
// d [g]x^2. T is the precision of d, the squares and the products; each
// element is formed in U (1 minus the diagonal term, symmetric term plus or
// minus antisymmetric term). g := 2d g = sin(theta) n. Returns |g|^2 of the
// input, in T.
template <class T, class U>
inline T matriz_cayley(T g[3], U R[9]) {
  const T gx2 = g[0] * g[0];
  const T gy2 = g[1] * g[1];
  const T gz2 = g[2] * g[2];
  const T n2 = gx2 + gy2 + gz2;
  const T d = T(1) / (n2 / T(2) + T(2));
  const T dxx = d * (gy2 + gz2);
  const T dyy = d * (gx2 + gz2);
  const T dzz = d * (gx2 + gy2);
  const T sxy = d * g[0] * g[1];
  const T sxz = d * g[0] * g[2];
  const T syz = d * g[1] * g[2];
  const T f = T(2) * d;
  g[0] = f * g[0];
  g[1] = f * g[1];
  g[2] = f * g[2];
  R[0] = U(1) - U(dxx);
  R[4] = U(1) - U(dyy);
  R[8] = U(1) - U(dzz);
  R[1] = U(sxy) - U(g[2]);
  R[3] = U(sxy) + U(g[2]);
  R[2] = U(sxz) + U(g[1]);
  R[6] = U(sxz) - U(g[1]);
  R[5] = U(syz) - U(g[0]);
  R[7] = U(syz) + U(g[0]);
  return n2;
}

// In place inverse of the symmetric 3x3 m given by its upper triangle;
// elimination from the first pivot, no pivoting, no test.
template <class T>
inline void inversa_simetrica3(T m[9]) {
  const T a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[8];
  const T p = T(1) / a;
  const T beta = -b * p;
  const T gamma = -c * p;
  const T e1 = e + gamma * b;
  const T q = T(1) / (d + beta * b);
  const T eps = -e1 * q;
  const T r = T(1) / (f + gamma * c + eps * e1);
  m[8] = r;
  m[5] = m[7] = r * eps;
  m[4] = r * eps * eps + q;
  m[2] = m[6] = beta * m[5] + r * gamma;
  m[1] = m[3] = beta * m[4] + m[5] * gamma;
  m[0] = m[1] * beta + m[2] * gamma + p;
}

// Ranks three squared lengths: out = (largest, middle, smallest), ties
// resolved as the comparisons below fall.
inline void ordena_lineas(const double l[3], int out[3]) {
  if (l[0] > l[1]) {
    if (l[0] > l[2]) {
      out[0] = 0;
      if (l[1] > l[2]) { out[1] = 1; out[2] = 2; } else { out[1] = 2; out[2] = 1; }
    } else {
      out[0] = 2; out[1] = 0; out[2] = 1;
    }
  } else if (l[1] > l[2]) {
    out[0] = 1;
    if (l[0] > l[2]) { out[1] = 0; out[2] = 2; } else { out[1] = 2; out[2] = 0; }
  } else {
    out[0] = 2; out[1] = 1; out[2] = 0;
  }
}

// In place: M becomes a right-handed orthonormal matrix close to it. Works
// on rows when the middle row is longer than the middle column, otherwise
// (ties included) on columns: the longest line is normalised, the middle one
// orthogonalised against it (Gram-Schmidt, dividing by the root of its
// squared length less t^2) and the shortest becomes the cross product of the
// other two in cyclic order.
template <class T>
inline void ortonormaliza(T M[9]) {
  T fil[3], col[3];
  for (int i = 0; i < 3; ++i) {
    fil[i] = M[3 * i] * M[3 * i] + M[3 * i + 1] * M[3 * i + 1] + M[3 * i + 2] * M[3 * i + 2];
    col[i] = M[i] * M[i] + M[3 + i] * M[3 + i] + M[6 + i] * M[6 + i];
  }
  const double lf[3] = {double(fil[0]), double(fil[1]), double(fil[2])};
  const double lc[3] = {double(col[0]), double(col[1]), double(col[2])};
  int rf[3], rc[3];
  ordena_lineas(lf, rf);
  ordena_lineas(lc, rc);
  const bool filas = fil[rf[1]] > col[rc[1]];
  const int* r = filas ? rf : rc;
  const T* len = filas ? fil : col;
  // element k of line i
  auto at = [&](int i, int k) -> T& { return filas ? M[3 * i + k] : M[3 * k + i]; };
  const int L = r[0], Mi = r[1], S = r[2];
  const T nl = std::sqrt(len[L]);
  T u[3];
  for (int k = 0; k < 3; ++k) u[k] = at(L, k) / nl;
  const T t = u[0] * at(Mi, 0) + u[1] * at(Mi, 1) + u[2] * at(Mi, 2);
  const T nm = std::sqrt(len[Mi] - t * t);
  T w[3];
  for (int k = 0; k < 3; ++k) w[k] = (at(Mi, k) - t * u[k]) / nm;
  for (int k = 0; k < 3; ++k) {
    at(L, k) = u[k];
    at(Mi, k) = w[k];
  }
  const int i = (S + 1) % 3, j = (S + 2) % 3;
  const T a0 = at(i, 0), a1 = at(i, 1), a2 = at(i, 2);
  const T b0 = at(j, 0), b1 = at(j, 1), b2 = at(j, 2);
  at(S, 0) = a1 * b2 - a2 * b1;
  at(S, 1) = a2 * b0 - a0 * b2;
  at(S, 2) = a0 * b1 - a1 * b0;
}

}  // namespace bv2d3d
