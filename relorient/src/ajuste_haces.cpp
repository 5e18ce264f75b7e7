// The bundle kernel (ajuste_haces.h): design rows, per-point elimination into
// the packed reduced matrix, solve, update, best-iterate bookkeeping and the
// end codes 0 and 10 to 13.
#include "ajuste_haces.h"

#include <cmath>
#include <cstring>

#include "BV2D3D.h"
#include "BVmatrices.h"
#include "empaquetada.h"
#include "giros_3x3.h"

namespace relorient {

namespace {

// Below this sum of squares an adjustment with zero redundancy is exact (the
// single-precision 1e-9, squared units of the principal distance).
constexpr float kSsrExacta = 1e-9f;
// The last iterate is kept when within 1 % of the one before.
constexpr float kTolFinal = 0.01f;

// Linearised observation. The rows are stored in single precision, while the normal equations
// built from them accumulate in double.
struct Diseno {
  float jf[2][6];  // photograph: t (3), g (3), rows x and y
  float jp[2][3];  // point
  float v[2];      // residuals observed - computed
};

// Evaluates the current state: fills the design rows and residuals and returns the sum of squares.
// With absoluto set, t is the projection centre and u = R (P - t); otherwise t = R (C - cbar) and
// u = R (P - cbar) - t, which is the same vector formed from smaller numbers.
float calcula_diseno(const FotoHaz* fotos, const double (*puntos)[3], const ObsHaz* obs, uint32_t n_obs, Diseno* d,
                     float* residuos) {
  float ssr = 0;
  for (uint32_t k = 0; k < n_obs; ++k) {
    const ObsHaz& o = obs[k];
    const FotoHaz& f = fotos[o.foto];
    const double* P = puntos[o.punto];
    const double* ref = f.absoluto ? f.t : f.cbar;
    double dX[3] = {P[0] - ref[0], P[1] - ref[1], P[2] - ref[2]};
    double w[3];
    for (int i = 0; i < 3; ++i) w[i] = f.R[3 * i] * dX[0] + f.R[3 * i + 1] * dX[1] + f.R[3 * i + 2] * dX[2];
    double u[3] = {w[0], w[1], w[2]};
    if (!f.absoluto)
      for (int i = 0; i < 3; ++i) u[i] -= f.t[i];
    double iz = 1.0 / u[2];
    // The minus sign gives points in front (negative u[2]) an upright image: u = (1, 0.5, -2)
    // gives iz = -0.5, xc = 0.5, yc = 0.25.
    double xc = -u[0] * iz, yc = -u[1] * iz;
    Diseno& di = d[k];
    di.v[0] = static_cast<float>(o.x - xc);
    di.v[1] = static_cast<float>(o.y - yc);
    residuos[2 * k] = di.v[0];
    residuos[2 * k + 1] = di.v[1];
    ssr += di.v[0] * di.v[0] + di.v[1] * di.v[1];
    // d(x, y)/du; du/dt = -I, du/dg = -[w]x, du/dX = R.
    const double a[2][3] = {{-iz, 0, u[0] * iz * iz}, {0, -iz, u[1] * iz * iz}};
    for (int r = 0; r < 2; ++r) {
      const double* ar = a[r];
      if (f.absoluto) {  // du/dC = -R
        for (int j = 0; j < 3; ++j)
          di.jf[r][j] = static_cast<float>(-(ar[0] * f.R[j] + ar[1] * f.R[3 + j] + ar[2] * f.R[6 + j]));
      } else {  // du/dt = -I
        di.jf[r][0] = static_cast<float>(-ar[0]);
        di.jf[r][1] = static_cast<float>(-ar[1]);
        di.jf[r][2] = static_cast<float>(-ar[2]);
      }
      // The rotation columns use w, not u, because in the reduced form a small turn acts on P -
      // cbar and leaves t alone. They assume the correction multiplies R from the left, as the
      // update in ajusta_haces does.
      di.jf[r][3] = static_cast<float>(-ar[1] * w[2] + ar[2] * w[1]);
      di.jf[r][4] = static_cast<float>(ar[0] * w[2] - ar[2] * w[0]);
      di.jf[r][5] = static_cast<float>(-ar[0] * w[1] + ar[1] * w[0]);
      for (int j = 0; j < 3; ++j)
        di.jp[r][j] = static_cast<float>(ar[0] * f.R[j] + ar[1] * f.R[3 + j] + ar[2] * f.R[6 + j]);
      // A zero column takes the held component out of the normal equations; ajusta_haces then puts
      // a 1 on its diagonal.
      if (f.mascara == 1) di.jf[r][0] = 0;
      if (f.mascara == 2) di.jf[r][1] = 0;
    }
  }
  return ssr;
}

// Moves each cbar to the present mean of the photograph's points without moving its projection
// centre.
void recentra(FotoHaz* fotos, uint32_t n_fotos, const double (*puntos)[3], const ObsHaz* obs, uint32_t n_obs,
              double (*suma)[4]) {
  for (uint32_t f = 0; f < n_fotos; ++f) suma[f][0] = suma[f][1] = suma[f][2] = suma[f][3] = 0;
  for (uint32_t k = 0; k < n_obs; ++k) {
    double* s = suma[obs[k].foto];
    const double* P = puntos[obs[k].punto];
    s[0] += P[0];
    s[1] += P[1];
    s[2] += P[2];
    s[3] += 1;
  }
  for (uint32_t f = 0; f < n_fotos; ++f) {
    FotoHaz& F = fotos[f];
    // A fixed photograph must not change, an absolute one has no use for cbar, and one without
    // observations has no mean.
    if (F.mascara == kMascaraFija || F.absoluto || suma[f][3] == 0) continue;
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = suma[f][i] / suma[f][3] - F.cbar[i];
    for (int i = 0; i < 3; ++i) {
      // Subtracting R d from t offsets the shift of cbar. With R = I, cbar = 1, t = 3 and a new
      // mean of 1.5, t becomes 2.5 and the centre stays at 4.
      F.t[i] -= F.R[3 * i] * d[0] + F.R[3 * i + 1] * d[1] + F.R[3 * i + 2] * d[2];
      F.cbar[i] += d[i];
    }
  }
}

}  // namespace

// Derives cbar and t from centres, points and the rotations already in R. It sets t afresh for all
// photographs, so earlier values there are lost.
void pon_forma_reducida(FotoHaz* fotos, uint32_t n_fotos, const double (*puntos)[3], const ObsHaz* obs,
                        uint32_t n_obs, const double (*centros)[3]) {
  for (uint32_t f = 0; f < n_fotos; ++f) fotos[f].cbar[0] = fotos[f].cbar[1] = fotos[f].cbar[2] = 0;
  // The observation counts are kept in t[0] until the centroids are formed.
  for (uint32_t f = 0; f < n_fotos; ++f) fotos[f].t[0] = 0;
  for (uint32_t k = 0; k < n_obs; ++k) {
    FotoHaz& F = fotos[obs[k].foto];
    for (int i = 0; i < 3; ++i) F.cbar[i] += puntos[obs[k].punto][i];
    F.t[0] += 1;
  }
  for (uint32_t f = 0; f < n_fotos; ++f) {
    FotoHaz& F = fotos[f];
    double n = F.t[0];
    // A photograph without observations takes its own centre as cbar, which avoids a division by
    // zero and makes its t zero.
    for (int i = 0; i < 3; ++i) F.cbar[i] = n > 0 ? F.cbar[i] / n : centros[f][i];
    double d[3] = {centros[f][0] - F.cbar[0], centros[f][1] - F.cbar[1], centros[f][2] - F.cbar[2]};
    for (int i = 0; i < 3; ++i) F.t[i] = F.R[3 * i] * d[0] + F.R[3 * i + 1] * d[1] + F.R[3 * i + 2] * d[2];
  }
}

// Inverts the reduced form, C = R^T t + cbar, which relies on R being orthonormal.
void centro_de_forma_reducida(const FotoHaz& f, double C[3]) {
  for (int i = 0; i < 3; ++i) C[i] = f.R[i] * f.t[0] + f.R[3 + i] * f.t[1] + f.R[6 + i] * f.t[2] + f.cbar[i];
}

namespace {

// Positions of the rigid points from their body.
void mueve_rigidos(const BloqueRigido& b, double (*puntos)[3]) {
  // Positions are rebuilt from the body coordinates each time, so rounding does not build up over
  // the iterations and the shape stays rigid.
  for (uint32_t k = 0; k < b.n; ++k) {
    const double* x = b.relativos[k];
    double* P = puntos[b.puntos[k]];
    for (int i = 0; i < 3; ++i) P[i] = b.c1[i] + b.s * (b.R[3 * i] * x[0] + b.R[3 * i + 1] * x[1] + b.R[3 * i + 2] * x[2]);
  }
}

}  // namespace

// Gauss-Newton adjustment that eliminates the points, solves a reduced system of six rows per free
// photograph and then recovers the points. false means lack of memory or a system too large for
// 32-bit sizes; a failed adjustment returns true and tells its outcome in res->codigo. Points of
// rigido should have incognita 0, since their positions come from the seven body parameters.
bool ajusta_haces(FotoHaz* fotos, uint32_t n_fotos, double (*puntos)[3], const uint8_t* incognita, uint32_t n_puntos,
                  const ObsHaz* obs, uint32_t n_obs, const ConfigHaz& cfg, float* residuos, ResultadoHaz* res,
                  BloqueRigido* rigido) {
  // Free photographs and unknowns.
  Arreglo<uint32_t> libre;
  // Fixed photographs keep kSinIndice and the rest are numbered without gaps: masks 63, 1, 0 give
  // none, 0, 1, with F = 2 and fijas = 1.
  if (!libre.inicia(n_fotos, 0xFF)) return false;
  uint32_t F = 0, fijas = 0, np = 0;
  for (uint32_t f = 0; f < n_fotos; ++f) {
    if (fotos[f].mascara == kMascaraFija) continue;
    libre[f] = F++;
    if (fotos[f].mascara == 1 || fotos[f].mascara == 2) ++fijas;
  }
  for (uint32_t p = 0; p < n_puntos; ++p) np += incognita[p] ? 1 : 0;
  // Held components do not count as unknowns but keep their row in the matrix. Ten points and one
  // free photograph with mask 1 give 30 + 6 - 1 = 35 unknowns, yet m is 6 and the packed triangle
  // has 21 elements.
  const uint64_t u64 = 3ull * np + 6ull * F - fijas + (rigido != nullptr ? 7 : 0);
  const uint64_t m64 = 6ull * F;
  const uint64_t tam64 = m64 * (m64 + 1) / 2;
  if (u64 > 0xFFFFFFFFu || m64 > 0xFFFFFFFFu || tam64 > 0xFFFFFFFFu) return false;
  const uint32_t m = static_cast<uint32_t>(m64);
  res->n_obs = n_obs;
  res->incognitas = static_cast<uint32_t>(u64);

  // Observations of every unknown point (compressed rows).
  Arreglo<uint32_t> inicio, lista;
  Arreglo<Diseno> diseno;
  Arreglo<double> S, rhs, inv_pp, b_pp, n_fp, suma_c, copia_p;
  Arreglo<FotoHaz> copia_f;
  if (!inicio.inicia(n_puntos + 1, 0) || !lista.inicia(n_obs, 0) || !diseno.inicia(n_obs, 0) ||
      !S.inicia(static_cast<uint32_t>(tam64), 0) || !rhs.inicia(m, 0) || !inv_pp.inicia(9 * n_puntos, 0) ||
      !b_pp.inicia(3 * n_puntos, 0) || !n_fp.inicia(18 * n_obs, 0) || !suma_c.inicia(4 * n_fotos, 0) ||
      !copia_p.inicia(3 * n_puntos, 0) || !copia_f.inicia(n_fotos, 0))
    return false;
  // Rigid points: their index in the body, and the 6x7 photograph blocks.
  Arreglo<uint32_t> rig;
  Arreglo<double> n_f7;
  if (!rig.inicia(n_puntos, 0xFF) || !n_f7.inicia(rigido != nullptr ? 42 * F : 1, 0)) return false;
  if (rigido != nullptr)
    for (uint32_t k = 0; k < rigido->n; ++k) rig[rigido->puntos[k]] = k;
  BloqueRigido copia_r{};
  if (rigido != nullptr) {
    copia_r = *rigido;
    // Brings the rigid points into agreement with their body before the first backup and the first
    // residuals, replacing the coordinates passed in for them.
    mueve_rigidos(*rigido, puntos);
  }
  // Builds the list of observations for each unknown point: those of p are lista[inicio[p]] up to,
  // but not including, lista[inicio[p + 1]].
  for (uint32_t k = 0; k < n_obs; ++k)
    if (incognita[obs[k].punto]) ++inicio[obs[k].punto + 1];
  for (uint32_t p = 0; p < n_puntos; ++p) inicio[p + 1] += inicio[p];
  {
    Arreglo<uint32_t> cursor;
    if (!cursor.inicia(n_puntos, 0)) return false;
    for (uint32_t k = 0; k < n_obs; ++k) {
      uint32_t p = obs[k].punto;
      if (incognita[p]) lista[inicio[p] + cursor[p]++] = k;
    }
  }
  // Body, photographs and points are saved as one set, because a mixture of iterates would not
  // reproduce the stored sum of squares.
  auto respalda = [&]() {
    if (rigido != nullptr) copia_r = *rigido;
    std::memcpy(copia_f.datos(), fotos, n_fotos * sizeof(FotoHaz));
    std::memcpy(copia_p.datos(), puntos, static_cast<size_t>(n_puntos) * 3 * sizeof(double));
  };
  auto repone = [&]() {
    if (rigido != nullptr) *rigido = copia_r;
    std::memcpy(fotos, copia_f.datos(), n_fotos * sizeof(FotoHaz));
    std::memcpy(puntos, copia_p.datos(), static_cast<size_t>(n_puntos) * 3 * sizeof(double));
  };
  respalda();  // the initial state is the first best iterate

  float ssr = 0, previo = 0, mejor = 0;
  uint32_t k = 0, mejor_k = 0;
  // At the top of the loop, k is the number of updates already applied, so k = 0 evaluates the
  // initial state.
  for (;; ++k) {
    // Done before the design rows are formed, so that residuals and derivatives refer to the same
    // cbar.
    if (cfg.recentra && k > 0) recentra(fotos, n_fotos, puntos, obs, n_obs, reinterpret_cast<double(*)[4]>(suma_c.datos()));
    ssr = calcula_diseno(fotos, puntos, obs, n_obs, diseno.datos(), residuos);
    if (k >= cfg.desde) {
      // The test compares with the previous iterate, so desde should be at least 1 for previo to
      // hold one. A sum that is not finite fails the relative comparison and leaves the limit or a
      // failed factorisation to end the loop.
      bool para = k >= cfg.limite || std::fabs(previo - ssr) < cfg.factor_parada * ssr;
      // With as many equations as unknowns an exact fit is possible, and near zero the relative
      // test may not trigger.
      if (cfg.parada_exacta && 2ull * n_obs == u64 && ssr < kSsrExacta) para = true;
      if (para) break;
    }
    // Set after the stop test, so at the end previo still belongs to the iterate before the last.
    previo = ssr;
    if (k == 0) {
      mejor = ssr;
    } else if (ssr < mejor) {
      mejor = ssr;
      mejor_k = k;
      respalda();
    }

    // On other iterations the old factor is reused and only the right-hand side is renewed.
    // Calendar 1 builds at k = 0, 1, 3, 5 and so on; calendar 2 at 0, 1, 2, 4, 6 and so on;
    // calendar 0 at each k.
    const bool construye = cfg.calendario == 0 || k <= (cfg.calendario == 2 ? 2u : 1u) ||
                           (k % 2) == (cfg.calendario == 1 ? 1u : 0u);
    // Normal equations: photograph blocks straight into the reduced matrix.
    if (construye) std::memset(S.datos(), 0, S.size() * sizeof(double));
    std::memset(rhs.datos(), 0, m * sizeof(double));
    for (uint32_t o = 0; o < n_obs; ++o) {
      uint32_t fl = libre[obs[o].foto];
      if (fl == kSinIndice) continue;
      const Diseno& d = diseno[o];
      for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 6; ++i) {
          double a = d.jf[r][i];
          if (a == 0) continue;
          uint32_t fila = 6 * fl + i;
          if (construye)
            for (int j = i; j < 6; ++j) S[static_cast<uint32_t>(indice_empaquetado(m, fila, 6 * fl + j))] += a * d.jf[r][j];
          rhs[fila] += a * d.v[r];
        }
    }
    // Per point: its 3x3 block, inverted, eliminated into the photograph system.
    for (uint32_t p = 0; p < n_puntos; ++p) {
      if (!incognita[p]) continue;
      double N[9] = {}, b[3] = {};
      for (uint32_t q = inicio[p]; q < inicio[p + 1]; ++q) {
        const Diseno& d = diseno[lista[q]];
        // Cross block of photograph and point for this observation, 6 x 3 by rows. It is kept
        // because the point update below needs it again.
        double* nf = &n_fp[18 * lista[q]];
        std::memset(nf, 0, 18 * sizeof(double));
        for (int r = 0; r < 2; ++r) {
          for (int i = 0; i < 3; ++i) {
            b[i] += static_cast<double>(d.jp[r][i]) * d.v[r];
            for (int j = 0; j < 3; ++j) N[3 * i + j] += static_cast<double>(d.jp[r][i]) * d.jp[r][j];
          }
          for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 3; ++j) nf[3 * i + j] += static_cast<double>(d.jf[r][i]) * d.jp[r][j];
        }
      }
      // N is inverted in place and stored with b; after the photograph solve they give the point
      // correction without another inversion.
      BVinvsim3_dbl(N);
      std::memcpy(&inv_pp[9 * p], N, sizeof N);
      std::memcpy(&b_pp[3 * p], b, sizeof b);
      double Nb[3];
      for (int i = 0; i < 3; ++i) Nb[i] = N[3 * i] * b[0] + N[3 * i + 1] * b[1] + N[3 * i + 2] * b[2];
      for (uint32_t qa = inicio[p]; qa < inicio[p + 1]; ++qa) {
        uint32_t fa = libre[obs[lista[qa]].foto];
        if (fa == kSinIndice) continue;
        const double* A = &n_fp[18 * lista[qa]];
        double AN[18];  // A Npp^-1
        for (int i = 0; i < 6; ++i)
          for (int j = 0; j < 3; ++j) AN[3 * i + j] = A[3 * i] * N[j] + A[3 * i + 1] * N[3 + j] + A[3 * i + 2] * N[6 + j];
        for (int i = 0; i < 6; ++i) rhs[6 * fa + i] -= A[3 * i] * Nb[0] + A[3 * i + 1] * Nb[1] + A[3 * i + 2] * Nb[2];
        if (!construye) continue;
        for (uint32_t qb = inicio[p]; qb < inicio[p + 1]; ++qb) {
          uint32_t fb = libre[obs[lista[qb]].foto];
          // Both orders of a pair of photographs come up, but S stores only the upper triangle, so
          // the lower one is skipped.
          if (fb == kSinIndice || fb < fa) continue;
          const double* B = &n_fp[18 * lista[qb]];
          for (int i = 0; i < 6; ++i)
            for (int j = (fa == fb ? i : 0); j < 6; ++j) {
              double s = AN[3 * i] * B[3 * j] + AN[3 * i + 1] * B[3 * j + 1] + AN[3 * i + 2] * B[3 * j + 2];
              S[static_cast<uint32_t>(indice_empaquetado(m, 6 * fa + i, 6 * fb + j))] -= s;
            }
        }
      }
    }
    // The rigid body behaves like one extra point with seven unknowns: shift, rotation and scale.
    double N77[49] = {}, b7[7] = {};
    if (rigido != nullptr) {
      std::memset(n_f7.datos(), 0, n_f7.size() * sizeof(double));
      for (uint32_t o = 0; o < n_obs; ++o) {
        uint32_t r = rig[obs[o].punto];
        if (r == kSinIndice) continue;
        const Diseno& d = diseno[o];
        const double* x = rigido->relativos[r];
        double v[3];
        for (int i = 0; i < 3; ++i) v[i] = rigido->R[3 * i] * x[0] + rigido->R[3 * i + 1] * x[1] + rigido->R[3 * i + 2] * x[2];
        const double sr = rigido->s;
        // dX/d(c1, g, s) = [I | -s [v]x | v]
        const double D[3][7] = {{1, 0, 0, 0, sr * v[2], -sr * v[1], v[0]},
                                {0, 1, 0, -sr * v[2], 0, sr * v[0], v[1]},
                                {0, 0, 1, sr * v[1], -sr * v[0], 0, v[2]}};
        uint32_t fl = libre[obs[o].foto];
        for (int rr = 0; rr < 2; ++rr) {
          double j7[7];
          // Chain rule: the derivatives by the point times those of the point by the body
          // parameters.
          for (int c = 0; c < 7; ++c) j7[c] = d.jp[rr][0] * D[0][c] + d.jp[rr][1] * D[1][c] + d.jp[rr][2] * D[2][c];
          for (int i = 0; i < 7; ++i) {
            b7[i] += j7[i] * d.v[rr];
            for (int j = i; j < 7; ++j) N77[7 * i + j] += j7[i] * j7[j];
          }
          // A fixed photograph still helps to determine the body, but has no unknowns to couple
          // with it.
          if (fl == kSinIndice) continue;
          for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 7; ++j) n_f7[42 * fl + 7 * i + j] += static_cast<double>(d.jf[rr][i]) * j7[j];
        }
      }
      // A singular body block ends the loop; NAN makes the final test reject this iterate and
      // restore the best one.
      if (BVinvsim_dbl(N77, 7) != 0) {
        ssr = NAN;
        break;
      }
      double Nb[7];
      for (int i = 0; i < 7; ++i) {
        Nb[i] = 0;
        for (int j = 0; j < 7; ++j) Nb[i] += N77[7 * i + j] * b7[j];
      }
      // Eliminates the body as the points were eliminated. Here all pairs of free photographs are
      // visited, since the body can link any two of them.
      for (uint32_t fa = 0; fa < F; ++fa) {
        const double* A = &n_f7[42 * fa];
        double AN[42];
        for (int i = 0; i < 6; ++i)
          for (int j = 0; j < 7; ++j) {
            AN[7 * i + j] = 0;
            for (int k2 = 0; k2 < 7; ++k2) AN[7 * i + j] += A[7 * i + k2] * N77[7 * k2 + j];
          }
        for (int i = 0; i < 6; ++i)
          for (int j = 0; j < 7; ++j) rhs[6 * fa + i] -= A[7 * i + j] * Nb[j];
        if (!construye) continue;
        for (uint32_t fb = fa; fb < F; ++fb) {
          const double* B = &n_f7[42 * fb];
          for (int i = 0; i < 6; ++i)
            for (int j = (fa == fb ? i : 0); j < 6; ++j) {
              double s7 = 0;
              for (int k2 = 0; k2 < 7; ++k2) s7 += AN[7 * i + k2] * B[7 * j + k2];
              if (s7 != 0) S[static_cast<uint32_t>(indice_empaquetado(m, 6 * fa + i, 6 * fb + j))] -= s7;
            }
        }
      }
    }
    for (uint32_t f = 0; f < n_fotos && construye; ++f) {
      uint32_t fl = libre[f];
      if (fl == kSinIndice) continue;
      // The held component has only zeros in its row and column, which would give a zero pivot.
      // With 1 on the diagonal and 0 on the right its correction comes out as 0.
      if (fotos[f].mascara == 1) S[static_cast<uint32_t>(indice_empaquetado(m, 6 * fl, 6 * fl))] = 1.0;
      if (fotos[f].mascara == 2) S[static_cast<uint32_t>(indice_empaquetado(m, 6 * fl + 1, 6 * fl + 1))] = 1.0;
    }
    // Replaces S by its factor, which later iterations may reuse. Failure is handled like a
    // singular body, through NAN.
    if (construye && factoriza_empaquetada(S.datos(), static_cast<int32_t>(m)) != 0) {
      ssr = NAN;
      break;
    }
    // From here rhs holds the photograph corrections, which the point and body updates below read.
    resuelve_empaquetada(S.datos(), m, rhs.datos());

    // Updates: points from their blocks, then the photographs.
    for (uint32_t p = 0; p < n_puntos; ++p) {
      if (!incognita[p]) continue;
      double b[3];
      std::memcpy(b, &b_pp[3 * p], sizeof b);
      for (uint32_t q = inicio[p]; q < inicio[p + 1]; ++q) {
        uint32_t fa = libre[obs[lista[q]].foto];
        if (fa == kSinIndice) continue;
        const double* A = &n_fp[18 * lista[q]];
        // Back substitution: subtracts the part of b explained by the photograph corrections; the
        // stored inverse then gives the shift of the point.
        for (int j = 0; j < 3; ++j)
          for (int i = 0; i < 6; ++i) b[j] -= A[3 * i + j] * rhs[6 * fa + i];
      }
      const double* N = &inv_pp[9 * p];
      for (int i = 0; i < 3; ++i) puntos[p][i] += N[3 * i] * b[0] + N[3 * i + 1] * b[1] + N[3 * i + 2] * b[2];
    }
    for (uint32_t f = 0; f < n_fotos; ++f) {
      uint32_t fl = libre[f];
      if (fl == kSinIndice) continue;
      FotoHaz& Fh = fotos[f];
      // Shifts are added, while the rotation is corrected by a matrix from the left, matching the
      // derivatives. The product goes to a separate array because R is also its input.
      for (int i = 0; i < 3; ++i) Fh.t[i] += rhs[6 * fl + i];
      double g[3] = {rhs[6 * fl + 3], rhs[6 * fl + 4], rhs[6 * fl + 5]}, dR[9], nuevo[9];
      MatrizRot_26(g, dR);
      producto(dR, Fh.R, nuevo);
      std::memcpy(Fh.R, nuevo, sizeof nuevo);
    }
    if (rigido != nullptr) {
      double b[7];
      std::memcpy(b, b7, sizeof b);
      // Same back substitution for the body, followed by its update; the rigid points are then
      // rebuilt so that the next residuals see them moved.
      for (uint32_t fa = 0; fa < F; ++fa)
        for (int i = 0; i < 6; ++i)
          for (int j = 0; j < 7; ++j) b[j] -= n_f7[42 * fa + 7 * i + j] * rhs[6 * fa + i];
      double d7[7];
      for (int i = 0; i < 7; ++i) {
        d7[i] = 0;
        for (int j = 0; j < 7; ++j) d7[i] += N77[7 * i + j] * b[j];
      }
      for (int i = 0; i < 3; ++i) rigido->c1[i] += d7[i];
      double g[3] = {d7[3], d7[4], d7[5]}, dR[9], nuevo[9];
      MatrizRot_26(g, dR);
      producto(dR, rigido->R, nuevo);
      std::memcpy(rigido->R, nuevo, sizeof nuevo);
      rigido->s += d7[6];
      mueve_rigidos(*rigido, puntos);
    }
  }

  res->iteraciones = static_cast<int32_t>(k);
  // The last iterate stands if it is no worse than the best, or within 1 % of the one before:
  // after 1.000, a final 1.005 is kept because 0.005 < 0.01005.
  if (std::isfinite(ssr) && (ssr <= mejor || std::fabs(previo - ssr) < kTolFinal * ssr)) {
    res->codigo = kRelExito;
    res->ssr = ssr;
    return true;
  }
  const bool finita = std::isfinite(ssr);
  repone();
  // The residuals still belong to the discarded iterate, so they are computed again for the
  // restored state.
  res->ssr = calcula_diseno(fotos, puntos, obs, n_obs, diseno.datos(), residuos);
  // Reports the update that was kept, not the number made: best at update 3 and a non-finite sum
  // later gives 3 with code 12.
  res->iteraciones = static_cast<int32_t>(mejor_k);
  if (mejor_k == 0)
    res->codigo = kRelMejorInicial;
  else if (!finita)
    res->codigo = mejor_k == 1 ? kRelMejorNoFinito1 : kRelMejorNoFinito;
  else
    res->codigo = kRelMejorPeor;
  return true;
}

// Derives sigma0 and the worst point from the final residuals. Without redundancy no sigma can be
// estimated, so the figures are zero and ids[0] stands in as the point; ids must therefore have at
// least one entry.
void estadistica_residuos(EstadoAjuste* e, uint32_t n, uint32_t u, float ssr, const float* residuos,
                          const ObsHaz* obs, const uint32_t* ids) {
  if (2ull * n <= u) {
    e->sigma0 = e->razon = e->residuo_maximo = 0;
    e->punto_peor = ids[0];
    return;
  }
  // The redundancy divides the sum: 20 observations and 35 unknowns leave 5, so a sum of 0.05
  // gives sigma0 = 0.1.
  e->sigma0 = std::sqrt(ssr / static_cast<float>(2ull * n - u));
  float mayor = 0, segundo = 0;
  uint32_t peor = kSinIndice;
  for (uint32_t k = 0; k < n; ++k) {
    float r = std::fmax(std::fabs(residuos[2 * k]), std::fabs(residuos[2 * k + 1]));
    uint32_t p = obs[k].punto;
    if (!(r > segundo)) continue;
    if (r > mayor) {
      // The old maximum becomes the second only if it belongs to another point. Residuals A 3, B
      // 2, A 5 end with mayor = 5 and segundo = 2, a ratio of 2.5, not 5 / 3.
      if (p != peor) segundo = mayor;
      peor = p;
      mayor = r;
    } else if (p != peor) {
      segundo = r;
    }
  }
  e->residuo_maximo = mayor;
  // No second point with a residual: the ratio is reported as 0, not infinity.
  e->razon = segundo > 0 ? mayor / segundo : 0;
  // If all residuals are zero no point was chosen, and ids[0] is reported.
  e->punto_peor = peor == kSinIndice ? ids[0] : ids[peor];
}

}  // namespace relorient
