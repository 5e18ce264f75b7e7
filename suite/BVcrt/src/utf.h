// Inside BVcrt: UTF-16 <-> UTF-8 code-point steps shared by the streams, the
// string builders and the path functions. Unpaired surrogates and malformed
// UTF-8 become U+FFFD, but for the bytes of file names that are not UTF-8
// (Linux names are bytes): each such byte 0x80..0xFF travels in UTF-16 as the
// lone low surrogate U+DC80..U+DCFF and is written back as the same byte, so
// that every existing file can be opened and named.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace bvcrt {

inline constexpr uint32_t kReemplazo = 0xFFFD;
// siguiente16's value for a lone U+DC80..U+DCFF: kByteCrudo + the byte it
// stands for (outside Unicode, so that no code point is mistaken for it).
inline constexpr uint32_t kByteCrudo = 0x110000;
inline constexpr bool es_byte_crudo(uint32_t cp) { return cp >= kByteCrudo + 0x80 && cp <= kByteCrudo + 0xFF; }

// Next code point of a NUL-terminated UTF-16 text; *usadas = units consumed (1 or 2).
inline uint32_t siguiente16(const char16_t* p, size_t* usadas) {
  const uint32_t u = p[0];
  *usadas = 1;
  if (u >= 0xD800 && u <= 0xDBFF) {
    const uint32_t b = p[1];
    if (b >= 0xDC00 && b <= 0xDFFF) {
      *usadas = 2;
      return 0x10000 + ((u - 0xD800) << 10) + (b - 0xDC00);
    }
    return kReemplazo;
  }
  if (u >= 0xDC80 && u <= 0xDCFF) return kByteCrudo + (u - 0xDC00);
  if (u >= 0xDC00 && u <= 0xDFFF) return kReemplazo;
  return u;
}

// UTF-8 of one code point (surrogates and values above U+10FFFF as U+FFFD;
// a byte of a file name, es_byte_crudo, as that byte) into o[4]; returns bytes.
inline size_t codifica8(uint32_t cp, char* o) {
  if (es_byte_crudo(cp)) {
    o[0] = static_cast<char>(cp - kByteCrudo);
    return 1;
  }
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReemplazo;
  if (cp < 0x80) {
    o[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    o[0] = static_cast<char>(0xC0 | (cp >> 6));
    o[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    o[0] = static_cast<char>(0xE0 | (cp >> 12));
    o[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    o[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  o[0] = static_cast<char>(0xF0 | (cp >> 18));
  o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  o[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Next code point of a NUL-terminated UTF-8 text; *usados = bytes consumed
// (at least 1). A malformed sequence yields U+FFFD and consumes its maximal
// valid prefix (at least one byte).
uint32_t siguiente8(const unsigned char* p, size_t* usados);
// The same for a file name: a byte that starts no valid sequence yields
// U+DC00 + the byte (U+DC80..U+DCFF) and consumes that byte alone.
uint32_t siguiente8_ruta(const unsigned char* p, size_t* usados);

// Whole-text conversions for internal use (paths, both ways lossless); never
// fail except by bad_alloc, which callers catch.
std::string a_utf8(const char16_t* s);
std::u16string a_utf16(const char* s, size_t n);

}  // namespace bvcrt
