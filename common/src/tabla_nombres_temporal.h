// The temporary name table behind the name matching: coalesced chaining with a
// cellar of one quarter, entries of 16 bytes {name, next, value} (the layout
// the engine's own name tables use). Internal to the library.
#pragma once
#include <cstddef>
#include <cstdint>

namespace bv_comun {

struct EntradaNombre {
  const char* nombre;  // null = free
  uint32_t siguiente;  // 0xFFFFFFFF = end of chain
  uint32_t valor;
};
static_assert(sizeof(EntradaNombre) == 16);

// A table for at most n insertions: modulus m = max(n, 4), m + m/4 entries.
// Buckets are entries 0..m-1; colliding names take free entries found by a
// cursor moving down from the top.
class TablaNombresTemporal {
 public:
  // False when the entries cannot be allocated.
  bool crea(uint32_t n);
  ~TablaNombresTemporal();
  // Appends the name at the end of its bucket's chain; no duplicate test.
  void inserta(const char* nombre, uint32_t valor);
  // The first entry of the chain holding the name, or null.
  const EntradaNombre* busca(const char* nombre) const;

 private:
  uint64_t cubeta(const char* nombre) const;
  EntradaNombre* entradas_ = nullptr;
  uint64_t modulo_ = 0;
  uint64_t total_ = 0;
  uint64_t cursor_ = 0;
};

}  // namespace bv_comun
