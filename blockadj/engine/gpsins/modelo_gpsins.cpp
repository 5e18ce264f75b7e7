// The GPS/INS observation model (modelo_gpsins.h).
#include "gpsins/modelo_gpsins.h"

#include <cstring>

#include "BV2D3D.h"
#include "productos_3x3.h"

namespace blockadj {
namespace {

// C = A^T B (3 x 3, row-major).
void traspuesta_por(const double A[9], const double B[9], double C[9]) {
  // Column i of A is A[i], A[3 + i], A[6 + i], so A is never transposed in memory. C must be
  // separate from A and B, because it is written while both are still being read.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) C[3 * i + j] = A[i] * B[j] + A[3 + i] * B[3 + j] + A[6 + i] * B[6 + j];
}

// The attitude matrix K of the set's INS type at time t.
void matriz_k(const GrupoNAV& g, uint8_t tipo, double t, double K[9]) {
  uint32_t T = triples_tipo(tipo);
  if (T == 0) {
    static const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(K, I, sizeof I);
  } else if (T == 1) {
    std::memcpy(K, g.montaje, 9 * sizeof(double));
  } else {
    double v[3] = {t * g.deriva_ins[0], t * g.deriva_ins[1], t * g.deriva_ins[2]};  // the builder overwrites it
    double E[9];
    MatrizRot_26(v, E);
    // The drift rotation goes to the left of the mounting, so the mounting acts first on whatever
    // K multiplies. montaje itself stays unchanged, which lets every observation of the set start
    // from the same mounting.
    multiplica_3x3(E, g.montaje, K);
  }
}

}  // namespace

void antena_gps(const double X0[3], const double R[9], const double e[3], const GrupoNAV& g, uint8_t tipo, double t,
                double A[3]) {
  uint32_t T = triples_tipo(tipo);
  for (int c = 0; c < 3; ++c) {
    // R[c], R[3 + c], R[6 + c] is column c of R, so this is R^T e: the offset is turned from the
    // image frame into the ground frame.
    double a = X0[c] + R[c] * e[0] + R[3 + c] * e[1] + R[6 + c] * e[2];
    if (T >= 1) a += g.desplazamiento[c];
    if (T == 2) a += t * g.deriva[c];
    A[c] = a;
  }
}

// The misclosure is half the antisymmetric part of S, which vanishes when S is the identity. For
// S[1] = 0.02 and S[3] = -0.02 it gives m[2] = 0.02, a small rotation about the third axis.
void fila_actitud_ins(const double R[9], const double RI[9], const GrupoNAV& g, uint8_t tipo, double t,
                      float derivadas[27], float discrepancia[3]) {
  uint32_t T = triples_tipo(tipo);
  double K[9], P[9], S[9];
  matriz_k(g, tipo, t, K);
  multiplica_3x3_traspuesta(R, RI, P);
  multiplica_3x3(K, P, S);
  // m is rounded to float before Ht is built from it, so the partials belong to exactly the
  // misclosure that is handed back.
  float m[3] = {static_cast<float>(0.5 * (S[5] - S[7])), static_cast<float>(0.5 * (S[6] - S[2])),
                static_cast<float>(0.5 * (S[1] - S[3]))};
  std::memcpy(discrepancia, m, sizeof m);
  // H^T = I - [m]x / 2.
  const double Ht[9] = {1, 0.5 * m[2], -0.5 * m[1], -0.5 * m[2], 1, 0.5 * m[0], 0.5 * m[1], -0.5 * m[0], 1};
  double B0[9];
  traspuesta_por(K, Ht, B0);  // K^T H^T
  // Clearing the whole row first leaves blocks 1 and 2 at zero for the types that do not have
  // them.
  for (int i = 0; i < 27; ++i) derivadas[i] = 0.0f;
  for (int i = 0; i < 9; ++i) derivadas[i] = static_cast<float>(B0[i]);
  // Written out, the product is M Rot(D) Rot(d) R RI^T: the mounting increment and the photograph
  // increment stand side by side, so to first order both have the same partials.
  if (T >= 1)
    for (int i = 0; i < 9; ++i) derivadas[9 + i] = static_cast<float>(B0[i]);
  if (T == 2) {
    float d[3] = {static_cast<float>(g.deriva_ins[0]), static_cast<float>(g.deriva_ins[1]),
                  static_cast<float>(g.deriva_ins[2])};
    // h carries the second-order part of the drift. With t = 2 and d = (0, 0, 0.01), h is 2 and G
    // gets 2 on its diagonal, 0.02 at G[1] and -0.02 at G[3].
    double h = 0.5 * t * t;
    const double G[9] = {t, h * d[2], -h * d[1], -h * d[2], t, h * d[0], h * d[1], -h * d[0], t};
    double B2[9];
    multiplica_3x3(G, Ht, B2);
    float tf = static_cast<float>(t);
    float q = 0.25f * (tf * d[0] * tf * d[0] + tf * d[1] * tf * d[1] + tf * d[2] * tf * d[2]);
    // With t = 10 and d = (0.02, 0, 0), t d is 0.2 and q is 0.01, so the branch runs: f is about
    // 0.990 and a[0] about 0.099. U then has about 0.9999 along the drift axis and 0.990 across
    // it.
    if (q > 0.004f) {
      // Large drift rotations: the Cayley increment's Jacobian shrinks by 1/(1 + q); f = 1/(1 + q)
      // also keeps block 2 continuous at the threshold (q/(1 + q) would drop it 250-fold there).
      double f = 1.0 / (1.0 + q);
      double a[3] = {0.5 * f * t * d[0], 0.5 * f * t * d[1], 0.5 * f * t * d[2]};
      double U[9], B[9];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) U[3 * i + j] = (i == j ? f : 0.0) + a[i] * a[j];
      multiplica_3x3(U, B2, B);
      std::memcpy(B2, B, sizeof B);
    }
    for (int i = 0; i < 9; ++i) derivadas[18 + i] = static_cast<float>(B2[i]);
  }
}

void calcula_derivadas_actitud_ins(float (*derivadas)[27], const GrupoNAV* conjuntos, uint32_t n_conjuntos,
                                   const ObservacionGPS* obs, const RegistroCentro* fotos,
                                   const uint32_t* fin_conjunto, const uint32_t* foto_de_obs,
                                   float (*discrepancias)[3]) {
  // fila counts rows of sets with INS only, while k runs over all observations. If set 0 has three
  // observations and no INS and set 1 has two with INS, fin_conjunto is {3, 5} and observations 3
  // and 4 fill rows 0 and 1.
  size_t fila = 0;
  for (uint32_t s = 0; s < n_conjuntos; ++s) {
    const GrupoNAV& g = conjuntos[s];
    if (!g.con_ins) continue;
    uint32_t k0 = s == 0 ? 0 : fin_conjunto[s - 1];
    for (uint32_t k = k0; k < fin_conjunto[s]; ++k, ++fila) {
      const ObservacionGPS& o = obs[k];
      // The observation still takes up a row. Dropping it would shift the later rows against
      // calcula_covarianza_actitud_ins, which counts one row per observation of an INS set.
      if (!o.con_ins) {
        for (int i = 0; i < 27; ++i) derivadas[fila][i] = 0.0f;
        for (int i = 0; i < 3; ++i) discrepancias[fila][i] = 0.0f;
        continue;
      }
      fila_actitud_ins(fotos[foto_de_obs[k]].R, o.actitud, g, g.tipo_ins, o.tiempo, derivadas[fila],
                       discrepancias[fila]);
    }
  }
}

void calcula_covarianza_actitud_ins(double (*Z)[27], const GrupoNAV* conjuntos, uint32_t n_conjuntos,
                                    const uint32_t* foto_de_obs, const float (*derivadas)[27],
                                    const double (*cof_fotos)[36], const uint32_t* grupo_ins_de_conjunto,
                                    const double (*bloques_nav)[18], const uint32_t* enlaces,
                                    const uint32_t* primer_triple_grupo_ins, uint32_t n_triples,
                                    double* const* cof_grupos_ins) {
  size_t fila = 0;
  uint32_t k = 0;
  for (uint32_t s = 0; s < n_conjuntos; ++s) {
    const GrupoNAV& g = conjuntos[s];
    uint32_t k0 = k;
    // k moves on before the INS test, so a skipped set still uses up its observations. The counts
    // n_observaciones must add up to the fin_conjunto bounds used for the derivatives, or rows and
    // photographs no longer match.
    k += g.n_observaciones;
    if (!g.con_ins) continue;
    uint32_t T = triples_tipo(g.tipo_ins);
    for (uint32_t o = k0; o < k; ++o, ++fila) {
      double* z = Z[fila];
      const float* B = derivadas[fila];
      for (int i = 0; i < 27; ++i) z[i] = 0.0;
      uint32_t p = foto_de_obs[o];
      const double* C = cof_fotos[p];
      // Z0 = C_rr B0.
      for (int u = 0; u < 3; ++u)
        for (int c = 0; c < 3; ++c) {
          double a = 0;
          for (int v = 0; v < 3; ++v) a += C[6 * (3 + u) + 3 + v] * double{B[3 * v + c]};
          z[3 * u + c] = a;
        }
      // Without mounting or drift unknowns the row is complete; its last 18 values keep the zeros
      // set above.
      if (T == 0) continue;
      uint32_t grupo = grupo_ins_de_conjunto[s];
      uint32_t tau = primer_triple_grupo_ins[grupo];
      double X[6][3];  // rows: the group's 3T unknowns; columns: the rotation unknowns
      for (uint32_t t = 0; t < T; ++t) {
        // The navigation links are the last n_triples of a photograph's links, so they are counted
        // back from its end. With enlaces[p + 1] = 50, n_triples = 6 and tau = 2, the triples t =
        // 0 and 1 are links 46 and 47.
        const double* L = bloques_nav[enlaces[p + 1] - (n_triples - (tau + t))];
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) X[3 * t + r][c] = L[6 * r + 3 + c];
      }
      const double* Cg = cof_grupos_ins[grupo];
      uint32_t n = 3 * T;
      for (int c = 0; c < 3; ++c) {
        for (int u = 0; u < 3; ++u) {  // Z0 += X^T Bg
          double a = 0;
          for (uint32_t j = 0; j < n; ++j) a += X[j][u] * double{B[9 + 3 * j + c]};
          z[3 * u + c] += a;
        }
        // X is read by rows here and by columns in the loop above, since the two off-diagonal
        // cofactor blocks are transposes of each other.
        for (uint32_t j = 0; j < n; ++j) {  // Zg = X B0 + Cgg Bg
          double a = 0;
          for (int v = 0; v < 3; ++v) a += X[j][v] * double{B[3 * v + c]};
          for (uint32_t l = 0; l < n; ++l) a += Cg[n * j + l] * double{B[9 + 3 * l + c]};
          z[9 + 3 * j + c] = a;
        }
      }
    }
  }
}

// Code 0x0001FF00 has the bytes 0, 0xFF, 1, 0 from the lowest up and gives the rows (0, -1, 0),
// (1, 0, 0), (0, 0, 1).
void matriz_ejes_imagen(uint32_t codigo, double M[9]) {
  auto v = [](uint32_t b) { return b == 0 ? 0.0 : b == 1 ? 1.0 : -1.0; };
  M[0] = v(codigo & 0xFF);
  M[1] = v((codigo >> 8) & 0xFF);
  M[2] = 0;
  M[3] = v((codigo >> 16) & 0xFF);
  M[4] = v(codigo >> 24);
  M[5] = M[6] = M[7] = 0;
  M[8] = 1;
}

void convierte_actitudes_tipo0(uint32_t* codigo, GrupoNAV& g, ObservacionGPS* obs, uint32_t n) {
  if (*codigo == 0) *codigo = 0x01000001u;
  double A[9];
  matriz_ejes_imagen(*codigo, A);
  std::memcpy(g.montaje, A, sizeof A);
  for (uint32_t k = 0; k < n; ++k) {
    if (!obs[k].con_ins) continue;
    double* Ri = obs[k].actitud;
    for (int j = 0; j < 3; ++j) {
      // Both old values are saved first, because each of the two new ones needs both.
      double r0 = Ri[j], r1 = Ri[3 + j];
      Ri[j] = A[0] * r0 + A[3] * r1;
      Ri[3 + j] = A[1] * r0 + A[4] * r1;
    }
  }
}

}  // namespace blockadj
