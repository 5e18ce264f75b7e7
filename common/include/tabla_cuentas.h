// Count tables: per-owner counts of integer keys in fixed 16-pair nodes chained
// by relative links. The block model assembly counts shared points per photo
// pair with it and the photograph order is read off its slot layout, so the
// layout below is a contract, not an implementation detail.
#pragma once
#include <cstdint>

extern "C" {

// One {key, count} pair; key -1 marks an empty pair.
struct ParCuenta {
  int32_t clave;
  uint32_t cuenta;
};

// One node (33 u32 = 132 bytes): link = distance in nodes to the next node of
// the same chain (0 = last node), then 16 pairs. Key k lives in slot k & 15,
// else in slot (k & 15) ^ 8, else further down the chain.
//
//   node i: [link][p0][p1]...[p15]      key 3  -> slot 3
//                                       key 19 -> slot 11 (3 ^ 8), 3 taken
//                                       key 35 -> appended node, slot 3
struct NodoCuentas {
  uint32_t enlace;
  ParCuenta pares[16];
};
static_assert(sizeof(ParCuenta) == 8);
static_assert(sizeof(NodoCuentas) == 132);

// Node i below the number of owners is the head of owner i's chain; appended
// nodes follow at index `usados`. `nodos` is a realloc'ed block: register it in
// a run's list through its cell (it moves when the table grows).
struct TablaCuentas {
  NodoCuentas* nodos;
  uint32_t usados;     // nodes in use
  uint32_t capacidad;  // nodes allocated
};

// Sets a fresh node: link 0, every pair's bytes 0xFF (key -1, count 0xFFFFFFFF).
void inicia_nodo_cuentas(NodoCuentas* nodo);

// Counts one occurrence of `clave` (must not be -1) for `propietario` (must be
// below the number of head nodes). Returns the key's pair, or null when the node
// array had to grow and could not (the table is then unchanged). A successful
// grow moves the array: pairs returned earlier are invalid, node indices stay.
// Growth: capacity + capacity/2 nodes (+1 when that half is 0): 1, 2, 3, 4, 6, 9.
ParCuenta* incrementa_contador_clave(TablaCuentas* t, uint32_t propietario, int32_t clave);

// Lookup without counting: the pair holding `clave` in the chain of
// `propietario`, or null when the key is not stored.
ParCuenta* busca_contador_clave(NodoCuentas* nodos, uint32_t propietario, int32_t clave);

}  // extern "C"
