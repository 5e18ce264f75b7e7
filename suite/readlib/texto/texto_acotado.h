// Bounded UTF-16 text building and UTF-8 <-> UTF-16 conversion, shared by the
// readers, the camera layer and the block adjustment run: every text they put
// into the host's message buffer goes through TextoAcotado, which never writes
// past the buffer's capacity and always leaves a terminator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bvtexto {

// A text being built in a caller buffer of `capacidad` units, terminator included.
// Texts that do not fit are cut (never in the middle of a surrogate pair).
class TextoAcotado {
 public:
  // Starts an empty text (buffer[0] = 0). A null buffer or capacity 0 ignores everything.
  TextoAcotado(char16_t* buffer, size_t capacidad);
  // Continues the text already in the buffer.
  static TextoAcotado continua(char16_t* buffer, size_t capacidad);

  TextoAcotado& agrega(std::u16string_view s);
  TextoAcotado& agrega(const char16_t* s) { return agrega(std::u16string_view(s ? s : u"")); }
  // UTF-8 bytes decoded into UTF-16; an invalid sequence becomes U+FFFD.
  TextoAcotado& agrega_utf8(std::string_view s);
  TextoAcotado& agrega_numero(uint64_t n);
  // text := prefix + text (the tail is cut when the whole does not fit).
  TextoAcotado& antepone(std::u16string_view prefijo);

  size_t longitud() const { return longitud_; }
  const char16_t* texto() const { return buffer_; }

 private:
  void termina();
  char16_t* buffer_;
  size_t capacidad_;
  size_t longitud_;
};

// Decodes a UTF-8 text into UTF-16 units passed to `emite`; an invalid or
// truncated sequence (overlong forms and surrogates included) becomes U+FFFD.
template <class F>
void decodifica_utf8(std::string_view s, F&& emite) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t n = 1;
    size_t extra = b < 0x80 ? 0 : (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2
                 : (b >= 0xF0 && b <= 0xF4) ? 3 : 4;
    if (extra == 0) {
      cp = b;
    } else if (extra < 4 && s.size() - i > extra) {
      uint32_t v = b & (0x3Fu >> extra);
      bool ok = true;
      for (size_t k = 1; k <= extra; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) { ok = false; break; }
        v = (v << 6) | (c & 0x3Fu);
      }
      bool mala = (extra == 2 && v < 0x800) || (extra == 3 && (v < 0x10000 || v > 0x10FFFF)) ||
                  (v >= 0xD800 && v <= 0xDFFF);
      if (ok && !mala) {
        cp = v;
        n = extra + 1;
      }
    }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      emite(static_cast<char16_t>(0xD800 + (cp >> 10)));
      emite(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      emite(static_cast<char16_t>(cp));
    }
  }
}

// Encodes UTF-16 as UTF-8 bytes through `emite`: unpaired surrogates become
// U+FFFD, except a lone U+DC80..U+DCFF, which stands for a byte of a file
// name that is not UTF-8 and is written as that byte (BVcrt's rule,
// ruta16___ruta8).
template <class F>
void codifica_utf8(std::u16string_view s, F&& emite) {
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xDC80 && cp <= 0xDCFF) {
      emite(static_cast<char>(cp - 0xDC00));
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      emite(static_cast<char>(cp));
    } else if (cp < 0x800) {
      emite(static_cast<char>(0xC0 | (cp >> 6)));
      emite(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      emite(static_cast<char>(0xE0 | (cp >> 12)));
      emite(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      emite(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      emite(static_cast<char>(0xF0 | (cp >> 18)));
      emite(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      emite(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      emite(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
}

}  // namespace bvtexto
