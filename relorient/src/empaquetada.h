// Packed symmetric systems of the bundle adjustments: factorisation with
// reciprocal pivots, solve, and the photograph connection bytes. Used by the
// bundle kernel (ajuste_haces.cpp).
//
// Storage: the upper triangle by rows, element (i, j), i <= j, of an m x m
// matrix at i*m - i*(i-1)/2 + (j - i). m = 3:
//   [0 1 2]
//   [  3 4]      a00 a01 a02 a11 a12 a22
//   [    5]
#pragma once
#include <cstddef>
#include <cstdint>

inline size_t indice_empaquetado(uint32_t m, uint32_t i, uint32_t j) {
  return static_cast<size_t>(i) * m - static_cast<size_t>(i) * (i - 1) / 2 + (j - i);
}

// In place: row by row, pivot a = a_ii must be > 0 (else 1 is returned and the
// matrix is partly factorised); a_ii := 1/a; the later elements of the row
// become the multipliers -a_ij/a after the rows below were updated,
// a_jk += m_ij a_ik (k >= j). 0 on success.
int32_t factoriza_empaquetada(double* a, int32_t m);

// Solves with the factor: forward (x_i := x_i / a_ii, x_j += m_ij x_i(before)),
// then back (x_i += sum_{j>i} m_ij x_j). b becomes the solution.
void resuelve_empaquetada(const double* f, uint32_t m, double* b);

// out (packed strict upper triangle of n_grupos x n_grupos bytes, row by row,
// pair (i, j), i < j, at i*n - i*(i+1)/2 + (j - i - 1)) := 1 where groups i and
// j share an element, else 0. Group g holds elementos[fin[g-1] .. fin[g]-1]
// (fin[-1] = 0); elements are indices below n_elementos.
// Returns false when its work array cannot be allocated (out untouched).
bool matriz_conexion(uint8_t* out, uint32_t n_grupos, const uint32_t* fin, const uint32_t* elementos,
                     uint32_t n_elementos);
