// The reference adjustment on Ceres (modelo_ceres.h).
#include "modelo_ceres.h"

#include <ceres/autodiff_manifold.h>

#include <Eigen/Dense>
#include <cmath>
#include <stdexcept>

namespace ajuste_ref {
namespace {

// ---- Self-calibration terms, written from the term tables of the model ----
// Coefficients are single-precision values, as the tables give them; highest power first.
const float kBaseR2[5][5] = {{1}, {2, -1}, {4.8f, -4.7f, 0.9f}, {12.8f, -19.1f, 8.2f, -0.9f},
                             {38.4f, -76.2f, 50.5f, -12.6f, 0.9f}};
// The row for k holds k coefficients and the rest is zero fill. In these tables the coefficients
// of a row add up to 1 (9 - 11.4 + 3.4 = 1), so a polynomial takes the value 1 at the normalising
// radius, up to single-precision rounding.
const float kBaseR[5][5] = {{1}, {3, -2}, {9, -11.4f, 3.4f}, {29.2f, -53.1f, 30.1f, -5.2f},
                            {95.8f, -225.4f, 187.1f, -63.9f, 7.4f}};
// Row n has degree (n - 1) / 2, so degrees come in pairs: n = 5 and n = 6 are both quadratic. The
// odd rows repeat the base rows.
const float kGeneralR2[9][5] = {{1}, {1}, {2, -1}, {2.5f, -1.5f}, {4.8f, -4.7f, 0.9f}, {6.4f, -7.2f, 1.8f},
                                {12.8f, -19.1f, 8.2f, -0.9f}, {19.1f, -31.6f, 15.7f, -2.2f},
                                {38.4f, -76.2f, 50.5f, -12.6f, 0.9f}};
const float kGeneralR[9][5] = {{1}, {1}, {3, -2}, {4, -3}, {9, -11.4f, 3.4f}, {14.5f, -20.3f, 6.8f},
                               {29.2f, -53.1f, 30.1f, -5.2f}, {53.5f, -107.8f, 69.5f, -14.2f},
                               {95.8f, -225.4f, 187.1f, -63.9f, 7.4f}};
// kM and kN are read together by general term j: the angular order, whose sign picks the cosine
// (+) or sine (-) form, and the row n of the general table. Term 5 has m = 2 and n = 1.
const int kM[12] = {1, -1, 1, -1, 2, -2, 1, -1, 2, -2, 3, -3};
const int kN[12] = {2, 2, 4, 4, 1, 1, 6, 6, 3, 3, 2, 2};

// Degree of the polynomial in row `fila` of a table (highest power first).
template <typename T>
T horner(const float* c, int grado, const T& t) {
  // The degree must be the row's own: running on into the zero fill would multiply the result by t
  // once more for each extra step. Row {2, -1} at t = 0.5 gives 2 * 0.5 - 1 = 0.
  T r = T(static_cast<double>(c[0]));
  for (int i = 1; i <= grado; ++i) r = r * t + T(static_cast<double>(c[i]));
  return r;
}

// The argument of the radial polynomials: the squared radius for tipo 1, the radius itself
// otherwise. The tables are chosen by the same test, so both must change together.
template <typename T>
T variable(int tipo, const T& r2) {
  using std::sqrt;
  if (tipo == 1) return r2;
  // The derivative of sqrt is infinite at zero and would put NaN into the Jacobian of a Jet; a
  // constant zero carries zero derivatives instead.
  if (r2 == T(0.0)) return T(0.0);
  return sqrt(r2);
}

template <typename T>
T base_radial(int tipo, int k, const T& r2) {  // k = 1..5
  return horner(tipo == 1 ? kBaseR2[k - 1] : kBaseR[k - 1], k - 1, variable(tipo, r2));
}

// The integer division gives the degree of row n: n = 6 gives 2, hence the three coefficients 6.4,
// -7.2, 1.8.
template <typename T>
T general(int tipo, int n, const T& r2) {  // n = 1..9
  return horner(tipo == 1 ? kGeneralR2[n - 1] : kGeneralR[n - 1], (n - 1) / 2, variable(tipo, r2));
}

// With x = r cos(a), y = r sin(a), orders 1 and 3 give r cos(ma) or r sin(ma), while order 2 gives
// the plain cos(2a) or sin(2a), without the factor r. For (0.6, 0.8) order 2 gives 0.36 - 0.64 =
// -0.28.
template <typename T>
T armonico(int m, const T& x, const T& y, const T& r2) {
  // Orders 1 and -1 need no division by r2, so they leave before the test for the centre and keep
  // their derivatives there.
  if (m == 1) return x;
  if (m == -1) return y;
  if (r2 == T(0.0)) return T(0.0);  // the fields vanish at the image centre
  T s = T(1.0) / r2;
  switch (m) {
    case 2: return (x * x - y * y) * s;
    case -2: return T(2.0) * x * y * s;
    case 3: return (x * x - T(3.0) * y * y) * x * s;
    default: return (T(3.0) * x * x - y * y) * y * s;  // -3
  }
}

// Field of general term j (1..12) of the first (segundo = false) or second mask.
template <typename T>
void campo_general(int tipo, int forma, bool segundo, int j, const T& x, const T& y, const T& r2, T out[2]) {
  const int m = kM[j - 1];
  const T P = general(tipo, kN[j - 1], r2);
  // One scalar amplitude drives the field here: the first mask directs it along the radius (x, y),
  // the second across it (-y, x). Terms 1 and 2 take this path whatever the form.
  if (forma == 1 || j < 3) {
    T v = P * armonico(m, x, y, r2);
    if (!segundo) out[0] = v * x, out[1] = v * y;
    else out[0] = -v * y, out[1] = v * x;
    return;
  }
  // The other form combines the cosine and sine of the same order. The signs below turn the pair
  // so that the first mask gives a field of angular order |m| - 1 and the second one of |m| + 1.
  // Term 5 of the first mask (m = 2, P = 1) reduces to (x, -y), and term 6 to (y, x).
  T a = armonico(m, x, y, r2) * P, c = armonico(-m, x, y, r2) * P;
  if (!segundo && m >= 0) c = -c;
  if (segundo && m < 0) a = -a;
  out[0] = a * x - c * y, out[1] = c * x + a * y;
}

// Correction (dx, dy) of the terms with values `p` at normalised (xn, yn).
template <typename T>
void correccion_t(const EspecAutocal& e, const T* p, const T& xn, const T& yn, T d[2]) {
  const T r2 = xn * xn + yn * yn;
  // j walks through the packed parameters: terms that are switched off take no slot. With only ppy
  // and radial = 5 (k = 1 and 3), p[0] is ppy, p[1] is k = 1 and p[2] is k = 3. Code that
  // interprets the vector depends on this order.
  int j = 0;
  d[0] = T(0.0), d[1] = T(0.0);
  if (e.ppx) d[0] += p[j++];
  if (e.ppy) d[1] += p[j++];
  for (int k = 1; k <= 5; ++k)
    if (e.radial >> (k - 1) & 1) {
      T b = base_radial(e.tipo_radial, k, r2);
      d[0] += p[j] * b * xn, d[1] += p[j] * b * yn, ++j;
    }
  for (int k = 1; k <= 5; ++k)
    if (e.rotacional >> (k - 1) & 1) {
      T b = base_radial(e.tipo_radial, k, r2);
      // Same polynomials as the radial terms, applied to (-yn, xn), which is perpendicular to the
      // radius.
      d[0] -= p[j] * b * yn, d[1] += p[j] * b * xn, ++j;
    }
  for (int s = 0; s < 2; ++s)
    for (int g = 1; g <= 12; ++g)
      if ((s == 0 ? e.general_a : e.general_b) >> (g - 1) & 1) {
        T f[2];
        campo_general(e.tipo_radial, e.forma, s == 1, g, xn, yn, r2, f);
        d[0] += p[j] * f[0], d[1] += p[j] * f[1], ++j;
      }
}

// ---- Rotations ----
template <typename T>
void cayley_t(const T* g, T* R) {
  // The result is an exact rotation for any g, by the angle 2 atan(|g| / 2), so small components
  // are angles in radians. For g = (0, 0, 2), d = 1 / (2 + 2) = 0.25, which gives R[0] = 0, R[1] =
  // -1, R[3] = 1: a quarter turn about z.
  const T gx = g[0], gy = g[1], gz = g[2];
  const T d = T(1.0) / ((gx * gx + gy * gy + gz * gz) / T(2.0) + T(2.0));
  R[0] = T(1.0) - d * (gy * gy + gz * gz), R[1] = d * gx * gy - T(2.0) * d * gz, R[2] = d * gx * gz + T(2.0) * d * gy;
  R[3] = d * gx * gy + T(2.0) * d * gz, R[4] = T(1.0) - d * (gx * gx + gz * gz), R[5] = d * gy * gz - T(2.0) * d * gx;
  R[6] = d * gx * gz - T(2.0) * d * gy, R[7] = d * gy * gz + T(2.0) * d * gx, R[8] = T(1.0) - d * (gx * gx + gy * gy);
}

// The factors may have different scalar types, so a constant matrix of doubles can be multiplied
// by one of Jets. C must not overlap A or B, because entries are written while the factors are
// still being read.
template <typename T, typename U, typename V>
void producto_t(const U* A, const V* B, T* C) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) C[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
}

template <typename T>
void cayley_inverso_t(const T* Q, T* g) {
  // For Q = cayley(g), s equals 8d and Q[7] - Q[5] equals 4d gx, so the quotient returns gx. The
  // quarter turn about z has s = 2 and g[2] = 2 * (1 + 1) / 2 = 2. At a half turn s is zero and no
  // finite g exists.
  const T s = T(1.0) + Q[0] + Q[4] + Q[8];
  g[0] = T(2.0) * (Q[7] - Q[5]) / s, g[1] = T(2.0) * (Q[2] - Q[6]) / s, g[2] = T(2.0) * (Q[3] - Q[1]) / s;
}

// R := cayley(d) R: the image-side increment of a photograph's rotation.
struct GiroImagen {
  // Nine numbers are stored but only three are free; multiplying by a rotation keeps the matrix
  // orthonormal without constraint equations.
  template <typename T>
  bool Plus(const T* x, const T* d, T* y) const {
    T E[9];
    cayley_t(d, E);
    producto_t(E, x, y);
    return true;
  }
  // Inverse of Plus: solves y = cayley(d) x through y x^T. The transpose stands for the inverse,
  // so x must be orthonormal.
  template <typename T>
  bool Minus(const T* y, const T* x, T* d) const {
    T xt[9] = {x[0], x[3], x[6], x[1], x[4], x[7], x[2], x[5], x[8]}, Q[9];
    producto_t(y, xt, Q);
    cayley_inverso_t(Q, d);
    return true;
  }
};

// M := M cayley(D): the sensor-side increment of a mounting.
struct GiroSensor {
  // The factors are in the opposite order to GiroImagen, so the three components of the increment,
  // and any covariance expressed in them, refer to the other side of the matrix.
  template <typename T>
  bool Plus(const T* x, const T* d, T* y) const {
    T E[9];
    cayley_t(d, E);
    producto_t(x, E, y);
    return true;
  }
  // As the increment stands on the right, it is recovered from x^T y, not y x^T.
  template <typename T>
  bool Minus(const T* y, const T* x, T* d) const {
    T xt[9] = {x[0], x[3], x[6], x[1], x[4], x[7], x[2], x[5], x[8]}, Q[9];
    producto_t(xt, y, Q);
    cayley_inverso_t(Q, d);
    return true;
  }
};

// ---- Residuals ----
struct Fotocoordenada {
  // peso multiplies the residual, so it enters the sum of squares squared: a weight of 2 counts
  // four times.
  double x, y, c, peso;
  template <typename T>
  bool operator()(const T* X0, const T* R, const T* X, T* r) const {
    T d[3] = {X[0] - X0[0], X[1] - X0[1], X[2] - X0[2]};
    T u = R[0] * d[0] + R[1] * d[1] + R[2] * d[2];
    T v = R[3] * d[0] + R[4] * d[1] + R[5] * d[2];
    T w = R[6] * d[0] + R[7] * d[1] + R[8] * d[2];
    // Observed minus computed, the computed value being -c u / w. With c = 150, u = 10, w = -1000
    // it is 1.5, so an observed x of 1.5 leaves zero.
    r[0] = T(peso) * (T(x) + T(c) * u / w);
    r[1] = T(peso) * (T(y) + T(c) * v / w);
    return true;
  }
};

// The value of a number without its derivatives.
inline double valor(double x) { return x; }
template <int N>
double valor(const ceres::Jet<double, N>& x) { return x.a; }

// Collinearity with self-calibration: the observation is modelled as the computed coordinate plus
// the correction, which is evaluated at the computed position, not at the measured one.
struct FotocoordenadaAutocal {
  double x, y, c, s;  // s = 1 / normalising radius
  double peso;
  const EspecAutocal* e;
  bool campo_fijo;  // the correction's dependence on the computed coordinates is not differentiated
  template <typename T>
  bool operator()(T const* const* p, T* r) const {
    // This order of blocks must match the AddParameterBlock calls and the pointer list in the
    // constructor; nothing here checks it.
    const T *X0 = p[0], *R = p[1], *X = p[2], *a = p[3];
    T d[3] = {X[0] - X0[0], X[1] - X0[1], X[2] - X0[2]};
    T u = R[0] * d[0] + R[1] * d[1] + R[2] * d[2];
    T v = R[3] * d[0] + R[4] * d[1] + R[5] * d[2];
    T w = R[6] * d[0] + R[7] * d[1] + R[8] * d[2];
    T xc = -T(c) * u / w, yc = -T(c) * v / w, k[2];
    // Both branches give the same residual. The first drops only the derivatives that reach the
    // correction through xc and yc; those with respect to the coefficients a remain.
    if (campo_fijo) correccion_t(*e, a, T(valor(xc) * s), T(valor(yc) * s), k);
    else correccion_t(*e, a, xc * T(s), yc * T(s), k);
    r[0] = T(peso) * (T(x) - xc - k[0]);
    r[1] = T(peso) * (T(y) - yc - k[1]);
    return true;
  }
};

// A component with weight zero yields a zero residual and a zero derivative, so partial control
// fits the same three-row functor.
struct Control {
  Vec3 C, w;
  template <typename T>
  bool operator()(const T* X, T* r) const {
    for (int k = 0; k < 3; ++k) r[k] = T(w[k]) * (T(C[k]) - X[k]);
    return true;
  }
};

struct Gps {
  Vec3 G, w, e;
  double t;
  int tipo;
  // Antenna position in the ground frame. R is ground to image, so taking its columns applies the
  // transpose and turns the offset e to the ground. s is read only when tipo is 1 or 2 and dg only
  // when it is 2, which is why the shorter overloads may pass null.
  template <typename T>
  void antena(const T* X0, const T* R, const T* s, const T* dg, T A[3]) const {
    for (int k = 0; k < 3; ++k) {
      A[k] = X0[k] + R[k] * e[0] + R[3 + k] * e[1] + R[6 + k] * e[2];
      if (tipo >= 1) A[k] += s[k];
      if (tipo == 2) A[k] += T(t) * dg[k];
    }
  }
  // Three overloads, one for each list of parameter blocks. tipo must agree with the one used:
  // this one passes no shift or drift and is valid for tipo 0 alone.
  template <typename T>
  bool operator()(const T* X0, const T* R, T* r) const {
    T A[3];
    antena<T>(X0, R, nullptr, nullptr, A);
    for (int k = 0; k < 3; ++k) r[k] = T(w[k]) * (T(G[k]) - A[k]);
    return true;
  }
  template <typename T>
  bool operator()(const T* X0, const T* R, const T* s, T* r) const {
    T A[3];
    antena<T>(X0, R, s, nullptr, A);
    for (int k = 0; k < 3; ++k) r[k] = T(w[k]) * (T(G[k]) - A[k]);
    return true;
  }
  template <typename T>
  bool operator()(const T* X0, const T* R, const T* s, const T* dg, T* r) const {
    T A[3];
    antena<T>(X0, R, s, dg, A);
    for (int k = 0; k < 3; ++k) r[k] = T(w[k]) * (T(G[k]) - A[k]);
    return true;
  }
};

struct Ins {
  Mat3 RIt;  // R_I transposed
  Vec3 w;
  double t;
  // S = K R R_I^T is the identity when the attitude agrees with the observation. Half its
  // antisymmetric part is minus the sine of the discrepancy angle times its axis, nearly the
  // angles themselves when small. A null K stands for an identity mounting.
  template <typename T>
  void residuo(const T* K, const T* R, T* r) const {
    T P[9], S[9];
    producto_t(R, RIt.data(), P);
    if (K) producto_t(K, P, S);
    else for (int k = 0; k < 9; ++k) S[k] = P[k];
    r[0] = T(w[0]) * T(0.5) * (S[5] - S[7]);
    r[1] = T(w[1]) * T(0.5) * (S[6] - S[2]);
    r[2] = T(w[2]) * T(0.5) * (S[1] - S[3]);
  }
  template <typename T>
  bool operator()(const T* R, T* r) const {
    residuo<T>(nullptr, R, r);
    return true;
  }
  template <typename T>
  bool operator()(const T* R, const T* M, T* r) const {
    residuo(M, R, r);
    return true;
  }
  template <typename T>
  bool operator()(const T* R, const T* M, const T* dI, T* r) const {
    // The drift turns the mounting from the left by the angles t * dI, so at the set's reference
    // time (t = 0) K is just M.
    T g[3] = {T(t) * dI[0], T(t) * dI[1], T(t) * dI[2]}, E[9], K[9];
    cayley_t(g, E);
    producto_t(E, M, K);
    residuo(K, R, r);
    return true;
  }
};

// A starting mounting as a navigation system would take it: the rotation
// nearest to the mean of R_I R^T over the set (at the approximate rotations).
Mat3 montaje_inicial(const Bloque& b, const Conjunto& c) {
  // The sum serves as well as the mean, because the scale does not alter the nearest rotation.
  Eigen::Matrix3d S = Eigen::Matrix3d::Zero();
  for (const ObservacionNav& o : c.obs) {
    if (!o.hay_ins) continue;
    // From R_I = M R, one photograph's own estimate of the mounting is R_I R^T.
    Mat3 Q = producto(o.RI, traspuesta(b.fotos[static_cast<size_t>(o.foto)].R));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) S(i, j) += Q[static_cast<size_t>(3 * i + j)];
  }
  Eigen::JacobiSVD<Eigen::Matrix3d> svd(S, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Eigen::Matrix3d D = Eigen::Matrix3d::Identity();
  // U V^T may come out as a reflection; flipping the direction of the smallest singular value,
  // which is the last one, gives the nearest proper rotation.
  D(2, 2) = (svd.matrixU() * svd.matrixV().transpose()).determinant() < 0 ? -1 : 1;
  Eigen::Matrix3d M = svd.matrixU() * D * svd.matrixV().transpose();
  Mat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[static_cast<size_t>(3 * i + j)] = M(i, j);
  return r;
}

}  // namespace

int EspecAutocal::parametros() const {
  // The masks keep the bits that correccion_t visits: five radial, five rotational and twelve for
  // each general mask.
  return (ppx ? 1 : 0) + (ppy ? 1 : 0) + __builtin_popcount(radial & 31u) + __builtin_popcount(rotacional & 31u) +
         (forma ? __builtin_popcount(general_a & 4095u) + __builtin_popcount(general_b & 4095u) : 0);
}

// The correction is linear in its parameters, so evaluating it with a unit vector gives the
// design-matrix column of parameter j. Coordinates are already normalised, and a j out of range
// throws.
void columna_autocal(const EspecAutocal& e, int j, double xn, double yn, double out[2]) {
  std::vector<double> p(static_cast<size_t>(e.parametros()), 0.0);
  p.at(static_cast<size_t>(j)) = 1.0;
  correccion_t(e, p.data(), xn, yn, out);
}

double radio_normalizacion(const Bloque& b) {
  // Distance to the farthest corner of a rectangle centred on the origin that covers the extents
  // on both sides.
  double ax = std::max(std::fabs(b.extension_min[0]), b.extension_max[0]);
  double ay = std::max(std::fabs(b.extension_min[1]), b.extension_max[1]);
  double r = std::sqrt(ax * ax + ay * ay);
  double c = static_cast<float>(b.radio_camara);
  // The camera's own radius is kept if it is close to the extent: for r = 100, between about 98.04
  // and 130.
  if (c > 0 && 1.02 * c >= r && c <= 1.3 * r) return c;
  // Otherwise r goes up to the next half unit of its second significant digit. For r = 161.7, e =
  // 2 and q = 0.1: trunc(32.34) + 1 = 33, and 33 / 0.2 = 165. An exact multiple also moves up: 100
  // gives 105. r must be positive for the logarithm.
  double e = std::floor(std::log10(r)), q = std::pow(10.0, 1.0 - e);
  return static_cast<float>((std::trunc(2.0 * q * r) + 1.0) / (2.0 * q));
}

ModeloCeres::ModeloCeres(const Bloque& b, const OpcionesReferencia& o) : b_(b), o_(o), espec_(o.autocal) {
  ceres::Problem::Options po;
  po.manifold_ownership = ceres::TAKE_OWNERSHIP;
  problema_ = std::make_unique<ceres::Problem>(po);
  ceres::Problem& P = *problema_;
  // Image residuals stay in photo units; the other observations are weighted by sf / sigma, which
  // brings them to the same scale.
  const double sf = b.sigma_foto;
  const Trabajo& t = b.trabajo;

  // Ceres identifies parameter blocks by address, so these vectors get their final size before any
  // pointer is handed over and must not be resized while the problem lives.
  centros.resize(b.fotos.size()), giros.resize(b.fotos.size()), puntos.resize(b.puntos.size());
  for (size_t i = 0; i < b.fotos.size(); ++i) centros[i] = b.fotos[i].centro, giros[i] = b.fotos[i].R;
  for (size_t i = 0; i < b.puntos.size(); ++i) puntos[i] = b.puntos[i].X;
  conjuntos.resize(b.conjuntos.size());
  // Must be settled before the image functors are built, since they store 1 / radio.
  if (espec_.parametros() > 0 && espec_.radio == 0) espec_.radio = radio_normalizacion(b);
  autocal.assign(static_cast<size_t>(espec_.parametros()), 0.0);

  // Photographs without image observations stay out of the problem and keep their approximate
  // values.
  std::vector<char> usada(b.fotos.size(), 0);
  for (const Observacion& ob : b.obs) usada[static_cast<size_t>(ob.foto)] = 1;
  for (size_t i = 0; i < b.fotos.size(); ++i) {
    if (!usada[i]) continue;
    P.AddParameterBlock(centros[i].data(), 3);
    P.AddParameterBlock(giros[i].data(), 9, new ceres::AutoDiffManifold<GiroImagen, 9, 3>);
    // Three for the centre and three for the rotation, counted in the tangent space and not as the
    // nine stored numbers.
    n_inc_ += 6;
  }
  for (size_t i = 0; i < b.puntos.size(); ++i) {
    P.AddParameterBlock(puntos[i].data(), 3);
    n_inc_ += 3;
  }
  if (!autocal.empty()) {
    P.AddParameterBlock(autocal.data(), static_cast<int>(autocal.size()));
    n_inc_ += static_cast<int>(autocal.size());
  }
  // Fixed control that makes the datum with room to spare (9 known coordinates
  // or more) counts twice in the rows of its images: weight 2 on the rows of
  // every point whose control has a planimetric component.
  int conocidas = 0;
  for (const Punto& q : b.puntos)
    if (q.apoyo >= 0)
      for (int k = 0; k < 3; ++k) conocidas += b.apoyo[static_cast<size_t>(q.apoyo)].control[k] ? 1 : 0;
  // Only sets without a shift count as known positions. Two full control points and one such GPS
  // position make 2 * 3 + 3 = 9, enough for the doubled weight.
  for (const Conjunto& c : b.conjuntos)
    if (c.tipo_gps == 0)
      for (const ObservacionNav& on : c.obs) conocidas += on.hay_gps ? 3 : 0;
  refuerzo_ = !t.apoyo_ponderado && conocidas >= 9;
  auto peso_imagen = [&](size_t p) {
    if (!refuerzo_ || b.puntos[p].apoyo < 0) return 1.0;
    const Apoyo& a = b.apoyo[static_cast<size_t>(b.puntos[p].apoyo)];
    // Points with height control alone, and check points, keep weight 1.
    return a.control[0] || a.control[1] ? 2.0 : 1.0;
  };
  for (const Observacion& ob : b.obs) {
    const size_t f = static_cast<size_t>(ob.foto), p = static_cast<size_t>(ob.punto);
    if (autocal.empty()) {
      P.AddResidualBlock(new ceres::AutoDiffCostFunction<Fotocoordenada, 2, 3, 9, 3>(
                             new Fotocoordenada{ob.x, ob.y, b.fotos[f].c, peso_imagen(p)}),
                         nullptr, centros[f].data(), giros[f].data(), puntos[p].data());
    } else {
      // The number of self-calibration terms is known only at run time, hence the dynamic version.
      // The functor keeps a pointer to espec_, so that member must stay in place as long as the
      // problem is used.
      auto* fn = new ceres::DynamicAutoDiffCostFunction<FotocoordenadaAutocal, 4>(
          new FotocoordenadaAutocal{ob.x, ob.y, b.fotos[f].c, 1.0 / espec_.radio, peso_imagen(p), &espec_,
                                    o.campo_fijo});
      fn->AddParameterBlock(3), fn->AddParameterBlock(9), fn->AddParameterBlock(3);
      fn->AddParameterBlock(static_cast<int>(autocal.size()));
      fn->SetNumResiduals(2);
      P.AddResidualBlock(fn, nullptr, {centros[f].data(), giros[f].data(), puntos[p].data(), autocal.data()});
    }
    n_obs_ += 2;
  }
  for (size_t i = 0; i < b.puntos.size(); ++i) {
    if (b.puntos[i].apoyo < 0) continue;
    const Apoyo& a = b.apoyo[static_cast<size_t>(b.puntos[i].apoyo)];
    std::vector<int> fijas;
    Control c{a.X, {0, 0, 0}};
    int n = 0;
    for (int k = 0; k < 3; ++k) {
      if (!a.control[k]) continue;
      if (t.apoyo_ponderado) {
        c.w[static_cast<size_t>(k)] = sf / a.sigma[static_cast<size_t>(k)];
        ++n;
      } else {
        // A fixed coordinate never leaves its starting value, so the control value must replace
        // the approximate one here.
        puntos[i][static_cast<size_t>(k)] = a.X[static_cast<size_t>(k)];
        fijas.push_back(k);
      }
    }
    if (n > 0) {
      P.AddResidualBlock(new ceres::AutoDiffCostFunction<Control, 3, 3>(new Control(c)), nullptr, puntos[i].data());
      n_obs_ += n;
    }
    // With some components fixed, the manifold leaves only the free ones to the solver:
    // planimetric control leaves just the height.
    if (fijas.size() == 3) P.SetParameterBlockConstant(puntos[i].data());
    else if (!fijas.empty()) P.SetManifold(puntos[i].data(), new ceres::SubsetManifold(3, fijas));
    // The point was counted above with three unknowns; the fixed ones are taken off here.
    n_inc_ -= static_cast<int>(fijas.size());
  }
  for (size_t s = 0; s < b.conjuntos.size(); ++s) {
    const Conjunto& c = b.conjuntos[s];
    ParametrosConjunto& q = conjuntos[s];
    const bool gps = c.tipo_gps >= 0, ins = c.tipo_ins >= 0;
    if (gps && c.tipo_gps >= 1) P.AddParameterBlock(q.desplazamiento.data(), 3), n_inc_ += 3;
    if (gps && c.tipo_gps == 2) P.AddParameterBlock(q.deriva_gps.data(), 3), n_inc_ += 3;
    if (ins && c.tipo_ins >= 1) {
      // Starting the mounting near its solution matters because the INS residual approximates the
      // angles only when the discrepancy is small.
      q.montaje = montaje_inicial(b, c);
      P.AddParameterBlock(q.montaje.data(), 9, new ceres::AutoDiffManifold<GiroSensor, 9, 3>);
      n_inc_ += 3;
    }
    if (ins && c.tipo_ins == 2) P.AddParameterBlock(q.deriva_ins.data(), 3), n_inc_ += 3;
    for (const ObservacionNav& on : c.obs) {
      const size_t f = static_cast<size_t>(on.foto);
      // Adding a residual would bring the photograph's blocks into the problem implicitly, with a
      // rotation that has no manifold.
      if (!usada[f]) continue;
      if (gps && on.hay_gps) {
        Gps g{on.gps, {sf / t.sigma_gps_pl, sf / t.sigma_gps_pl, sf / t.sigma_gps_al}, c.brazo, on.t, c.tipo_gps};
        if (c.tipo_gps == 0)
          P.AddResidualBlock(new ceres::AutoDiffCostFunction<Gps, 3, 3, 9>(new Gps(g)), nullptr, centros[f].data(),
                             giros[f].data());
        else if (c.tipo_gps == 1)
          P.AddResidualBlock(new ceres::AutoDiffCostFunction<Gps, 3, 3, 9, 3>(new Gps(g)), nullptr,
                             centros[f].data(), giros[f].data(), q.desplazamiento.data());
        else
          P.AddResidualBlock(new ceres::AutoDiffCostFunction<Gps, 3, 3, 9, 3, 3>(new Gps(g)), nullptr,
                             centros[f].data(), giros[f].data(), q.desplazamiento.data(), q.deriva_gps.data());
        n_obs_ += 3;
      }
      if (ins && on.hay_ins) {
        // The transpose is taken once here, as the residual needs only R_I^T.
        Ins n{traspuesta(on.RI), {sf / t.sigma_ins_wf, sf / t.sigma_ins_wf, sf / t.sigma_ins_k}, on.t};
        if (c.tipo_ins == 0)
          P.AddResidualBlock(new ceres::AutoDiffCostFunction<Ins, 3, 9>(new Ins(n)), nullptr, giros[f].data());
        else if (c.tipo_ins == 1)
          P.AddResidualBlock(new ceres::AutoDiffCostFunction<Ins, 3, 9, 9>(new Ins(n)), nullptr, giros[f].data(),
                             q.montaje.data());
        else
          P.AddResidualBlock(new ceres::AutoDiffCostFunction<Ins, 3, 9, 9, 3>(new Ins(n)), nullptr,
                             giros[f].data(), q.montaje.data(), q.deriva_ins.data());
        n_obs_ += 3;
      }
    }
  }
}

ModeloCeres::~ModeloCeres() = default;

// Solves from the current values and leaves the result in the same member vectors. A failure to
// converge is not thrown; it is visible only in the returned summary.
ceres::Solver::Summary ModeloCeres::resuelve() {
  ceres::Solver::Options so;
  so.linear_solver_type = o_.schur_disperso ? ceres::SPARSE_SCHUR : ceres::DENSE_SCHUR;
  so.sparse_linear_algebra_library_type = ceres::SUITE_SPARSE;
  so.num_threads = o_.hilos;
  so.max_num_iterations = o_.max_iteraciones;
  // Tolerances close to double precision, so that iteration stops near rounding level or at the
  // iteration limit.
  so.function_tolerance = 1e-15;
  so.gradient_tolerance = 1e-20;
  so.parameter_tolerance = 1e-14;
  so.minimizer_progress_to_stdout = o_.informe;
  auto* orden = new ceres::ParameterBlockOrdering;
  // The points form group 0, eliminated first by the Schur complement. This requires that no
  // residual joins two points, which holds for the functors above; a new one that did would break
  // the ordering.
  for (Vec3& p : puntos)
    if (problema_->HasParameterBlock(p.data())) orden->AddElementToGroup(p.data(), 0);
  std::vector<double*> bloques;
  problema_->GetParameterBlocks(&bloques);
  for (double* q : bloques)
    if (!orden->IsMember(q)) orden->AddElementToGroup(q, 1);
  // The options take ownership of the ordering.
  so.linear_solver_ordering.reset(orden);
  ceres::Solver::Summary s;
  ceres::Solve(so, problema_.get(), &s);
  return s;
}

double ModeloCeres::objetivo() {
  double coste = 0;
  ceres::Problem::EvaluateOptions eo;
  eo.num_threads = o_.hilos;
  problema_->Evaluate(eo, &coste, nullptr, nullptr, nullptr);
  // Ceres defines its cost as half the sum of squares; doubling gives the weighted sum itself, in
  // photo units squared.
  return 2.0 * coste;
}

// Rotations and mountings also have 3, despite their nine stored values. The self-calibration
// block has no fixed size, so -1 is returned.
int ModeloCeres::tamano_tangente(Clase c) { return c == kAutocal ? -1 : 3; }

// The address is the block's identity for Ceres. An index out of range throws; for kAutocal the
// index is ignored.
double* ModeloCeres::direccion(Bloque_ q) {
  const size_t i = static_cast<size_t>(q.i);
  switch (q.clase) {
    case kCentro: return centros.at(i).data();
    case kGiro: return giros.at(i).data();
    case kPunto: return puntos.at(i).data();
    case kDesplazamiento: return conjuntos.at(i).desplazamiento.data();
    case kDerivaGps: return conjuntos.at(i).deriva_gps.data();
    case kMontaje: return conjuntos.at(i).montaje.data();
    case kDerivaIns: return conjuntos.at(i).deriva_ins.data();
    case kAutocal: return autocal.data();
  }
  throw std::logic_error("unknown block");
}

// Computes the inverse normal matrix at the current values, so it belongs after resuelve. It is
// not scaled by any variance factor. Only the requested pairs can be read later, and false is
// returned if the computation fails, as with a rank-deficient Jacobian.
bool ModeloCeres::covarianza(const std::vector<std::pair<Bloque_, Bloque_>>& pares) {
  ceres::Covariance::Options co;
  co.algorithm_type = ceres::SPARSE_QR;
  co.num_threads = o_.hilos;
  co.apply_loss_function = false;
  cov_ = std::make_unique<ceres::Covariance>(co);
  std::vector<std::pair<const double*, const double*>> p;
  for (const auto& [a, b] : pares) p.push_back({direccion(a), direccion(b)});
  return cov_->Compute(p, problema_.get());
}

std::vector<double> ModeloCeres::bloque_covarianza(Bloque_ a, Bloque_ b) const {
  // direccion is not const because it returns writable pointers; here they serve only as keys.
  auto* self = const_cast<ModeloCeres*>(this);
  double* pa = self->direccion(a);
  double* pb = self->direccion(b);
  // Sizes follow the manifold, so a point with fixed planimetry has size 1, not 3. The result is
  // na x nb, row by row.
  int na = problema_->ParameterBlockTangentSize(pa), nb = problema_->ParameterBlockTangentSize(pb);
  std::vector<double> r(static_cast<size_t>(na * nb));
  if (!cov_ || !cov_->GetCovarianceBlockInTangentSpace(pa, pb, r.data()))
    throw std::runtime_error("covariance block not computed");
  return r;
}

void ModeloCeres::correccion(double x, double y, double d[2]) const {
  d[0] = d[1] = 0;
  // Without terms the radius may still be zero, so this return also avoids dividing by it.
  if (autocal.empty()) return;
  correccion_t(espec_, autocal.data(), x / espec_.radio, y / espec_.radio, d);
}

}  // namespace ajuste_ref
