// BVcrt UTF-16 strings (char16_t) and the UTF-16 <-> UTF-8 conversions.
// Every builder is bounded by its destination's capacity, counted in units
// (char16_t or bytes) with the terminator included: it never writes past
// dst[capacidad - 1], always terminates when capacidad > 0, and truncates at a
// code-point boundary (a surrogate pair is never split).
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"

// Truncation report: the builders that take `int* truncado` set it to 1 when
// the text did not fit and to 0 when it did (truncado may be NULL). They
// return the address of the terminator (dst itself when capacidad is 0;
// NULL only when dst is NULL), so a caller can go on from there with the
// capacity that remains: capacidad - (returned - dst).

// Length in units of a NUL-terminated UTF-16 text (0 for NULL).
BV_EXPORT size_t strlen16(const char16_t* text);

// Concatenates the UTF-16 texts up to the first NULL argument (pass nullptr)
// into dst. dst must not overlap the texts.
BV_EXPORT char16_t* strbuild16(char16_t* dst, size_t capacidad, int* truncado, ...);
// Concatenates items up to code 0 into dst: 'w' + const char16_t* text, 'c' +
// const char* 8-bit text copied one unit per byte (Latin-1). An unknown code
// ends the list (and counts as truncation, so the mistake is visible).
BV_EXPORT char16_t* strbuild_mixed(char16_t* dst, size_t capacidad, int* truncado, ...);
// The number in decimal. When the digits and the terminator do not fit, dst
// receives an empty text (when capacidad > 0) and dst is returned: a cut
// number would be a wrong number. At most 11 units are needed.
BV_EXPORT char16_t* str16___uint(char16_t* dst, size_t capacidad, uint32_t value);
BV_EXPORT char* str8___uint(char* dst, size_t capacidad, uint32_t value);

// UTF-16 -> UTF-8 (unpaired surrogates become U+FFFD, 3 bytes, except a lone
// U+DC80..U+DCFF, which stands for a byte of a file name that is not UTF-8 and
// becomes that byte: see ruta16___ruta8). Returns the bytes written before the
// terminator. At most 3 bytes per unit are needed.
BV_EXPORT size_t str8___str16(char* dst, size_t capacidad, const char16_t* src, int* truncado);
// UTF-8 -> UTF-16 (each malformed sequence, overlong form, surrogate code or
// value above U+10FFFF becomes one U+FFFD). Returns the units written before
// the terminator. At most one unit per byte is needed.
BV_EXPORT size_t str16___str8(char16_t* dst, size_t capacidad, const char* src, int* truncado);
// UTF-8 -> UTF-16 of a file name (Linux names are bytes, not always UTF-8):
// as str16___str8, but each byte that starts no valid UTF-8 sequence becomes
// the lone low surrogate U+DC00 + byte (U+DC80..U+DCFF), which str8___str16
// and every path function turn back into the same byte. The round trip is
// lossless for any name. At most one unit per byte is needed.
BV_EXPORT size_t ruta16___ruta8(char16_t* dst, size_t capacidad, const char* src, int* truncado);
// Reads a decimal number at *p: leading blanks and tabs skipped, then an
// optional sign, digits with an optional '.' fraction and an optional exponent
// (e or E, optional sign, digits), or "inf"/"nan" (any case). The C locale's
// form always ('.' is the point; ',' ends the number). On success *p moves
// past the number and the value is returned (±HUGE_VAL past the range, a
// correctly rounded tiny value or ±0 below it). With no number there, *p is
// left unchanged and NaN is returned. p or *p NULL: NaN.
BV_EXPORT double vfdouble___str8(const char** p);
