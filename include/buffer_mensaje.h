// The host's UTF-16 message buffer that receives the final or error text of a
// call. The host and the exports agree on its capacity: no export writes more
// than kCapacidadMensaje units, terminator included.
#pragma once
#include <cstddef>

inline constexpr size_t kCapacidadMensaje = 4096;

// Language index of the exports: 0 Spanish, 1 English, 2 Italian; other values act as 0.
enum Idioma : int { kEspanol = 0, kIngles = 1, kItaliano = 2 };
inline int idioma_valido(int idioma) { return (idioma == kIngles || idioma == kItaliano) ? idioma : kEspanol; }
