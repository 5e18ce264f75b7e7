// Relative orientation from approximations (orientacion_relativa.h): the
// near-vertical approximation, the iterative solution with its second start,
// the final five-unknown adjustment in single precision, the choice of
// well-spread pairs and the intersection residual.
#include <cmath>
#include <cstring>

#include "BV2D3D.h"
#include "arreglo.h"
#include "bv_comun.h"
#include "giros_3x3.h"
#include "orientacion_relativa.h"
#include "par_fotos.h"
#include "relorient.h"

namespace {

using relorient::rota;
using relorient::cruz;
using relorient::producto;
using relorient::vertical_cercana;

// Squared length of the five corrections below which the final adjustment
// has converged (single-precision 5e-8: about 2e-4 of a principal distance).
constexpr float kConvergenciaFinal = 5e-8f;
constexpr int32_t kIteracionesFinal = 10;
// Bound of the weight search of the spread choice (the float value 1e34).
constexpr double kCotaPeso = static_cast<double>(1e34f);

// Packed 5x5 (15 floats) position of (i, j), i <= j.
inline int ip5(int i, int j) { return i * 5 - i * (i - 1) / 2 + (j - i); }

}  // namespace

// Solves in three stages: centroids and a closed-form plane similarity, a least-squares fit of the
// two tilts to what the similarity leaves over, then a base and rotation composed from both. The
// base in o is not complete on return: the caller must still add R v, as
// orientacion_relativa_iterativa does.
int32_t aproxima_orientacion_relativa(const ParComun* pares, uint32_t n, double v[3], double o[12]) {
  relorient::Arreglo<double> trabajo;
  if (!trabajo.inicia(4 * n, 0)) return -2;
  double mx1 = 0, my1 = 0, mx2 = 0, my2 = 0;
  for (uint32_t i = 0; i < n; ++i) {
    mx1 += pares[i].x1;
    my1 += pares[i].y1;
    mx2 += pares[i].x2;
    my2 += pares[i].y2;
  }
  mx1 /= n;
  my1 /= n;
  mx2 /= n;
  my2 /= n;
  // Sums about the centroids: s1 and s2 give the scale; a and bsum are proportional to the cosine
  // and sine of the in-plane turn between the images.
  double s1 = 0, s2 = 0, a = 0, bsum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    double* d = &trabajo[4 * i];
    d[0] = pares[i].x1 - mx1;
    d[1] = pares[i].y1 - my1;
    d[2] = pares[i].x2 - mx2;
    d[3] = pares[i].y2 - my2;
    s1 += d[0] * d[0] + d[1] * d[1];
    s2 += d[2] * d[2] + d[3] * d[3];
    a += d[0] * d[2] + d[1] * d[3];
    bsum += d[0] * d[3] - d[1] * d[2];
  }
  double s = std::sqrt(s1 / s2);
  double h = std::hypot(a, bsum);
  double c = a / h, t = bsum / h;
  // Least squares on dX = C + beta x² + A xy and dY = W + beta xy + A y², where dX, dY are the
  // discrepancies after the similarity. Both tilt columns share a factor x or y, so E = x² + y²
  // and the radial product r are enough to form the sums.
  double Sxx = 0, Syy = 0, Sxy = 0, H = 0, a11 = 0, a22 = 0, a12 = 0, t1 = 0, t2 = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const double* d = &trabajo[4 * i];
    double X = s * (c * d[2] + t * d[3]), Y = s * (c * d[3] - t * d[2]);
    double r = (X - d[0]) * d[0] + (Y - d[1]) * d[1];
    double E = d[0] * d[0] + d[1] * d[1];
    Sxx += d[0] * d[0];
    Syy += d[1] * d[1];
    Sxy += d[0] * d[1];
    H += E;
    a11 += E * d[0] * d[0];
    a22 += E * d[1] * d[1];
    a12 += E * d[0] * d[1];
    t1 += r * d[0];
    t2 += r * d[1];
  }
  // Eliminates the shifts C and W. The right-hand sides need no such term, because centred
  // coordinates make the discrepancies sum to zero.
  a11 -= (Sxx * Sxx + Sxy * Sxy) / n;
  a22 -= (Syy * Syy + Sxy * Sxy) / n;
  a12 -= Sxy * H / n;
  double D = a11 * a22 - a12 * a12;
  double A = (a11 * t2 - a12 * t1) / D;
  double beta = (a22 * t1 - a12 * t2) / D;
  double B = -beta;
  // Back-substitution of the shifts, done with the undamped tilts, so it must stay ahead of the
  // reductions below.
  double C = -(beta * Sxx + A * Sxy) / n, W = -(beta * Sxy + A * Syy) / n;
  // Large tilts are shortened, and those from six pairs once more: A = 0.2 with n = 6 becomes
  // 0.18, then 0.171.
  if (std::fabs(A) > 0.1) A *= 0.9;
  if (std::fabs(B) > 0.1) B *= 0.9;
  if (n == 6) {
    A *= 0.95;
    B *= 0.95;
  }
  double g[3] = {A, B, 0}, R0[9];
  MatrizRot_26(g, R0);
  const double Z[9] = {c, -t, 0, t, c, 0, 0, 0, 1};
  producto(Z, R0, o + 3);
  // The shift turned into photograph 2's axes, minus s times the mean ray (mx2, my2, -1); the -1
  // is why the third component is +s. With R v added this is the vector between the two mean rays'
  // end points, hence the base.
  o[0] = c * C + t * W - s * mx2;
  o[1] = c * W - t * C - s * my2;
  o[2] = s;
  v[0] = mx1;
  v[1] = my1;
  v[2] = -1;
  return 0;
}

int32_t orientacion_relativa_iterativa(const ParComun* pares, uint32_t n, double o[12], float* residuo, float s2) {
  double v[3];
  int32_t r = aproxima_orientacion_relativa(pares, n, v, o);
  if (r != 0) return r;
  // o[2] is still the bare scale here, so this has to precede the addition of R v. For an untilted
  // R that addition contributes -1, and a scale of 1 then gives a base without a vertical
  // component.
  if (o[2] > relorient::kEscalaCasiUnoMin && o[2] < relorient::kEscalaCasiUnoMax && n <= 6) o[2] = 1;
  double Rv[3];
  rota(o + 3, v, Rv);
  for (int i = 0; i < 3; ++i) o[i] += Rv[i];
  float res = static_cast<float>(residuo_coplanaridad(o, pares, n));
  *residuo = res;
  // With n = 6 the limit is 100 s2; with n = 5 it is 0, so any positive residual leads to the
  // second start. A residual that is not a number fails the comparison below and goes there too.
  double umbral = 100.0 * (static_cast<double>(n) - 5) * s2;
  if (res <= umbral) return 0;
  double alt[12];
  std::memcpy(alt, o, sizeof alt);
  vertical_cercana(o + 3, alt + 3);
  calcula_base_coplanaridad(alt, pares, n);
  float res2 = static_cast<float>(residuo_coplanaridad(alt, pares, n));
  // A non-finite first residual loses to any finite second start.
  bool mejor = res2 < res || (!std::isfinite(res) && std::isfinite(res2));
  // The base of the second start is scaled to have one component equal to +1, so this bound
  // rejects a solution whose fixed component is the vertical one. Until this test passes, o keeps
  // the first solution.
  if (mejor && std::fabs(alt[2]) <= 0.5) {
    std::memcpy(o, alt, sizeof alt);
    *residuo = res2;
  }
  return 0;
}

// Each iteration linearises v = b . ((R p1) x p2) afresh, solves for two base components and three
// small rotations, and applies them to o in place. Accumulation and solution are in float, while
// the orientation itself stays in double.
int32_t ajusta_orientacion_relativa(double o[12], const ParComun* pares, uint32_t n) {
  double* b = o;
  double* R = o + 3;
  int k;
  // The scale of the base is undetermined, so its largest component k is held and the other two,
  // l0 and l1, are adjusted. b = (1, 0.2, 0.1) gives k = 0, l0 = 1, l1 = 2. The choice is made
  // once and kept for all iterations.
  if (std::fabs(b[0]) > std::fabs(b[1]) && std::fabs(b[0]) > std::fabs(b[2]))
    k = 0;
  else if (std::fabs(b[0]) <= std::fabs(b[1]) && std::fabs(b[1]) > std::fabs(b[2]))
    k = 1;
  else
    k = 2;
  const int l0 = k == 0 ? 1 : 0, l1 = k == 2 ? 1 : 2;
  for (int32_t it = 1;; ++it) {
    float N[15] = {}, rhs[5] = {};
    for (uint32_t i = 0; i < n; ++i) {
      const double p1[3] = {pares[i].x1, pares[i].y1, -1}, p2[3] = {pares[i].x2, pares[i].y2, -1};
      double w[3], q[3], kv[3], dg[3];
      rota(R, p1, w);
      cruz(w, p2, q);
      cruz(p2, b, kv);
      cruz(w, kv, dg);  // dv/dg for R := (I + [g]x) R
      // q is the derivative of v with respect to b, so the same vector supplies both the value and
      // the two base coefficients.
      float vv = static_cast<float>(b[0] * q[0] + b[1] * q[1] + b[2] * q[2]);
      const float a[5] = {static_cast<float>(q[l0]), static_cast<float>(q[l1]), static_cast<float>(dg[0]),
                          static_cast<float>(dg[1]), static_cast<float>(dg[2])};
      for (int r = 0; r < 5; ++r) {
        for (int c = r; c < 5; ++c) N[ip5(r, c)] += a[r] * a[c];
        rhs[r] -= a[r] * vv;
      }
    }
    // In-place elimination with reciprocal pivots; a pivot that is not
    // positive stops it and the right-hand side reduced so far is used.
    bool completa = true;
    for (int r = 0; r < 5 && completa; ++r) {
      float piv = N[ip5(r, r)];
      // Written as a negation so that a pivot that is not a number also stops the elimination.
      if (!(piv > 0)) {
        completa = false;
        break;
      }
      float inv = 1.0f / piv;
      for (int i = r + 1; i < 5; ++i) {
        float m = -N[ip5(r, i)] * inv;
        for (int j = i; j < 5; ++j) N[ip5(i, j)] += m * N[ip5(r, j)];
        rhs[i] += m * rhs[r];
      }
      // The diagonal now holds the reciprocal, which lets the back-substitution multiply instead
      // of divide.
      N[ip5(r, r)] = inv;
    }
    if (completa) {
      for (int r = 4; r >= 0; --r) {
        float s = rhs[r];
        for (int j = r + 1; j < 5; ++j) s -= N[ip5(r, j)] * rhs[j];
        rhs[r] = s * N[ip5(r, r)];
      }
    }
    b[l0] += rhs[0];
    b[l1] += rhs[1];
    float g[3] = {rhs[2], rhs[3], rhs[4]};
    double dR[9], nuevo[9];
    MatrizDeltafl_dbl(g, dR);
    // The small rotation multiplies from the left, matching the derivative dg. R is an input of
    // the product, so the result goes through nuevo.
    producto(dR, R, nuevo);
    std::memcpy(R, nuevo, sizeof nuevo);
    float ss = rhs[0] * rhs[0] + rhs[1] * rhs[1] + rhs[2] * rhs[2] + rhs[3] * rhs[3] + rhs[4] * rhs[4];
    // Finiteness is tested first, at every iteration: a correction that is not
    // a number never ends the adjustment as a success.
    if (!std::isfinite(ss)) return ~it;
    if (it >= 2 && ss < kConvergenciaFinal) return it;
    // Reaching the limit is not reported as a failure: 10 is returned whether or not the threshold
    // was met.
    if (it == kIteracionesFinal) return it;
  }
}

void ordena_puntos_dispersion(const ParComun* pares, uint32_t n, uint32_t k, uint32_t* out) {
  // n = 0 makes k zero as well, so pares[0] is not touched for an empty set.
  if (k > n) k = n;
  if (k == 0) return;
  uint64_t ext = extremos_puntos_diagonal(&pares[0].x1, n, sizeof(ParComun));
  // The two extremes come packed in one 64-bit value, the first in the low half.
  uint32_t e1 = static_cast<uint32_t>(ext), e2 = static_cast<uint32_t>(ext >> 32);
  out[0] = e1;
  if (k == 1) return;
  out[1] = e2;
  if (n < 3 || k < 3) return;
  relorient::Arreglo<double> peso;
  if (!peso.inicia(n, 0)) {
    // Without the work array the remaining places take their own index, and a place whose index is
    // already an extreme takes an unused 0 or 1. For k = 5, e1 = 4, e2 = 3 the result is 4, 3, 2,
    // 1, 0.
    for (uint32_t i = 2; i < k; ++i) out[i] = i;
    if (e1 >= 2 && e1 < k) out[e1] = e2 == 0 ? 1 : 0;
    if (e2 >= 2 && e2 < k) out[e2] = e1 != 1 ? 1 : 0;
    return;
  }
  auto inv_d2 = [&](uint32_t i, uint32_t j) {
    double dx = pares[i].x1 - pares[j].x1, dy = pares[i].y1 - pares[j].y1;
    return 1.0 / (dx * dx + dy * dy);
  };
  for (uint32_t i = 0; i < n; ++i) peso[i] = inv_d2(i, e1);
  // Sums of 1/d² cannot be negative, so -1 can mark a pair as chosen.
  peso[e1] = -1;
  peso[e2] = -1;
  uint32_t ultimo = e2;
  for (uint32_t lugar = 2; lugar < k; ++lugar) {
    double mejor = kCotaPeso;
    uint32_t elegido = kSinIndice;
    for (uint32_t i = 0; i < n; ++i) {
      if (peso[i] == -1) continue;
      // Only the term of the latest choice is added, since peso already holds the earlier ones. A
      // pair at distances 2 and 1 from the extremes weighs 0.25 + 1 = 1.25. A pair coinciding with
      // a chosen point gets an infinite weight and is left to the fallback below.
      peso[i] += inv_d2(i, ultimo);
      if (peso[i] < mejor) {
        mejor = peso[i];
        elegido = i;
      }
    }
    if (elegido == kSinIndice) {  // every weight beyond the bound: take the first unchosen
      for (uint32_t i = 0; i < n && elegido == kSinIndice; ++i)
        if (peso[i] != -1) elegido = i;
    }
    out[lugar] = elegido;
    peso[elegido] = -1;
    ultimo = elegido;
  }
}

int32_t residuos_interseccion(const double o[12], const ParComun* pares, uint32_t n, float* residuo) {
  const double* b = o;
  const double* R = o + 3;
  // R[8] is the cosine of the angle between the two camera axes; 0.8 is about 37 degrees.
  const bool casi_vertical = std::fabs(R[8]) > 0.8;
  float ssr = 0;
  double suma_z = 0;
  int32_t bandera = 0;
  for (uint32_t i = 0; i < n; ++i) {
    double p1[2] = {pares[i].x1, pares[i].y1}, p2[2] = {pares[i].x2, pares[i].y2}, X[3];
    if (casi_vertical)
      interseca_rayos_par_residuos(p1, b, R, p2, X, &ssr);
    else
      interseca_rayos_par_mc(p1, b, R, p2, X, &ssr);
    // True when X[2] and the running sum have opposite signs: sum -3 and depth 1 give 4 > 2. For
    // the first pair the sum is 0, both sides are equal and no flag is set.
    if (std::fabs(suma_z - X[2]) > std::fabs(suma_z + X[2])) bandera = 1;
    suma_z += X[2];
  }
  // Reciprocal of the mean depth: n = 4 and a sum of -8 give f = -0.5, and squaring to 0.25
  // removes the sign.
  float f = static_cast<float>(n / suma_z);
  *residuo = f * f * ssr;
  return bandera;
}
