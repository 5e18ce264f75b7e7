// The towrite8 family: text, UTF-16 as UTF-8, unsigned and double values,
// right-aligned fields and the coded item list of towrite8. Every writer is a
// no-op on an absent stream.
#include <charconv>
#include <cstdarg>
#include <cstring>

#include "bvcrt_flujo.h"
#include "flujo_interno.h"
#include "formato_numero_interno.h"
#include "utf.h"

namespace bvcrt {
namespace {

// Writes no terminator and returns the digit count. The caller's buffer needs 10 bytes, the length
// of 4294967295.
size_t texto_uint(char* t, uint32_t v) {
  char r[10];
  size_t n = 0;
  do {
    r[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (size_t i = 0; i < n; ++i) t[i] = r[n - 1 - i];
  return n;
}

// Width is counted in bytes, so a multi-byte UTF-8 character uses up several columns. Text longer
// than ancho is written whole: "1234" with ancho 3 gets no padding and is not cut.
void alineado(FlujoSalida* s, const char* t, size_t n, uint32_t ancho) {
  for (size_t i = n; i < ancho; ++i) pon_byte(s, s->relleno);
  pon_bytes(s, t, n);
}

void cadena16_utf8(FlujoSalida* s, const char16_t* text) {
  if (text == nullptr) return;
  char o[4];
  size_t k;
  // siguiente16 stores in k the units it consumed, and the loop step relies on that to move past
  // both halves of a pair.
  for (const char16_t* p = text; *p != 0; p += k) pon_bytes(s, o, codifica8(siguiente16(p, &k), o));
}

void doble(FlujoSalida* s, double v) {
  char t[kBvTextoNumeroMax];
  pon_bytes(s, t, formatea_double(t, v, s->formato, s->decimales, s->cifras, s->signo));
}

// Ignores the stream's number format; only the double writers pass those settings on.
void entero(FlujoSalida* s, uint32_t v) {
  char t[10];
  pon_bytes(s, t, texto_uint(t, v));
}

}  // namespace
}  // namespace bvcrt

using namespace bvcrt;

// Nothing is returned: a failed write shows up in the stream's estado, set when the buffer is
// emptied.
BV_EXPORT void towrite8_string(FlujoSalida* s, const char* text) {
  if (!utilizable(s) || text == nullptr) return;
  pon_bytes(s, text, std::strlen(text));
}

// The list must end with a null char pointer, so a null text in the middle ends the output there.
BV_EXPORT void towrite8_many_strings(FlujoSalida* s, ...) {
  if (!utilizable(s)) return;
  va_list ap;
  va_start(ap, s);
  for (const char* t = va_arg(ap, const char*); t != nullptr; t = va_arg(ap, const char*))
    pon_bytes(s, t, std::strlen(t));
  va_end(ap);
}

BV_EXPORT void towrite8_string16_charred(FlujoSalida* s, const char16_t* text) {
  if (!utilizable(s) || text == nullptr) return;
  // Keeps just the low byte of each unit, which is lossless only up to U+00FF: U+0141 comes out as
  // byte 0x41, "A".
  for (const char16_t* p = text; *p != 0; ++p) pon_byte(s, static_cast<uint8_t>(*p & 0xFF));
}

BV_EXPORT void towrite8_string16_utf8(FlujoSalida* s, const char16_t* text) {
  if (!utilizable(s)) return;
  cadena16_utf8(s, text);
}

BV_EXPORT void toput_utf8char(FlujoSalida* s, uint32_t cp) {
  if (!utilizable(s)) return;
  char o[4];
  pon_bytes(s, o, codifica8(es_byte_crudo(cp) ? kReemplazo : cp, o));  // a code point, never a raw byte
}

BV_EXPORT void towrite8_uint(FlujoSalida* s, uint32_t value) {
  if (!utilizable(s)) return;
  entero(s, value);
}

BV_EXPORT void towrite8_double(FlujoSalida* s, double value) {
  if (!utilizable(s)) return;
  doble(s, value);
}

namespace {
// T selects the to_chars overload, which gives the shortest text that reads back to the same T.
// The float 0.1f prints as 0.1; widened to double first it would print as 0.10000000149011612.
template <typename T>
void exacto(FlujoSalida* s, T v) {
  // Negative zero compares equal to 0, so this assignment drops its sign.
  if (v == 0) v = 0;  // no "-0"
  char b[64];
  // Only NaN differs from itself. Handling it here gives one spelling, without a sign.
  if (v != v) {
    pon_bytes(s, "nan", 3);
    return;
  }
  auto r = std::to_chars(b, b + sizeof b, v);
  pon_bytes(s, b, static_cast<size_t>(r.ptr - b));
}
}  // namespace

BV_EXPORT void towrite8_double_exact(FlujoSalida* s, double value) {
  if (!utilizable(s)) return;
  exacto(s, value);
}

BV_EXPORT void towrite8_float_exact(FlujoSalida* s, float value) {
  if (!utilizable(s)) return;
  exacto(s, value);
}

BV_EXPORT void towrite8_aligned_uint(FlujoSalida* s, uint32_t value, uint32_t ancho) {
  if (!utilizable(s)) return;
  char t[10];
  alineado(s, t, texto_uint(t, value), ancho);
}

BV_EXPORT void towrite8_aligned_double(FlujoSalida* s, double value, uint32_t ancho) {
  if (!utilizable(s)) return;
  char t[kBvTextoNumeroMax];
  alineado(s, t, formatea_double(t, value, s->formato, s->decimales, s->cifras, s->signo), ancho);
}

BV_EXPORT void towrite8_aligned_string(FlujoSalida* s, const char* text, uint32_t ancho) {
  if (!utilizable(s)) return;
  // A null text still yields a field of ancho fill bytes, so columns stay lined up, unlike
  // towrite8_string, which writes nothing.
  if (text == nullptr) text = "";
  alineado(s, text, std::strlen(text), ancho);
}

// Each code says which argument type to fetch next, so a code with the wrong argument misreads the
// rest of the list. The list must end with 0.
BV_EXPORT void towrite8(FlujoSalida* s, int code, ...) {
  if (!utilizable(s)) return;
  va_list ap;
  va_start(ap, code);
  for (int c = code; c != 0; c = va_arg(ap, int)) {
    switch (c) {
      case 's': {
        const char* t = va_arg(ap, const char*);
        if (t != nullptr) pon_bytes(s, t, std::strlen(t));
        break;
      }
      case 'w':
        cadena16_utf8(s, va_arg(ap, const char16_t*));
        break;
      case 'u':
        entero(s, va_arg(ap, unsigned));
        break;
      case 'f':
        doble(s, va_arg(ap, double));
        break;
      case 'c':
        // A char argument arrives promoted to int. This code is also the way to write bytes such
        // as "s" or "u", which on their own are taken as codes.
        pon_byte(s, static_cast<uint8_t>(va_arg(ap, int) & 0xFF));
        break;
      default:
        // Any other code is itself the output: '\n' writes one byte, 0x20AC writes three bytes of
        // UTF-8. Values from 0x80 to 0xFF go out as a single raw byte, not as UTF-8.
        if (c > 0xFF) {
          char o[4];
          pon_bytes(s, o, codifica8(static_cast<uint32_t>(c), o));
        } else {
          pon_byte(s, static_cast<uint8_t>(c & 0xFF));
        }
    }
  }
  va_end(ap);
}
