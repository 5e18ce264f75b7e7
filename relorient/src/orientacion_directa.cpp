// Direct relative orientation: the essential matrix from seven or more pairs
// without approximations, its decomposition with a cheirality choice, and the
// base by least squares for a fixed rotation (orientacion_relativa.h).
// Identities used: cof([b]x R) = b b^T R (columns along b), sum E o cof E =
// 3 det E, det(lA + B) = l^3 det A + l^2 sum cof(A) o B + l sum A o cof(B) + det B.
#include <cmath>
#include <cstring>
#include <numbers>

#include "BV2D3D.h"
#include "bv_comun.h"
#include "giros_3x3.h"
#include "orientacion_relativa.h"

namespace {

using relorient::rota;
using relorient::traspuesta_por;
using relorient::cruz;
using relorient::vertical_cercana;

// Residuals above this (the single-precision 4e-7) make every 7-point
// candidate a suspect worth a rotation-about-the-vertical alternative.
constexpr double kResiduoAlternativa = static_cast<double>(4e-7f);
constexpr double kAlternativaBz = static_cast<double>(1e-4f);
constexpr double kAlternativaPequena = static_cast<double>(2e-5f);

inline uint32_t ip(uint32_t i, uint32_t j) {  // packed upper 9x9 by rows, i <= j
  return i * 9 - i * (i - 1) / 2 + (j - i);
}

void desempaqueta(const double N[45], double A[9][9]) {
  for (uint32_t i = 0; i < 9; ++i)
    for (uint32_t j = i; j < 9; ++j) A[i][j] = A[j][i] = N[ip(i, j)];
}

void intercambia(double A[9][9], uint32_t a, uint32_t b) {
  for (uint32_t k = 0; k < 9; ++k) std::swap(A[a][k], A[b][k]);
  for (uint32_t k = 0; k < 9; ++k) std::swap(A[k][a], A[k][b]);
}

// Elimination of the first `pasos` unknowns; perm[i] = original unknown at
// position i. mayor: pivot = largest remaining diagonal, else the first later
// one strictly larger than the current.
void elimina(double A[9][9], uint32_t pasos, bool mayor, uint32_t perm[9]) {
  for (uint32_t i = 0; i < 9; ++i) perm[i] = i;
  for (uint32_t k = 0; k < pasos; ++k) {
    uint32_t p = k;
    for (uint32_t j = k + 1; j < 9; ++j) {
      if (A[j][j] > A[p][p]) {
        p = j;
        if (!mayor) break;
      }
    }
    if (p != k) {
      intercambia(A, k, p);
      std::swap(perm[k], perm[p]);
    }
    double inv = 1.0 / A[k][k];
    for (uint32_t i = k + 1; i < 9; ++i) {
      double m = A[i][k] * inv;
      for (uint32_t j = k + 1; j < 9; ++j) A[i][j] -= m * A[k][j];
    }
    A[k][k] = inv;
  }
}

// Back-substitution over the first `pasos` unknowns with the rest given in x.
void sustituye(const double A[9][9], uint32_t pasos, double x[9]) {
  for (uint32_t k = pasos; k-- > 0;) {
    double s = 0;
    for (uint32_t j = k + 1; j < 9; ++j) s += A[k][j] * x[j];
    x[k] = -s * A[k][k];
  }
}

void deshace(const double x[9], const uint32_t perm[9], double E[9]) {
  for (uint32_t i = 0; i < 9; ++i) E[perm[i]] = x[i];
}

double suma_producto(const double A[9], const double B[9]) {
  double s = 0;
  for (int i = 0; i < 9; ++i) s += A[i] * B[i];
  return s;
}

// [b]x M
void cruz_por(const double b[3], const double M[9], double out[9]) {
  for (int j = 0; j < 3; ++j) {
    out[0 + j] = b[1] * M[6 + j] - b[2] * M[3 + j];
    out[3 + j] = b[2] * M[0 + j] - b[0] * M[6 + j];
    out[6 + j] = b[0] * M[3 + j] - b[1] * M[0 + j];
  }
}

// A residual that is not a finite number never wins a comparison.
inline double acotado(double r) { return std::isfinite(r) ? r : HUGE_VAL; }

}  // namespace

void cofactores_3x3(const double A[9], double C[9]) {
  C[0] = A[4] * A[8] - A[5] * A[7];
  C[1] = A[5] * A[6] - A[3] * A[8];
  C[2] = A[3] * A[7] - A[4] * A[6];
  C[3] = A[2] * A[7] - A[1] * A[8];
  C[4] = A[0] * A[8] - A[2] * A[6];
  C[5] = A[1] * A[6] - A[0] * A[7];
  C[6] = A[1] * A[5] - A[2] * A[4];
  C[7] = A[2] * A[3] - A[0] * A[5];
  C[8] = A[0] * A[4] - A[1] * A[3];
}

double determinante_3x3(const double A[9]) {
  return A[0] * (A[4] * A[8] - A[5] * A[7]) - A[1] * (A[3] * A[8] - A[5] * A[6]) +
         A[2] * (A[3] * A[7] - A[4] * A[6]);
}

void nucleo_8_puntos(double N[45], double E[9]) {
  double A[9][9];
  uint32_t perm[9];
  desempaqueta(N, A);
  elimina(A, 8, false, perm);
  double x[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
  sustituye(A, 8, x);
  deshace(x, perm, E);
  std::memset(N, 0, 45 * sizeof(double));
}

void nucleo_7_puntos(double N[45], double F1[9], double F2[9]) {
  double A[9][9];
  uint32_t perm[9];
  desempaqueta(N, A);
  elimina(A, 7, true, perm);
  double x[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
  sustituye(A, 7, x);
  deshace(x, perm, F1);
  double y[9] = {0, 0, 0, 0, 0, 0, 0, 1, 0};
  sustituye(A, 7, y);
  deshace(y, perm, F2);
  std::memset(N, 0, 45 * sizeof(double));
}

void raices_cubica_reducida(double p, double q, double r[3]) {
  double d = (q / 2) * (q / 2) + (p / 3) * (p / 3) * (p / 3);
  if (d > 0) {
    double sd = std::sqrt(d);
    double t = std::cbrt(-q / 2 + sd) + std::cbrt(-q / 2 - sd);
    r[0] = t;
    r[1] = r[2] = -t / 2;
  } else if (p == 0) {
    r[0] = r[1] = r[2] = 0;  // d <= 0 with p = 0 means q = 0: a triple root
  } else {
    // Three real roots (Viete): t_k = 2 sqrt(-p/3) cos(phi/3 - 2 pi k / 3).
    double m = 2 * std::sqrt(-p / 3);
    double c = 3 * q / (p * m);
    c = c > 1 ? 1 : (c < -1 ? -1 : c);
    double phi = std::acos(c) / 3;
    for (int k = 0; k < 3; ++k) r[k] = m * std::cos(phi - 2 * std::numbers::pi * k / 3);
  }
}

void direccion_nula_3x3(double m[6], double b[3]) {
  const double M[3][3] = {{m[0], m[1], m[2]}, {m[1], m[3], m[4]}, {m[2], m[4], m[5]}};
  uint32_t k;
  if (m[0] >= m[3] || m[0] >= m[5])
    k = m[3] >= m[5] ? 2 : 1;
  else
    k = 0;
  uint32_t i = k == 0 ? 1 : 0, j = k == 2 ? 1 : 2;
  double a11 = M[i][i], a12 = M[i][j], a22 = M[j][j];
  double r1 = -M[i][k], r2 = -M[j][k];
  double det = a11 * a22 - a12 * a12;
  b[k] = 1;
  b[i] = (r1 * a22 - a12 * r2) / det;
  b[j] = (a11 * r2 - a12 * r1) / det;
  std::memset(m, 0, 6 * sizeof(double));
}

void calcula_base_coplanaridad(double o[12], const ParComun* pares, uint32_t n) {
  const double* R = o + 3;
  double m[6] = {0, 0, 0, 0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    const double p1[3] = {pares[i].x1, pares[i].y1, -1}, p2[3] = {pares[i].x2, pares[i].y2, -1};
    double w[3], q[3];
    rota(R, p1, w);
    cruz(w, p2, q);
    m[0] += q[0] * q[0];
    m[1] += q[0] * q[1];
    m[2] += q[0] * q[2];
    m[3] += q[1] * q[1];
    m[4] += q[1] * q[2];
    m[5] += q[2] * q[2];
  }
  direccion_nula_3x3(m, o);
}

double residuo_coplanaridad(const double o[12], const ParComun* pares, uint32_t n) {
  const double* b = o;
  const double* R = o + 3;
  double s = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const double p1[3] = {pares[i].x1, pares[i].y1, -1}, p2[3] = {pares[i].x2, pares[i].y2, -1};
    double w[3], q[3];
    rota(R, p1, w);
    cruz(w, p2, q);
    double v = b[0] * q[0] + b[1] * q[1] + b[2] * q[2];
    s += v * v;
  }
  return 0.5 * s / (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
}

int32_t descompone_esencial(double E[9], double o[12], const ParComun* pares, uint32_t n) {
  double C[9];
  cofactores_3x3(E, C);
  double escala = std::sqrt(std::sqrt(suma_producto(C, C)));
  for (int i = 0; i < 9; ++i) E[i] /= escala;
  cofactores_3x3(E, C);
  // Base direction: the column of cof(E) = b b^T R with the largest absolute
  // sum (its rows lie along R^T b, the base in the model frame, not along b).
  int col = 0;
  double mejor = -1;
  for (int j = 0; j < 3; ++j) {
    double s = std::fabs(C[j]) + std::fabs(C[3 + j]) + std::fabs(C[6 + j]);
    if (s > mejor) {
      mejor = s;
      col = j;
    }
  }
  double b[3] = {C[col], C[3 + col], C[6 + col]};
  double nb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  for (double& x : b) x /= nb;
  // R = cof(E) - [b]x E and its twin R' = cof(E) + [b]x E (a half turn about b).
  double BE[9], R[9], R2[9];
  cruz_por(b, E, BE);
  for (int i = 0; i < 9; ++i) {
    R[i] = C[i] - BE[i];
    R2[i] = C[i] + BE[i];
  }
  int32_t bandera = 0;
  const double* elegida = R;
  if (std::fabs(b[2]) >= 0.5) {
    uint32_t m = n < 10 ? n : 10;
    uint32_t paso = n >= 10 ? n / 10 : 1;
    // The front/behind test takes the base in the model frame.
    double bm[3];
    traspuesta_por(R, b, bm);
    uint32_t c = 0;
    for (uint32_t k = 0; k < m; ++k) {
      const ParComun& pc = pares[k * paso];
      double p1[2] = {pc.x1, pc.y1}, p2[2] = {pc.x2, pc.y2};
      int32_t r = comprueba_delante(p1, bm, R, p2);  // 0 front, 1 and 3: one ray behind
      if (r == 1 || r == 3) ++c;
    }
    bandera = (c >= 2 && c + 1 < m) ? 1 : 0;
    if (2 * c > m) elegida = R2;
  } else if (R[8] < 0) {
    elegida = R2;
  }
  std::memcpy(o + 3, elegida, 9 * sizeof(double));
  convierte_en_R_dbl(o + 3);
  calcula_base_coplanaridad(o, pares, n);
  return bandera;
}

int32_t orientacion_relativa_directa(const ParComun* pares, uint32_t n, double o[12]) {
  if (n < 7) return 0;
  double N[45] = {};
  for (uint32_t k = 0; k < n; ++k) {
    const ParComun& p = pares[k];
    const double r[9] = {p.x2 * p.x1, p.x2 * p.y1, -p.x2, p.y2 * p.x1, p.y2 * p.y1, -p.y2, -p.x1, -p.y1, 1};
    for (uint32_t i = 0; i < 9; ++i)
      for (uint32_t j = i; j < 9; ++j) N[ip(i, j)] += r[i] * r[j];
  }
  if (n >= 8) {
    double E[9], C[9];
    nucleo_8_puntos(N, E);
    // One Newton step towards det E = 0 along the cofactor direction.
    cofactores_3x3(E, C);
    double eps = -suma_producto(E, C) / (3 * suma_producto(C, C));
    for (int i = 0; i < 9; ++i) E[i] += eps * C[i];
    return descompone_esencial(E, o, pares, n);
  }
  double F1[9], F2[9];
  nucleo_7_puntos(N, F1, F2);
  double d1 = determinante_3x3(F1), d2 = determinante_3x3(F2);
  const double* A = std::fabs(d1) >= std::fabs(d2) ? F1 : F2;
  const double* B = A == F1 ? F2 : F1;
  double dA = A == F1 ? d1 : d2, dB = A == F1 ? d2 : d1;
  double cA[9], cB[9];
  cofactores_3x3(A, cA);
  cofactores_3x3(B, cB);
  double h = suma_producto(cA, B) / dA, f = suma_producto(A, cB) / dA, g = dB / dA;
  double l[3];
  if (f != 0 || g != 0) {
    raices_cubica_reducida(f - h * h / 3, g - h * f / 3 + 2 * h * h * h / 27, l);
    for (double& x : l) x -= h / 3;
  } else {
    l[0] = l[1] = 0;
    l[2] = -h;
  }
  double cand[3][12], res[3];
  int32_t flag[3];
  for (int k = 0; k < 3; ++k) {
    double E[9];
    for (int i = 0; i < 9; ++i) E[i] = l[k] * A[i] + B[i];
    flag[k] = descompone_esencial(E, cand[k], pares, n);
    res[k] = acotado(residuo_coplanaridad(cand[k], pares, n));
  }
  if (res[0] > kResiduoAlternativa && res[1] > kResiduoAlternativa && res[2] > kResiduoAlternativa) {
    for (int k = 0; k < 3; ++k) {
      if (!(cand[k][3 + 8] > 0.5)) continue;
      double alt[12];
      std::memcpy(alt, cand[k], sizeof alt);
      vertical_cercana(cand[k] + 3, alt + 3);
      calcula_base_coplanaridad(alt, pares, n);
      double S = acotado(residuo_coplanaridad(alt, pares, n)), Nk = res[k];
      bool toma = S < Nk || (std::fabs(cand[k][2]) >= 0.5 && std::fabs(alt[2]) < 0.8 && S < 2 * Nk && S < kAlternativaBz) ||
                  (S < 6 * Nk && S < kAlternativaPequena);
      if (toma) {
        std::memcpy(cand[k], alt, sizeof alt);
        res[k] = S;
      }
    }
  }
  double Q = res[0] + res[1] + res[2];
  for (int k = 0; k < 3; ++k)
    if (flag[k] == 1) res[k] += Q;
  int e = (res[0] < res[1] && res[0] < res[2]) ? 0 : (res[1] < res[2] ? 1 : 2);
  std::memcpy(o, cand[e], 12 * sizeof(double));
  return flag[e];
}
