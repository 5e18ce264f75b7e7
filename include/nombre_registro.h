// The name field that opens most block records.
//
// A reader stores a u32 offset into a name pool in the low half of the 8-byte
// field; right after reading, the run replaces it by the address of the name
// (pool + offset); in the run's computed centres it holds the address of the
// matched photograph for a while. One union makes every stage explicit.
#pragma once
#include <cstdint>

struct Fotograma;

union CampoNombre {
  uint64_t desplazamiento;  // as the reader leaves it: offset in the low 32 bits
  const char* nombre;       // after resolution: the name's address
  const Fotograma* foto;    // computed centres: the matched photograph

  uint32_t offset() const { return static_cast<uint32_t>(desplazamiento); }
  void set_offset(uint32_t o) { desplazamiento = o; }
  // Turns the offset into the address of the name inside `pool`.
  void resolve(const char* pool) { nombre = pool + offset(); }
};
static_assert(sizeof(CampoNombre) == 8);
