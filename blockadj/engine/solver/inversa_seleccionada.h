// Selected inverse of the reduced normal equations (block Takahashi
// recurrence on the stored pattern), in the two variants. Called for the
// redundancy numbers (on a copy of the pivot inverses) and for the final
// precisions (on the pivot inverses themselves).
#pragma once
#include <cstdint>

#include "sistema_bloques.h"

// Needs the factorisation of s (multipliers, border inverse parts).
// diagonales: n x 36 doubles holding the pivot inverses (s->bloques_diagonales
// itself or a copy); they become the diagonal blocks S(i, i) of the inverse.
// bloques_acoplamiento becomes S(j, i) at each entry (i, j) (rows = j),
// bloques_nav the inverse rows N(i) (border rows x photograph columns),
// filas_autocal the inverse rows A(i). Multipliers, pivot inverses (when a
// copy is given) and border inverse parts are not touched, so later solves
// with the same factorisation still work.
// Results: kSolverBien (s->inversa_vigente is then set to 1);
//   kSolverAbortado when the pump returns non-zero (polled only when s->bomba
//   is set: plain when inicio_fila[i] falls below the threshold, first
//   inicio_fila[n-1], then inicio_fila[i] - 3000 or 0; level-limited whenever
//   floor(inicio_fila[i+1] / 2048) drops below its value at the last poll,
//   first floor(entries / 2048)); the arrays are then half done.
// Level-limited variant, C2 = s->cota_inversa: S(j, i) starts from
// S(j, j) E(i, j) only when 2 level(i, j) <= C2 (else 0), and a pair (j, l)
// of row i contributes only when level(j, l) > 0 and
// level(i, j) + level(i, l) <= C2. The border terms have no level tests.
int32_t invierte_normales(SistemaBloques* s, double* diagonales);
int32_t invierte_normales_niveles(SistemaBloques* s, double* diagonales);
