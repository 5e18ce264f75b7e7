// UTF-16 text helpers (char16_t, null-terminated) used to build messages and
// paths. Every writer is bounded by the capacity of its destination, counted in
// units with the terminator included: it never writes past dst[capacidad - 1],
// always terminates when capacidad > 0, and cuts a text that does not fit at a
// code-point boundary (a surrogate pair is never split).
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

// texto := prefijo + texto, in place (the text with its terminator moves right
// by the prefix's length, then the prefix is written in front). `capacidad` is
// the size of texto's buffer; the result is cut to fit. prefijo must not lie
// inside texto's buffer.
void antepone_cadena16(const char16_t* prefijo, char16_t* texto, size_t capacidad);

// texto := a + b + texto, in place, in the same way.
void antepone_dos_cadenas16(const char16_t* a, const char16_t* b, char16_t* texto, size_t capacidad);

// a[i] - b[i] at the first position where they differ or where a ends (units as
// unsigned 16-bit values); 0 when equal. "ab" against "abc" gives -99.
int32_t compara_cadena16(const char16_t* a, const char16_t* b);

// Units before the terminator (BVcrt's strlen16; 0 for null).
uint64_t longitud_cadena16(const char16_t* s);

// Copies origen with its terminator into destino (cut to fit); returns the
// address of the terminator in destino, where a caller may append with the
// capacity that remains (destino itself when capacidad is 0).
char16_t* copia_cadena16(char16_t* destino, size_t capacidad, const char16_t* origen);

// The same for 8-bit texts (cut at a byte).
char* copia_cadena8(char* destino, size_t capacidad, const char* origen);

}  // extern "C"
