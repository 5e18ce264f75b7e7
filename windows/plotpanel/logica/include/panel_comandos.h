// Pieces of the viewer panel's commands below the windows: the command-line
// tokenizer, the PostScript scale text, and paths composed into the 260-unit
// buffers of the file dialogs.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plotpanel {

inline constexpr size_t kRutaDialogo = 260;

// Splits a command line in place into tokens (one scanner decides the tokens
// and writes them, so the count and the array always agree). Separators:
// space, tab, line feed. A token opened by '"' runs to the next '"' not
// preceded by '\' (an unterminated one ends at the end of the line); inside
// it \" becomes ", and one space before the closing quote is dropped. Any
// other token runs to a separator, a '"' or the end; a '\' in it keeps the
// next character (a '\' at the end of the line is dropped). Returns a malloc
// array of pointers into the line ended by null (free it), or null when out of
// memory or linea is null.
char16_t** divide_linea_comandos(char16_t* linea);

// The scale of the PostScript export from the prompt's text (at most the first
// 11 bytes are read): 1/N for a number N > 0 whose 1/N is a finite, positive
// float; 0.0001 (1:10000) for anything else (not a number, N <= 0, N so small
// that 1/N overflows, N not finite).
float escala_postscript(const char* texto);

// Writes ext (without dot) at the extension position pos of the dialog path
// ruta (capacity kRutaDialogo): when the path ends at pos, a '.' is put there
// first. Returns false, leaving ruta unchanged, when the result would not fit.
bool cambia_extension(char16_t* ruta, uint32_t* pos, const char16_t* ext);
// dst = the pieces one after another (null-ended list), when they fit in
// capacidad units with the terminator; else dst = "" and false.
bool compone_ruta(char16_t* dst, size_t capacidad, const char16_t* a, const char16_t* b = nullptr,
                  const char16_t* c = nullptr);
// Index just after the last '/' or '\' (0 when there is none).
uint32_t posicion_nombre(const char16_t* ruta);

}  // namespace plotpanel
