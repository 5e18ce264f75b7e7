// Solution with a factorisation of the block solver: reduction of the
// right-hand sides (forward) and back substitution, in the two variants.
// Called every iteration, also when the factorisation is kept. No polls.
#pragma once

#include "sistema_bloques.h"

// Reduces termino (6n), termino_nav (m) and termino_autocal (k) in place with
// the multipliers of the last factorisation:
//   rhs(j) += E(i, j) rhs(i) for every entry, rows in order;
//   termino_nav[m - 3c(i) + r] += row r of i's navigation multipliers . rhs(i);
//   termino_autocal[t] += multiplicadores_autocal(i, t) . rhs(i).
void reduce_termino_independiente(SistemaBloques* s);
void reduce_termino_independiente_niveles(SistemaBloques* s);

// Writes solucion, solucion_nav, solucion_autocal from the reduced right-hand
// sides: borders first with the border inverse blocks (Q_nav, Q_auto, Q_c),
// then photographs n-1 .. 0:
//   x(i) = D(i)^-1 rhs(i) + sum E(i, j)^T x(j) + Mnav(i)^T x_nav[last 3c(i)]
//          + Mauto(i)^T x_auto.
// The right-hand sides are read only; the solution arrays must not overlap
// them.
void sustitucion_inversa(SistemaBloques* s);
void sustitucion_inversa_niveles(SistemaBloques* s);
