// Allocation lists (ListaPunteros): per-list registries of blocks and pointer
// cells released together, with marks for partial release. The table of
// lists is one global guarded by a mutex; every array grows through the door.
#include <cstring>
#include <mutex>

#include "bvcrt_memoria.h"

namespace {

// celda tells the two kinds apart. An indirect entry reads the cell only at release, so it follows
// a block that was reallocated meanwhile, and the cell must outlive the entry.
struct Registro {
  void* bloque;   // direct registration: the block; indirect: unused
  void** celda;   // indirect registration: the cell; direct: nullptr
};

// Entries stay in registration order, which free_down_to and the reverse release depend on.
struct Lista {
  Registro* registros;
  size_t n;
  size_t capacidad;
  bool en_uso;
};

std::mutex g_mutex;
Lista* g_listas = nullptr;
size_t g_nlistas = 0;

constexpr int kSinMemoria = -2;
constexpr int kListaDesconocida = -10;

// Growth by half the capacity (plus one below 2), the system's habit.
size_t siguiente_capacidad(size_t c) { return c + (c < 2 ? c + 1 : c / 2); }

// Call with g_mutex held and drop the pointer before unlocking, since get_new_plist may move the
// whole table. kListaNinguna is never found, because g_nlistas cannot exceed it.
Lista* busca(ListaPunteros id) {
  if (id >= g_nlistas || !g_listas[id].en_uso) return nullptr;
  return &g_listas[id];
}

int registra(ListaPunteros id, void* bloque, void** celda) {
  std::lock_guard<std::mutex> guarda(g_mutex);
  Lista* l = busca(id);
  if (l == nullptr) return kListaDesconocida;
  if (l->n == l->capacidad) {
    // Capacities run 0, 1, 3, 4, 6, 9.
    const size_t c = siguiente_capacidad(l->capacidad);
    void* nuevo = bv_realloc(l->registros, c * sizeof(Registro));
    if (nuevo == nullptr) {
      // Out of memory, the block is freed here, so after kSinMemoria the caller must not use or
      // free it. After kListaDesconocida it still belongs to the caller.
      if (celda != nullptr) {
        bv_free(*celda);
        *celda = nullptr;
      } else {
        bv_free(bloque);
      }
      return kSinMemoria;
    }
    l->registros = static_cast<Registro*>(nuevo);
    l->capacidad = c;
  }
  // Duplicates are not detected: a block registered directly twice would be released twice.
  l->registros[l->n++] = Registro{bloque, celda};
  return 0;
}

void libera_registro(const Registro& r) { bv_free(r.celda != nullptr ? *r.celda : r.bloque); }

// Frees registrations [desde, n) in reverse order and drops them.
void libera_desde(Lista* l, size_t desde) {
  while (l->n > desde) {
    // The newest entry goes first, so a cell living inside an earlier registered block is read and
    // cleared before that block is freed.
    --l->n;
    const Registro r = l->registros[l->n];
    libera_registro(r);
    if (r.celda != nullptr) *r.celda = nullptr;
  }
}

void quita(Lista* l, size_t i) {
  // Closes the gap instead of swapping in the last entry, which would break the registration
  // order. The ranges overlap, hence memmove.
  std::memmove(&l->registros[i], &l->registros[i + 1], (l->n - i - 1) * sizeof(Registro));
  --l->n;
}

}  // namespace

BV_EXPORT ListaPunteros get_new_plist(void) {
  std::lock_guard<std::mutex> guarda(g_mutex);
  // Ids are table indexes and the lowest free one is reused, so an id kept after free_plist may
  // later name someone else's list.
  for (size_t i = 0; i < g_nlistas; ++i) {
    if (!g_listas[i].en_uso) {
      g_listas[i] = Lista{nullptr, 0, 0, true};
      return static_cast<ListaPunteros>(i);
    }
  }
  if (g_nlistas >= kListaNinguna) return kListaNinguna;
  const size_t c = g_nlistas + 1;
  void* nuevo = bv_realloc(g_listas, c * sizeof(Lista));
  if (nuevo == nullptr) return kListaNinguna;
  // Table and count change only after the growth succeeded; on failure the existing lists stay as
  // they were.
  g_listas = static_cast<Lista*>(nuevo);
  g_listas[g_nlistas] = Lista{nullptr, 0, 0, true};
  g_nlistas = c;
  return static_cast<ListaPunteros>(c - 1);
}

BV_EXPORT void free_plist(ListaPunteros id) {
  std::lock_guard<std::mutex> guarda(g_mutex);
  Lista* l = busca(id);
  if (l == nullptr) return;
  libera_desde(l, 0);
  bv_free(l->registros);
  *l = Lista{nullptr, 0, 0, false};
}

BV_EXPORT int addto_delete(ListaPunteros id, void* block) {
  // Null counts as success without checking that the list exists.
  if (block == nullptr) return 0;
  return registra(id, block, nullptr);
}

BV_EXPORT int addto_delete_ind(ListaPunteros id, void** cell) {
  if (cell == nullptr) return kListaDesconocida;
  return registra(id, nullptr, cell);
}

// Takes the block out of the list without freeing it; the caller owns it again.
BV_EXPORT void remove_from_delete(ListaPunteros id, void** cell) {
  if (cell == nullptr) return;
  std::lock_guard<std::mutex> guarda(g_mutex);
  Lista* l = busca(id);
  if (l == nullptr) return;
  // The cell's own entry is preferred. Failing that, the value in the cell is looked up among
  // direct entries, newest first.
  for (size_t i = l->n; i-- > 0;) {
    if (l->registros[i].celda == cell) {
      quita(l, i);
      return;
    }
  }
  void* const bloque = *cell;
  if (bloque == nullptr) return;
  for (size_t i = l->n; i-- > 0;) {
    if (l->registros[i].celda == nullptr && l->registros[i].bloque == bloque) {
      quita(l, i);
      return;
    }
  }
}

BV_EXPORT void remove_block_from_delete(ListaPunteros id, void* block) {
  if (block == nullptr) return;
  std::lock_guard<std::mutex> guarda(g_mutex);
  Lista* l = busca(id);
  if (l == nullptr) return;
  for (size_t i = l->n; i-- > 0;) {
    if (l->registros[i].celda == nullptr && l->registros[i].bloque == block) {
      quita(l, i);
      return;
    }
  }
}

BV_EXPORT void free_down_to(ListaPunteros id, void** mark_cell) {
  if (mark_cell == nullptr) return;
  std::lock_guard<std::mutex> guarda(g_mutex);
  Lista* l = busca(id);
  if (l == nullptr) return;
  // The mark goes too: with entries A, mark, B, C the release order is C, B, mark, and A stays. If
  // the cell was registered twice, the later entry is the mark.
  for (size_t i = l->n; i-- > 0;) {
    if (l->registros[i].celda == mark_cell) {
      libera_desde(l, i);
      return;
    }
  }
}

// An unknown list gives 0, the same as an empty one.
BV_EXPORT uint32_t plist_count(ListaPunteros id) {
  std::lock_guard<std::mutex> guarda(g_mutex);
  Lista* l = busca(id);
  return l == nullptr ? 0 : static_cast<uint32_t>(l->n);
}
