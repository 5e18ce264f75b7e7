// Coalesced hash table of names (tabla_nombres.h).
#include "tabla_nombres.h"

#include <cstring>

#include "BVcrt.h"

namespace blockadj {
namespace {

uint32_t hash(const char* nombre, uint32_t m) {
  uint64_t h = 0;
  // Reducing at every byte keeps h below m, so the 64-bit product cannot overflow and the final
  // cast loses nothing. With m = 5, "ab" gives 97 mod 5 = 2, then (8 + 98) mod 5 = 1.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(nombre); *p; ++p) h = (4 * h + *p) % m;
  return static_cast<uint32_t>(h);
}

}  // namespace

bool crea_tabla_nombres(TablaNombres* t, uint32_t n) {
  *t = TablaNombres{};
  uint64_t m = n < 4 ? 4 : n;
  uint64_t total = m + m / 4;
  // Keeps every index, and the entry count itself, below kFinCadena.
  if (total > 0xFFFFFFFEull) return false;
  auto* e = static_cast<EntradaNombre*>(bv_malloc(static_cast<size_t>(total) * sizeof(EntradaNombre)));
  if (e == nullptr) return false;
  // Links need the explicit end mark, since 0 is a valid index.
  for (uint64_t i = 0; i < total; ++i) e[i] = EntradaNombre{nullptr, kFinCadena, 0};
  t->entradas = e;
  t->n_entradas = static_cast<uint32_t>(total);
  t->modulo = static_cast<uint32_t>(m);
  // One past the last entry, because insertion decrements before it looks.
  t->cursor = static_cast<uint32_t>(total);
  return true;
}

void libera_tabla_nombres(TablaNombres* t) {
  if (t == nullptr) return;
  bv_free(t->entradas);
  *t = TablaNombres{};
}

// Stores the name's pointer, not its text, so the string must outlive the table. A duplicate joins
// the chain behind the earlier entry, which lookups keep returning.
void inserta_nombre_tabla(TablaNombres* t, EntradaNombre e) {
  uint32_t h = hash(e.nombre, t->modulo);
  EntradaNombre* ent = t->entradas;
  uint32_t ultimo = h;
  if (ent[h].siguiente == kFinCadena && ent[h].nombre == nullptr) {
    ent[h] = EntradaNombre{e.nombre, kFinCadena, e.valor};
    ++t->en_uso;
    return;
  }
  while (ent[ultimo].siguiente != kFinCadena) ultimo = ent[ultimo].siguiente;
  if (ent[ultimo].nombre == nullptr) {
    ent[ultimo].nombre = e.nombre;
    ent[ultimo].valor = e.valor;
    ++t->en_uso;
    return;
  }
  // Entries are never freed singly, so the cursor need not go back up. With n = 4, after "a" and
  // "e", "i" (h = 1) takes entry 3; "c" (h = 3) then finds its bucket occupied and continues that
  // same chain at entry 2.
  while (t->cursor > 0) {
    --t->cursor;
    if (ent[t->cursor].nombre == nullptr) {
      ent[t->cursor] = EntradaNombre{e.nombre, kFinCadena, e.valor};
      ent[ultimo].siguiente = t->cursor;
      ++t->en_uso;
      return;
    }
  }
}

EntradaNombre* busca_nombre_tabla(TablaNombres* t, const char* nombre) {
  if (t->entradas == nullptr) return nullptr;
  uint32_t i = hash(nombre, t->modulo);
  while (i != kFinCadena) {
    EntradaNombre& e = t->entradas[i];
    // Chains of different buckets can merge, so each name is compared in full.
    if (e.nombre != nullptr && std::strcmp(e.nombre, nombre) == 0) return &e;
    i = e.siguiente;
  }
  return nullptr;
}

uint32_t* busca_valor_tabla(TablaNombres* t, const char* nombre) {
  EntradaNombre* e = busca_nombre_tabla(t, nombre);
  return e ? &e->valor : nullptr;
}

}  // namespace blockadj
