// Natural-order name comparison and name index sorts (see orden_natural.h).
// One pass over both names, no copies and no number conversion, so numeral
// runs of any length compare correctly.
#include "orden_natural.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

bool es_numeral(unsigned char c) { return c >= '0' && c <= '9'; }

const char* nombre_de(const void* registros, uint64_t paso, uint32_t i) {
  const char* nombre;
  std::memcpy(&nombre, static_cast<const char*>(registros) + paso * i, sizeof nombre);
  return nombre;
}

}  // namespace

extern "C" {

int compara_nombres_natural(const char* a_, const char* b_) {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(a_);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(b_);
  if (*a == 0) return *b == 0 ? 0 : -1;
  if (*b == 0) return 1;
  if (es_numeral(*a) != es_numeral(*b)) return es_numeral(*a) ? -1 : 1;
  bool numerales = es_numeral(*a);
  for (;;) {
    if (numerales) {
      // Equal-length runs compare numeral by numeral; a longer run is larger.
      const unsigned char* ia = a;
      const unsigned char* ib = b;
      while (es_numeral(*a) && es_numeral(*b)) ++a, ++b;
      if (es_numeral(*b)) return -1;
      if (es_numeral(*a)) return 1;
      for (; ia != a; ++ia, ++ib)
        if (*ia != *ib) return *ia - *ib;
    }
    // Other bytes; a finished b meets a's byte as the (smallest) terminator.
    while (*a != 0 && !es_numeral(*a) && !es_numeral(*b)) {
      if (*a < *b) return -1;
      if (*a > *b) return 1;
      ++a, ++b;
    }
    if (*b == 0) return *a == 0 ? 0 : 1;
    if (*a == 0) return -1;
    if (es_numeral(*a) != es_numeral(*b)) return es_numeral(*a) ? -1 : 1;
    numerales = true;
  }
}

void ordena_indices_nombre(const void* registros, uint32_t n, uint32_t paso, uint32_t* indices) {
  // The order is strict and total, so a stable merge sort with the same test
  // gives exactly the permutation of the stable binary insertion.
  std::iota(indices, indices + n, 0u);
  std::stable_sort(indices, indices + n, [&](uint32_t i, uint32_t j) {
    return compara_nombres_natural(nombre_de(registros, paso, i), nombre_de(registros, paso, j)) < 0;
  });
}

void ordena_indices_nombre_centros(const RegistroCentro* centros, uint32_t n, uint32_t* indices) {
  std::iota(indices, indices + n, 0u);
  std::stable_sort(indices, indices + n, [&](uint32_t i, uint32_t j) {
    return compara_nombres_natural(centros[i].nombre.foto->nombre.nombre, centros[j].nombre.foto->nombre.nombre) < 0;
  });
}

}  // extern "C"
