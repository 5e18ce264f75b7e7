// Factorisation of the reduced normal equations (block LDL^T by rows, right
// looking) in its two variants. Called by the joint adjustment on every
// rebuild of the normal matrix; docs/solver.md gives the layout and algebra.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sistema_bloques.h"

// On entry s holds the assembled matrix (sistema_bloques.h: D upper
// triangles, O, link blocks and rows, both border upper triangles,
// acoplamiento_orlas zero). On return with kSolverBien:
//   bloques_diagonales = pivot inverses (full), multiplicadores = E(i, j),
//   multiplicadores_nav / _autocal = the border multipliers (zero for
//   unmarked links), orla_nav / orla_autocal / acoplamiento_orlas = the
//   blocks Q_nav, Q_auto, Q_c of the border inverse; coupling and link
//   blocks hold the eliminated matrix (read by nothing but the caller).
// s->inversa_vigente is cleared first, whatever the result.
// Results:
//   kSolverBien;
//   kSolverSingular: a pivot block or a border is singular by BVinvsim_dbl,
//     or one of its pivots fails BVpivote_singular_dbl against the diagonal
//     as assembled (datum defect, non-positive pivot, NaN); later rows are
//     not processed;
//   kSolverAbortado: the pump returned non-zero (polled only when s->bomba
//     is set: plain after the pivot inversion of row i whenever
//     inicio_fila[i] reaches the threshold 4000, 8000, ... in steps of 4000
//     from the last poll; level-limited before row i with threshold 4000,
//     then inicio_fila[i] + 4096);
//   kSolverSinMemoria: a work array could not be allocated; nothing changed;
//   kSolverArgumentoInvalido: BVinvsim_dbl refused its arguments (a fault of
//     ours, not of the data: never reported as singular).
//
// Plain variant: every band position is an entry (inicio_fila[i] gives row
// i, entry t is (i, i+1+t)), no level tests, no marks.
int32_t reduce_normales(SistemaBloques* s);

// Level-limited variant: columnas lists the entries; with C1 =
// s->cota_factorizacion the diagonal update of entry (i, j) is made only
// when 2 level(i, j) <= C1 and the update of (j, l) only when level(j, l) > 0
// and level(i, j) + level(i, l) <= C1; links whose mark is 0 are skipped,
// and after the last row their blocks read 0.0.
int32_t reduce_normales_niveles(SistemaBloques* s);

// Bytes of the work arrays a factorisation of s allocates for itself (plain
// variant when variante_simple != 0), for memory budgets and benchmarks.
size_t bytes_trabajo_factorizacion(const SistemaBloques& s, uint32_t variante_simple);
