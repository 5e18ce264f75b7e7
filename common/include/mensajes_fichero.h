// Trilingual file messages: a file too big for its kind, and a file that could
// not be opened. Language 1 English, 2 Italian, any other value Spanish. The
// buffer is bounded by its capacity (units, terminator included): a long path
// cuts the message, never the buffer.
#pragma once
#include <cstddef>

extern "C" {

// buffer := the message that the file `ruta` is too big for a `tipo` file,
// naming only the part of the path after its last '\' or '/' (the whole path
// without separators). The engine passes the same file-kind text as both kinds.
void mensaje_fichero_grande(char16_t* buffer, size_t capacidad, const char16_t* tipo, const char16_t* ruta,
                            const char16_t* tipo2, int idioma);

// buffer := the open-failure message of `codigo` (-2 too big; -3, -4, -6 not
// there or not readable; -5 too many open files; any other: unknown error)
// with the whole path. Returns the address of the terminator.
char16_t* mensaje_error_abrir(int codigo, char16_t* buffer, size_t capacidad, const char16_t* ruta, int idioma);

}  // extern "C"
