// Normal equations and update of the joint adjustment, once per iteration:
// the weighted rows become the reduced normal equations (points eliminated at
// assembly with their 3 x 3 blocks), the solver factorises them (when the
// iteration rebuilds) and solves, the point corrections are recovered, and
// every correction is applied.
//
// Layout (DatosAjuste and its DatosConjunto):
//   N_p^-1: bloques_puntos[9 p]; W_o, T_o: 6 x 3 row-major (rows = photograph
//   unknowns X0 Y0 Z0 g1 g2 g3, columns = point X Y Z) at 18 o;
//   C_p, T2_p: k x 3 row-major at 3k p; the solver record s borrows the
//   photograph blocks, the right-hand sides and the solutions of DatosAjuste.
//   D(i) += sum_o W_o T_o^T; O(i, j) (rows j) += W_b T_a^T over the items (a, b)
//   of the pair; photograph rhs += T_o rhs_p; x_p = N^-1 rhs_p + sum T_o^T x_i
//   + T2_p^T x_auto (the Schur complement of the point blocks).
#pragma once
#include <cstdint>

#include "estado_ajuste.h"

namespace blockadj {

// One assembly, solution and (unless aplica is false) update, on the rows
// evaluated by evalua_ecuaciones_observacion. reconstruye: build and
// factorise the photograph blocks, couplings and borders; otherwise the last
// factorisation serves with the new right-hand sides. Returns the solver's
// status (kSolverBien; positive: singular; -1 abort; -2 no memory); the rows
// are left weighted.
int32_t ensambla_y_resuelve(EstadoAjuste& e, bool reconstruye, bool aplica);

// Subtracts the corrections of the last update again (photographs, points,
// navigation groups, self-calibration values and principal distances).
void deshace_correcciones(EstadoAjuste& e);

// The datum mask (1 X0, 2 Y0, 4 Z0) of photograph i.
uint32_t mascara_datum_foto(const DatosAjuste& a, uint32_t i);

}  // namespace blockadj
