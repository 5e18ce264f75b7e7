// Bounded UTF-16 string builders (strbuild16, strbuild_mixed, str16___uint),
// str8___uint, and the locale-free decimal reader vfdouble___str8.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>

#include "bvcrt_cadenas.h"

namespace {

// Appends text to dst[*n..], keeping room for the terminator; stops before a
// surrogate pair that does not fit whole. Returns false when cut.
bool anade16(char16_t* dst, size_t capacidad, size_t* n, const char16_t* text) {
  // Precondition: capacidad is at least 1, because capacidad - 1 is unsigned and would wrap at 0.
  // strbuild16 and strbuild_mixed both test for that before calling.
  if (text == nullptr) return true;
  for (const char16_t* p = text; *p != 0; ++p) {
    // An unpaired surrogate does not match here and is copied as a single unit.
    const bool par = *p >= 0xD800 && *p <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF;
    const size_t l = par ? 2 : 1;
    // With capacidad 4 and *n at 2, one more unit fits (3 is not above 3), but a pair is refused
    // whole (4 is above 3).
    if (*n + l > capacidad - 1) return false;
    dst[(*n)++] = p[0];
    if (par) dst[(*n)++] = *++p;
  }
  return true;
}

// Each byte becomes one UTF-16 unit of the same value, with no UTF-8 decoding: byte 0xE9 gives
// U+00E9. The unsigned pointer keeps bytes from 0x80 up from being sign-extended.
bool anade8(char16_t* dst, size_t capacidad, size_t* n, const char* text) {
  if (text == nullptr) return true;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*n + 1 > capacidad - 1) return false;
    dst[(*n)++] = static_cast<char16_t>(*p);
  }
  return true;
}

template <typename C>
C* texto_uint(C* dst, size_t capacidad, uint32_t v) {
  if (dst == nullptr || capacidad == 0) return dst;
  // 4294967295, the largest uint32_t, has exactly 10 digits. They come out lowest first and are
  // reversed when copied to dst.
  char r[10];
  size_t n = 0;
  do {
    r[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  // A number is written whole or not at all: 123 needs capacidad 4, and with 3 the result is an
  // empty string. The returned pointer is then dst itself, which is how a caller can tell.
  if (n + 1 > capacidad) {
    dst[0] = 0;
    return dst;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = static_cast<C>(r[n - 1 - i]);
  dst[n] = 0;
  return dst + n;
}

}  // namespace

// The argument list must end with a null char16_t pointer. The result points at the terminator, so
// a further call can continue from there with the remaining capacity.
BV_EXPORT char16_t* strbuild16(char16_t* dst, size_t capacidad, int* truncado, ...) {
  if (truncado) *truncado = 0;
  va_list ap;
  va_start(ap, truncado);
  if (dst == nullptr || capacidad == 0) {
    // With nowhere to write, the list is still read so that truncado reports whether any text was
    // lost.
    for (const char16_t* t = va_arg(ap, const char16_t*); t != nullptr; t = va_arg(ap, const char16_t*))
      if (t[0] != 0 && truncado) *truncado = 1;
    va_end(ap);
    return dst;
  }
  size_t n = 0;
  bool entero = true;
  // Once one text is cut, later ones are skipped even if they would fit, so dst always holds a
  // prefix of the full concatenation.
  for (const char16_t* t = va_arg(ap, const char16_t*); t != nullptr; t = va_arg(ap, const char16_t*))
    if (entero) entero = anade16(dst, capacidad, &n, t);
    else if (t[0] != 0) entero = false;
  va_end(ap);
  dst[n] = 0;
  if (truncado && !entero) *truncado = 1;
  return dst + n;
}

BV_EXPORT char16_t* strbuild_mixed(char16_t* dst, size_t capacidad, int* truncado, ...) {
  if (truncado) *truncado = 0;
  const bool hay_sitio = dst != nullptr && capacidad > 0;
  va_list ap;
  va_start(ap, truncado);
  size_t n = 0;
  bool entero = true;
  // The list is pairs of a code and a pointer, ended by code 0. The pointer is fetched even after
  // a cut, to keep the reading aligned with the next code.
  for (int c = va_arg(ap, int); c != 0; c = va_arg(ap, int)) {
    if (c == 'w') {
      const char16_t* t = va_arg(ap, const char16_t*);
      if (!hay_sitio) entero = entero && (t == nullptr || t[0] == 0);
      else if (entero) entero = anade16(dst, capacidad, &n, t);
    } else if (c == 'c') {
      const char* t = va_arg(ap, const char*);
      if (!hay_sitio) entero = entero && (t == nullptr || t[0] == 0);
      else if (entero) entero = anade8(dst, capacidad, &n, t);
    } else {
      entero = false;  // unknown code: the rest of the list cannot be read safely
      break;
    }
  }
  va_end(ap);
  if (truncado && !entero) *truncado = 1;
  if (!hay_sitio) return dst;
  dst[n] = 0;
  return dst + n;
}

BV_EXPORT char16_t* str16___uint(char16_t* dst, size_t capacidad, uint32_t value) {
  return texto_uint(dst, capacidad, value);
}

BV_EXPORT char* str8___uint(char* dst, size_t capacidad, uint32_t value) {
  return texto_uint(dst, capacidad, value);
}

// On success *p moves past the text read. When no number is found the result is NaN and *p stays
// put, whereas a literal "nan" also gives NaN but advances *p.
BV_EXPORT double vfdouble___str8(const char** p) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (p == nullptr || *p == nullptr) return nan;
  const char* s = *p;
  while (*s == ' ' || *s == '\t') ++s;
  bool negativo = false;
  if (*s == '+' || *s == '-') negativo = *s++ == '-';
  // Stops at the first mismatch, and the terminator is one, so it does not read past the end of a
  // short string.
  auto palabra = [&](const char* w) {
    for (size_t i = 0; w[i] != 0; ++i)
      if (std::tolower(static_cast<unsigned char>(s[i])) != w[i]) return false;
    return true;
  };
  if (palabra("inf")) {
    *p = s + 3;
    return negativo ? -HUGE_VAL : HUGE_VAL;
  }
  if (palabra("nan")) {
    *p = s + 3;
    return nan;
  }
  const char* q = s;
  size_t cifras = 0;
  while (*q >= '0' && *q <= '9') ++q, ++cifras;
  if (*q == '.') {
    ++q;
    while (*q >= '0' && *q <= '9') ++q, ++cifras;
  }
  if (cifras == 0) return nan;
  // The exponent is taken only if a digit follows: "2em" reads as 2 and leaves *p at the "e".
  if (*q == 'e' || *q == 'E') {
    const char* r = q + 1;
    if (*r == '+' || *r == '-') ++r;
    if (*r >= '0' && *r <= '9') {
      while (*r >= '0' && *r <= '9') ++r;
      q = r;
    }
  }
  double v = 0.0;
  const auto res = std::from_chars(s, q, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: tell them apart by the decimal exponent of the
    // first significant digit.
    long e = 0;
    const char* d = s;
    while (*d == '0') ++d;
    if (*d == '.') {
      ++d;
      while (*d == '0') ++d, --e;
      // For "0.001" two zeros are skipped, so e goes from -2 to -3, the exponent of the digit 1.
      // For "123" the other branch counts 3 and gives 2.
      e -= 1;
    } else {
      while (*d >= '0' && *d <= '9') ++d, ++e;
      e -= 1;
    }
    const char* x = s;
    while (x < q && *x != 'e' && *x != 'E') ++x;
    if (x < q) {
      long ex = 0;
      const auto rx = std::from_chars(x + 1 + (x[1] == '+'), q, ex);
      // Limiting the exponent to one million either way keeps the sum below from overflowing.
      if (rx.ec == std::errc::result_out_of_range) ex = x[1] == '-' ? -1000000 : 1000000;
      else if (ex > 1000000 || ex < -1000000) ex = ex > 0 ? 1000000 : -1000000;
      e += ex;
    }
    v = e > 0 ? HUGE_VAL : 0.0;
  }
  *p = q;
  return negativo ? -v : v;
}
