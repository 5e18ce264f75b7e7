// Insert, growth and creation of the coalesced hash tables (tabla_hash.h);
// one template over the three entry sizes, so the slot layout is identical.
#include "tabla_hash.h"

#include <cstring>

#include "memoria.h"

namespace {

template <typename E>
void inserta(TablaHash* t, const E& nueva) {
  E* e = static_cast<E*>(t->entradas);
  uint32_t s = nueva.clave % t->modulo;
  // Walk to the end of whatever chain passes through the home slot.
  while (e[s].siguiente != kSinIndice) s = e[s].siguiente;
  // Links lead only to occupied slots, so the walk ends on an empty one only when the home slot
  // itself is empty.
  if (e[s].clave == kSinIndice) {
    e[s] = nueva;
    e[s].siguiente = kSinIndice;
  } else {
    // Free slots are taken from the top down, so collisions fill the cellar beyond modulo first.
    // With modulo 4 and 5 slots, keys 1, 5 and 9 land in slots 1, 4 and 3, linked in that order.
    uint32_t f = t->libre - 1;
    while (e[f].clave != kSinIndice) --f;  // n < capacidad guarantees a free slot
    t->libre = f;
    e[s].siguiente = f;
    e[f] = nueva;
    e[f].siguiente = kSinIndice;
  }
  ++t->n;
}

template <typename E>
int32_t agranda(TablaHash* t, uint32_t p) {
  // Taking at least n guarantees room for the old entries even when p is small; the step to 1
  // avoids a division by zero in inserta.
  uint64_t modulo = p > t->n ? p : t->n;
  if (modulo == 0) modulo = 1;
  uint64_t total = modulo + modulo / 4;
  if (total > 0xFFFFFFFFu) return -2;
  E* nuevo = relorient::reserva_n<E>(total);
  if (nuevo == nullptr) return -2;
  // The 0xFF fill makes every clave read as kSinIndice, the mark of an empty slot.
  std::memset(nuevo, 0xFF, total * sizeof(E));
  E* viejo = static_cast<E*>(t->entradas);
  uint32_t viejo_cap = t->capacidad;
  t->entradas = nuevo;
  t->modulo = static_cast<uint32_t>(modulo);
  t->capacidad = t->libre = static_cast<uint32_t>(total);
  // Reset because inserta counts each entry again.
  t->n = 0;
  // Old links mean nothing under the new modulo; inserta writes new ones.
  for (uint32_t s = 0; viejo != nullptr && s < viejo_cap; ++s)
    if (viejo[s].clave != kSinIndice) inserta(t, viejo[s]);
  bv_free(viejo);
  return 0;
}

template <typename E>
bool inserta_creciendo(TablaHash* t, const E& e) {
  // A full table with modulo 4 and n = 5 asks for 5 + 2 = 7 and gets 7 + 1 = 8 slots. Growth moves
  // the entries, so pointers obtained from busca_hash before it are no longer valid.
  if (t->n >= t->capacidad && agranda<E>(t, relorient::tam_crecimiento(*t)) != 0) return false;
  inserta(t, e);
  return true;
}

}  // namespace

void inserta_hash16(TablaHash* t, const EntradaIndice* e) { inserta(t, *e); }
void inserta_hash12(TablaHash* t, const EntradaPosicion* e) { inserta(t, *e); }
void inserta_hash8(TablaHash* t, const EntradaClave* e) { inserta(t, *e); }
int32_t agranda_hash16(TablaHash* t, uint32_t p) { return agranda<EntradaIndice>(t, p); }
int32_t agranda_hash12(TablaHash* t, uint32_t p) { return agranda<EntradaPosicion>(t, p); }
int32_t agranda_hash8(TablaHash* t, uint32_t p) { return agranda<EntradaClave>(t, p); }

namespace relorient {

// tam_entrada must be the size of the entry type later used for inserting, since the table does
// not record it.
bool crea_hash(TablaHash* t, uint32_t k, uint32_t tam_entrada) {
  uint32_t modulo = k > 4 ? k : 4;
  uint64_t libre = modulo + modulo / 4;
  if (libre > 0xFFFFFFFFu) libre = 0xFFFFFFFFu;
  t->n = 0;
  t->modulo = modulo;
  t->libre = static_cast<uint32_t>(libre);
  t->capacidad = t->libre > 4 ? t->libre : 4;
  t->entradas = bv_malloc(static_cast<size_t>(t->capacidad) * tam_entrada);
  if (t->entradas == nullptr) {
    // With zero capacity the next growing insert tries to allocate again instead of writing
    // through the null array.
    t->capacidad = 0;
    return false;
  }
  std::memset(t->entradas, 0xFF, static_cast<size_t>(t->capacidad) * tam_entrada);
  return true;
}

// Reads the pointer at destruction, so it frees the current block even if the table grew
// meanwhile.
LiberaTabla::~LiberaTabla() { bv_free(t->entradas); }

bool inserta_creciendo16(TablaHash* t, const EntradaIndice& e) { return inserta_creciendo(t, e); }
bool inserta_creciendo12(TablaHash* t, const EntradaPosicion& e) { return inserta_creciendo(t, e); }
bool inserta_creciendo8(TablaHash* t, const EntradaClave& e) { return inserta_creciendo(t, e); }

}  // namespace relorient
