// The id index of relorient: coalesced chaining with a cellar of a quarter
// (layout and worked example in relorient.h). Used by every export: the
// index of a model (EntradaIndice) and temporary id tables of one call.
#pragma once
#include <cstdint>

#include "relorient.h"

// Inserts a copy of the entry (no duplicate test, no capacity test: the caller
// grows the table first when n == capacidad).
void inserta_hash16(TablaHash* t, const EntradaIndice* e);
void inserta_hash12(TablaHash* t, const EntradaPosicion* e);
void inserta_hash8(TablaHash* t, const EntradaClave* e);

// Rebuilds the table larger: modulo = max(p, n), modulo + modulo/4 entries,
// old entries re-inserted in slot order. 0, or -2 when the new array cannot be
// allocated (the table is then unchanged). The old array is freed through the
// door; a list cell registered on &t->entradas follows the new block.
int32_t agranda_hash16(TablaHash* t, uint32_t p);
int32_t agranda_hash12(TablaHash* t, uint32_t p);
int32_t agranda_hash8(TablaHash* t, uint32_t p);

namespace relorient {

// Creates an empty table for k expected keys: modulo = max(4, k), libre =
// modulo + modulo/4, capacidad = max(4, libre), all entries 0xFF bytes.
// false when the array cannot be allocated (t then holds a null array).
bool crea_hash(TablaHash* t, uint32_t k, uint32_t tam_entrada);

// Frees t's entries when it goes out of scope (the temporary tables of a call).
struct LiberaTabla {
  TablaHash* t;
  ~LiberaTabla();
};

// The size the callers request when the table is full.
inline uint32_t tam_crecimiento(const TablaHash& t) { return t.n + t.modulo / 2; }

// The first entry of key k along its chain, or null.
template <typename E>
E* busca_hash(const TablaHash& t, uint32_t k) {
  if (t.entradas == nullptr || t.modulo == 0 || k == kSinIndice) return nullptr;
  E* e = static_cast<E*>(t.entradas);
  uint32_t s = k % t.modulo;
  // The step bound only matters for a corrupted table (a cycle of links).
  for (uint32_t pasos = 0; s < t.capacidad && pasos < t.capacidad; ++pasos) {
    if (e[s].clave == k) return &e[s];
    s = e[s].siguiente;
  }
  return nullptr;
}

// Insert with the growth rule: grows by tam_crecimiento when full. false = no memory.
bool inserta_creciendo16(TablaHash* t, const EntradaIndice& e);
bool inserta_creciendo12(TablaHash* t, const EntradaPosicion& e);
bool inserta_creciendo8(TablaHash* t, const EntradaClave& e);

}  // namespace relorient
