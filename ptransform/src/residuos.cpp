// Residuals and a posteriori precision (residuos.h). Products of 3x3 matrices
// in single precision with R converted to float; coordinates in double.
#include "residuos.h"

#include <cmath>
#include <initializer_list>

#include "BV2D3D.h"
#include "BVcrt.h"
#include "BVsistemas.h"
#include "decimales.h"
#include "mensajes_semejanza.h"
#include "resultados.h"
#include "salidas_mensaje.h"

namespace ptransform {
namespace {

// c = a b (3x3 float).
void mult(const float a[9], const float b[9], float c[9]) {
  // The output is written while both inputs are still being read, so c must be a different array
  // from a and b.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
}
// Not usable in place: t[1] is overwritten before a[1] is read for t[3].
void traspuesta(const float a[9], float t[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[3 * i + j] = a[3 * j + i];
}
// The whole matrix is cleared first, so callers can pass an uninitialised array or one holding an
// earlier result.
void diagonal(float m[9], float x, float y, float z) {
  for (int k = 0; k < 9; ++k) m[k] = 0;
  m[0] = x;
  m[4] = y;
  m[8] = z;
}

// Both failures return the same result code; only the text copied into the message tells a point
// outside the system from a system that cannot be used.
int error_sistema(Contexto& c, int32_t estado) {
  const int e = estado == kSistemasPuntoFuera ? kMsjSistemaLocal : kMsjSistemaNoValido;
  copia_cadena_mensaje(c, mensaje_semejanza(e, c.idioma));
  return kSemejanzaSistemaLocal;
}

// Pointers to the X of the reference records [desde, n) of a list, and of the
// reference side of the common pairs.
template <class Registro>
double** punteros(Contexto& c, const ListaDinamica& pares, uint32_t n_pares, Registro* ref, uint32_t desde,
                  uint32_t hasta, uint32_t& n) {
  // The common pairs come first, then the records from `desde` on. With 3 pairs, desde 10 and
  // hasta 12, n is 5 and p[3] points to record 10.
  n = n_pares + (hasta - desde);
  // At least one pointer is requested even for an empty list, so null can only mean that memory
  // ran out.
  double** p = static_cast<double**>(bv_malloc(size_t(n ? n : 1) * sizeof(double*)));
  if (!p) return nullptr;
  // The odd word of each pair is the index in the reference; the even one belongs to the file to
  // transform.
  for (uint32_t k = 0; k < n_pares; ++k) p[k] = &ref[pares.datos[2 * k + 1]].X;
  for (uint32_t i = desde; i < hasta; ++i) p[n_pares + (i - desde)] = &ref[i].X;
  (void)c;
  // The caller owns the array and releases it with bv_free; the records it points to stay with
  // their table.
  return p;
}

}  // namespace

// Zeroes both halves of a symmetric n x n matrix wherever the squared correlation is below
// `factor`. Only the upper triangle is tested. With diagonal values 4 and 9 and factor 0.1 the
// limit is 3.6: a covariance of 1 is dropped, one of 3 (square 9) stays.
void anula_correlaciones_debiles(float* m, uint32_t n, float factor) {
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = i + 1; j < n; ++j) {
      const float cij = m[n * i + j];
      // The negated comparison also drops a covariance when a NaN takes part in the test; a plain
      // `<` would keep it.
      if (!(cij * cij >= factor * m[n * i + i] * m[n * j + j])) {
        m[n * i + j] = 0;
        m[n * j + i] = 0;
      }
    }
}

// Moves the paired reference coordinates into the local system whose origin is the mean X, Y of
// the used common elements. The excluded pairs are converted as well but do not influence the
// origin.
int pasa_a_sistema_local(Contexto& c) {
  Sistema& s = c.sistema_ref;
  setup_Sistema(&s);
  const Emparejado& e = c.e;
  double sx = 0, sy = 0;
  for (uint32_t k = 0; k < e.n; ++k) {
    sx += e.pares[k].ref[0];
    sy += e.pares[k].ref[1];
  }
  // The origin has to be set before the conversions, which receive it through the system record.
  s.X0 = sx / e.n;
  s.Y0 = sy / e.n;
  // ptr_ref: the centres first (nc + xc), then the points.
  const uint32_t centros = e.nc + e.xc, puntos = e.np + e.xp;
  // Points are passed with first argument 0 and centres with 1, the same values the way back uses.
  // The centres are converted only if the points succeeded.
  int32_t r = XYZlocal___proy_p(0, e.ptr_ref + centros, puntos, &s);
  if (r == kSistemasBien) r = XYZlocal___proy_p(1, e.ptr_ref, centros, &s);
  if (r != kSistemasBien) return error_sistema(c, r);
  // Set only after both conversions succeed, as this flag is what makes vuelve_de_sistema_local
  // act.
  c.local = true;
  return 0;
}

int vuelve_de_sistema_local(Contexto& c) {
  // Without a previous move to the local system there is nothing to undo, so this can be called
  // unconditionally.
  if (!c.local) return 0;
  const Emparejado& e = c.e;
  uint32_t nc = 0, np = 0;
  // Besides the pairs, the records with an index from the count read onwards are converted too;
  // reference records that were read but not paired are left out.
  double** pc = punteros(c, e.pares_centros, e.nc + e.xc, c.ref.centros.datos, c.centros_ref_leidos,
                         c.ref.centros.n, nc);
  double** pp = punteros(c, e.pares_puntos, e.np + e.xp, c.ref.puntos.datos, c.puntos_ref_leidos, c.ref.puntos.n, np);
  int32_t r = kSistemasBien;
  // Nothing is converted unless both arrays exist, so running out of memory leaves every
  // coordinate as it was.
  if (pc && pp) {
    r = proy___XYZlocal_p(0, pp, np, &c.sistema_ref);
    if (r == kSistemasBien) r = proy___XYZlocal_p(1, pc, nc, &c.sistema_ref);
  }
  // Both arrays are released before the failure tests, so neither error return leaks them.
  bv_free(pc);
  bv_free(pp);
  if (!pc || !pp) return sin_memoria(c);
  if (r != kSistemasBien) return error_sistema(c, r);
  // Clearing the flag makes a second call return at once instead of converting the same
  // coordinates twice.
  c.local = false;
  return 0;
}

// Works in a fixed order: residuals and adjusted coordinates, then the variance factor from their
// weighted squares, then the sigmas scaled by it, and last the decimals taken from those sigmas.
// It expects the used pairs already reduced to their centroids and changes coordinates in place,
// so it must run once per estimation.
int post_estimacion(Contexto& c) {
  Emparejado& e = c.e;
  const Transformacion& T = c.T;
  const uint32_t total = e.n + e.x;
  const double l = T.l;
  const float inv_l = 1.0f / float(l);
  float Rf[9], Rt[9], Rtl[9];
  for (int k = 0; k < 9; ++k) Rf[k] = float(T.R[k]);
  traspuesta(Rf, Rt);
  for (int k = 0; k < 9; ++k) Rtl[k] = Rt[k] * inv_l;

  // Matrices of the two small-rotation paths: C = C0 / l, M = (R^T / l) C0 R.
  if (c.camino != Camino::kGirosGrandes) {
    float C0R[9];
    mult(c.cof9, Rf, C0R);
    mult(Rtl, C0R, c.M);
    for (int k = 0; k < 9; ++k) c.C[k] = c.cof9[k] * inv_l;
  }
  double lR[9];
  for (int k = 0; k < 9; ++k) lR[k] = l * T.R[k];

  // The residuals cover used and excluded pairs, three floats each; the squares exist for the used
  // ones only.
  c.res1 = static_cast<float*>(reserva(c, size_t(3) * total * sizeof(float)));
  c.res2 = static_cast<float*>(reserva(c, size_t(3) * total * sizeof(float)));
  c.cuadrados = static_cast<float*>(reserva(c, size_t(e.n) * sizeof(float)));
  if (!c.res1 || !c.res2 || !c.cuadrados) return kSemejanzaSinMemoria;

  // The estimator reduced the used pairs; the excluded ones here.
  for (uint32_t k = e.n; k < total; ++k)
    for (int j = 0; j < 3; ++j) {
      // Used and excluded pairs must share the same origin before the common loop below applies l
      // R to them.
      e.pares[k].trf[j] -= T.cg2[j];
      e.pares[k].ref[j] -= T.cg1[j];
    }

  // Group values of the weighted path: [0] centres, [1] points.
  const float l2 = float(l * l);
  // Four consecutive floats are read from this field: planimetry and altimetry of the centres,
  // then of the points. The order of the fields in that record must not change.
  const float* r4 = &c.var_ref.fotos_planimetria;
  const float* t4 = &c.var_trf.fotos_planimetria;
  float wxy_g[2] = {}, wz_g[2] = {}, sxy_g[2] = {}, sz_g[2] = {};
  for (int g = 0; g < 2; ++g) {
    const float r_xy = c.fijo ? 0.0f : r4[2 * g], r_z = c.fijo ? 0.0f : r4[2 * g + 1];
    // With equal precisions the discrepancy has variance 2r and each side takes half of it: r =
    // 0.02 gives a weight of 25.
    if (c.mismas) {
      wxy_g[g] = 1.0f / (2.0f * r_xy);
      wz_g[g] = 1.0f / (2.0f * r_z);
      sxy_g[g] = sz_g[g] = 0.5f;
    } else {
      // The variance of the file to transform is carried into system 1 with l^2. For l = 2, t =
      // 0.01 and r = 0.01, vxy is 0.05, the weight 20 and the reference share 0.2. With a fixed
      // reference r is 0, and so is the share.
      const float vxy = l2 * t4[2 * g] + r_xy, vz = l2 * t4[2 * g + 1] + r_z;
      wxy_g[g] = 1.0f / vxy;
      wz_g[g] = 1.0f / vz;
      sxy_g[g] = r_xy / vxy;
      sz_g[g] = r_z / vz;
    }
  }

  // Scale precision: the estimate's scale is sqrt(sum w|b|^2 / sum w|a|^2) with
  // one weight w per element, so var(l)/l^2 = sum w^2 b^T Cov(d) b / (sum w|b|^2)^2,
  // Cov(d) = diag(1/w_xy, 1/w_xy, 1/w_z): S1 and S2 below. (With equal plan and
  // height weights this is 1/sum w|b|^2.)
  double suma_cuadrados = 0, S1 = 0, S2 = 0, suma_wxy = 0, suma_wz = 0;
  float W[9] = {}, LB[9] = {};  // large rotations: the combined weight and l^2 R diag(B) R^T
  for (uint32_t k = 0; k < total; ++k) {
    double* p2 = e.pares[k].trf;
    double* p1 = e.pares[k].ref;
    const double q[3] = {lR[0] * p2[0] + lR[1] * p2[1] + lR[2] * p2[2], lR[3] * p2[0] + lR[4] * p2[1] + lR[5] * p2[2],
                         lR[6] * p2[0] + lR[7] * p2[1] + lR[8] * p2[2]};
    // Copied only once all three components exist, since each needs the old p2 in full. From here
    // on trf holds l R (X2 - cg2), still relative to the centroid.
    for (int j = 0; j < 3; ++j) p2[j] = q[j];
    double d[3];
    for (int j = 0; j < 3; ++j) {
      d[j] = p2[j] - p1[j];
      c.res1[3 * size_t(k) + j] = float(d[j]);
    }
    const bool usado = k < e.n;
    float cuadrado = 0;
    double wxy = 1, wz = 1;
    switch (c.camino) {
      case Camino::kFacil: {
        // The adjusted position is the midpoint, 10.0 and 10.4 giving 10.2; a fixed reference
        // keeps its own coordinates.
        if (!c.fijo)
          for (int j = 0; j < 3; ++j) p1[j] += 0.5 * d[j];
        cuadrado = float(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        break;
      }
      case Camino::kCompleto: {
        const int g = k < e.nc ? 0 : 1;
        float w_xy = wxy_g[g], w_z = wz_g[g], s_xy = sxy_g[g], s_z = sz_g[g];
        // Marked used elements replace the group weights by their own; excluded ones keep the
        // group values.
        if (usado && c.marca[k]) {
          const float* A = c.varA[k];
          if (c.fijo) {
            // With a fixed reference A stands where t does in the group formula, hence the
            // division by l^2.
            w_xy = (1.0f / l2) / A[0];
            w_z = (1.0f / l2) / A[2];
          } else if (c.mismas) {
            w_xy = 0.5f / A[0];
            w_z = 0.5f / A[2];
          } else {
            const float* B = c.varB[k];
            const float vxy = l2 * B[0] + A[0], vz = l2 * B[2] + A[2];
            w_xy = 1.0f / vxy;
            w_z = 1.0f / vz;
            s_xy = A[0] / vxy;
            s_z = A[2] / vz;
          }
        }
        if (!c.fijo) {
          p1[0] += s_xy * d[0];
          p1[1] += s_xy * d[1];
          p1[2] += s_z * d[2];
        }
        wxy = w_xy;
        wz = w_z;
        if (usado) {
          suma_wxy += w_xy;
          suma_wz += w_z;
        }
        cuadrado = float(w_xy * (d[0] * d[0] + d[1] * d[1]) + w_z * d[2] * d[2]);
        break;
      }
      case Camino::kGirosGrandes: {
        // The comparison is between pointers: consecutive elements sharing the same variance
        // entries reuse W and LB and save an inversion. Excluded elements go on with the matrices
        // of the last used one.
        if (usado && (k == 0 || c.varA[k] != c.varA[k - 1] || c.varB[k] != c.varB[k - 1])) {
          const float* A = c.varA[k];
          const float* B = c.varB[k];
          float RB[9], Bd[9];
          diagonal(Bd, B[0], B[0], B[2]);
          mult(Rf, Bd, RB);
          mult(RB, Rt, LB);
          for (float& v : LB) v *= l2;
          for (int j = 0; j < 9; ++j) W[j] = LB[j];
          W[0] += A[0];
          W[4] += A[0];
          W[8] += A[2];
          BVinvsim3_fl(W);
        }
        float df[3] = {float(d[0]), float(d[1]), float(d[2])};
        float Wd[3], LWd[3];
        for (int i = 0; i < 3; ++i) Wd[i] = W[3 * i] * df[0] + W[3 * i + 1] * df[1] + W[3 * i + 2] * df[2];
        for (int i = 0; i < 3; ++i) LWd[i] = LB[3 * i] * Wd[0] + LB[3 * i + 1] * Wd[1] + LB[3 * i + 2] * Wd[2];
        // As W is the inverse of LB + A, d - LB W d equals A W d, the reference's share. In one
        // dimension, with LB = 4, A = 1 and d = 5, Wd is 1 and p1 moves by 1.
        for (int j = 0; j < 3; ++j) p1[j] += df[j] - LWd[j];
        cuadrado = df[0] * Wd[0] + df[1] * Wd[1] + df[2] * Wd[2];
        break;
      }
    }
    if (usado) {
      c.cuadrados[k] = cuadrado;
      suma_cuadrados += cuadrado;
      // One mean weight stands for the element, planimetry counting twice. On the unweighted path
      // it is 1, so S1 equals S2.
      const double w = (2 * wxy + wz) / 3;
      S1 += w * (p1[0] * p1[0] + p1[1] * p1[1] + p1[2] * p1[2]);
      S2 += w * w * ((p1[0] * p1[0] + p1[1] * p1[1]) / wxy + p1[2] * p1[2] / wz);
    }
    // The centroid goes back only after S1 and S2, which need coordinates relative to it.
    for (int j = 0; j < 3; ++j) p1[j] += T.cg1[j];
  }
  for (uint32_t k = 0; k < total; ++k) {
    const float* d = c.res1 + 3 * size_t(k);
    float* r2 = c.res2 + 3 * size_t(k);
    // Residuals in system 2 are those of system 1 turned back by R^T and divided by l.
    for (int i = 0; i < 3; ++i) r2[i] = Rtl[3 * i] * d[0] + Rtl[3 * i + 1] * d[1] + Rtl[3 * i + 2] * d[2];
  }

  if (int r = prepara_resultados(c)) return r;

  // A posteriori variance and the variance factor.
  // The weighted squares already use the variances of the discrepancies
  // (2r with same precisions), so their sum is not halved: halving it too
  // made s0^2 come out 0.5 on correctly weighted data.
  const uint32_t redundancia = 3 * e.n - (c.escala ? 1u : 0u) - 6;
  // Pairing demands 3 used elements, which keeps the unsigned redundancy positive: 9 - 7 = 2 with
  // scale, 3 without.
  const float s02 = float(suma_cuadrados) / float(redundancia);
  c.s0 = std::sqrt(s02);
  // The rotation cofactor comes from the estimator's weights; those of the
  // discrepancies are half of them with same precisions (1/2r against 1/r)
  // and 1/l^2 of them with a fixed reference (1/(l^2 t) against 1/t).
  if (c.camino == Camino::kCompleto && (c.mismas || c.fijo)) {
    const float k = c.mismas ? 2.0f : l2;
    for (int j = 0; j < 9; ++j) {
      c.C[j] *= k;
      c.M[j] *= k;
    }
  }
  const bool exacto = s02 == 0 && !c.forzada;
  // An exact fit gets zero sigmas on every path (the unweighted rule).
  const float f = c.forzada ? 1.0f : s02;
  c.factor = f;

  PrecisionParametros& p = c.prec;
  switch (c.camino) {
    case Camino::kFacil: {
      // For f = 0.04 and 4 used elements t is 0.1; with l = 2 the sigma in system 2 is 0.05.
      const float t = std::sqrt(f / float(e.n));
      for (int j = 0; j < 3; ++j) {
        p.t1[j] = t;
        p.t2[j] = t * inv_l;
      }
      p.escala = std::sqrt(f * float(S2 / (S1 * S1)));
      diagonal(c.T1, t * t, t * t, t * t);
      diagonal(c.T2, p.t2[0] * p.t2[0], p.t2[1] * p.t2[1], p.t2[2] * p.t2[2]);
      break;
    }
    case Camino::kCompleto: {
      const float D1[3] = {float(1.0 / suma_wxy), float(1.0 / suma_wxy), float(1.0 / suma_wz)};
      const float D2[3] = {D1[0] / l2, D1[1] / l2, D1[2] / l2};
      if (!c.giros) {
        diagonal(c.T1, f * D1[0], f * D1[1], f * D1[2]);
        diagonal(c.T2, f * D2[0], f * D2[1], f * D2[2]);
      } else if (c.mismas) {
        float D[9], RD[9], Rtlt[9];
        diagonal(D, D1[0], D1[1], D1[2]);
        traspuesta(Rtl, Rtlt);
        mult(Rtl, D, RD);
        mult(RD, Rtlt, c.T2);
        for (float& v : c.T2) v *= f;
        diagonal(c.T1, f * D1[0], f * D1[1], f * D1[2]);
      } else {
        float D[9], RD[9], Rtlt[9];
        diagonal(D, D2[0], D2[1], D2[2]);
        traspuesta(Rtl, Rtlt);
        mult(Rtlt, D, RD);
        mult(RD, Rtl, c.T1);
        // R^T / l enters twice and D2 already carries 1/l^2; the factor l^4 cancels both and
        // leaves R D1 R^T.
        for (float& v : c.T1) v *= f * l2 * l2;
        diagonal(c.T2, f * D2[0], f * D2[1], f * D2[2]);
      }
      for (int j = 0; j < 3; ++j) {
        p.t1[j] = std::sqrt(c.T1[4 * j]);
        p.t2[j] = std::sqrt(c.T2[4 * j]);
      }
      p.escala = std::sqrt(f * float(S2 / (S1 * S1)));
      break;
    }
    case Camino::kGirosGrandes: {
      float R4[16] = {1, 0, 0, 0, 0, Rf[0], Rf[1], Rf[2], 0, Rf[3], Rf[4], Rf[5], 0, Rf[6], Rf[7], Rf[8]};
      for (int k = 0; k < 9; ++k) c.T1[k] = c.cofcg[k];
      float RtT1[9], Rl[9];
      mult(Rtl, c.T1, RtT1);
      for (int k = 0; k < 9; ++k) Rl[k] = Rf[k] * inv_l;
      mult(RtT1, Rl, c.T2);
      // C2 = diag(1, R^T) C1 diag(1, R).
      for (int k = 0; k < 16; ++k) c.C1[k] = c.cof16.q[k];
      float tmp[16] = {};
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          float v = 0;
          for (int k = 0; k < 4; ++k) v += R4[4 * k + i] * c.C1[4 * k + j];
          tmp[4 * i + j] = v;
        }
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          float v = 0;
          for (int k = 0; k < 4; ++k) v += tmp[4 * i + k] * R4[4 * k + j];
          c.C2[4 * i + j] = v;
        }
      // Weak covariances go only after T2 and C2 have been derived from the full T1 and C1. Doing
      // it before the factor f changes nothing in the test, as both of its sides scale with f^2.
      anula_correlaciones_debiles(c.T1, 3, kCorrelacionDebil);
      anula_correlaciones_debiles(c.T2, 3, kCorrelacionDebil);
      anula_correlaciones_debiles(c.C1, 4, kCorrelacionDebil);
      anula_correlaciones_debiles(c.C2, 4, kCorrelacionDebil);
      for (float& v : c.T1) v *= f;
      for (float& v : c.T2) v *= f;
      for (float& v : c.C1) v *= f;
      for (float& v : c.C2) v *= f;
      for (int j = 0; j < 3; ++j) {
        p.t1[j] = std::sqrt(c.T1[4 * j]);
        p.t2[j] = std::sqrt(c.T2[4 * j]);
        // Indices 5, 10 and 15 are the rotation diagonal of the 4x4 matrix; element 0 is the
        // scale.
        p.giros[j] = std::sqrt(c.C1[5 * (j + 1)]);
      }
      p.escala = std::sqrt(c.C1[0]);
      c.var_escala = c.C1[0];
      // The rotation blocks serve the small-rotation form of the transformed-point section.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          c.C[3 * i + j] = c.C1[4 * (i + 1) + j + 1];
          c.M[3 * i + j] = c.C2[4 * (i + 1) + j + 1];
        }
      break;
    }
  }
  // The large-rotation path is left out because its C and M were copied from matrices already
  // multiplied by f.
  if (c.camino != Camino::kGirosGrandes) {
    for (float& v : c.C) v *= f;
    for (float& v : c.M) v *= f;
    for (int j = 0; j < 3; ++j) p.giros[j] = std::sqrt(c.C[4 * j]);
    c.var_escala = p.escala * p.escala;
  }

  // Decimals.
  DecimalesInforme& dec = c.dec;
  // An exact fit has zero sigmas, from which no decimals can be derived, so fixed values are used:
  // 3 everywhere, then 7 for the rotation and a value relative to l for the scale.
  if (exacto) {
    for (uint32_t& d : dec.d) d = 3;
    dec.d[3] = 7;
    dec.d[2] = decimales_de(float(l * 1e-6));
  } else if (c.camino == Camino::kFacil) {
    dec.d[0] = decimales_de(p.t1[0]);
    dec.d[1] = decimales_de(p.t2[0]);
    dec.d[2] = decimales_de(float(l) * p.escala);
    dec.d[3] = decimales_de(minimo3(p.giros[0], p.giros[1], p.giros[2]));
    // Coordinates and residuals share one count. If decada gives -2, 1 + 2 makes 3 decimals before
    // the limits are applied.
    const uint32_t r1 = acota_decimales(1 - decada(c.s0 * 0.14285715f));
    const uint32_t r2 = acota_decimales(1 - decada(c.s0 * 0.14285715f * inv_l));
    for (int k : {4, 5, 8, 9}) dec.d[k] = r1;
    for (int k : {6, 7, 10, 11}) dec.d[k] = r2;
  } else {
    float V1[4], V2[4];
    const float* r4p = &c.var_ref.fotos_planimetria;
    const float* t4p = &c.var_trf.fotos_planimetria;
    for (int k = 0; k < 4; ++k) {
      V1[k] = c.fijo ? 0.0f : r4p[k];
      // With equal precisions the reference variances are expressed in system 2: 0.04 with l = 2
      // becomes 0.01.
      V2[k] = c.mismas ? r4p[k] * inv_l * inv_l : t4p[k];
    }
    calcula_decimales(dec, f, p, l, inv_l, V1, V2, c.fijo);
  }
  return 0;
}

}  // namespace ptransform
