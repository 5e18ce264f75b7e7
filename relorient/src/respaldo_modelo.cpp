// Copy and restore of a model (respaldo_modelo.h).
#include "respaldo_modelo.h"

#include <cstring>

#include "arreglos_modelo.h"
#include "memoria.h"

namespace relorient {

namespace {

template <typename T>
T* duplica(const T* p, uint32_t n) {
  // At least one element is reserved, so a null result means failed memory and not an empty array.
  T* c = reserva_n<T>(n > 0 ? n : 1);
  if (c != nullptr && n > 0) std::memcpy(static_cast<void*>(c), p, static_cast<size_t>(n) * sizeof(T));
  return c;
}

}  // namespace

RespaldoModelo::~RespaldoModelo() {
  bv_free(fotos_);
  bv_free(puntos_);
  bv_free(indice_);
  bv_free(rayos_);
  bv_free(rechazados_);
}

bool RespaldoModelo::toma(const Modelo& m) {
  // A shallow copy: restaura uses its counts and index header, not its array pointers.
  cabecera_ = m;
  fotos_ = duplica(m.fotos, m.n_fotos);
  puntos_ = duplica(m.puntos, m.n_puntos);
  // Copied by capacity, not by number of keys, because entries lie scattered and their links are
  // slot numbers.
  indice_ = duplica(static_cast<const EntradaIndice*>(m.indice.entradas), m.indice.capacidad);
  rayos_ = duplica(m.rayos_simples, m.n_rayos_simples);
  // A null array of rejected points is a valid state and stays null, so it must not count as a
  // failed copy.
  if (m.rechazados != nullptr) {
    rechazados_ = duplica(m.rechazados, m.n_rechazados);
    if (rechazados_ == nullptr) return false;
  }
  return fotos_ != nullptr && puntos_ != nullptr && indice_ != nullptr && rayos_ != nullptr;
}

void RespaldoModelo::restaura(Modelo* m) {
  libera_arreglos_modelo(m);
  const Modelo& c = cabecera_;
  m->fotos = fotos_;
  m->n_fotos = c.n_fotos;
  // Capacities match what duplica reserved, not the model's former ones.
  m->cap_fotos = c.n_fotos > 0 ? c.n_fotos : 1;
  m->puntos = puntos_;
  m->n_puntos = c.n_puntos;
  m->cap_puntos = c.n_puntos > 0 ? c.n_puntos : 1;
  m->indice = c.indice;
  // The copied header still points to the former array, so this assignment must follow it.
  m->indice.entradas = indice_;
  m->rayos_simples = rayos_;
  m->n_rayos_simples = c.n_rayos_simples;
  m->cap_rayos_simples = c.n_rayos_simples > 0 ? c.n_rayos_simples : 1;
  m->rechazados = rechazados_;
  m->n_rechazados = c.n_rechazados;
  m->cap_rechazados = rechazados_ == nullptr ? 0 : (c.n_rechazados > 0 ? c.n_rechazados : 1);
  // The model owns the blocks now; clearing the pointers keeps the destructor from freeing them.
  fotos_ = nullptr;
  puntos_ = nullptr;
  indice_ = nullptr;
  rayos_ = nullptr;
  rechazados_ = nullptr;
}

}  // namespace relorient
