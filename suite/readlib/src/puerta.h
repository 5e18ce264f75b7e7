// The readers' allocations all pass through the runtime's allocation door, so
// that the run's list can release what they hand over and the tests can fail
// any allocation in turn. Temporaries use standard containers over the door;
// a failed allocation throws std::bad_alloc, which each export turns into -2.
#pragma once
#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace readlib {

// One block from the door; throws std::bad_alloc when the door refuses it.
void* reserva(size_t bytes);
// Same, returning null instead of throwing.
void* reserva_o_nulo(size_t bytes) noexcept;
void libera(void* p) noexcept;

template <class T>
struct AsignadorPuerta {
  using value_type = T;
  AsignadorPuerta() = default;
  template <class U>
  AsignadorPuerta(const AsignadorPuerta<U>&) {}
  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(reserva(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { libera(p); }
  template <class U>
  bool operator==(const AsignadorPuerta<U>&) const { return true; }
};

template <class T>
using VectorPuerta = std::vector<T, AsignadorPuerta<T>>;
using CadenaPuerta = std::basic_string<char, std::char_traits<char>, AsignadorPuerta<char>>;
using Cadena16Puerta = std::basic_string<char16_t, std::char_traits<char16_t>, AsignadorPuerta<char16_t>>;

// Copies `v` into one new block from the door (null for an empty vector).
template <class T>
T* entrega_bloque(const VectorPuerta<T>& v) {
  if (v.empty()) return nullptr;
  T* p = static_cast<T*>(reserva(v.size() * sizeof(T)));
  for (size_t i = 0; i < v.size(); ++i) p[i] = v[i];
  return p;
}

}  // namespace readlib
