// The run's user texts in Spanish, English and Italian: the 52 messages that
// every phase refers to as "message N", and the few texts of our own beside them.
#pragma once
#include <cstdint>

namespace blockadj {

inline constexpr int kNumeroMensajes = 52;  // 0..51; 51 is an empty terminator, 19 and 33 unused

// Message N of the language (0 Spanish, 1 English, 2 Italian; other values Spanish).
const char16_t* mensaje(int idioma, int n);

// The whole table of a language, for the run's current selection.
const char16_t* const* tabla_mensajes(int idioma);

// Our own text: the input was read and checked, but the adjustment phases are not built yet.
const char16_t* mensaje_no_disponible(int idioma);

}  // namespace blockadj
