// BVcrt allocation door and allocation lists. Every allocation of the system's
// code goes through bv_malloc/bv_calloc/bv_realloc, so that a test can make the
// k-th one fail; blocks are plain malloc/realloc blocks (a host may free() them).
// Lists (ListaPunteros) register blocks to release together at the end of a run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"
#include "lista_punteros.h"

// ---- Allocation door -------------------------------------------------------
// A size of 0 is taken as 1, so a successful call never returns NULL.
// Each call of bv_malloc, bv_calloc and bv_realloc counts as one allocation
// for the failure hook below (bv_free does not count).

// malloc through the door; NULL when it fails (or a failure is injected).
BV_EXPORT void* bv_malloc(size_t size);
// calloc through the door: n*size zeroed bytes; NULL when n*size overflows
// size_t (counted as an allocation, which fails) or the allocation fails.
BV_EXPORT void* bv_calloc(size_t n, size_t size);
// realloc through the door. block NULL acts as bv_malloc. On failure NULL is
// returned and the old block is kept intact (still owned by the caller).
BV_EXPORT void* bv_realloc(void* block, size_t size);
// free; NULL is accepted.
BV_EXPORT void bv_free(void* block);
// Counts one allocation for the failure hook below without allocating; 0 when
// this one must fail, else 1. For blocks that must come from C++ array new
// because their receiver releases them with array delete: the caller asks the
// door first, then allocates with new (std::nothrow).
BV_EXPORT int bv_puerta_abierta(void);

// ---- Failure injection (tests) ----------------------------------------------
// bvcrt_falla_asignacion(k, persistente): from now on, counting from 1, the
// k-th allocation through the door fails; persistente != 0: the k-th and every
// later one fail. k = 0 turns injection off. Either call restarts the counter.
BV_EXPORT void bvcrt_falla_asignacion(uint64_t k, int persistente);
// Allocations through the door since bvcrt_falla_asignacion was last called
// (or since the library was loaded), failed ones included.
BV_EXPORT uint64_t bvcrt_cuenta_asignaciones(void);
// Empty, never inlined: called at each injected failure, a breakpoint target.
BV_EXPORT void bvcrt_fallo_inyectado(void);

// ---- Allocation lists -------------------------------------------------------
// A list holds registrations in order: direct ones (a block) and indirect ones
// (the address of a pointer cell; the block the cell holds when the list is
// released is freed, so a block reallocated through the cell later is still
// the one freed; a cell holding NULL frees nothing and serves as a mark).
// Releasing frees in reverse order of registration. The list table is guarded
// by a mutex: lists may be used from several threads (one list per thread at
// a time is the intended use; a single list is also safe, just serialised).
// The list's own bookkeeping allocates through the door.
//
// Status of addto_delete / addto_delete_ind:
//   0    registered;
//   -2   the registry could not grow: the block is FREED (an indirect cell is
//        set to NULL) so a caller that returns -2 at once never leaks;
//   -10  no such list (kListaNinguna, a freed or never made id): nothing is
//        registered and the block is left alone.

// A new empty list; kListaNinguna when it cannot be made (out of memory).
BV_EXPORT ListaPunteros get_new_plist(void);
// Frees every registered block (reverse order) and ends the list; its id may
// be reused by a later get_new_plist. An unknown id is ignored.
BV_EXPORT void free_plist(ListaPunteros lista);
// Registers a block. A NULL block is a no-op returning 0.
BV_EXPORT int addto_delete(ListaPunteros lista, void* block);
// Registers a pointer cell (see above). The cell must stay valid while
// registered; a NULL cell address returns -10.
BV_EXPORT int addto_delete_ind(ListaPunteros lista, void** cell);
// Takes back a registration without freeing anything: the latest indirect
// registration of this cell address, else the latest direct registration of
// the block *cell. Nothing registered that way: no-op.
BV_EXPORT void remove_from_delete(ListaPunteros lista, void** cell);
// Takes back the latest direct registration of this block (no free).
BV_EXPORT void remove_block_from_delete(ListaPunteros lista, void* block);
// Frees every registration from the latest indirect registration of
// mark_cell on, that registration included (its block freed if the cell holds
// one), in reverse order; the registrations before it stay. A mark cell that
// is not registered: no-op.
BV_EXPORT void free_down_to(ListaPunteros lista, void** mark_cell);
// Number of registrations a list holds (0 for an unknown id). For tests and checks.
BV_EXPORT uint32_t plist_count(ListaPunteros lista);
