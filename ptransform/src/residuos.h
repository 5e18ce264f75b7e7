// After the estimation (residuos.cpp): the local tangent system of the
// unweighted export, residuals in both systems, the share of a non-fixed
// reference, the a posteriori variance, the precisions of the parameters and
// the matrices of the transformed-point section, the report decimals.
#pragma once
#include <cstdint>

#include "contexto.h"

namespace ptransform {

// transforma_facil with a projected reference system: the local origin (mean
// X, Y of the used reference elements) in c.sistema_ref, and every common
// reference element (used and excluded) converted into the local tangent
// frame. 0, or kSemejanzaSistemaLocal with its message.
int pasa_a_sistema_local(Contexto& c);

// The reference elements written to the ".ajs" file in the local frame (the
// common ones and those carried from the file to transform) converted back to
// the reference system. 0, or kSemejanzaSistemaLocal with its message.
int vuelve_de_sistema_local(Contexto& c);

// Steps after the estimation, on c.T and the estimator's cofactors: every
// array of the outputs filled, the remaining elements of the file to
// transform carried when the ".ajs" file is asked for. 0, or -2 (no message
// written: the export's no-memory exit does it).
int post_estimacion(Contexto& c);

// Sets both off-diagonal elements (i, j) and (j, i) of the n x n matrix m to 0
// when m_ij^2 < factor m_ii m_jj, or when that comparison fails on a value
// that is not a number. n = 1 leaves m alone.
void anula_correlaciones_debiles(float* m, uint32_t n, float factor);

// The weak-correlation factor of the large-rotation matrices, 2^-14.
inline constexpr float kCorrelacionDebil = 6.103515625e-05f;

}  // namespace ptransform
