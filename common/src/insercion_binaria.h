// The stable binary insertion that defines every index sort of the library.
// The sorts run a stable merge sort instead whenever the "goes before" test is
// a strict weak order on their keys (it then yields the same permutation). For
// keys that are not (floats with NaN, whose places depend on the probes of the
// bisection) the insertion itself is replayed, on a blocked sequence so that
// an insertion costs O(log n) probes and a bounded move instead of moving
// O(n) entries.
#pragma once
#include <cstdint>
#include <cstring>

#include "memoria_comun.h"

namespace bv_comun {

// One insertion into v[0..i): lo = 0, hi = i and, while lo != hi,
// mid = (lo + hi - 1) / 2; hi := mid when antes(nuevo, v[mid]), else
// lo := mid + 1; the entries from lo on move up one place and nuevo goes to lo.
template <class T, class Antes>
void inserta_binaria(T* v, uint32_t i, T nuevo, Antes&& antes) {
  uint64_t lo = 0, hi = i;
  while (lo != hi) {
    const uint64_t mid = (lo + hi - 1) / 2;
    if (antes(nuevo, v[mid])) hi = mid;
    else lo = mid + 1;
  }
  std::memmove(v + lo + 1, v + lo, (i - lo) * sizeof *v);
  v[lo] = nuevo;
}

// A sequence with access and insertion by position: contiguous blocks of
// kMitad..2 kMitad entries (one pool), located through a Fenwick tree of their
// sizes. Access costs O(log(n / kMitad)), insertion moves at most 2 kMitad
// entries; a full block splits in two and the tree is rebuilt (O(n / kMitad),
// once per kMitad insertions at most).
template <class T>
class SecuenciaIndexada {
 public:
  bool crea(uint32_t n) {
    max_bloques_ = n / kMitad + 2;  // every block but a lone first one holds >= kMitad
    pool_ = static_cast<T*>(reserva(size_t{max_bloques_} * 2 * kMitad * sizeof(T)));
    orden_ = static_cast<uint32_t*>(reserva(size_t{max_bloques_} * 3 * sizeof(uint32_t) + sizeof(uint32_t)));
    if (pool_ == nullptr || orden_ == nullptr) return false;
    tam_ = orden_ + max_bloques_;
    fenwick_ = tam_ + max_bloques_;  // 1-based, max_bloques_ + 1 entries
    bloques_ = 1;
    orden_[0] = 0;
    tam_[0] = 0;
    reconstruye();
    alto_ = 1;
    while (alto_ * 2 <= max_bloques_) alto_ *= 2;
    return true;
  }
  ~SecuenciaIndexada() {
    libera(pool_);
    libera(orden_);
  }

  const T& en(uint32_t k) const {
    uint32_t j;
    const uint32_t o = busca(k, j);
    return pool_[size_t{orden_[j]} * 2 * kMitad + o];
  }

  void inserta(uint32_t pos, T valor) {
    uint32_t j, o;
    if (pos == total_) {
      j = bloques_ - 1;
      o = tam_[j];
    } else {
      o = busca(pos, j);
    }
    T* b = pool_ + size_t{orden_[j]} * 2 * kMitad;
    std::memmove(b + o + 1, b + o, (tam_[j] - o) * sizeof(T));
    b[o] = valor;
    ++tam_[j];
    ++total_;
    for (uint32_t i = j + 1; i <= bloques_; i += i & (0u - i)) ++fenwick_[i];
    if (tam_[j] == 2 * kMitad) parte(j);
  }

  void copia(T* salida) const {
    for (uint32_t j = 0; j < bloques_; ++j) {
      std::memcpy(salida, pool_ + size_t{orden_[j]} * 2 * kMitad, tam_[j] * sizeof(T));
      salida += tam_[j];
    }
  }

 private:
  static constexpr uint32_t kMitad = 512;

  // Block j holding entry k; returns k's offset inside it.
  uint32_t busca(uint32_t k, uint32_t& j) const {
    uint32_t p = 0;
    for (uint32_t paso = alto_; paso != 0; paso >>= 1) {
      if (p + paso <= bloques_ && fenwick_[p + paso] <= k) {
        p += paso;
        k -= fenwick_[p];
      }
    }
    j = p;
    return k;
  }
  void reconstruye() {
    std::memset(fenwick_, 0, (size_t{bloques_} + 1) * sizeof(uint32_t));
    for (uint32_t i = 1; i <= bloques_; ++i) {
      fenwick_[i] += tam_[i - 1];
      const uint32_t padre = i + (i & (0u - i));
      if (padre <= bloques_) fenwick_[padre] += fenwick_[i];
    }
  }
  // Moves the upper half of full block j into a new block right after it.
  void parte(uint32_t j) {
    const uint32_t nuevo = bloques_;  // pool slots are used in creation order
    std::memcpy(pool_ + size_t{nuevo} * 2 * kMitad, pool_ + size_t{orden_[j]} * 2 * kMitad + kMitad,
                kMitad * sizeof(T));
    std::memmove(orden_ + j + 2, orden_ + j + 1, (bloques_ - j - 1) * sizeof(uint32_t));
    std::memmove(tam_ + j + 2, tam_ + j + 1, (bloques_ - j - 1) * sizeof(uint32_t));
    orden_[j + 1] = nuevo;
    tam_[j] = kMitad;
    tam_[j + 1] = kMitad;
    ++bloques_;
    reconstruye();
  }

  T* pool_ = nullptr;
  uint32_t* orden_ = nullptr;    // pool slot of each block, in sequence order
  uint32_t* tam_ = nullptr;      // entries of each block, in sequence order
  uint32_t* fenwick_ = nullptr;  // prefix sums of tam_
  uint32_t max_bloques_ = 0, bloques_ = 0, total_ = 0, alto_ = 0;
};

// Replays the binary insertion of valor(0), ..., valor(n-1) and writes the
// resulting sequence into salida. Falls back to the insertion in place when
// the indexed sequence cannot be allocated (same result, quadratic moves).
template <class T, class Valor, class Antes>
void replica_insercion(T* salida, uint32_t n, Valor&& valor, Antes&& antes) {
  SecuenciaIndexada<T> s;
  if (!s.crea(n)) {
    for (uint32_t i = 0; i < n; ++i) inserta_binaria(salida, i, valor(i), antes);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const T nuevo = valor(i);
    uint64_t lo = 0, hi = i;
    while (lo != hi) {
      const uint64_t mid = (lo + hi - 1) / 2;
      if (antes(nuevo, s.en(static_cast<uint32_t>(mid)))) hi = mid;
      else lo = mid + 1;
    }
    s.inserta(static_cast<uint32_t>(lo), nuevo);
  }
  s.copia(salida);
}

}  // namespace bv_comun
