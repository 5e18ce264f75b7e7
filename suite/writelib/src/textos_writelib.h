// Texts of the result tables in Spanish, English and Italian, and the
// framing every table shares (text heading, or HTML heading with the
// report's anchor and a <pre> block).
#pragma once
#include <cstdint>

#include "BVcrt.h"
#include "escritura_informe.h"

namespace writelib {

struct Trilingue {
  const char* es;
  const char* en;
  const char* it;
  const char* operator()(int32_t idioma) const { return idioma == 1 ? en : idioma == 2 ? it : es; }
};

// Opens a table: text "\n    " + title (+ " (" unit ")") + "\n\n"; HTML a
// level-2 heading (title and unit) with the anchor, then "\t<pre>\n".
inline void abre_tabla(FlujoSalida* s, int32_t modo, const char* titulo, const char16_t* unidad, const char* ancla,
                       uint32_t nivel = 2) {
  if (modo == 1) {
    towrite8_string(s, "\t<H");
    towrite8_uint(s, nivel);
    towrite8_string(s, " id=\"");
    escribe_id(s, ancla);
    towrite8_many_strings(s, "\">", titulo, nullptr);
    if (unidad != nullptr && unidad[0] != 0) {
      towrite8_string(s, " (");
      escribe_html16(s, unidad);
      towrite8_string(s, ")");
    }
    towrite8_string(s, "</H");
    towrite8_uint(s, nivel);
    towrite8_string(s, ">\n\t<pre>\n");
  } else {
    towrite8_many_strings(s, "    ", titulo, nullptr);
    if (unidad != nullptr && unidad[0] != 0) {
      towrite8_string(s, " (");
      escribe_unidad(s, unidad);
      towrite8_string(s, ")");
    }
    towrite8_string(s, "\n\n");
  }
}

inline void cierra_tabla(FlujoSalida* s, int32_t modo) {
  if (modo == 1) towrite8_string(s, "</pre>\n");
}

inline const char* nombre_de(const RegistroPunto& p) { return p.nombre.nombre != nullptr ? p.nombre.nombre : ""; }
inline const char* nombre_foto(const RegistroCentro& c) {
  const Fotograma* f = c.nombre.foto;
  return f != nullptr && f->nombre.nombre != nullptr ? f->nombre.nombre : "";
}

}  // namespace writelib
