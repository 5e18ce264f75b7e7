// Fill levels, level-limited profile and navigation-link marks of the block
// solver (niveles_relleno.h). The levels are path weights, as in an
// incomplete factorisation by levels of fill.
#include "niveles_relleno.h"

#include <cstddef>

#include "memoria_solver.h"

using namespace solver_bloques;

// Rows must run in increasing order: row i writes only into rows j > i, so its own levels are
// final by the time it is read, and fill created by one row feeds the later ones.
void propaga_niveles_relleno(uint8_t* niveles, uint32_t n, const uint32_t* inicio_niveles, uint8_t cota) {
  const int C0 = (cota == 0) ? 255 : cota;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* fila = niveles + inicio_niveles[i];
    const uint32_t L = inicio_niveles[i + 1] - inicio_niveles[i];
    for (uint32_t p = 0; p < L; ++p) {
      const int a = fila[p];
      if (a == 0 || a >= C0) continue;  // no b >= 1 can keep a + b within the cap
      const uint32_t j = i + 1 + p;
      uint8_t* fj = niveles + inicio_niveles[j];
      for (uint32_t q = p + 1; q < L; ++q) {
        const int b = fila[q];
        if (b == 0 || a + b > C0) continue;
        // There is no bounds check: the envelope must make row j reach column i+1+q. With i = 2, p
        // = 0, q = 2, j is 3 and column 5 sits at position 1 of row 3.
        uint8_t& v = fj[q - p - 1];  // position of (j, i+1+q) in row j: (i+1+q) - j - 1
        // The sum is at most C0 <= 255, so the cast keeps its value; 0 means no entry yet, hence
        // the separate test.
        if (v == 0 || v > a + b) v = static_cast<uint8_t>(a + b);
      }
    }
  }
}

// An empty band counts as complete, and with n = 0 the row starts are not read.
uint32_t banda_completa(const uint8_t* niveles, uint32_t n, const uint32_t* inicio_niveles) {
  const size_t total = n ? inicio_niveles[n] : 0;
  for (size_t e = 0; e < total; ++e)
    if (niveles[e] == 0) return 0;
  return 1;
}

int32_t construye_perfil_niveles(const uint8_t* niveles, uint32_t n, const uint32_t* inicio_niveles,
                                 uint32_t** inicio_fila, uint32_t** columnas) {
  *inicio_fila = nullptr;
  *columnas = nullptr;
  const size_t total = n ? inicio_niveles[n] : 0;
  size_t entradas = 0;
  for (size_t e = 0; e < total; ++e) entradas += niveles[e] != 0;
  uint32_t* f = static_cast<uint32_t*>(reserva_bytes((size_t{n} + 1) * sizeof(uint32_t)));
  // reserva_bytes turns a zero size into one byte, so null here means failure even when the
  // profile has no entries.
  uint32_t* c = static_cast<uint32_t*>(reserva_bytes(entradas * sizeof(uint32_t)));
  if (!f || !c) {
    libera(f);
    libera(c);
    return kSolverSinMemoria;
  }
  uint32_t t = 0;
  for (uint32_t i = 0; i < n; ++i) {
    f[i] = t;
    // Ascending p keeps the columns sorted: levels 1, 0, 2 in row 4 give columns 5 and 7.
    for (uint32_t p = 0; p < inicio_niveles[i + 1] - inicio_niveles[i]; ++p)
      if (niveles[inicio_niveles[i] + p]) c[t++] = i + 1 + p;
  }
  // The closing start lets row n-1 be measured like the others.
  f[n] = t;
  *inicio_fila = f;
  *columnas = c;
  return kSolverBien;
}

void libera_perfil_niveles(uint32_t* inicio_fila, uint32_t* columnas) {
  libera(inicio_fila);
  libera(columnas);
}

// Marks are only ever set, and always in later rows, so one ascending pass carries them along
// whole chains of entries.
void marca_conexiones_fotogramas(const uint32_t* columnas, uint32_t n, const uint32_t* inicio_fila,
                                 const uint32_t* inicio_enlaces_nav, uint8_t* marcas_nav) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t ci = inicio_enlaces_nav[i + 1] - inicio_enlaces_nav[i];
    const uint8_t* mi = marcas_nav + inicio_enlaces_nav[i];
    for (uint32_t e = inicio_fila[i]; e < inicio_fila[i + 1]; ++e) {
      const uint32_t j = columnas[e];
      const uint32_t cj = inicio_enlaces_nav[j + 1] - inicio_enlaces_nav[j];
      // Link lists are aligned at their ends: with ci = 2 and cj = 5, marks 0 and 1 land on 3 and
      // 4. This needs cj >= ci, since the difference is unsigned.
      uint8_t* mj = marcas_nav + inicio_enlaces_nav[j] + (cj - ci);
      for (uint32_t t = 0; t < ci; ++t)
        if (mi[t]) mj[t] = 1;
    }
  }
}
