// Redundancy numbers and cofactor blocks (redundancia.h).
#include "redundancia/redundancia.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "ecuaciones/ecuaciones_observacion.h"
#include "gpsins/modelo_gpsins.h"
#include "normales/normales.h"
#include "preparacion/reserva_arreglos.h"

namespace blockadj {
namespace {

// Turns the factorised normal equations into a redundancy term for the photo, control, GPS and INS
// components. The order is fixed: the selected inverse first, then the point blocks built from it,
// then the terms, which read both. The stages communicate through the arrays in a.conj, which are
// allocated once and refilled after a new factorisation. etapa_redundancia runs the whole chain
// and stops at the first failure.
constexpr double kUmbralRedundancia = 1e-10;
constexpr float kTerminoMinimo = 1e-5f;  // bits 0x3727C5AC: the weight floors test it by equality

// Continuous at the threshold, since sqrt(1e-10) is 1e-5. An r of 0.25 gives 0.5; an r of 0, or
// one pushed slightly negative by rounding, gives 1e-5 and never reaches the square root.
float termino(double r) { return r > kUmbralRedundancia ? static_cast<float>(std::sqrt(r)) : kTerminoMinimo; }

// S(i, j) (6 x 6, rows = unknowns of i) from the selected inverse.
void bloque_inverso(const DatosAjuste& a, uint32_t i, uint32_t j, double S[36]) {
  const DatosConjunto& c = a.conj;
  if (i == j) {
    std::memcpy(S, c.inversa_diagonal + 36 * size_t{i}, 36 * sizeof(double));
    return;
  }
  // A pair is stored once, under its lower index, so the lookup orders the two first.
  uint32_t lo = i < j ? i : j, hi = i < j ? j : i;
  uint32_t q0 = c.inicio_vecinos[lo], q1 = c.inicio_vecinos[lo + 1];
  // The pair must be linked: the search ends at the first neighbour not below hi and does not test
  // that it equals hi. With neighbours 3, 7, 9 and hi = 7 it ends at position 1.
  while (q0 < q1) {  // binary search: the neighbours increase
    uint32_t q = q0 + (q1 - q0) / 2;
    if (c.vecinos[q] < hi)
      q0 = q + 1;
    else
      q1 = q;
  }
  const double* B = c.s.bloques_acoplamiento + 36 * size_t{c.bloque_par[q0]};  // S(hi, lo), rows = hi
  if (i == hi) {
    std::memcpy(S, B, 36 * sizeof(double));
  } else {
    // The inverse is symmetric, so S(lo, hi) is the transpose of the stored S(hi, lo).
    for (int r = 0; r < 6; ++r)
      for (int col = 0; col < 6; ++col) S[6 * r + col] = B[6 * col + r];
  }
}

}  // namespace

int32_t inversa_seleccionada(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  SistemaBloques& s = j.s;
  if (s.inversa_vigente) return kSolverBien;
  if (j.inversa_diagonal == nullptr && !pide(e, j.inversa_diagonal, 36 * size_t{a.n})) return kSolverSinMemoria;
  // invierte works in place on this array, so it needs a fresh copy of the pivots for each
  // factorisation; the solver's own diagonal blocks stay as they are.
  std::memcpy(j.inversa_diagonal, s.bloques_diagonales, 36 * size_t{a.n} * sizeof(double));
  int32_t r = j.op.invierte(&s, j.inversa_diagonal);
  if (r != kSolverBien) return r;
  // Without navigation parameters there is no border to read cofactors from.
  if (a.t == 0) return kSolverBien;
  const DatosNavegacion& v = e.modelo.navegacion;
  size_t m = s.m;
  if (j.var_gps[0] == nullptr && a.G > 0)
    for (double*& x : j.var_gps)
      if (!pide(e, x, 3 * size_t{a.G})) return kSolverSinMemoria;
  for (uint32_t g = 0; g < a.G; ++g) {
    uint32_t T = triples_tipo(v.tipo_grupo_gps[g]);
    if (T == 0 || a.primero_gps[g] == kNinguno) continue;
    // The parameters of a group lie in consecutive triples, the constant part first and then the
    // time-dependent one. With primero_gps = 4, P is 12: the constants are rows 12 to 14 and the
    // drifts rows 15 to 17.
    size_t P = 3 * size_t{a.primero_gps[g]};
    for (int c = 0; c < 3; ++c) {
      // Only same-axis cofactors are kept: [0] constant with constant, [1] constant with drift,
      // [2] drift with drift. The GPS terms need no others, as each observed coordinate involves
      // one axis.
      j.var_gps[0][3 * g + c] = s.orla_nav[m * (P + c) + P + c];
      if (T == 2) {
        j.var_gps[1][3 * g + c] = s.orla_nav[m * (P + c) + P + 3 + c];
        j.var_gps[2][3 * g + c] = s.orla_nav[m * (P + 3 + c) + P + 3 + c];
      }
    }
  }
  // The INS group blocks hold the group's cofactors from here on (every new inverse).
  for (uint32_t g = 0; g < a.I && a.grupo_ins; ++g) {
    uint32_t T = triples_tipo(v.tipo_grupo_ins[g]);
    if (T == 0 || a.primero_ins[g] == kNinguno) continue;
    // The attitude angles mix the axes, so the full n x n block is taken, 6 x 6 for T = 2.
    size_t P = 3 * size_t{a.primero_ins[g]}, n = 3 * T;
    for (size_t r2 = 0; r2 < n; ++r2)
      for (size_t c = 0; c < n; ++c) a.grupo_ins[g][n * r2 + c] = s.orla_nav[m * (P + r2) + P + c];
  }
  return kSolverBien;
}

bool bloques_cofactor_puntos(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  const DatosDatum& d = e.modelo.datum;
  size_t k = a.k;
  // The blocks are kept between calls, so later iterations only refill them.
  if (j.P == nullptr && !pide(e, j.P, 18 * size_t{a.no})) return false;
  if (j.S_pp == nullptr && !pide(e, j.S_pp, 9 * size_t{a.np})) return false;
  if (k > 0 && j.X_p == nullptr && !pide(e, j.X_p, 3 * k * a.np)) return false;
  const double* Qa = j.s.orla_autocal;
  double S[36];
  for (uint32_t p = 0; p < a.np; ++p) {
    const IncidenciaPunto* rayos = d.PuntoM_en_CentroProy + d.Ppios_PuntoM_en_CP[p];
    const double* T2 = k ? j.T2 + 3 * k * p : nullptr;
    double* X = k ? j.X_p + 3 * k * p : nullptr;
    // X_p starts as Q_auto T2. This assignment overwrites the values of the previous call; the ray
    // loop below then adds the photograph part.
    if (X) {
      for (size_t t = 0; t < k; ++t)
        for (int c = 0; c < 3; ++c) {
          double x = 0;
          for (size_t u = 0; u < k; ++u) x += Qa[k * t + u] * T2[3 * u + c];
          X[3 * t + c] = x;
        }
    }
    // The ray list of a point ends at an entry with kNinguno, not at a count.
    for (uint32_t r = 0; rayos[r].observacion != kNinguno; ++r) {
      uint32_t o = rayos[r].observacion, i = rayos[r].centro;
      double* Po = j.P + 18 * size_t{o};
      // P_o is summed over all rays of the point, so the old contents must go first.
      std::memset(Po, 0, 18 * sizeof(double));
      // P_o = sum over the rays b of S(i, b) T_b. Each ray is combined with every ray of the same
      // point, itself included, so a point with 5 rays costs 25 block products.
      for (uint32_t b = 0; rayos[b].observacion != kNinguno; ++b) {
        bloque_inverso(a, i, rayos[b].centro, S);
        const double* Tb = j.T + 18 * size_t{rayos[b].observacion};
        for (int f = 0; f < 6; ++f)
          for (int c = 0; c < 3; ++c) {
            double x = 0;
            for (int l = 0; l < 6; ++l) x += S[6 * f + l] * Tb[3 * l + c];
            Po[3 * f + c] += x;
          }
      }
      if (k > 0) {
        // The photograph and self-calibration unknowns are correlated through A(i): its transpose
        // times T2 completes P_o, and A(i) T_o adds this ray's share to X_p.
        const double* A = j.s.filas_autocal + 6 * size_t{i} * k;  // A(i): k rows of 6
        const double* To = j.T + 18 * size_t{o};
        for (int f = 0; f < 6; ++f)
          for (int c = 0; c < 3; ++c) {
            double x = 0;
            for (size_t t = 0; t < k; ++t) x += A[6 * t + f] * T2[3 * t + c];
            Po[3 * f + c] += x;
          }
        for (size_t t = 0; t < k; ++t)
          for (int c = 0; c < 3; ++c) {
            double x = 0;
            for (int f = 0; f < 6; ++f) x += A[6 * t + f] * To[3 * f + c];
            X[3 * t + c] += x;
          }
      }
    }
    // S_pp = N^-1 + sum T_o^T P_o + T2^T X_p.
    double* Sp = j.S_pp + 9 * size_t{p};
    std::memcpy(Sp, a.bloques_puntos + 9 * size_t{p}, 9 * sizeof(double));
    // A second pass over the rays is needed because X_p is complete only after the first one. Just
    // the upper triangle is summed here.
    for (uint32_t r = 0; rayos[r].observacion != kNinguno; ++r) {
      const double* To = j.T + 18 * size_t{rayos[r].observacion};
      const double* Po = j.P + 18 * size_t{rayos[r].observacion};
      for (int c1 = 0; c1 < 3; ++c1)
        for (int c2 = c1; c2 < 3; ++c2) {
          double x = 0;
          for (int f = 0; f < 6; ++f) x += To[3 * f + c1] * Po[3 * f + c2];
          Sp[3 * c1 + c2] += x;
        }
    }
    if (k > 0)
      for (int c1 = 0; c1 < 3; ++c1)
        for (int c2 = c1; c2 < 3; ++c2) {
          double x = 0;
          for (size_t t = 0; t < k; ++t) x += T2[3 * t + c1] * X[3 * t + c2];
          Sp[3 * c1 + c2] += x;
        }
    // Mirrors the upper triangle, elements 1, 2 and 5, into 3, 6 and 7; the term computation reads
    // the full matrix.
    Sp[3] = Sp[1], Sp[6] = Sp[2], Sp[7] = Sp[5];
  }
  return true;
}

void calcula_redundancias(EstadoAjuste& e, bool solo_fotos, double sumas[4]) {
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  const DatosDatum& d = e.modelo.datum;
  const DatosNavegacion& v = e.modelo.navegacion;
  // ka is the number of self-calibration terms that take part, but the arrays keep their layout
  // for k terms, so strides use k even when ka is 0.
  size_t k = a.k, ka = j.it.autocal_activa ? k : 0;
  const double* Qa = j.s.orla_autocal;
  // Without the heavy-control option, the known coordinates of control points are held fixed
  // rather than weighted.
  bool fijo = (e.opciones & kOpcionApoyoPesado) == 0;
  // Photo coordinates.
  double suma = 0;
  for (size_t o = 0; o < a.no; ++o) {
    const ObservacionTabla& ob = d.observaciones[o];
    const double* Sii = j.inversa_diagonal + 36 * size_t{ob.centro};
    const double* A = k ? j.s.filas_autocal + 6 * size_t{ob.centro} * k : nullptr;
    const double* Po = j.P + 18 * o;
    const double* Sp = j.S_pp + 9 * size_t{ob.punto};
    const double* X = k ? j.X_p + 3 * k * ob.punto : nullptr;
    // A point fixed in all three coordinates contributes no unknowns, so its blocks are left out
    // of q.
    bool parte_punto = !(fijo && bits_apoyo(e, ob.punto) == 7);
    for (int f = 0; f < 2; ++f) {
      const float* af = a.der_eo + 12 * o + 6 * f;
      const float* bf = a.der_pt + 6 * o + 3 * f;
      const float* sf = ka ? a.der_autocal + 2 * k * o + k * f : nullptr;
      // q = d Q d^T, built by blocks: each loop below forms one part of Q d^T (photograph,
      // self-calibration, point) and multiplies it by the matching part of d.
      double q = 0;
      for (int r = 0; r < 6; ++r) {
        double x = 0;
        for (int l = 0; l < 6; ++l) x += Sii[6 * r + l] * af[l];
        for (size_t t = 0; t < ka; ++t) x += A[6 * t + r] * sf[t];
        if (parte_punto)
          for (int c = 0; c < 3; ++c) x += Po[3 * r + c] * bf[c];
        q += af[r] * x;
      }
      for (size_t t = 0; t < ka; ++t) {
        double x = 0;
        for (int l = 0; l < 6; ++l) x += A[6 * t + l] * af[l];
        for (size_t s2 = 0; s2 < ka; ++s2) x += Qa[k * t + s2] * sf[s2];
        if (parte_punto)
          for (int c = 0; c < 3; ++c) x += X[3 * t + c] * bf[c];
        q += sf[t] * x;
      }
      if (parte_punto)
        for (int c = 0; c < 3; ++c) {
          double x = 0;
          for (int l = 0; l < 6; ++l) x += Po[3 * l + c] * af[l];
          for (size_t t = 0; t < ka; ++t) x += X[3 * t + c] * sf[t];
          for (int c2 = 0; c2 < 3; ++c2) x += Sp[3 * c + c2] * bf[c2];
          q += bf[c] * x;  // fixed components have b = 0
        }
      // With q = 0.36, r is 0.64 and the stored term 0.8. The group sum takes r itself, not the
      // floored term, so values at or below the threshold do not distort it.
      double r = 1.0 - q;
      suma += r;
      a.r_foto[2 * o + f] = termino(r);
    }
  }
  sumas[0] = suma;
  // On this exit sumas[1] to sumas[3] are left unwritten.
  if (solo_fotos) return;
  // Control.
  suma = 0;
  // Fixed control has no redundancy: the group sum is then 0 and r_apoyo is not touched.
  if (!fijo)
    for (uint32_t i = 0; i < a.nc; ++i) {
      uint32_t p = d.enlace_apoyo[i].punto;
      if (p == kNinguno || e.modelo.bloque.puntos[p].tipo == 0) continue;
      uint32_t t = e.apoyo.puntos.datos[i].tipo & 7u;
      for (int c = 0; c < 3; ++c) {
        double wc = a.w_apoyo[3 * i + c];
        // A control coordinate observes a single unknown, so q is its weight squared times the
        // diagonal element 0, 4 or 8 of S_pp.
        double r = 1.0 - wc * wc * j.S_pp[9 * size_t{p} + 4 * c];
        // The type bits say which coordinates are observed: with t = 3 the first two enter the
        // sum, while a term is stored for all three.
        if (t & (1u << c)) suma += r;
        a.r_apoyo[3 * i + c] = termino(r);
      }
    }
  sumas[1] = suma;
  sumas[2] = sumas[3] = 0;
  if (!d.filas_navegacion) return;
  // GPS.
  suma = 0;
  for (uint32_t st = 0; st < v.n_grupos; ++st) {
    const GrupoNAV& g = v.grupos[st];
    if (!g.con_gps) continue;
    uint32_t T = triples_tipo(g.tipo_gps);
    uint32_t grupo = v.grupoGPS[st];
    // acumulado holds running totals: with totals 4 and 9, the second group covers observations 4
    // to 8.
    for (uint32_t kg = st == 0 ? 0 : v.acumulado[st - 1]; kg < v.acumulado[st]; ++kg) {
      if (!v.gpss[kg].con_gps) continue;
      uint32_t i = v.centroGps[kg];
      uint32_t fijas = mascara_datum_foto(a, i);
      double t = v.gpss[kg].tiempo;
      // The links of a photograph run up to the last triple, so the group's link is counted back
      // from their end. With t = 6, primero_gps = 2 and an end of 10, L is 6, and the drift link
      // is 7.
      size_t L = T > 0 ? a.inicio_enlaces_nav[i + 1] - (a.t - a.primero_gps[grupo]) : 0;
      for (int c = 0; c < 3; ++c) {
        bool libre = !(fijas & (1u << c));
        // A coordinate fixed by the datum has no variance and no covariance with the group
        // parameters; only the parameter part remains.
        double q = libre ? j.inversa_diagonal[36 * size_t{i} + 7 * c] : 0.0;
        if (T >= 1) {
          q += (libre ? 2 * j.s.bloques_nav[18 * L + 7 * c] : 0.0) + j.var_gps[0][3 * grupo + c];
          // Variance of coordinate + constant + t * drift: the cross terms count twice and the
          // drift variance is multiplied by t squared.
          if (T == 2)
            q += t * ((libre ? 2 * j.s.bloques_nav[18 * (L + 1) + 7 * c] : 0.0) + 2 * j.var_gps[1][3 * grupo + c] +
                      t * j.var_gps[2][3 * grupo + c]);
        }
        // w2_gps enters once, being already squared, unlike w_apoyo above.
        double r = 1.0 - double{a.w2_gps[3 * size_t{kg} + c]} * q;
        suma += r;
        a.r_gps[3 * size_t{kg} + c] = termino(r);
      }
    }
  }
  sumas[2] = suma;
  // INS.
  suma = 0;
  if (a.ni > 0) {
    // Must precede the loop, which reads a.cof_ins. The casts only view the flat arrays as blocks
    // of 27, 36 and 18 elements.
    calcula_covarianza_actitud_ins(reinterpret_cast<double (*)[27]>(a.cof_ins), v.grupos, v.n_grupos, v.centroGps,
                                   reinterpret_cast<const float (*)[27]>(a.der_ins),
                                   reinterpret_cast<const double (*)[36]>(j.inversa_diagonal), v.grupoINS,
                                   reinterpret_cast<const double (*)[18]>(j.s.bloques_nav), a.inicio_enlaces_nav,
                                   a.primero_ins, a.t, a.grupo_ins);
    for (uint32_t q = 0; q < a.ni; ++q) {
      const ObservacionGPS& ob = v.gpss[v.lista_ins[q]];
      if (!ob.con_ins) continue;
      uint32_t T = triples_tipo(v.grupos[ob.conjunto].tipo_ins);
      const float* B = a.der_ins + 27 * size_t{q};
      const double* Z = a.cof_ins + 27 * size_t{q};
      for (int c = 0; c < 3; ++c) {
        double x = 0;
        // Three rows for the photograph angles and three for each parameter triple: 6 rows for T =
        // 1, 9 for T = 2.
        for (uint32_t jj = 0; jj < 3 * (T + 1); ++jj) x += double{B[3 * jj + c]} * Z[3 * jj + c];
        // Held at 0 before the sum, so a negative value from rounding does not reduce this group's
        // total, as it would in the others.
        double r = std::max(1.0 - x, 0.0);
        suma += r;
        a.r_ins[3 * size_t{q} + c] = termino(r);
      }
    }
  }
  sumas[3] = suma;
}

int32_t etapa_redundancia(EstadoAjuste& e) {
  int32_t r = inversa_seleccionada(e);
  if (r != kSolverBien) return r;
  if (!bloques_cofactor_puntos(e)) return kSolverSinMemoria;
  double s[4];
  calcula_redundancias(e, false, s);
  for (int g = 0; g < 4; ++g) e.ajuste.conj.it.redundancias[g] = static_cast<float>(s[g]);
  // Holds because solo_fotos was false above.
  e.ajuste.conj.redundancias_gps_ins_hechas = 1;
  return kSolverBien;
}

}  // namespace blockadj
