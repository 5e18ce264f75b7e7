// Selected inverse of the block solver (inversa_seleccionada.h): the block
// Takahashi recurrence, backwards over the photographs, one template for the
// plain and the level-limited variants.
#include "inversa_seleccionada.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "memoria_solver.h"
#include "nucleos_bloques.h"
#include "perfil_bloques.h"

using namespace solver_bloques;

namespace {

// Coupling blocks processed between two pump calls.
constexpr size_t kPasoSondeoSimple = 3000;
constexpr size_t kPasoSondeoNiveles = 2048;

template <bool kNiveles>
int32_t invierte(SistemaBloques* s, double* diagonales) {
  const uint32_t n = s->n;
  const size_t M = s->m, K = s->k;
  const Perfil<kNiveles> perfil{*s};
  const int C2 = s->cota_inversa;
  if (n == 0) {
    s->inversa_vigente = 1;
    return kSolverBien;
  }
  // In-place storage (multipliers stored over the blocks): the inverse blocks
  // of row i overwrite its multipliers, so these are read from copies.
  const bool en_sitio = s->multiplicadores && s->multiplicadores == s->bloques_acoplamiento;
  const bool nav_en_sitio = M && s->multiplicadores_nav == s->bloques_nav;
  const bool auto_en_sitio = K && s->multiplicadores_autocal == s->filas_autocal;
  size_t fila_max = 0;
  if (en_sitio)
    for (uint32_t i = 0; i < n; ++i) fila_max = std::max<size_t>(fila_max, perfil.fin(i) - perfil.inicio(i));
  const size_t copia_filas = en_sitio ? 36 * fila_max : 0, copia_nav = nav_en_sitio ? 6 * M : 0;
  double* copias = nullptr;
  if (en_sitio || nav_en_sitio || auto_en_sitio) {
    copias = reserva_doubles(copia_filas + copia_nav + (auto_en_sitio ? 6 * K : 0));
    if (!copias) return kSolverSinMemoria;
  }
  struct Libera {
    double* p;
    ~Libera() { libera(p); }
  } libera_copias{copias};
  double* const fila_E = copias;
  double* const fila_M = copias + copia_filas;
  double* const fila_U = fila_M + copia_nav;

  size_t umbral = s->inicio_fila[n - 1];                         // plain
  size_t tramo = s->inicio_fila[n] / kPasoSondeoNiveles;         // level-limited

  for (uint32_t i = n; i-- > 0;) {
    if (s->bomba) {
      bool sondea = false;
      if constexpr (kNiveles) {
        const size_t t = s->inicio_fila[i + 1] / kPasoSondeoNiveles;
        if (t < tramo) {
          tramo = t;
          sondea = true;
        }
      } else {
        const size_t f = s->inicio_fila[i];
        if (f < umbral) {
          umbral = f < kPasoSondeoSimple ? 0 : f - kPasoSondeoSimple;
          sondea = true;
        }
      }
      if (sondea && s->bomba() != 0) return kSolverAbortado;
    }

    const size_t e0 = perfil.inicio(i), e1 = perfil.fin(i);
    const double* Efila = bloque36(s->multiplicadores, e0);
    if (en_sitio) {
      std::memcpy(fila_E, Efila, 36 * (e1 - e0) * sizeof(double));
      Efila = fila_E;
    }
    const auto Ede = [&](size_t e) { return Efila + 36 * (e - e0); };
    // S(j, i) = S(j, j) E(i, j).
    for (size_t e = e0; e < e1; ++e) {
      const uint32_t j = perfil.columna(i, e);
      double* Sji = bloque36(s->bloques_acoplamiento, e);
      std::memset(Sji, 0, 36 * sizeof(double));
      if (!kNiveles || 2 * perfil.nivel(i, j) <= C2)
        suma_AB(Sji, diagonales + 36 * size_t{j}, Ede(e), 6);
    }
    // Pairs j < l of row i: S(l, i) += S(l, j) E(a); S(j, i) += S(l, j)^T E(b).
    for (size_t a = e0; a < e1; ++a) {
      const uint32_t j = perfil.columna(i, a);
      int la = 0;
      if constexpr (kNiveles) la = perfil.nivel(i, j);
      const double* Ea = Ede(a);
      double* Sji = bloque36(s->bloques_acoplamiento, a);
      size_t cursor = perfil.inicio(j);
      for (size_t b = a + 1; b < e1; ++b) {
        const uint32_t l = perfil.columna(i, b);
        if constexpr (kNiveles) {
          if (la + perfil.nivel(i, l) > C2) continue;
        }
        const size_t jl = perfil.busca(j, l, &cursor);
        if (jl == SIZE_MAX) continue;
        const double* Slj = bloque36(s->bloques_acoplamiento, jl);
        suma_AB(bloque36(s->bloques_acoplamiento, b), Slj, Ea, 6);
        suma_AtB(Sji, Slj, Ede(b), 6);
      }
    }

    const size_t ci = M ? s->inicio_enlaces_nav[i + 1] - s->inicio_enlaces_nav[i] : 0;
    const size_t filas = 3 * ci, r0 = M - filas;
    double* const Ni = ci ? bloque18(s->bloques_nav, s->inicio_enlaces_nav[i]) : nullptr;
    const double* Mi = ci ? bloque18(s->multiplicadores_nav, s->inicio_enlaces_nav[i]) : nullptr;
    double* const Ai = K ? s->filas_autocal + 6 * K * i : nullptr;
    const double* Ui = K ? s->multiplicadores_autocal + 6 * K * i : nullptr;
    if (ci && nav_en_sitio) {
      std::memcpy(fila_M, Mi, 18 * ci * sizeof(double));
      Mi = fila_M;
    }
    if (K && auto_en_sitio) {
      std::memcpy(fila_U, Ui, 6 * K * sizeof(double));
      Ui = fila_U;
    }

    // Navigation rows: S(j, i) += N(j, aligned)^T Mnav(i);
    // N(i) = Q_nav(last 3c) Mnav(i) + sum N(j, aligned) E(i, j).
    if (ci) {
      for (size_t e = e0; e < e1; ++e) {
        const uint32_t j = perfil.columna(i, e);
        const size_t cj = s->inicio_enlaces_nav[j + 1] - s->inicio_enlaces_nav[j];
        const double* Nj = bloque18(s->bloques_nav, s->inicio_enlaces_nav[j] + (cj - ci));
        suma_AtB(bloque36(s->bloques_acoplamiento, e), Nj, Mi, filas);
      }
      std::memset(Ni, 0, 6 * filas * sizeof(double));
      for (size_t r = 0; r < filas; ++r) {
        const double* q = s->orla_nav + (r0 + r) * M + r0;
        for (size_t c = 0; c < filas; ++c) axpy6(Ni + 6 * r, q[c], Mi + 6 * c);
      }
      for (size_t e = e0; e < e1; ++e) {
        const uint32_t j = perfil.columna(i, e);
        const size_t cj = s->inicio_enlaces_nav[j + 1] - s->inicio_enlaces_nav[j];
        const double* Nj = bloque18(s->bloques_nav, s->inicio_enlaces_nav[j] + (cj - ci));
        suma_AB(Ni, Nj, Ede(e), static_cast<unsigned>(filas));
      }
    }
    // Self-calibration rows: S(j, i) += A(j)^T Mauto(i); A(i) = Q_auto Mauto(i)
    // (+ Q_c^T Mnav(i)); N(i) += Q_c Mauto(i); A(i) += sum A(j) E(i, j).
    if (K) {
      for (size_t e = e0; e < e1; ++e) {
        const uint32_t j = perfil.columna(i, e);
        suma_AtB(bloque36(s->bloques_acoplamiento, e), s->filas_autocal + 6 * K * j, Ui, K);
      }
      std::memset(Ai, 0, 6 * K * sizeof(double));
      for (size_t t = 0; t < K; ++t) {
        const double* q = s->orla_autocal + t * K;
        for (size_t u = 0; u < K; ++u) axpy6(Ai + 6 * t, q[u], Ui + 6 * u);
      }
      if (ci) {
        for (size_t r = 0; r < filas; ++r) {
          const double* q = s->acoplamiento_orlas + (r0 + r) * K;
          for (size_t u = 0; u < K; ++u) axpy6(Ni + 6 * r, q[u], Ui + 6 * u);
          for (size_t t = 0; t < K; ++t) axpy6(Ai + 6 * t, q[t], Mi + 6 * r);
        }
      }
      for (size_t e = e0; e < e1; ++e) {
        const uint32_t j = perfil.columna(i, e);
        suma_AB(Ai, s->filas_autocal + 6 * K * j, Ede(e), static_cast<unsigned>(K));
      }
    }
    // S(i, i) = D(i)^-1 + sum S(j, i)^T E(i, j) + N(i)^T Mnav(i) + A(i)^T Mauto(i).
    double* Sii = diagonales + 36 * size_t{i};
    for (size_t e = e0; e < e1; ++e)
      suma_AtB(Sii, bloque36(s->bloques_acoplamiento, e), Ede(e), 6);
    if (ci) suma_AtB(Sii, Ni, Mi, filas);
    if (K) suma_AtB(Sii, Ai, Ui, K);
  }
  s->inversa_vigente = 1;
  return kSolverBien;
}

}  // namespace

int32_t invierte_normales(SistemaBloques* s, double* diagonales) { return invierte<false>(s, diagonales); }
int32_t invierte_normales_niveles(SistemaBloques* s, double* diagonales) { return invierte<true>(s, diagonales); }
