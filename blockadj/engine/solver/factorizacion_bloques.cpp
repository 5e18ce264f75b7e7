// Block LDL^T factorisation of the reduced normal equations
// (factorizacion_bloques.h): one template serves the plain and the
// level-limited variants through the profile policy of perfil_bloques.h.
#include "factorizacion_bloques.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "inversa_orla.h"
#include "memoria_solver.h"
#include "nucleos_bloques.h"
#include "perfil_bloques.h"
#include "pivotes_relativos.h"

using namespace solver_bloques;

namespace {

// Coupling blocks processed between two pump calls.
constexpr size_t kPrimerSondeoFactorizacion = 4000;
constexpr size_t kPasoSondeoSimple = 4000;
constexpr size_t kPasoSondeoNiveles = 4096;

// Work arrays of one factorisation, allocated before anything is changed.
struct Trabajo {
  double* diagonal = nullptr;     // diagonal as assembled: 6n photographs, then m, then k
  double* traspuesta = nullptr;   // 6 x (3c) and 6 x k transposed multiplier strips, then the
                                  // copies of row i's blocks that in-place storage needs
  double* orla = nullptr;         // m x k for invierte_orla
  ~Trabajo() {
    libera(diagonal);
    libera(traspuesta);
    libera(orla);
  }
};

template <bool kNiveles>
int32_t factoriza(SistemaBloques* s) {
  s->inversa_vigente = 0;
  const uint32_t n = s->n, m = s->m, k = s->k;
  const size_t N = n, M = m, K = k;
  const Perfil<kNiveles> perfil{*s};
  const int C1 = s->cota_factorizacion;

  Trabajo w;
  w.diagonal = reserva_doubles(6 * N + M + K);
  if (!w.diagonal) return kSolverSinMemoria;
  // In-place storage: the multipliers overwrite the blocks they come from,
  // so row i's blocks are copied aside before they are overwritten.
  const bool en_sitio = s->multiplicadores && s->multiplicadores == s->bloques_acoplamiento;
  const bool nav_en_sitio = m && s->multiplicadores_nav == s->bloques_nav;
  const bool auto_en_sitio = k && s->multiplicadores_autocal == s->filas_autocal;
  size_t fila_max = 0;
  if (en_sitio)
    for (uint32_t i = 0; i < n; ++i) fila_max = std::max<size_t>(fila_max, perfil.fin(i) - perfil.inicio(i));
  const size_t copia_filas = en_sitio ? 36 * fila_max : 0, copia_nav = nav_en_sitio ? 6 * M : 0,
               copia_auto = auto_en_sitio ? 6 * K : 0;
  w.traspuesta = reserva_doubles(6 * (M + K) + copia_filas + copia_nav + copia_auto);
  if (!w.traspuesta) return kSolverSinMemoria;
  if (m && k) {
    w.orla = reserva_doubles(M * K);
    if (!w.orla) return kSolverSinMemoria;
  }
  for (size_t i = 0; i < N; ++i)
    for (unsigned q = 0; q < 6; ++q) w.diagonal[6 * i + q] = s->bloques_diagonales[36 * i + 7 * q];
  for (size_t q = 0; q < M; ++q) w.diagonal[6 * N + q] = s->orla_nav[q * M + q];
  for (size_t q = 0; q < K; ++q) w.diagonal[6 * N + M + q] = s->orla_autocal[q * K + q];
  double* const nav_t = w.traspuesta;           // 6 x 3c(i)
  double* const auto_t = w.traspuesta + 6 * M;  // 6 x k
  double* const fila_O = auto_t + 6 * K;          // O(e) of row i (in place)
  double* const fila_N = fila_O + copia_filas;    // N(i) (in place)
  double* const fila_F = fila_N + copia_nav;      // F(i) (in place)

  size_t umbral = kPrimerSondeoFactorizacion;
  double Et[36], Ot[36];

  for (uint32_t i = 0; i < n; ++i) {
    const size_t e0 = perfil.inicio(i), e1 = perfil.fin(i);
    if constexpr (kNiveles) {
      if (s->bomba && e0 >= umbral) {
        umbral = e0 + kPasoSondeoNiveles;
        if (s->bomba() != 0) return kSolverAbortado;
      }
    }
    double* const Di = bloque36(s->bloques_diagonales, i);
    if (const int32_t r = invierte_comprobada(Di, 6, w.diagonal + 6 * size_t{i}); r != kSolverBien) return r;
    if constexpr (!kNiveles) {
      if (s->bomba && e0 >= umbral) {
        umbral = e0 + kPasoSondeoSimple;
        if (s->bomba() != 0) return kSolverAbortado;
      }
    }

    // E(e) = -O(e) D(i)^-1 for every entry, also those whose updates drop.
    const double* Ofila = bloque36(s->bloques_acoplamiento, e0);
    if (en_sitio) {
      std::memcpy(fila_O, Ofila, 36 * (e1 - e0) * sizeof(double));
      Ofila = fila_O;
    }
    for (size_t e = e0; e < e1; ++e) menos_AB(bloque36(s->multiplicadores, e), Ofila + 36 * (e - e0), Di, 6);

    // Updates of the later photographs' blocks.
    for (size_t a = e0; a < e1; ++a) {
      const uint32_t j = perfil.columna(i, a);
      int la = 0;
      if constexpr (kNiveles) la = perfil.nivel(i, j);
      traspone6(Ot, Ofila + 36 * (a - e0));
      if (!kNiveles || 2 * la <= C1)
        suma_AB(bloque36(s->bloques_diagonales, j), bloque36(s->multiplicadores, a), Ot, 6);
      size_t cursor = perfil.inicio(j);
      for (size_t b = a + 1; b < e1; ++b) {
        const uint32_t l = perfil.columna(i, b);
        if constexpr (kNiveles) {
          if (la + perfil.nivel(i, l) > C1) continue;
        }
        const size_t jl = perfil.busca(j, l, &cursor);
        if (jl == SIZE_MAX) continue;
        suma_AB(bloque36(s->bloques_acoplamiento, jl), bloque36(s->multiplicadores, b), Ot, 6);
      }
    }

    // Navigation border.
    const size_t ci = m ? s->inicio_enlaces_nav[i + 1] - s->inicio_enlaces_nav[i] : 0;
    const size_t li = m ? s->inicio_enlaces_nav[i] : 0;
    const double* Ni = m ? bloque18(s->bloques_nav, li) : nullptr;
    double* const Mi = m ? bloque18(s->multiplicadores_nav, li) : nullptr;
    const auto presente = [&](size_t t) { return !kNiveles || s->marcas_nav[li + t] != 0; };
    const double* Fi = k ? s->filas_autocal + 6 * K * i : nullptr;

    if (ci || k) {
      for (size_t e = e0; e < e1; ++e) {
        const uint32_t j = perfil.columna(i, e);
        traspone6(Et, bloque36(s->multiplicadores, e));
        if (ci) {
          const size_t cj = s->inicio_enlaces_nav[j + 1] - s->inicio_enlaces_nav[j];
          double* const Nj = bloque18(s->bloques_nav, s->inicio_enlaces_nav[j] + (cj - ci));
          if constexpr (kNiveles) {
            for (size_t t = 0; t < ci; ++t)
              if (presente(t)) suma_AB(Nj + 18 * t, Ni + 18 * t, Et, 3);
          } else {
            suma_AB(Nj, Ni, Et, static_cast<unsigned>(3 * ci));
          }
        }
        if (k) suma_AB(s->filas_autocal + 6 * K * j, Fi, Et, static_cast<unsigned>(k));
      }
    }
    // From here on the links and rows of i are read from copies when their
    // multipliers overwrite them.
    if (ci && nav_en_sitio) {
      std::memcpy(fila_N, Ni, 18 * ci * sizeof(double));
      Ni = fila_N;
    }
    if (k && auto_en_sitio) {
      std::memcpy(fila_F, Fi, 6 * K * sizeof(double));
      Fi = fila_F;
    }
    if (ci) {
      for (size_t t = 0; t < ci; ++t) {
        if (presente(t))
          menos_AB(Mi + 18 * t, Ni + 18 * t, Di, 3);
        else
          std::memset(Mi + 18 * t, 0, 18 * sizeof(double));
      }
      // orla_nav(rows and columns of the last c groups), upper triangle:
      // a rank-6 update with the transposed multiplier strip.
      const size_t filas = 3 * ci, r0 = M - filas;
      traspone_tira(nav_t, Mi, filas);
      for (size_t t = 0; t < ci; ++t) {
        if (!presente(t)) continue;
        for (size_t rr = 0; rr < 3; ++rr) {
          const size_t r = 3 * t + rr;
          suma_rango6(s->orla_nav + (r0 + r) * M + r0 + r, Ni + 6 * r, nav_t + r, filas, filas - r);
        }
      }
    }
    if (k) {
      double* const Ai = s->multiplicadores_autocal + 6 * K * i;
      menos_AB(Ai, Fi, Di, static_cast<unsigned>(k));
      traspone_tira(auto_t, Ai, K);
      for (size_t t = 0; t < K; ++t) suma_rango6(s->orla_autocal + t * K + t, Fi + 6 * t, auto_t + t, K, K - t);
      if (ci) {
        const size_t r0 = M - 3 * ci;
        for (size_t t = 0; t < ci; ++t) {
          if (!presente(t)) continue;
          for (size_t rr = 0; rr < 3; ++rr) {
            const size_t r = 3 * t + rr;
            suma_rango6(s->acoplamiento_orlas + (r0 + r) * K, Ni + 6 * r, auto_t, K, K);
          }
        }
      }
    }
  }

  if constexpr (kNiveles) {
    // Unmarked links were never read nor written; leave them as zero blocks.
    const size_t enlaces = enlaces_nav(*s);
    for (size_t t = 0; t < enlaces; ++t)
      if (!s->marcas_nav[t]) std::memset(bloque18(s->bloques_nav, t), 0, 18 * sizeof(double));
  }

  if (m && k) {
    if (const int32_t r = invierte_orla(s->orla_nav, s->acoplamiento_orlas, s->orla_autocal, m, k, w.orla);
        r != kSolverBien)
      return r;
    if (const int32_t r = comprueba_inversa(s->orla_nav, m, w.diagonal + 6 * N); r != kSolverBien) return r;
    return comprueba_inversa(s->orla_autocal, k, w.diagonal + 6 * N + M);
  }
  if (m) return invierte_comprobada(s->orla_nav, m, w.diagonal + 6 * N);
  if (k) return invierte_comprobada(s->orla_autocal, k, w.diagonal + 6 * N + M);
  return kSolverBien;
}

}  // namespace

int32_t reduce_normales(SistemaBloques* s) { return factoriza<false>(s); }
int32_t reduce_normales_niveles(SistemaBloques* s) { return factoriza<true>(s); }
