// Writing helpers of the reports: the stream's number-format settings, HTML
// escaping of names and paths (they come from the user's files), HTML ids
// and links of section anchors, and the bounded unit texts of the output
// options. Used by the block adjustment reports and the result-table library.
#pragma once
#include <cstdint>

#include "flujo_salida.h"

// Fixed decimals d (significant mode off).
inline void pon_decimales(FlujoSalida* s, uint32_t d) {
  s->formato &= ~kFormatoCifras;
  s->decimales = d;
}
// k significant figures.
inline void pon_cifras(FlujoSalida* s, uint32_t k) {
  s->formato |= kFormatoCifras;
  s->cifras = k;
}
// A precision code: above 0 significant figures, 0 or below minus the decimals.
inline void pon_precision(FlujoSalida* s, int32_t codigo) {
  if (codigo > 0) {
    pon_cifras(s, static_cast<uint32_t>(codigo));
  } else {
    int64_t d = -int64_t{codigo};
    pon_decimales(s, static_cast<uint32_t>(d > 15 ? 15 : d));
  }
}
inline void pon_recorte(FlujoSalida* s, bool si) {
  if (si) s->formato |= kFormatoSinCerosFinales; else s->formato &= ~kFormatoSinCerosFinales;
}
// a - b for a count, 0 when it would wrap.
inline uint32_t resta_sin_vuelta(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }
inline uint32_t menos_dos(uint32_t d) { return d > 2 ? d - 2 : 0; }

extern "C" {

// A unit text of the output options: at most 6 UTF-16 units, up to the first 0.
void escribe_unidad(FlujoSalida* s, const char16_t* unidad);
// The same, HTML-escaped.
void escribe_unidad_html(FlujoSalida* s, const char16_t* unidad);
// Outside text into HTML: &, <, >, " and ' escaped.
void escribe_html(FlujoSalida* s, const char* texto);
void escribe_html16(FlujoSalida* s, const char16_t* texto);
// The id of a section anchor: its text with every blank as "_" (an id holds
// no blank), HTML-escaped. A link to it (escribe_href) is the same id with
// every byte outside [A-Za-z0-9._~-] percent-encoded, which a browser
// decodes back to the id (accents included).
void escribe_id(FlujoSalida* s, const char* ancla);
void escribe_href(FlujoSalida* s, const char* ancla);
// A name right-aligned in `ancho` bytes, escaped for HTML when html is not 0.
void escribe_nombre(FlujoSalida* s, const char* nombre, uint32_t ancho, int32_t html);
// One HTML heading of every report section: "\t<H" level " id=\"" id "\">"
// title "</H" level ">\n", the id being escribe_id of the anchor (of the
// title when the anchor is null). The title is a report text (markup allowed).
void escribe_seccion_html(FlujoSalida* s, uint32_t nivel, const char* titulo, const char* ancla);
// The level mark of a normalised residual v against L ascending bounds:
// m = the number of leading bounds at or below |v|; " ." for m = 0, m in
// width 2 for 0 < m < L, " *" for m >= L (NaN: " .").
void escribe_marca_nivel(FlujoSalida* s, float v, const float* niveles, uint32_t L);

}  // extern "C"
