// The element-type sets of a display configuration: sorted keys without
// repeats in one malloc block. Lookup is a binary search; insertion and
// removal move the keys above. The sets hold a handful of classes, so this is
// as fast as a hash table and has no degenerate modulus or capacity.
#include <cstring>

#include "BVcrt.h"
#include "plotconfig.h"

namespace {

// Index of the first key >= t.
uint32_t posicion(const ConjuntoTipos* c, uint32_t t) {
  uint32_t lo = 0, hi = c->n;
  while (lo < hi) {
    uint32_t m = lo + (hi - lo) / 2;
    if (c->claves[m] < t)
      lo = m + 1;
    else
      hi = m;
  }
  return lo;
}

}  // namespace

int conjunto_contiene(const ConjuntoTipos* c, uint32_t t) {
  if (c == nullptr || c->n == 0 || c->claves == nullptr) return 0;
  uint32_t i = posicion(c, t);
  return i < c->n && c->claves[i] == t ? 1 : 0;
}

int conjunto_inserta(ConjuntoTipos* c, uint32_t t) {
  if (c == nullptr) return -2;
  if (c->claves == nullptr) c->n = c->capacidad = 0;
  uint32_t i = posicion(c, t);
  if (i < c->n && c->claves[i] == t) return 0;
  if (c->n == c->capacidad) {
    if (c->capacidad >= 0x40000000u) return -2;
    uint32_t cap = c->capacidad + c->capacidad / 2 + (c->capacidad < 2 ? 1 : 0);
    auto* nuevo = static_cast<uint32_t*>(bv_realloc(c->claves, size_t{cap} * sizeof(uint32_t)));
    if (nuevo == nullptr) return -2;
    c->claves = nuevo;
    c->capacidad = cap;
  }
  std::memmove(c->claves + i + 1, c->claves + i, size_t{c->n - i} * sizeof(uint32_t));
  c->claves[i] = t;
  ++c->n;
  return 1;
}

int conjunto_quita(ConjuntoTipos* c, uint32_t t) {
  if (c == nullptr || c->n == 0 || c->claves == nullptr) return 0;
  uint32_t i = posicion(c, t);
  if (i >= c->n || c->claves[i] != t) return 0;
  std::memmove(c->claves + i, c->claves + i + 1, size_t{c->n - i - 1} * sizeof(uint32_t));
  --c->n;
  return 1;
}

void conjunto_libera(ConjuntoTipos* c) {
  if (c == nullptr) return;
  bv_free(c->claves);
  std::memset(c, 0, sizeof *c);
}
