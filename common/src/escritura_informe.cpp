// Outside text into reports (escritura_informe.h).
#include "escritura_informe.h"

#include <cmath>
#include <cstring>

#include "BVcrt.h"

extern "C" {


void escribe_unidad(FlujoSalida* s, const char16_t* unidad) {
  if (unidad == nullptr) return;
  // Zero-filled with one unit more than the loop can write, so the copy is terminated even when
  // `unidad` has no terminator in its first six units.
  char16_t copia[7] = {};
  for (int i = 0; i < 6 && unidad[i] != 0; ++i) copia[i] = unidad[i];
  towrite8_string16_utf8(s, copia);
}

void escribe_unidad_html(FlujoSalida* s, const char16_t* unidad) {
  if (unidad == nullptr) return;
  char16_t copia[7] = {};
  // The cut to six units comes before escaping, so an entity is never cut in half.
  for (int i = 0; i < 6 && unidad[i] != 0; ++i) copia[i] = unidad[i];
  escribe_html16(s, copia);
}

namespace {
// Null means the byte needs no entity and can be written as it is.
const char* escape(unsigned char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
  }
}
}  // namespace

void escribe_html(FlujoSalida* s, const char* texto) {
  if (texto == nullptr) return;
  const char* inicio = texto;
  for (const char* p = texto; *p; ++p) {
    const char* e = escape(static_cast<unsigned char>(*p));
    if (e == nullptr) continue;
    if (p > inicio) {
      char trozo[256];
      const char* q = inicio;
      // The run before an entity is not terminated, so it goes out through `trozo` in pieces of at
      // most 255 bytes: 600 bytes give 255, 255 and 90.
      while (q < p) {
        size_t n = static_cast<size_t>(p - q) < sizeof(trozo) - 1 ? static_cast<size_t>(p - q) : sizeof(trozo) - 1;
        std::memcpy(trozo, q, n);
        trozo[n] = 0;
        towrite8_string(s, trozo);
        q += n;
      }
    }
    towrite8_string(s, e);
    inicio = p + 1;
  }
  // The last run already ends at the text's own terminator and needs no copy.
  towrite8_string(s, inicio);
}

void escribe_html16(FlujoSalida* s, const char16_t* texto) {
  if (texto == nullptr) return;
  char16_t trozo[129];
  size_t n = 0;
  auto vacia = [&] {
    trozo[n] = 0;
    towrite8_string16_utf8(s, trozo);
    n = 0;
  };
  for (const char16_t* p = texto; *p; ++p) {
    // The range test must precede the narrowing cast: U+0126 would otherwise shrink to 0x26 and
    // come out as an ampersand entity.
    const char* e = *p < 0x80 ? escape(static_cast<unsigned char>(*p)) : nullptr;
    if (e != nullptr) {
      // Pending text goes out first, or the entity would overtake it.
      vacia();
      towrite8_string(s, e);
      continue;
    }
    // Never split a surrogate pair between two pieces.
    if (n >= 127 && !(*p >= 0xDC00 && *p <= 0xDFFF)) vacia();
    trozo[n++] = *p;
  }
  vacia();
}

// Blanks become underscores here and in escribe_href alike; change both together, or links stop
// matching their ids.
void escribe_id(FlujoSalida* s, const char* ancla) {
  for (const char* p = ancla; *p; ++p) {
    if (*p == ' ') {
      towrite8_string(s, "_");
    } else {
      const char* e = escape(static_cast<unsigned char>(*p));
      if (e != nullptr) towrite8_string(s, e); else towrite8(s, 'c', int{static_cast<unsigned char>(*p)}, 0);
    }
  }
}

void escribe_href(FlujoSalida* s, const char* ancla) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(ancla); *p; ++p) {
    // The blank is replaced before the test below, so it is written as "_" and not as %20. Other
    // bytes outside the unreserved set are percent-encoded one by one: 0xC3 gives %C3.
    unsigned char c = *p == ' ' ? '_' : *p;
    bool libre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                 c == '-' || c == '_' || c == '~';
    if (libre) {
      towrite8(s, 'c', int{c}, 0);
    } else {
      char e[4] = {'%', kHex[c >> 4], kHex[c & 15], 0};
      towrite8_string(s, e);
    }
  }
}

void escribe_nombre(FlujoSalida* s, const char* nombre, uint32_t ancho, int32_t html) {
  if (nombre == nullptr) nombre = "";
  if (!html) {
    towrite8_aligned_string(s, nombre, ancho);
    return;
  }
  size_t n = std::strlen(nombre);
  // Padding counts the raw bytes, not the escaped ones: "A&B" at width 5 gets two blanks, since
  // its entity shows as one character. A longer name is written whole.
  for (size_t i = n; i < ancho; ++i) towrite8_string(s, " ");
  escribe_html(s, nombre);
}

void escribe_seccion_html(FlujoSalida* s, uint32_t nivel, const char* titulo, const char* ancla) {
  towrite8_string(s, "\t<H");
  towrite8_uint(s, nivel);
  towrite8_string(s, " id=\"");
  escribe_id(s, ancla != nullptr ? ancla : titulo);
  towrite8_string(s, "\">");
  towrite8_string(s, titulo);
  towrite8_string(s, "</H");
  towrite8_uint(s, nivel);
  towrite8_string(s, ">\n");
}

void escribe_marca_nivel(FlujoSalida* s, float v, const float* niveles, uint32_t L) {
  float a = std::fabs(v);
  uint32_t m = 0;
  while (m < L && a >= niveles[m]) ++m;
  if (m == 0) {
    towrite8_string(s, " .");
  } else if (m < L) {
    towrite8_aligned_uint(s, m, 2);
  } else {
    towrite8_string(s, " *");
  }
}

}  // extern "C"
