// Temporary coalesced name table (see tabla_nombres_temporal.h). Name bytes are
// hashed as unsigned values and the hash is reduced at every step, so names
// with accents or other high bytes can never index outside the table.
#include "tabla_nombres_temporal.h"

#include <cassert>
#include <cstring>

#include "memoria_comun.h"

namespace bv_comun {

namespace {
constexpr uint32_t kFin = 0xFFFFFFFFu;
}

bool TablaNombresTemporal::crea(uint32_t n) {
  modulo_ = n < 4 ? 4 : n;
  total_ = modulo_ + modulo_ / 4;
  cursor_ = total_;
  entradas_ = static_cast<EntradaNombre*>(reserva(static_cast<size_t>(total_) * sizeof(EntradaNombre)));
  if (entradas_ == nullptr) return false;
  for (uint64_t i = 0; i < total_; ++i) entradas_[i] = {nullptr, kFin, 0};
  return true;
}

TablaNombresTemporal::~TablaNombresTemporal() { libera(entradas_); }

uint64_t TablaNombresTemporal::cubeta(const char* nombre) const {
  uint64_t h = 0;  // below 2^32 after each step, so 4h + byte never overflows
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(nombre); *p; ++p) h = (4 * h + *p) % modulo_;
  return h;
}

void TablaNombresTemporal::inserta(const char* nombre, uint32_t valor) {
  uint64_t i = cubeta(nombre);
  if (entradas_[i].nombre == nullptr && entradas_[i].siguiente == kFin) {
    entradas_[i].nombre = nombre;
    entradas_[i].valor = valor;
    return;
  }
  while (entradas_[i].siguiente != kFin) i = entradas_[i].siguiente;
  do {
    assert(cursor_ > 0 && "table sized for fewer insertions");
    --cursor_;
  } while (entradas_[cursor_].nombre != nullptr);
  entradas_[cursor_] = {nombre, kFin, valor};
  entradas_[i].siguiente = static_cast<uint32_t>(cursor_);
}

const EntradaNombre* TablaNombresTemporal::busca(const char* nombre) const {
  for (uint64_t i = cubeta(nombre);; i = entradas_[i].siguiente) {
    const EntradaNombre& e = entradas_[i];
    if (e.nombre != nullptr && std::strcmp(e.nombre, nombre) == 0) return &e;
    if (e.siguiente == kFin) return nullptr;
  }
}

}  // namespace bv_comun
