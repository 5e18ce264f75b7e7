// Hand-over of a reader's results: every block taken from the door while the
// outputs are built is recorded, so that a failure half-way frees them all and
// the caller is left with null outputs (it never registers a partial result).
#pragma once
#include <cstddef>

#include "lexico.h"
#include "puerta.h"

namespace readlib {

class Entrega {
 public:
  Entrega() = default;
  Entrega(const Entrega&) = delete;
  Entrega& operator=(const Entrega&) = delete;
  ~Entrega() {
    if (!confirmada_)
      for (void* p : bloques_) libera(p);
  }
  // A block from the door, recorded; throws std::bad_alloc.
  void* bloque(size_t bytes) {
    bloques_.reserve(bloques_.size() + 1);
    void* p = reserva(bytes);
    bloques_.push_back(p);
    return p;
  }
  template <class T>
  T* copia(const VectorPuerta<T>& v) {
    if (v.empty()) return nullptr;
    T* p = static_cast<T*>(bloque(v.size() * sizeof(T)));
    for (size_t i = 0; i < v.size(); ++i) p[i] = v[i];
    return p;
  }
  // The pool as one block: its names, then the extra zero byte that closes it.
  char* pool(const PoolNombres& p) {
    const CadenaPuerta& d = p.datos();
    char* b = static_cast<char*>(bloque(d.size() + 1));
    for (size_t i = 0; i < d.size(); ++i) b[i] = d[i];
    b[d.size()] = '\0';
    return b;
  }
  void confirma() { confirmada_ = true; }

 private:
  VectorPuerta<void*> bloques_;
  bool confirmada_ = false;
};

}  // namespace readlib
