// TablaNombres: the string-keyed coalesced hash table of the run's name checks
// (input phase) and of its name matching (block model assembly).
//
//   m = max(n, 4) buckets, then m/4 cellar entries; h = 0, h := (4h + byte) mod m
//   over the name's unsigned bytes. A name whose bucket is taken goes to the
//   highest free entry below the cursor, linked from the chain's last entry:
//
//   n = 4: entries 0..4   insert "a"(h=1) -> 1;  "e"(h=1) -> cursor 5->4, 1.next = 4
//          [0: -][1: a->4][2: -][3: -][4: e]
#pragma once
#include <cstdint>

namespace blockadj {

inline constexpr uint32_t kFinCadena = 0xFFFFFFFFu;

struct EntradaNombre {
  const char* nombre;  // null = free
  uint32_t siguiente;  // kFinCadena = end of chain
  uint32_t valor;
};
static_assert(sizeof(EntradaNombre) == 16);

struct TablaNombres {
  uint32_t en_uso;
  uint32_t n_entradas;
  EntradaNombre* entradas;
  uint32_t modulo;
  uint32_t cursor;
};

// Allocates (through the runtime's door) a table for at most n insertions;
// false when the block cannot be had (the table is then empty and may be freed).
bool crea_tabla_nombres(TablaNombres* t, uint32_t n);
// Releases the entries; accepts an empty or already released table.
void libera_tabla_nombres(TablaNombres* t);

// Inserts without testing for duplicates or room: the caller sized the table.
void inserta_nombre_tabla(TablaNombres* t, EntradaNombre e);
// The entry holding `nombre` (byte-wise equal), or null.
EntradaNombre* busca_nombre_tabla(TablaNombres* t, const char* nombre);
// The address of that entry's value, or null.
uint32_t* busca_valor_tabla(TablaNombres* t, const char* nombre);

}  // namespace blockadj
