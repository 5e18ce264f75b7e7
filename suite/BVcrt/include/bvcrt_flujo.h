// BVcrt output streams (FlujoSalida, include/flujo_salida.h): files opened by
// UTF-16 path and written through a buffer with every write and close checked,
// and memory formatters. All text written is bytes as given; the UTF-16
// writers produce UTF-8. Numbers follow docs/number-format.md.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"
#include "bvcrt_rutas.h"
#include "flujo_salida.h"

// Conventions of every function in this header:
// - A NULL stream, or one whose first 64-bit word (manejador) is all ones
//   (kFlujoAusente), is absent: every call is a no-op and touches no field.
// - Errors go to `estado` (kFlujo* codes of flujo_salida.h); the first error is
//   kept. After a failed open or a write error, writes are accepted and
//   discarded; the caller reads `estado` after toclose_generic.
// - A stream opened here starts fresh: formato 0, decimales 3, cifras 6,
//   relleno ' ', signo 0, escritos 0, estado 0 (or the open code).
// - An open stream's buffer pointers may address the record itself: never
//   copy or move the record while it is open; pass its address.
// - escritos is a u32 (as callers expect): it wraps past 4 GiB; the file is
//   written whole regardless.

// Creates or replaces the file (UTF-16 path; '/' or '\\' separators; written
// to disk as UTF-8, bytes of a name that is not UTF-8 as U+DC80..U+DCFF, mode
// 0666 before umask). A regular file, or a name not yet taken, is written
// through a temporary file in the same folder (".NAME.<random>.tmp") that
// toclose_generic renames into place only when every write and the close
// succeeded, and removes otherwise: a failed or unfinished output never
// leaves a truncated file, and an existing file is replaced only by a
// complete one (a symbolic link keeps its target, which is replaced). A
// device or FIFO (/dev/null, /dev/full) is written directly.
// The record's previous content is ignored (do not reopen an open stream:
// close it first).
// Returns 0, or an open code also stored in estado: 1 unknown error,
// 2 invalid name (ENOENT, ENAMETOOLONG, EINVAL, ENOTDIR, empty path),
// 3 no more files (EMFILE, ENFILE), 4 writing not allowed (EACCES, EROFS,
// EISDIR, EPERM). Without memory for the temporary file's name the target is
// written directly. After a failure the stream is valid and discards writes.
BV_EXPORT int toopen_mixed(FlujoSalida* s, const char16_t* path);
// Makes s a memory formatter: text written accumulates in memory of its own
// (read it with formatter_text). The record's previous content is ignored.
// Returns estado: 0 when ready (it always is: a formatter whose buffer cannot
// be allocated uses the record's own small buffer; only later growth can fail,
// with kFlujoSinMemoria).
BV_EXPORT int SetupFormatter(FlujoSalida* s);
// Writes out inicio..posicion, adds it to escritos and closes (a file) or
// frees the memory (a formatter). Returns estado (the file's result: a failed
// write or close shows here). The stream then discards writes; closing again
// is a no-op that returns estado.
BV_EXPORT int toclose_generic(FlujoSalida* s);
// Writes out inicio..posicion (to the file, or to the formatter's memory) and
// changes no counter and no pointer: the caller adds (posicion - inicio) to
// escritos and resets posicion = inicio.
BV_EXPORT void to_internalflush(FlujoSalida* s);

// ---- A file written whole or not at all -------------------------------------
// The stream writes a temporary file beside `ruta` (its name + "." + the
// process id + ".tmp"); toclose_safe renames it over `ruta` when every write
// and the close succeeded, and removes it otherwise, so a failure never leaves
// a half file and an existing `ruta` stays as it was. Write through `flujo`.
struct SalidaSegura {
  FlujoSalida flujo;
  char16_t final[kBvRutaMax];
  char16_t temporal[kBvRutaMax];
};
// Returns 0, or the open code (also in flujo.estado; the stream then discards
// writes): 2 as well for a path that does not fit with the temporary ending.
BV_EXPORT int toopen_safe(SalidaSegura* s, const char16_t* ruta);
// Closes and renames into place. Returns the stream's status, or the open code
// of a failed rename (4 when `ruta` is a folder or not writable, 2 when its
// folder went away). A stream whose open failed returns its open code.
BV_EXPORT int toclose_safe(SalidaSegura* s);

// Formatter content: the bytes written so far (pending buffer included),
// NUL-terminated; *longitud (may be NULL) receives their count. The pointer is
// valid until the next write, restart or close. NULL when s is not a formatter.
BV_EXPORT const char* formatter_text(FlujoSalida* s, size_t* longitud);
// Empties a formatter's content (escritos 0, posicion = inicio), keeping its
// number format and its memory.
BV_EXPORT void formatter_restart(FlujoSalida* s);

// ---- Writers ---------------------------------------------------------------
// n bytes as they are, NUL bytes included (binary files).
BV_EXPORT void towrite8_bytes(FlujoSalida* s, const void* datos, size_t n);
// 8-bit text as is (NULL text writes nothing).
BV_EXPORT void towrite8_string(FlujoSalida* s, const char* text);
// Each text in turn up to the first NULL argument (pass nullptr, not 0).
BV_EXPORT void towrite8_many_strings(FlujoSalida* s, ...);
// One byte per UTF-16 unit (its low 8 bits). Only for text known to be ASCII
// or Latin-1 bound for an 8-bit file; human-readable text uses _utf8.
BV_EXPORT void towrite8_string16_charred(FlujoSalida* s, const char16_t* text);
// UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
BV_EXPORT void towrite8_string16_utf8(FlujoSalida* s, const char16_t* text);
// One code point as UTF-8; a surrogate or a value above U+10FFFF writes U+FFFD.
BV_EXPORT void toput_utf8char(FlujoSalida* s, uint32_t cp);
// Unsigned decimal, no sign character, no padding.
BV_EXPORT void towrite8_uint(FlujoSalida* s, uint32_t value);
// Double in the stream's number format (formato, decimales, cifras, signo).
BV_EXPORT void towrite8_double(FlujoSalida* s, double value);
// The shortest text that reads back as the same double (or float): "0.1",
// "1e-07", "412.25000000000006"; the number format is not used; a zero is
// "0" whatever its sign; "nan", "inf", "-inf" for the values that are not finite.
BV_EXPORT void towrite8_double_exact(FlujoSalida* s, double value);
BV_EXPORT void towrite8_float_exact(FlujoSalida* s, float value);
// Right-aligned in `ancho` bytes, padded on the left with `relleno`; a text
// longer than the width is written whole (never cut). The width counts bytes,
// so a UTF-8 text with non-ASCII characters takes fewer columns.
BV_EXPORT void towrite8_aligned_uint(FlujoSalida* s, uint32_t value, uint32_t ancho);
BV_EXPORT void towrite8_aligned_double(FlujoSalida* s, double value, uint32_t ancho);
BV_EXPORT void towrite8_aligned_string(FlujoSalida* s, const char* text, uint32_t ancho);
// Items up to code 0; each item is an int code and, for some codes, a value:
//   's' const char* 8-bit text     'w' const char16_t* text, written as UTF-8
//   'u' unsigned (u32) in decimal  'f' double in the stream's number format
//   'c' int: one byte (its low 8 bits)
// Any other code writes itself: 1..255 as that byte (so ' ' and '\n' work),
// above 255 as the UTF-8 of that code point, negative as its low 8 bits.
BV_EXPORT void towrite8(FlujoSalida* s, int code, ...);
