// Helpers shared by the sources of plotconfig.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plotconfig.h"

namespace plotconfig {

// A malloc copy of a UTF-16 text (null for null); *fallo set when out of memory.
char16_t* copia16(const char16_t* s, bool* fallo);
// The built-in style of a class.
EstiloElemento estilo_predeterminado(uint32_t clase);
inline constexpr uint32_t kFondoPredeterminado = 0xFF000000u;
inline constexpr uint32_t kSeleccionPredeterminada = 0xFF30FF30u;
inline constexpr uint32_t kCandidatoPredeterminado = 0xFFFF8000u;
// Frees the cache of resolved meanings.
void vacia_resueltos(DatosConfiguracion* d);
// Frees everything d holds and d itself.
void libera_datos(DatosConfiguracion* d);
// A new empty data record (default colours), or null.
DatosConfiguracion* nuevos_datos();
inline uint32_t idioma_valido(uint32_t i) { return i <= 2 ? i : 0; }

}  // namespace plotconfig
