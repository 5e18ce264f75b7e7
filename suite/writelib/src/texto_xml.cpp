// Text inside XML attribute values (texto_xml.h).
#include "texto_xml.h"

#include <cstdint>
#include <cstring>

#include "BVcrt.h"

namespace writelib {
namespace {

constexpr uint32_t kSustituto = 0xFFFD;

// The number is written in decimal, so U+00E9 becomes &#233;.
void referencia(FlujoSalida* s, uint32_t cp) {
  towrite8_string(s, "&#");
  towrite8_uint(s, cp);
  towrite8_string(s, ";");
}

// Characters XML 1.0 allows (production [2] Char).
bool permitido(uint32_t cp) {
  // The gaps are the surrogates, U+FFFE and U+FFFF, and the control characters other than tab, LF
  // and CR. A character can be valid UTF-8 and still fall in a gap, so decoded text is tested here
  // too.
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace

void texto_atributo_xml(FlujoSalida* s, const char* t, size_t n) {
  if (t == nullptr) return;
  const auto* u = reinterpret_cast<const unsigned char*>(t);
  size_t i = 0;
  while (i < n && u[i]) {
    const unsigned char c = u[i];
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '&': towrite8_string(s, "&amp;"); break;
        case '<': towrite8_string(s, "&lt;"); break;
        case '>': towrite8_string(s, "&gt;"); break;
        case '"': towrite8_string(s, "&quot;"); break;
        case '\'': towrite8_string(s, "&apos;"); break;
        default:
          if (c >= 0x20) {
            // towrite8_string takes a terminated string, so the single character needs its own
            // NUL.
            const char b[2] = {static_cast<char>(c), 0};
            towrite8_string(s, b);
          } else {
            referencia(s, permitido(c) ? c : kSustituto);
          }
      }
      continue;
    }
    // A UTF-8 sequence: its length from the lead byte, then continuation bytes.
    int largo = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    // The mask removes the length bits of the lead byte. C3 A9 gives 3, then 3 * 64 + 41 = 233.
    uint32_t cp = largo == 4 ? c & 0x07u : largo == 3 ? c & 0x0Fu : c & 0x1Fu;
    // A sequence that would pass n is rejected before its bytes are read. One cut by the NUL fails
    // the continuation test, which ends the loop there.
    bool bien = largo > 0 && i + largo <= n;
    for (int k = 1; bien && k < largo; ++k) {
      const unsigned char d = u[i + k];
      if ((d & 0xC0) != 0x80) bien = false;
      else cp = (cp << 6) | (d & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (bien && ((largo == 3 && cp < 0x800) || (largo == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                 (cp >= 0xD800 && cp <= 0xDFFF)))
      bien = false;
    if (bien) {
      referencia(s, permitido(cp) ? cp : kSustituto);
      i += largo;
    } else {
      referencia(s, kSustituto);
      // Just one byte is skipped, so a valid character right after a bad byte is still read.
      ++i;
    }
  }
}

void texto_atributo_xml(FlujoSalida* s, const char* t) {
  if (t != nullptr) texto_atributo_xml(s, t, std::strlen(t));
}

}  // namespace writelib
