// First repeated name and pairing by name (see coincidencia_nombres.h), both on
// one temporary table that lives for the call.
#include "coincidencia_nombres.h"

#include <cstring>

#include "tabla_nombres_temporal.h"

namespace {

// Reads the name pointer stored `desp` bytes into record i. The 64-bit `paso` keeps the offset
// from wrapping on large arrays: paso 24, desp 8, i 2 reads at byte 56.
const char* nombre_en(const void* base, uint64_t paso, uint64_t desp, uint32_t i) {
  const char* registro = static_cast<const char*>(base) + paso * i + desp;
  const char* nombre;
  std::memcpy(&nombre, registro, sizeof nombre);  // records need not be pointer-aligned
  return nombre;
}

constexpr int kFaltaMemoria = -2;

}  // namespace

extern "C" {

// Yields the name at its second appearance: B, A, C, A, B gives the A at index 3. Both outcomes
// return 0, so callers tell them apart by the pointer; on -2 it is left unwritten.
int busca_nombre_repetido(const char** primer_repetido, const void* registros, uint32_t paso, uint32_t n) {
  bv_comun::TablaNombresTemporal tabla;
  if (!tabla.crea(n)) return kFaltaMemoria;
  for (uint32_t i = 0; i < n; ++i) {
    const char* nombre = nombre_en(registros, paso, 0, i);
    // Look up before inserting, or each name would find itself.
    if (tabla.busca(nombre) != nullptr) {
      *primer_repetido = nombre;
      return 0;
    }
    tabla.inserta(nombre, i);
  }
  *primer_repetido = nullptr;
  return 0;
}

int empareja_nombres(const void* a, uint32_t paso_a, uint32_t desp_a, uint32_t n_a,
                     const void* b, uint32_t paso_b, uint32_t desp_b, uint32_t n_b, uint32_t* salida) {
  bv_comun::TablaNombresTemporal tabla;
  if (!tabla.crea(n_a)) return kFaltaMemoria;
  for (uint32_t i = 0; i < n_a; ++i) tabla.inserta(nombre_en(a, paso_a, desp_a, i), i);
  // Each b record gets the index of its namesake in a: a = (P1, P2), b = (P2, P9) gives (1,
  // 0xFFFFFFFF).
  for (uint32_t i = 0; i < n_b; ++i) {
    const bv_comun::EntradaNombre* e = tabla.busca(nombre_en(b, paso_b, desp_b, i));
    salida[i] = e != nullptr ? e->valor : 0xFFFFFFFFu;
  }
  return 0;
}

}  // extern "C"
