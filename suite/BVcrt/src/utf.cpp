// UTF-16 <-> UTF-8 conversion of BVcrt: the decoder of UTF-8 and the exported
// bounded converters str8___str16 / str16___str8, plus strlen16.
#include "utf.h"

#include "bvcrt_cadenas.h"

namespace bvcrt {

// Bytes are read one at a time and reading stops at the first invalid one, so the terminator is
// never passed. For E2 82 AC the lead gives 2, the second byte makes it 0x82 and the third 0x20AC.
uint32_t siguiente8(const unsigned char* p, size_t* usados) {
  const uint32_t b0 = p[0];
  *usados = 1;
  if (b0 < 0x80) return b0;
  // Lengths and the allowed range of the second byte (Unicode table 3-7):
  // this excludes overlong forms, surrogates and values above U+10FFFF.
  size_t largo;
  uint32_t bajo = 0x80, alto = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    largo = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    largo = 3;
    if (b0 == 0xE0) bajo = 0xA0;
    if (b0 == 0xED) alto = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    largo = 4;
    if (b0 == 0xF0) bajo = 0x90;
    if (b0 == 0xF4) alto = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 to FF cannot start a sequence; one byte is consumed.
    return kReemplazo;
  }
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  uint32_t cp = b0 & (0x7F >> largo);
  for (size_t i = 1; i < largo; ++i) {
    const uint32_t b = p[i];
    const bool valido = i == 1 ? (b >= bajo && b <= alto) : (b & 0xC0) == 0x80;
    // The rejected byte is not counted in *usados: E2 82 41 consumes two bytes, and the next call
    // still reads the 41 as "A".
    if (!valido) return kReemplazo;  // also stops at the terminator
    cp = (cp << 6) | (b & 0x3F);
    *usados = i + 1;
  }
  return cp;
}

uint32_t siguiente8_ruta(const unsigned char* p, size_t* usados) {
  const uint32_t cp = siguiente8(p, usados);
  // A genuine U+FFFD in the name must not be taken for an error. Length 3 alone does not prove it,
  // as a cut four-byte sequence also consumes three, so the bytes are compared too; testing the
  // length first keeps the reads within the text.
  const bool fffd_escrito = *usados == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] == 0xBD;
  if (cp != kReemplazo || fffd_escrito) return cp;
  *usados = 1;
  // Only the first byte is escaped and the others are decoded afresh: E2 82 41 becomes DCE2, DC82,
  // 0041. ASCII never fails to decode, so p[0] is at least 0x80 here.
  return 0xDC00 + p[0];
}

// siguiente16 sets k before the loop step uses it. A lone U+DCE9 is written back as the single
// byte E9, which undoes a_utf16.
std::string a_utf8(const char16_t* s) {
  std::string r;
  if (s == nullptr) return r;
  char o[4];
  size_t k;
  for (const char16_t* p = s; *p != 0; p += k) r.append(o, codifica8(siguiente16(p, &k), o));
  return r;
}

// Stops at n or at the terminator, whichever comes first. The decoder does not know n and may look
// beyond it, so s must be NUL-terminated.
std::u16string a_utf16(const char* s, size_t n) {
  std::u16string r;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0, k;
  while (i < n && p[i] != 0) {
    const uint32_t cp = siguiente8_ruta(p + i, &k);
    i += k;
    if (cp >= 0x10000) {
      // For U+1F600 the offset is 0xF600, which splits into D83D and DE00.
      r.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(cp));
    }
  }
  return r;
}

}  // namespace bvcrt

using namespace bvcrt;

// Counts UTF-16 units, so a surrogate pair counts as 2; null gives 0.
BV_EXPORT size_t strlen16(const char16_t* text) {
  size_t n = 0;
  if (text != nullptr)
    while (text[n] != 0) ++n;
  return n;
}

// Returns the bytes written without the terminator, and cuts only between whole code points.
BV_EXPORT size_t str8___str16(char* dst, size_t capacidad, const char16_t* src, int* truncado) {
  if (truncado) *truncado = 0;
  if (dst == nullptr || capacidad == 0) {
    if (truncado && src != nullptr && src[0] != 0) *truncado = 1;
    return 0;
  }
  size_t n = 0, k;
  char o[4];
  if (src != nullptr) {
    for (const char16_t* p = src; *p != 0; p += k) {
      const size_t l = codifica8(siguiente16(p, &k), o);
      // One place is reserved for the terminator. With capacity 4, "a" followed by a three-byte
      // character stops after "a", since 1 + 3 exceeds 3, and sets truncado.
      if (n + l > capacidad - 1) {
        if (truncado) *truncado = 1;
        break;
      }
      for (size_t i = 0; i < l; ++i) dst[n++] = o[i];
    }
  }
  dst[n] = '\0';
  return n;
}

namespace {

// UTF-8 -> UTF-16 into a bounded buffer, one code point at a time through `siguiente`.
size_t a_utf16_acotado(char16_t* dst, size_t capacidad, const char* src, int* truncado,
                       uint32_t (*siguiente)(const unsigned char*, size_t*)) {
  if (truncado) *truncado = 0;
  if (dst == nullptr || capacidad == 0) {
    if (truncado && src != nullptr && src[0] != 0) *truncado = 1;
    return 0;
  }
  size_t n = 0, k;
  if (src != nullptr) {
    const auto* p = reinterpret_cast<const unsigned char*>(src);
    while (*p != 0) {
      const uint32_t cp = siguiente(p, &k);
      const size_t l = cp >= 0x10000 ? 2 : 1;
      // The units of a surrogate pair are counted together, so a pair is written whole or not at
      // all.
      if (n + l > capacidad - 1) {
        if (truncado) *truncado = 1;
        break;
      }
      if (l == 2) {
        dst[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        dst[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        dst[n++] = static_cast<char16_t>(cp);
      }
      p += k;
    }
  }
  dst[n] = 0;
  return n;
}

}  // namespace

// A stray byte E9 becomes U+FFFD here, so the original byte is lost; use ruta16___ruta8 for file
// names.
BV_EXPORT size_t str16___str8(char16_t* dst, size_t capacidad, const char* src, int* truncado) {
  return a_utf16_acotado(dst, capacidad, src, truncado, siguiente8);
}

// The same stray E9 becomes U+DCE9, which str8___str16 turns back into E9.
BV_EXPORT size_t ruta16___ruta8(char16_t* dst, size_t capacidad, const char* src, int* truncado) {
  return a_utf16_acotado(dst, capacidad, src, truncado, siguiente8_ruta);
}
