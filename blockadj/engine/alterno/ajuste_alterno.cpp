// The split adjustment (ajuste_alterno.h).
#include "alterno/ajuste_alterno.h"

#include <cmath>
#include <cstring>

#include "BV2D3D.h"
#include "BVcrt.h"
#include "BVmatrices.h"
#include "conjunto/ajuste_conjunto.h"
#include "ecuaciones/ecuaciones_observacion.h"
#include "ejecucion.h"
#include "gpsins/modelo_gpsins.h"
#include "huellas/huellas.h"
#include "modelo/ensambla_modelo.h"
#include "productos_3x3.h"
#include "progreso.h"
#include "salidas.h"

namespace blockadj {
namespace {

// Alternates two kinds of small least-squares step until the weighted sum of squares settles or
// this many passes are reached. Even passes correct each photograph with the points held; odd
// passes correct the points, then the GPS/INS shift, drift and mounting of the groups. Every pass
// of fase_ajuste_alterno re-evaluates the misclosures and derivatives in e.ajuste, takes the
// objective from them unweighted, has pondera scale them in place and then runs one kind of step.
// aproximaciones_gpsins supplies the first GPS/INS values on pass 1, after the photographs have
// been corrected once.
constexpr uint32_t kMaximoAlterno = 2000;

// acumulado holds the end of each set's run in gpss, so a set starts where the one before it ends.
// With acumulado {5, 12}, set 0 covers 0 to 4 and set 1 covers 5 to 11.
uint32_t inicio_conjunto(const DatosNavegacion& v, uint32_t s) { return s == 0 ? 0 : v.acumulado[s - 1]; }

// The axis-turn rule: photographs are turned by INS when the host asks for it
// and some set's code is neither unset nor the identity.
void regla_giro(EstadoAjuste& e) {
  const DatosNavegacion& v = e.modelo.navegacion;
  // The rule only raises the flag. fase_ajuste_alterno clears it on entry, so a value from an
  // earlier run does not linger.
  if (e.argumentos.giro_ejes == 0) return;
  for (uint32_t s = 0; s < v.n_grupos; ++s)
    if (v.codigoEjes[s] != 0 && v.codigoEjes[s] != kEjesIdentidad) e.ajuste.giro_ejes = 1;
}

// Touches only sets whose INS type is 0. The axis code is passed by address, along with just that
// set's run of observations.
void convierte_tipo0(EstadoAjuste& e) {
  DatosNavegacion& v = e.modelo.navegacion;
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    GrupoNAV& g = v.grupos[s];
    if (!g.con_ins || g.tipo_ins != 0) continue;
    uint32_t k0 = inicio_conjunto(v, s);
    convierte_actitudes_tipo0(&v.codigoEjes[s], g, v.gpss + k0, v.acumulado[s] - k0);
  }
}

// The weight multiplies the misclosure before squaring, so it counts squared: v = 0.5 with w = 2
// adds 1. Factors are widened to double first, to keep long sums of floats accurate.
double suma_cuadrados(const float* v, const float* w, size_t n) {
  double s = 0;
  for (size_t i = 0; i < n; ++i) {
    double x = double{w[i]} * double{v[i]};
    s += x * x;
  }
  return s;
}

// The objective of an iteration, in double.
float objetivo_alterno(const EstadoAjuste& e, bool gpsins) {
  const DatosAjuste& a = e.ajuste;
  // Needs misclosures that pondera has not yet scaled. Run after it, the photo and INS weights
  // would count twice.
  double s = suma_cuadrados(a.v_foto, a.w_foto, 2 * size_t{a.no});
  if (e.opciones & kOpcionApoyoPesado) s += suma_cuadrados(a.v_apoyo, a.w_apoyo, 3 * size_t{a.nc});
  if (gpsins) {
    s += suma_cuadrados(a.v_gps, a.w_gps, 3 * size_t{a.ng});
    s += suma_cuadrados(a.v_ins, a.w_ins, 3 * size_t{a.ni});
  }
  return static_cast<float>(s);
}

// Odd iterations: every point intersected.
bool paso_puntos(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  bool pesado = (e.opciones & kOpcionApoyoPesado) != 0;
  for (uint32_t p = 0; p < a.np; ++p) {
    RegistroPunto& pt = m.puntos[p];
    if (pt.tipo == 0) continue;
    // Normal equations of one point, summed from rows that pondera has already weighted. Only the
    // upper triangle of N is filled, yet the update below reads all nine entries, so it relies on
    // the inversion writing both halves.
    double N[9] = {}, r[3] = {};
    // A point's observations are a run in PuntoM_en_CentroProy closed by a kNinguno entry. Without
    // that terminator the loop would run into the next point's observations.
    for (uint32_t q = d.Ppios_PuntoM_en_CP[p]; d.PuntoM_en_CentroProy[q].observacion != kNinguno; ++q) {
      size_t o = d.PuntoM_en_CentroProy[q].observacion;
      const float* b = a.der_pt + 6 * o;
      const float* v = a.v_foto + 2 * o;
      for (int f = 0; f < 2; ++f)
        for (int i = 0; i < 3; ++i) {
          for (int l = i; l < 3; ++l) N[3 * i + l] += double{b[3 * f + i]} * double{b[3 * f + l]};
          r[i] += double{b[3 * f + i]} * double{v[f]};
        }
    }
    uint32_t ia = d.PuntosM_a_puntosA[p];
    uint32_t fijas = 0;
    if (ia != kNinguno) {
      // The low three bits say which of X, Y and Z are controlled: 5 is binary 101, so X and Z are
      // and Y stays free.
      uint32_t t = e.apoyo.puntos.datos[ia].tipo & 7u;
      for (int c = 0; c < 3; ++c) {
        if (!(t & (1u << c))) continue;
        if (pesado) {
          // Control rows are not scaled by pondera, so the squared weight is applied here to both
          // the diagonal and the right-hand side.
          double w = a.w_apoyo[3 * ia + c];
          N[4 * c] += w * w;
          r[c] += w * w * double{a.v_apoyo[3 * ia + c]};
        } else {
          // A fixed component: its whole row and column go, not only the diagonal.
          fijas |= 1u << c;
          // With the row and column cleared, a unit diagonal and a zero right-hand side, the free
          // components are solved as if this one were a constant, and the matrix stays invertible.
          for (int l = 0; l < 3; ++l) N[3 * c + l] = N[3 * l + c] = 0.0;
          N[4 * c] = 1.0;
          r[c] = 0.0;
        }
      }
    }
    BVinvsim3_dbl(N);
    // A non-finite first entry counts as a failed inversion and ends the adjustment. Points
    // earlier in the loop have already moved by then.
    if (!std::isfinite(N[0])) return false;
    double* X[3] = {&pt.X, &pt.Y, &pt.Z};
    for (int c = 0; c < 3; ++c)
      if (!(fijas & (1u << c))) *X[c] += N[3 * c] * r[0] + N[3 * c + 1] * r[1] + N[3 * c + 2] * r[2];
  }
  return true;
}

// Odd iterations: the GPS shift and drift of every GPS group.
void paso_grupos_gps(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  DatosNavegacion& v = e.modelo.navegacion;
  // Without the accumulator array there is nothing to estimate, and the step leaves the sets as
  // they are.
  if (a.acumulados_gps == nullptr) return;
  // Each slice holds three components per group. With G = 2, the r_d sum of group 1, component 2,
  // is at 4 * 6 + 3 + 2 = 29.
  size_t G3 = 3 * size_t{a.G};
  double* S = a.acumulados_gps;  // n, n t, n t^2, r_s, r_d: 5 slices of 3 G
  std::memset(S, 0, 5 * G3 * sizeof(double));
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    if (!v.grupos[s].con_gps || v.grupoGPS[s] == kNinguno) continue;
    size_t g3 = 3 * size_t{v.grupoGPS[s]};
    for (uint32_t k = inicio_conjunto(v, s); k < v.acumulado[s]; ++k)
      for (int c = 0; c < 3; ++c) {
        // The GPS rows are also left alone by pondera, so the squared weights come from w2_gps.
        double w2 = a.w2_gps[3 * size_t{k} + c], t = v.gpss[k].tiempo, vv = a.v_gps[3 * size_t{k} + c];
        S[g3 + c] += w2;
        S[G3 + g3 + c] += w2 * t;
        S[2 * G3 + g3 + c] += w2 * t * t;
        S[3 * G3 + g3 + c] += w2 * vv;
        S[4 * G3 + g3 + c] += w2 * vv * t;
      }
  }
  // The sums belong to the group, but the parameters are stored per set. Every member gets the
  // same correction, which keeps sets of one group in step.
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    GrupoNAV& g = v.grupos[s];
    if (!g.con_gps || v.grupoGPS[s] == kNinguno) continue;
    uint32_t T = triples_tipo(v.tipo_grupo_gps[v.grupoGPS[s]]);
    size_t g3 = 3 * size_t{v.grupoGPS[s]};
    for (int c = 0; c < 3 && T > 0; ++c) {
      double n = S[g3 + c], nt = S[G3 + g3 + c], ntt = S[2 * G3 + g3 + c], rs = S[3 * G3 + g3 + c],
             rd = S[4 * G3 + g3 + c];
      if (!(n > 0)) continue;
      // Determinant of the 2 x 2 system for shift and drift. Unit weights, times 0 and 2 and
      // misclosures 1 and 5 give n = 2, nt = 2, ntt = 4, rs = 6, rd = 10 and D = 4, hence a shift
      // of 1 and a drift of 2. Groups that estimate the shift alone take the other branch, a
      // weighted mean.
      double D = n * ntt - nt * nt;
      if (T == 2 && D > 0) {
        g.desplazamiento[c] += (ntt * rs - nt * rd) / D;
        g.deriva[c] += (n * rd - nt * rs) / D;
      } else {
        g.desplazamiento[c] += rs / n;  // one distinct time: no drift to estimate
      }
    }
  }
}

// Odd iterations: the mounting and INS drift of every INS group.
bool paso_grupos_ins(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  DatosNavegacion& v = e.modelo.navegacion;
  if (a.grupo_ins == nullptr) return true;
  for (uint32_t gi = 0; gi < a.I; ++gi) {
    uint32_t T = triples_tipo(v.tipo_grupo_ins[gi]);
    if (T == 0) continue;
    // Three unknowns for the mounting, or six with the drift. n is also the row stride of N, so
    // with T = 1 the array is a compact 3 x 3 matrix, as BVinvsim3_dbl is given.
    uint32_t n = 3 * T;
    double N[36] = {}, rg[6] = {};
    for (uint32_t q = 0; q < a.ni; ++q) {
      uint32_t s = v.gpss[v.lista_ins[q]].conjunto;
      if (v.grupoINS[s] != gi) continue;
      // Each INS observation has 27 derivatives in three blocks of nine: the photograph's attitude
      // at 0, the mounting at 9 and the drift at 18. Within a block, the three residual components
      // of one unknown are adjacent, so the offset 9 skips the attitude, which is held here.
      const float* B = a.der_ins + 27 * size_t{q};
      const float* m = a.v_ins + 3 * size_t{q};
      for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t l = i; l < n; ++l)
          for (int c = 0; c < 3; ++c) N[n * i + l] += double{B[9 + 3 * i + c]} * double{B[9 + 3 * l + c]};
        for (int c = 0; c < 3; ++c) rg[i] += double{B[9 + 3 * i + c]} * double{m[c]};
      }
    }
    if (T == 1) {
      BVinvsim3_dbl(N);
      if (!std::isfinite(N[0])) return false;
    } else if (BVinvsim_dbl(N, 6) != 0) {
      return false;
    }
    double D[6] = {};
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t l = 0; l < n; ++l) D[i] += N[n * i + l] * rg[l];
    for (uint32_t s = 0; s < v.n_grupos; ++s) {
      GrupoNAV& g = v.grupos[s];
      if (!g.con_ins || v.grupoINS[s] != gi) continue;
      // The mounting correction is a rotation, so it is multiplied in rather than added. It is the
      // second factor here, whereas paso_fotos passes its turn as the first; swapping them would
      // turn about the wrong axes. M is needed because g.montaje is still being read.
      double dg[3] = {D[0], D[1], D[2]}, dR[9], M[9];
      MatrizRot_26(dg, dR);
      multiplica_3x3(g.montaje, dR, M);
      std::memcpy(g.montaje, M, sizeof M);
      if (T == 2)
        for (int c = 0; c < 3; ++c) g.deriva_ins[c] += D[3 + c];
    }
  }
  return true;
}

// Even iterations: every photograph with image observations resected.
bool paso_fotos(EstadoAjuste& e, bool gpsins) {
  DatosAjuste& a = e.ajuste;
  DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  const DatosNavegacion& v = e.modelo.navegacion;
  // Observations are stored photograph by photograph, so one running index covers them all and
  // Acumulado_CentrosProy gives each photograph's end. A photograph without any is skipped before
  // its GPS or INS is looked at, and keeps its position and attitude.
  uint32_t o = 0;
  for (uint32_t i = 0; i < a.n; ++i) {
    uint32_t fin = d.Acumulado_CentrosProy[i];
    if (fin == o) continue;
    double N[36] = {}, r[6] = {};
    for (; o < fin; ++o) {
      const float* A = a.der_eo + 12 * size_t{o};
      const float* vv = a.v_foto + 2 * size_t{o};
      for (int f = 0; f < 2; ++f)
        for (int l = 0; l < 6; ++l) {
          for (int c = l; c < 6; ++c) N[6 * l + c] += double{A[6 * f + l]} * double{A[6 * f + c]};
          r[l] += double{A[6 * f + l]} * double{vv[f]};
        }
    }
    if (gpsins) {
      uint32_t kg = v.gps_de_centro ? v.gps_de_centro[i] : kNinguno;
      if (kg != kNinguno)
        for (int c = 0; c < 3; ++c) {
          double w2 = a.w2_gps[3 * size_t{kg} + c];
          // Entries 0, 7 and 14 are the diagonal of the 6 x 6 matrix for X, Y and Z. GPS adds
          // nothing off the diagonal.
          N[7 * c] += w2;
          r[c] += w2 * double{a.v_gps[3 * size_t{kg} + c]};
        }
      uint32_t q = v.ins_de_centro ? v.ins_de_centro[i] : kNinguno;
      if (q != kNinguno) {
        // INS constrains only the three angles, unknowns 3 to 5: u = 0, w = 1 lands in N[22], row
        // 3, column 4. No weight appears because pondera has already scaled both der_ins and
        // v_ins.
        const float* B = a.der_ins + 27 * size_t{q};
        const float* mm = a.v_ins + 3 * size_t{q};
        for (int u = 0; u < 3; ++u) {
          for (int w = u; w < 3; ++w)
            for (int c = 0; c < 3; ++c) N[6 * (3 + u) + 3 + w] += double{B[3 * u + c]} * double{B[3 * w + c]};
          for (int c = 0; c < 3; ++c) r[3 + u] += double{B[3 * u + c]} * double{mm[c]};
        }
      }
    }
    // A singular system for one photograph stops the whole adjustment, because the caller turns
    // false into an error.
    if (BVinvsim_dbl(N, 6) != 0) return false;
    double x[6] = {};
    for (int l = 0; l < 6; ++l)
      for (int c = 0; c < 6; ++c) x[l] += N[6 * l + c] * r[c];
    RegistroCentro& ct = m.centros[i];
    ct.X += x[0], ct.Y += x[1], ct.Z += x[2];
    double g[3] = {x[3], x[4], x[5]}, dR[9], R[9];
    MatrizRot_26(g, dR);
    multiplica_3x3(dR, ct.R, R);
    std::memcpy(ct.R, R, sizeof R);
  }
  return true;
}

// Rows weighted in place: photo rows by their weights, INS rows per component.
void pondera(EstadoAjuste& e, bool gpsins) {
  // Must run exactly once after each evaluation: the scaling is in place, so a second call would
  // apply the weights twice. Control and GPS rows are not touched, and their steps use squared
  // weights instead.
  DatosAjuste& a = e.ajuste;
  for (size_t o = 0; o < a.no; ++o)
    for (int f = 0; f < 2; ++f) {
      float w = a.w_foto[2 * o + f];
      for (int j = 0; j < 6; ++j) a.der_eo[12 * o + 6 * f + j] *= w;
      for (int j = 0; j < 3; ++j) a.der_pt[6 * o + 3 * f + j] *= w;
      a.v_foto[2 * o + f] *= w;
    }
  if (!gpsins) return;
  for (size_t q = 0; q < a.ni; ++q)
    for (int c = 0; c < 3; ++c) {
      float w = a.w_ins[3 * q + c];
      // Component c of every unknown is three entries apart, so starting at c covers all nine
      // derivatives of that residual row.
      for (int i = c; i < 27; i += 3) a.der_ins[27 * q + i] *= w;
      a.v_ins[3 * q + c] *= w;
    }
}

}  // namespace

// Returns 1 when the objective grew or changed by less than 1 % of its present value. 100 after
// 100.5 gives 1, since 1 > 0.5; 100 after 110 gives 0, since the change of 10 is larger than 1.
uint32_t prueba_alterna(float objetivo, float anterior) {
  if (objetivo > anterior) return 1;
  return 0.01f * objetivo > std::fabs(anterior - objetivo) ? 1u : 0u;
}

namespace {

// The work arrays of the first GPS/INS parameter values: per set (and one
// more) whether it has values, its mean attitude difference and its weight,
// the same gathered per INS group, the summed times per INS group, and sums.
struct TrabajoGpsIns {
  uint8_t* con_valores = nullptr;
  double (*angulos)[3] = nullptr;
  float (*pesos)[3] = nullptr;
  double (*lista_g)[3] = nullptr;
  float (*pesos_g)[3] = nullptr;
  double* tiempos = nullptr;
  // Scratch shared by the shift and drift estimates, each of which clears it before use. Nothing
  // in it survives from one to the other.
  double* sumas = nullptr;  // 4 (ns + 1) sums

  // All pointers start null, so after a partial failure the destructor meets only real allocations
  // or null. The extra element avoids zero-sized requests. tiempos must start at zero because
  // montajes_ins adds to it without clearing it.
  bool reserva(uint32_t ns, uint32_t grupos_ins) {
    con_valores = static_cast<uint8_t*>(bv_malloc(size_t{ns} + 1));
    angulos = static_cast<double(*)[3]>(bv_malloc((size_t{ns} + 1) * sizeof(double[3])));
    pesos = static_cast<float(*)[3]>(bv_malloc((size_t{ns} + 1) * sizeof(float[3])));
    lista_g = static_cast<double(*)[3]>(bv_malloc((size_t{ns} + 1) * sizeof(double[3])));
    pesos_g = static_cast<float(*)[3]>(bv_malloc((size_t{ns} + 1) * sizeof(float[3])));
    tiempos = static_cast<double*>(bv_calloc(size_t{grupos_ins} + 1, sizeof(double)));
    sumas = static_cast<double*>(bv_calloc(4 * (size_t{ns} + 1), sizeof(double)));
    return con_valores && angulos && pesos && tiempos && sumas && lista_g && pesos_g;
  }
  ~TrabajoGpsIns() {
    bv_free(con_valores), bv_free(angulos), bv_free(pesos), bv_free(tiempos), bv_free(sumas);
    bv_free(lista_g), bv_free(pesos_g);
  }
};

// The kind of a set's GPS (INS) triples, 0 without GPS (INS).
uint32_t triples_gps(const DatosNavegacion& v, uint32_t s) {
  return v.grupos[s].con_gps ? triples_tipo(v.grupos[s].tipo_gps) : 0u;
}
uint32_t triples_ins(const DatosNavegacion& v, uint32_t s) {
  return v.grupos[s].con_ins ? triples_tipo(v.grupos[s].tipo_ins) : 0u;
}

// The sets given approximate values, and a member whose representative has
// values takes them (never mixes raw sums into them).
void valores_dados_y_de_representantes(DatosNavegacion& v, uint8_t* con_valores) {
  uint32_t ns = v.n_grupos;
  // A null list or a negative entry means no given values. A marked set is left out of the later
  // estimates, though its shift and drift are still taken out of its misclosures.
  for (uint32_t s = 0; s < ns; ++s) con_valores[s] = v.conjuntoAproximado && v.conjuntoAproximado[s] >= 0;
  for (uint32_t s = 0; s < ns; ++s) {
    if (con_valores[s]) continue;
    GrupoNAV& g = v.grupos[s];
    uint32_t rg = g.con_gps && v.grupoGPS[s] != kNinguno ? v.primero_grupo_gps[v.grupoGPS[s]] : kNinguno;
    uint32_t ri = g.con_ins && v.grupoINS[s] != kNinguno ? v.primero_grupo_ins[v.grupoINS[s]] : kNinguno;
    bool toma = false;
    if (rg != kNinguno && rg != s && con_valores[rg]) {
      std::memcpy(g.desplazamiento, v.grupos[rg].desplazamiento, sizeof g.desplazamiento);
      std::memcpy(g.deriva, v.grupos[rg].deriva, sizeof g.deriva);
      toma = true;
    }
    if (ri != kNinguno && ri != s && con_valores[ri]) {
      std::memcpy(g.montaje, v.grupos[ri].montaje, sizeof g.montaje);
      std::memcpy(g.deriva_ins, v.grupos[ri].deriva_ins, sizeof g.deriva_ins);
      toma = true;
    }
    if (toma) con_valores[s] = 1;
  }
}

// Representatives without values start from zero.
void representantes_desde_cero(const DatosAjuste& a, DatosNavegacion& v, const uint8_t* con_valores) {
  // desplazamientos_gps adds the members' sums straight into the representative's shift, so
  // anything left there would bias the group mean.
  for (uint32_t gs = 0; gs < a.G; ++gs) {
    uint32_t r = v.primero_grupo_gps[gs];
    if (r == kNinguno || con_valores[r]) continue;
    GrupoNAV& g = v.grupos[r];
    std::memset(g.desplazamiento, 0, sizeof g.desplazamiento);
    std::memset(g.deriva, 0, sizeof g.deriva);
    std::memset(g.montaje, 0, sizeof g.montaje);
    std::memset(g.deriva_ins, 0, sizeof g.deriva_ins);
    if (v.forzado_gps[r]) std::memset(g.antena, 0, sizeof g.antena);
  }
}

// GPS misclosures with the observation's own antenna offset.
void discrepancias_gps(DatosAjuste& a, const DatosNavegacion& v, const DatosModelo& m) {
  for (uint32_t k = 0; k < a.ng; ++k) {
    const ObservacionGPS& ob = v.gpss[k];
    float* vv = a.v_gps + 3 * size_t{k};
    double* A = a.antena + 3 * size_t{k};
    // A zero misclosure lets the shift sums run over the whole set without testing each
    // observation; the divisor counts only those with GPS.
    if (!ob.con_gps) {
      vv[0] = vv[1] = vv[2] = 0;
      continue;
    }
    const RegistroCentro& ct = m.centros[v.centroGps[k]];
    for (int c = 0; c < 3; ++c) {
      // Adds the antenna offset, turned by the transpose of R, to the projection centre. R is
      // stored by rows, so entries c, 3 + c and 6 + c are its column c. Indexing from &ct.X
      // requires X, Y and Z to stay adjacent in the record.
      A[c] = (&ct.X)[c] + ct.R[c] * ob.antena[0] + ct.R[3 + c] * ob.antena[1] + ct.R[6 + c] * ob.antena[2];
      vv[c] = static_cast<float>(ob.posicion[c] - A[c]);
    }
  }
}

// GPS shift: the mean misclosure of the set, or of the group.
void desplazamientos_gps(const DatosAjuste& a, DatosNavegacion& v, TrabajoGpsIns& t) {
  uint32_t ns = v.n_grupos;
  const uint8_t* con_valores = t.con_valores;
  std::memset(t.sumas, 0, 4 * (size_t{ns} + 1) * sizeof(double));
  for (uint32_t s = 0; s < ns; ++s) {
    if (triples_gps(v, s) < 1 || con_valores[s]) continue;
    double suma[3] = {0, 0, 0};
    for (uint32_t k = inicio_conjunto(v, s); k < v.acumulado[s]; ++k)
      for (int c = 0; c < 3; ++c) suma[c] += a.v_gps[3 * size_t{k} + c];
    uint32_t r = v.primero_grupo_gps[v.grupoGPS[s]];
    // Equal counts mean this set holds all of the group's GPS observations, so its mean is final.
    // Otherwise the raw sum goes to the representative and is divided in the next loop: sums of 4
    // over 2 observations and 11 over 3 give 15 / 5 = 3.
    if (v.obs_con_gps[s] == v.obs_grupo_gps[v.grupoGPS[s]]) {
      for (int c = 0; c < 3; ++c) v.grupos[s].desplazamiento[c] = v.obs_con_gps[s] ? suma[c] / v.obs_con_gps[s] : 0.0;
    } else {
      for (int c = 0; c < 3; ++c) v.grupos[r].desplazamiento[c] += suma[c];
    }
  }
  for (uint32_t gs = 0; gs < a.G; ++gs) {
    uint32_t r = v.primero_grupo_gps[gs];
    if (r == kNinguno || con_valores[r] || triples_gps(v, r) < 1 || v.obs_con_gps[r] == v.obs_grupo_gps[gs]) continue;
    for (int c = 0; c < 3; ++c) v.grupos[r].desplazamiento[c] /= v.obs_grupo_gps[gs] ? v.obs_grupo_gps[gs] : 1;
    for (uint32_t s = 0; s < ns; ++s)
      if (s != r && v.grupoGPS[s] == gs && triples_gps(v, s) >= 1 && !con_valores[s])
        std::memcpy(v.grupos[s].desplazamiento, v.grupos[r].desplazamiento, sizeof(double) * 3);
  }
}

// A set's shift (or drift times the time) moved out of its misclosures into the antenna positions.
void quita_de_discrepancias(DatosAjuste& a, const DatosNavegacion& v, uint32_t s, const double* d, bool por_tiempo) {
  for (uint32_t k = inicio_conjunto(v, s); k < v.acumulado[s]; ++k) {
    if (!v.gpss[k].con_gps) continue;
    double f = por_tiempo ? v.gpss[k].tiempo : 1.0;
    for (int c = 0; c < 3; ++c) {
      // What is added to the antenna position is subtracted from the misclosure, so the two still
      // add up to the observed position and the next estimate sees only what remains.
      a.antena[3 * size_t{k} + c] += f * d[c];
      a.v_gps[3 * size_t{k} + c] -= static_cast<float>(f * d[c]);
    }
  }
}

// GPS drift by regression of the misclosures on the time, per set or per group.
void derivas_gps(const DatosAjuste& a, DatosNavegacion& v, TrabajoGpsIns& t) {
  uint32_t ns = v.n_grupos;
  const uint8_t* con_valores = t.con_valores;
  double* tt_grupo = t.sumas;                 // per GPS group: sum t^2
  // The buffer of 4 (ns + 1) is split into one value per group and three per set. With ns = 4, tv
  // starts at 5, and component 1 of set 2 is at 5 + 7 = 12.
  double* tv = t.sumas + (size_t{ns} + 1);    // per set: sum t v (3 each)
  std::memset(t.sumas, 0, 4 * (size_t{ns} + 1) * sizeof(double));
  for (uint32_t s = 0; s < ns; ++s) {
    if (triples_gps(v, s) != 2 || con_valores[s]) continue;
    for (uint32_t k = inicio_conjunto(v, s); k < v.acumulado[s]; ++k) {
      if (!v.gpss[k].con_gps) continue;
      double tiempo = v.gpss[k].tiempo;
      if (v.grupoGPS[s] < ns) tt_grupo[v.grupoGPS[s]] += tiempo * tiempo;
      for (int c = 0; c < 3; ++c) tv[3 * size_t{s} + c] += tiempo * a.v_gps[3 * size_t{k} + c];
    }
  }
  for (uint32_t s = 0; s < ns; ++s) {
    if (triples_gps(v, s) != 2 || con_valores[s]) continue;
    uint32_t gs = v.grupoGPS[s], r = v.primero_grupo_gps[gs];
    // The shift is already out of the misclosures, so the drift is the slope of a line through the
    // origin, sum t v / sum t^2. Times 1 and 2 with misclosures 0.5 and 1 give 2.5 / 5 = 0.5.
    double tt = gs < ns ? tt_grupo[gs] : 0;
    if (v.obs_con_gps[s] == v.obs_grupo_gps[gs]) {
      if (tt > 0)
        for (int c = 0; c < 3; ++c) v.grupos[s].deriva[c] = tv[3 * size_t{s} + c] / tt;
    } else if (s != r) {
      // Each set's own products were completed in the previous loop, so members can be added to
      // the representative in any order.
      for (int c = 0; c < 3; ++c) tv[3 * size_t{r} + c] += tv[3 * size_t{s} + c];
    }
  }
  for (uint32_t gs = 0; gs < a.G; ++gs) {
    uint32_t r = v.primero_grupo_gps[gs];
    if (r == kNinguno || con_valores[r] || triples_gps(v, r) != 2 || v.obs_con_gps[r] == v.obs_grupo_gps[gs]) continue;
    double tt = gs < ns ? tt_grupo[gs] : 0;
    if (!(tt > 0)) continue;  // one distinct time: the drift stays 0
    for (int c = 0; c < 3; ++c) v.grupos[r].deriva[c] = tv[3 * size_t{r} + c] / tt;
    for (uint32_t s = 0; s < ns; ++s)
      if (s != r && v.grupoGPS[s] == gs && triples_gps(v, s) == 2 && !con_valores[s])
        std::memcpy(v.grupos[s].deriva, v.grupos[r].deriva, sizeof(double) * 3);
  }
}

// INS mounting from the mean attitude difference of the set, or of its group
// (the sets' means weighted by their counts). False when memory ran out.
bool montajes_ins(const DatosAjuste& a, DatosNavegacion& v, const DatosModelo& m, TrabajoGpsIns& t) {
  uint32_t ns = v.n_grupos;
  const uint8_t* con_valores = t.con_valores;
  for (uint32_t s = 0; s < ns; ++s) {
    GrupoNAV& g = v.grupos[s];
    if (!g.con_ins || con_valores[s]) continue;
    uint32_t n = 0, k0 = inicio_conjunto(v, s);
    double(*lista)[3] = static_cast<double(*)[3]>(bv_malloc((size_t{v.acumulado[s] - k0} + 1) * sizeof(double[3])));
    if (lista == nullptr) return false;
    for (uint32_t k = k0; k < v.acumulado[s]; ++k) {
      const ObservacionGPS& ob = v.gpss[k];
      if (!ob.con_ins) continue;
      double Q[9];
      multiplica_3x3_traspuesta(ob.actitud, m.centros[v.centroGps[k]].R, Q);
      Gmatriz_ωφκ_seg(lista[n++], Q);
      // Summed per group while the observations are at hand; derivas_ins later divides by the
      // group's count to centre the time.
      if (v.grupoINS[s] != kNinguno) t.tiempos[v.grupoINS[s]] += ob.tiempo;
    }
    if (n > 0) {
      double med[3];
      Gmedio(med, lista, n);
      std::memcpy(t.angulos[s], med, sizeof med);
      const double sc[6] = {std::sin(med[0]), std::cos(med[0]), std::sin(med[1]),
                            std::cos(med[1]), std::sin(med[2]), std::cos(med[2])};
      MatrizRotGT_ωφκ(sc, g.montaje);
      // Only an unset axis code is filled in, from the kappa of the mounting just found. A code
      // that was supplied is kept.
      if (v.codigoEjes[s] == 0 || v.codigoEjes[s] == kNinguno)
        v.codigoEjes[s] = codigo_ejes_de_kappa(kappa_de_matriz(g.montaje));
    }
    // The observation count becomes the weight of this set's mean in the group average, so sets
    // with 2 and 8 observations count 2 to 8.
    for (int c = 0; c < 3; ++c) t.pesos[s][c] = static_cast<float>(n);
    bv_free(lista);
  }
  for (uint32_t gi = 0; gi < a.I; ++gi) {
    uint32_t r = v.primero_grupo_ins[gi];
    // A group whose observations all lie in the representative already has its mounting from the
    // loop above. Only groups spread over several sets need the weighted mean, which then replaces
    // each member's own.
    if (r == kNinguno || con_valores[r] || triples_ins(v, r) < 1 || v.obs_con_ins[r] == v.obs_grupo_ins[gi]) continue;
    uint32_t n = 0;
    for (uint32_t s = 0; s < ns; ++s)
      if (v.grupoINS[s] == gi && v.grupos[s].con_ins && !con_valores[s] && v.obs_con_ins[s] > 0) {
        std::memcpy(t.lista_g[n], t.angulos[s], sizeof t.angulos[s]);
        std::memcpy(t.pesos_g[n], t.pesos[s], sizeof t.pesos[s]);
        ++n;
      }
    if (n == 0) continue;
    double med[3];
    Gmedio_pesos(med, t.lista_g, n, t.pesos_g);
    const double sc[6] = {std::sin(med[0]), std::cos(med[0]), std::sin(med[1]),
                          std::cos(med[1]), std::sin(med[2]), std::cos(med[2])};
    MatrizRotGT_ωφκ(sc, v.grupos[r].montaje);
    for (uint32_t s = 0; s < ns; ++s)
      if (s != r && v.grupoINS[s] == gi && triples_ins(v, s) >= 1 && !con_valores[s])
        std::memcpy(v.grupos[s].montaje, v.grupos[r].montaje, sizeof(double) * 9);
  }
  return true;
}

// INS drift: the Cayley vectors of the attitude differences regressed on the
// centred time; the mounting then holds the drift's turn at the mean time.
void derivas_ins(DatosNavegacion& v, const DatosModelo& m, const TrabajoGpsIns& t) {
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    GrupoNAV& g = v.grupos[s];
    if (triples_ins(v, s) != 2 || t.con_valores[s]) continue;
    uint32_t gi = v.grupoINS[s];
    double tm = v.obs_grupo_ins[gi] ? t.tiempos[gi] / v.obs_grupo_ins[gi] : 0.0;
    double tt = 0, tg[3] = {0, 0, 0};
    for (uint32_t k = inicio_conjunto(v, s); k < v.acumulado[s]; ++k) {
      const ObservacionGPS& ob = v.gpss[k];
      if (!ob.con_ins) continue;
      double P[9], Q[9];
      multiplica_3x3_traspuesta(ob.actitud, m.centros[v.centroGps[k]].R, P);
      multiplica_3x3_traspuesta(P, g.montaje, Q);
      // Scales the antisymmetric part of Q into a Cayley vector of length 2 tan(angle / 2), close
      // to the angle itself when small. The identity has trace 3, giving sq = 0.5. The formula
      // breaks down near a half turn, where 1 + trace reaches zero, so the mounting must be
      // removed first.
      double sq = 1.0 / ((1.0 + Q[0] + Q[4] + Q[8]) * 0.5);
      double gv[3] = {sq * (Q[7] - Q[5]), sq * (Q[2] - Q[6]), sq * (Q[3] - Q[1])};
      // Times are centred on the group's mean. When the set is the whole group these values sum to
      // zero, and a constant attitude offset drops out of the slope.
      double tau = ob.tiempo - tm;
      tt += tau * tau;
      for (int c = 0; c < 3; ++c) tg[c] += tau * gv[c];
    }
    if (!(tt > 0)) continue;  // a single time carries no drift
    for (int c = 0; c < 3; ++c) g.deriva_ins[c] = tg[c] / tt;
    double t0[3] = {tm * g.deriva_ins[0], tm * g.deriva_ins[1], tm * g.deriva_ins[2]}, E[9], M[9];
    MatrizRot_26(t0, E);
    // E is read by columns, so its transpose multiplies the mounting. This refers the mounting to
    // time zero, while the estimate above was an average around tm.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) M[3 * i + j] = E[i] * g.montaje[j] + E[3 + i] * g.montaje[3 + j] + E[6 + i] * g.montaje[6 + j];
    std::memcpy(g.montaje, M, sizeof M);
  }
}

}  // namespace

Fin aproximaciones_gpsins(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  DatosNavegacion& v = e.modelo.navegacion;
  const DatosModelo& m = e.modelo.bloque;
  if (log_detalle(e, kLogAlterno)) log_texto(e, "Cálculo de valores aproximados para los parámetros GPS/INS\n");
  TrabajoGpsIns t;
  if (!t.reserva(v.n_grupos, a.I)) return Fin::kMemoria;
  valores_dados_y_de_representantes(v, t.con_valores);
  representantes_desde_cero(a, v, t.con_valores);
  discrepancias_gps(a, v, m);
  desplazamientos_gps(a, v, t);
  // The shift has to leave the misclosures before derivas_gps runs, because that regression has no
  // constant term and would take a leftover shift for drift.
  for (uint32_t s = 0; s < v.n_grupos; ++s)
    if (triples_gps(v, s) >= 1) quita_de_discrepancias(a, v, s, v.grupos[s].desplazamiento, false);
  derivas_gps(a, v, t);
  for (uint32_t s = 0; s < v.n_grupos; ++s)
    if (triples_gps(v, s) == 2) quita_de_discrepancias(a, v, s, v.grupos[s].deriva, true);
  if (!montajes_ins(a, v, m, t)) return Fin::kMemoria;
  derivas_ins(v, m, t);
  // Comes after montajes_ins, which may have just filled in axis codes that this rule tests.
  regla_giro(e);
  convierte_tipo0(e);
  return Fin::kSigue;
}

Fin fase_ajuste_alterno(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  DatosNavegacion& v = e.modelo.navegacion;
  a.giro_ejes = 0;
  bool nav = e.modelo.datum.filas_navegacion != 0;
  // A continued run does no alternating passes. With complete sets it only converts attitudes and
  // applies the axis rule; otherwise it estimates the GPS/INS values, provided there are
  // navigation rows.
  bool continuacion = e.aproximados.modo_sistema == 1;
  if (continuacion) {
    if (v.conjuntosCompletos) {
      convierte_tipo0(e);
      regla_giro(e);
      return Fin::kSigue;
    }
    if (!nav) return Fin::kSigue;
    return aproximaciones_gpsins(e);
  }
  progreso(e, e.mensajes[kMensajeAjusteAlterno]);
  if (e.log != nullptr && e.detalle_log != 0) log_texto(e, "\nComienzo del ajuste alterno\n");
  DatosConjunto& j = a.conj;
  EstadoIteracion& it = j.it;
  it = EstadoIteracion{};
  uint32_t primera = kNinguno;  // the first GPS/INS iteration
  uint32_t i = 0;
  for (;; ++i) {
    it.total = i;
    // Pass 0 uses images and control alone. primera becomes 1 at its end, so GPS/INS joins on pass
    // 1, an odd one, and first affects the photographs on pass 2.
    bool gpsins = nav && primera != kNinguno && i >= primera;
    if (nav && i == primera) {
      Fin f = aproximaciones_gpsins(e);
      if (f != Fin::kSigue) return f;
    }
    // Linearisation.
    evalua_filas_imagen(e, false);
    evalua_filas_apoyo(e);
    if (gpsins) {
      // aproximaciones_gpsins has just left v_gps reduced by the new shifts and drifts, so on this
      // pass the GPS rows are not evaluated again; only observations without GPS are set to zero.
      if (i == primera) {
        for (uint32_t k = 0; k < a.ng; ++k)
          if (!v.gpss[k].con_gps) a.v_gps[3 * k] = a.v_gps[3 * k + 1] = a.v_gps[3 * k + 2] = 0;
      } else {
        evalua_filas_gps(e);
      }
      evalua_filas_ins(e);
    }
    if (primera == kNinguno) primera = i + 1;
    if (i >= 4) {
      it.objetivo = objetivo_alterno(e, gpsins);
      if (comprueba_cancelacion() != 0) return aborto_usuario(e, u"aj_alterno");
      if (!std::isfinite(it.objetivo)) return error_de_ajuste(e, false);
      if (i >= 6) {
        // Compares with the objective two passes back, which followed the same kind of step.
        // Passes 4 and 5 only fill par, and pass 6 makes the first comparison.
        uint32_t p = i % 2;
        uint32_t bandera = prueba_alterna(it.objetivo, it.par[p]);
        if (p == 1)
          it.B = bandera;
        else
          it.A = bandera;
        // Both parities must have settled in their latest test, so pass 7 is the earliest stop.
        // Leaving here, before pondera and the step, means the last objective belongs to the final
        // parameters.
        if ((it.A && it.B) || i >= kMaximoAlterno) break;
      }
      it.par[i % 2] = it.objetivo;
    }
    pondera(e, gpsins);
    bool ok = true;
    if (i % 2 == 1) {
      ok = paso_puntos(e);
      // Points and navigation groups share no rows, since points enter image and control rows and
      // groups enter GPS and INS rows. Both can therefore be solved from the same linearisation.
      if (ok && gpsins && a.t > 0) {
        paso_grupos_gps(e);
        ok = paso_grupos_ins(e);
      }
    } else {
      ok = paso_fotos(e, gpsins);
    }
    if (!ok) return error_de_ajuste(e, false);
  }
  if (log_detalle(e, kLogAlterno)) log_texto(e, "Fin del ajuste alterno\n");
  // Running into the limit is not an error: it is recorded in the register and the run goes on
  // with the values reached.
  if (i >= kMaximoAlterno) e.registro.palabras[kPalabraIteraciones] = 1;
  refresca_elementos_grafico(e);
  return Fin::kSigue;
}

}  // namespace blockadj
