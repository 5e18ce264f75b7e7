// Dense references for the solver tests: the synthetic block as one Eigen
// matrix, and an incomplete block factorisation by levels of fill written
// directly on that dense matrix (no profile, no offsets), for comparison
// with the level-limited variant.
#pragma once
#include <Eigen/Dense>

#include "bloque_sintetico.h"

namespace prueba_solver {

Eigen::MatrixXd matriz_densa(const BloqueSintetico& b);

// Solution of M x = rhs with M the incomplete factorisation that drops the
// photograph updates by the level rule: with the propagated levels of p and
// cap C1, the update of (j, j) from row i is kept when 2 level(i, j) <= C1,
// the update of (j, l) when level(j, l) > 0 and level(i, j) + level(i, l) <= C1;
// every update that touches a border is kept. Dense elimination throughout.
Eigen::VectorXd solucion_incompleta_densa(const BloqueSintetico& b, const SolverPreparado& p, int C1,
                                          const Eigen::VectorXd& rhs);

// The selected inverse of that incomplete factorisation by the block
// Takahashi recurrence with the level rule of cap C2 (a pair (j, l) of row i
// contributes when level(j, l) > 0 and level(i, j) + level(i, l) <= C2; the
// start S(j, j) E(i, j) when 2 level(i, j) <= C2; border terms always), on
// dense storage. Meaningful at the positions the solver stores.
Eigen::MatrixXd inversa_incompleta_densa(const BloqueSintetico& b, const SolverPreparado& p, int C1, int C2);

// Our solution (photographs, then navigation, then self-calibration).
Eigen::VectorXd solucion_solver(const SistemaBloques& s);

// Largest absolute difference between our selected-inverse blocks and Z at
// every stored position (diagonal blocks from diagonales, coupling blocks,
// navigation rows of the links, self-calibration rows, border inverse parts),
// divided by max |Z|.
double error_inversa_seleccionada(const SistemaBloques& s, const double* diagonales, const Eigen::MatrixXd& Z);

}  // namespace prueba_solver
