// How an operation of the block solver walks the profile in each variant:
// the plain variant addresses the whole band by offset, the level-limited one
// reads column lists and level bytes. Internal to the solver; one template
// per operation serves both variants through this policy.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "sistema_bloques.h"

namespace solver_bloques {

template <bool kNiveles>
struct Perfil {
  const SistemaBloques& s;

  size_t inicio(uint32_t i) const { return s.inicio_fila[i]; }
  size_t fin(uint32_t i) const { return s.inicio_fila[i + 1]; }

  // Photograph j of entry e of row i.
  uint32_t columna(uint32_t i, size_t e) const {
    if constexpr (kNiveles)
      return s.columnas[e];
    else
      return i + 1 + static_cast<uint32_t>(e - s.inicio_fila[i]);
  }

  // Fill level of the band position (i, j), j > i, as an int so that sums of
  // two levels never wrap in eight bits.
  int nivel(uint32_t i, uint32_t j) const {
    assert(j > i && j - i - 1 < s.inicio_niveles[i + 1] - s.inicio_niveles[i]);
    return s.niveles[s.inicio_niveles[i] + (j - i - 1)];
  }

  // Entry of the pair (j, l), l > j, or SIZE_MAX when the profile does not
  // hold it. In the level-limited variant *cursor scans row j forward and
  // resumes where the previous search stopped (l increases between calls).
  size_t busca(uint32_t j, uint32_t l, size_t* cursor) const {
    if constexpr (kNiveles) {
      const size_t f = fin(j);
      size_t c = *cursor;
      while (c < f && s.columnas[c] < l) ++c;
      *cursor = c;
      return (c < f && s.columnas[c] == l) ? c : SIZE_MAX;
    } else {
      (void)cursor;
      assert(l - j - 1 < fin(j) - inicio(j));  // envelope property
      return inicio(j) + (l - j - 1);
    }
  }
};

// The one level rule for the pairs of a row: calls f(b, jl) for every entry
// b > a of row i (photograph l) whose pair with entry a (photograph j) the
// rule keeps, with jl the entry of (j, l): in the level-limited variant
// level(i, j) + level(i, l) <= cota and (j, l) in the profile; in the plain
// variant every b. In increasing b, the search of row j resuming as it goes.
template <bool kNiveles, class F>
inline void para_cada_par(const Perfil<kNiveles>& perfil, uint32_t i, size_t a, int cota, F&& f) {
  const uint32_t j = perfil.columna(i, a);
  int la = 0;
  if constexpr (kNiveles) la = perfil.nivel(i, j);
  size_t cursor = perfil.inicio(j);
  for (size_t b = a + 1; b < perfil.fin(i); ++b) {
    const uint32_t l = perfil.columna(i, b);
    if constexpr (kNiveles) {
      if (la + perfil.nivel(i, l) > cota) continue;
    }
    const size_t jl = perfil.busca(j, l, &cursor);
    if (jl != SIZE_MAX) f(b, jl);
  }
}

// Block addresses (entry and link offsets in size_t).
inline double* bloque36(double* base, size_t e) { return base + 36 * e; }
inline double* bloque18(double* base, size_t t) { return base + 18 * t; }

}  // namespace solver_bloques
