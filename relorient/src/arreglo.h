// A growable array of trivially copyable records over the runtime's
// allocation door (no std containers in the library: their allocations would
// bypass the door and throw). Freed on scope exit unless handed over.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "memoria.h"

namespace relorient {

template <typename T>
class Arreglo {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Arreglo() = default;
  Arreglo(const Arreglo&) = delete;
  Arreglo& operator=(const Arreglo&) = delete;
  ~Arreglo() { bv_free(datos_); }

  // Capacity for at least n elements; false when no memory (contents kept).
  bool reserva(uint32_t n) { return asegura(&datos_, &cap_, n); }
  // n elements, each byte set to `byte`; false when no memory.
  bool inicia(uint32_t n, uint8_t byte) {
    if (!reserva(n == 0 ? 1 : n)) return false;
    n_ = n;
    std::memset(static_cast<void*>(datos_), byte, static_cast<size_t>(n) * sizeof(T));
    return true;
  }
  bool agrega(const T& v) {
    if (n_ == cap_ && !asegura(&datos_, &cap_, n_ + 1)) return false;
    datos_[n_++] = v;
    return true;
  }
  void vacia() { n_ = 0; }
  void recorta(uint32_t n) { n_ = n; }
  T* suelta() {
    T* p = datos_;
    datos_ = nullptr;
    n_ = cap_ = 0;
    return p;
  }
  T& operator[](uint32_t i) { return datos_[i]; }
  const T& operator[](uint32_t i) const { return datos_[i]; }
  T* datos() { return datos_; }
  const T* datos() const { return datos_; }
  uint32_t size() const { return n_; }
  uint32_t capacidad() const { return cap_; }
  T* begin() { return datos_; }
  T* end() { return datos_ + n_; }
  const T* begin() const { return datos_; }
  const T* end() const { return datos_ + n_; }

 private:
  T* datos_ = nullptr;
  uint32_t n_ = 0, cap_ = 0;
};

}  // namespace relorient
