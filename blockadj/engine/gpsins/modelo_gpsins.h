// The GPS/INS observation model shared by the split and the joint adjustment:
// the antenna position of a photograph, the attitude misclosure of an INS
// observation with its partial derivatives, the products of those partials
// with the cofactor blocks of the unknowns, and the image-axis matrix of a set.
//
// Conventions (all matrices row-major, MatrizRot layout, ground to image):
//   photograph: centre X0, rotation R; increment R := MatrizRot_26(d) R;
//   set: antenna offset e (image frame), shift s, GPS drift dG (per unit of
//     the observation's time variable t), mounting M (camera -> sensor),
//     increment M := M MatrizRot_26(D); INS drift dI (Cayley vector per time
//     unit), increment dI := dI + D;
//   types per set 0, 1, 2 (GPS: none / shift / shift and drift; INS: none /
//     mounting / mounting and drift); 0xFF = the set has no such observations.
//
// INS row layout (27 floats): three 3 x 3 blocks, block 0 by the photograph's
// rotation increment d, block 1 by the mounting increment, block 2 by the INS
// drift increment; element 9k + 3u + c is the partial of the computed
// attitude component c by unknown u of block k, so that the misclosure after
// increments x is m - sum_u x_u B[u][c] to first order, the sign convention of
// the photo-coordinate rows (normal equations B B^T, right-hand side B m).
//
// Nothing here allocates, keeps state or reports errors.
#pragma once
#include <cstdint>

#include "registros_bloque.h"

namespace blockadj {

// The number of parameter triples a type carries: 0, 1, 2 (0xFF and 0xFE: 0;
// anything above 2 counts as 2).
inline uint32_t triples_tipo(uint8_t tipo) { return tipo >= 0xFE ? 0u : tipo > 2 ? 2u : tipo; }

// A = X0 + R^T e + (tipo >= 1 ? s) + (tipo == 2 ? t dG), in double. tipo is the
// set's GPS type; the rotation dependence of R^T e is not linearised by the
// adjustments (its partials by X0 are the identity, by s 1 and by dG t).
void antena_gps(const double X0[3], const double R[9], const double e[3], const GrupoNAV& g, uint8_t tipo, double t,
                double A[3]);

// One INS row at photograph rotation R for the observed attitude RI, with the
// set g of INS type tipo and the observation's time variable t:
//   P = R RI^T, K = I (type 0), M (type 1), MatrizRot_26(t dI) M (type 2),
//   S = K P, m = (S5 - S7, S6 - S2, S1 - S3) / 2 (float).
// Partials, with H = I + [m]x / 2:
//   block 0 = K^T H^T; block 1 = block 0 for types 1 and 2, else 0;
//   block 2 (type 2) = U G H^T with G = t (I - t [dI]x / 2) and U = I when
//   q = |t dI|^2 / 4 <= 0.004, else U = f I + a a^T, f = 1 / (1 + q),
//   a = f t dI / 2; else 0.
// (The transposes are what the finite differences of m confirm; see the test.)
void fila_actitud_ins(const double R[9], const double RI[9], const GrupoNAV& g, uint8_t tipo, double t,
                      float derivadas[27], float discrepancia[3]);

// The INS rows of every set that has INS (its has-INS byte), sets in order,
// each set's observations in order; an observation without an attitude gets
// a zero row. fin_conjunto[s] is one past set s's last observation;
// foto_de_obs[k] the photograph of observation k.
void calcula_derivadas_actitud_ins(float (*derivadas)[27], const GrupoNAV* conjuntos, uint32_t n_conjuntos,
                                   const ObservacionGPS* obs, const RegistroCentro* fotos,
                                   const uint32_t* fin_conjunto, const uint32_t* foto_de_obs,
                                   float (*discrepancias)[3]);

// Cofactor products of the INS rows (rows as above, double Z[27] in the row
// layout, rows standing for the unknowns): Z0 = C_rr B0 with C_rr the
// rotation part (rows and columns 3..5) of the photograph's 6 x 6 cofactor
// block; with T = INS type >= 1 and X = the rotation columns of the T link
// blocks of the set's INS group (3T x 3; the link of triple tau of photograph
// p at enlaces[p + 1] - (n_triples - tau), 18 doubles each, rows = the
// triple's unknowns), Z0 += X^T Bg and Zg = X B0 + Cgg Bg, Bg = blocks 1 and 2
// (3T unknowns), Cgg = cof_grupos_ins[group] (3T x 3T, full). Zero rows for
// observations without attitude. The cofactor of component c is then
// sum_j B[j][c] Z[j][c].
void calcula_covarianza_actitud_ins(double (*Z)[27], const GrupoNAV* conjuntos, uint32_t n_conjuntos,
                                    const uint32_t* foto_de_obs, const float (*derivadas)[27],
                                    const double (*cof_fotos)[36], const uint32_t* grupo_ins_de_conjunto,
                                    const double (*bloques_nav)[18], const uint32_t* enlaces,
                                    const uint32_t* primer_triple_grupo_ins, uint32_t n_triples,
                                    double* const* cof_grupos_ins);

// The axis matrix of an image-axis code: bytes b0..b3 (b0 least significant)
// give [[v(b0), v(b1), 0], [v(b2), v(b3), 0], [0, 0, 1]], v(0) = 0, v(1) = 1,
// any other byte -1.
void matriz_ejes_imagen(uint32_t codigo, double M[9]);

// The attitude conversion of an INS type-0 set, once per run: an unset code
// (0) becomes the identity code; the mounting slot receives the axis matrix A;
// every attitude of the set's observations obs[0..n-1] becomes A^T RI (rows 0
// and 1 mixed, row 2 kept).
void convierte_actitudes_tipo0(uint32_t* codigo, GrupoNAV& g, ObservacionGPS* obs, uint32_t n);

}  // namespace blockadj
