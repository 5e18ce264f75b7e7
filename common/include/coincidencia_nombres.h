// Name matching through a temporary coalesced hash table: the first repeated
// name of a list (input checks of the block adjustment) and the pairing of one
// list's records with another's by name (point-set transformation).
// Names are null-terminated byte texts, equal means equal byte for byte.
#pragma once
#include <cstdint>

extern "C" {

// Status codes: 0 done; -2 the temporary table could not be allocated (outputs
// not written). Record names must not be null.

// *primer_repetido := the name of the first record (in list order) whose name
// already occurred earlier, or null when all n names differ. The name address
// is the first field of each record; `paso` is the record stride in bytes.
int busca_nombre_repetido(const char** primer_repetido, const void* registros, uint32_t paso, uint32_t n);

// salida[i] := index in A of the first record named like record i of B, or
// 0xFFFFFFFF when A has no such name. Names are reached at byte offset
// `desp_*` of each record (stride `paso_*`). A name repeated in A keeps its
// lowest index. `salida` has n_b entries and must not overlap the records.
int empareja_nombres(const void* a, uint32_t paso_a, uint32_t desp_a, uint32_t n_a,
                     const void* b, uint32_t paso_b, uint32_t desp_b, uint32_t n_b, uint32_t* salida);

}  // extern "C"
