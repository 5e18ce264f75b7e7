// The calibration report source (_int.tex) of a self-calibration: a plain TeX
// document of its own (no macro file needed), in Spanish, English or Italian:
// the camera's principal distance and point, the area, the distortion model
// and its terms, the image observations and sigma0 squared. Outside text
// (the work name, the unit texts) is escaped for TeX.
#include <cmath>
#include <cstring>

#include "BVcrt.h"
#include "calibrep.h"
#include "escritura_informe.h"

namespace {

// Produces a calibration report as plain TeX source in one pass: heading, principal distance and
// point, area, table of distortion terms, observation count and sigma0 squared. Fixed wording
// comes from kTextos and is written as it is, since it is already TeX; the work name and units
// pass through tex16 and tex_codigo, which escape them. Numbers go through numero (decimals) or
// cifras (significant figures), which set the stream's format on each call.
struct Textos {
  const char* titulo;
  const char* trabajo;
  const char* distancia;
  const char* punto;
  const char* area;
  const char* modelo_fichero;
  const char* modelo_autocal;
  const char* sin_distorsion;
  const char* termino;
  const char* valor;
  const char* observaciones;
  const char* sigma0;
  const char* familias[4];
};

// Indexed by language: 0 Spanish, 1 English, 2 Italian. The two model texts end inside an open
// parenthesis, which the report closes after the radius and its unit.
const Textos kTextos[3] = {
    {"Informe de calibraci\\'on de la c\\'amara", "Trabajo", "Distancia principal", "Punto principal",
     "\\'Area calibrada", "Distorsi\\'on del fichero de c\\'amara (radial y descentrado, radio de normalizaci\\'on ",
     "Distorsi\\'on de la autocalibraci\\'on (radio de normalizaci\\'on ", "Sin t\\'erminos de distorsi\\'on",
     "T\\'ermino", "Valor", "Observaciones de puntos imagen", "$\\sigma_0^2$",
     {"radial", "radial-rotacional", "general a", "general b"}},
    {"Camera calibration report", "Work", "Principal distance", "Principal point", "Calibrated area",
     "Distortion of the camera file (radial and decentering, normalising radius ",
     "Distortion of the self-calibration (normalising radius ", "No distortion terms", "Term", "Value",
     "Image point observations", "$\\sigma_0^2$", {"radial", "radial-rotational", "general a", "general b"}},
    {"Rapporto di calibrazione della camera", "Lavoro", "Distanza principale", "Punto principale",
     "Area calibrata", "Distorsione del file di camera (radiale e decentramento, raggio di normalizzazione ",
     "Distorsione dell'autocalibrazione (raggio di normalizzazione ", "Senza termini di distorsione", "Termine",
     "Valore", "Osservazioni di punti immagine", "$\\sigma_0^2$",
     {"radiale", "radiale-rotazionale", "generale a", "generale b"}},
};

// A code point into plain TeX: the specials as \char codes, accented Latin
// letters as TeX accents, anything else outside ASCII as "?".
void tex_codigo(FlujoSalida* s, uint32_t cp) {
  static const char kEspeciales[] = "\\{}$&#^_%~<>|\"";
  if (cp < 0x80) {
    // Control characters are dropped. This must precede strchr, which would match code 0 with the
    // terminator of the list.
    if (cp < 0x20) return;
    if (std::strchr(kEspeciales, static_cast<int>(cp)) != nullptr) {
      // The closing brace ends the decimal code, so a digit that follows is not read as part of
      // it: "%5" becomes {\char37}5.
      towrite8_string(s, "{\\char");
      towrite8_uint(s, cp);
      towrite8_string(s, "}");
    } else {
      towrite8(s, 'c', static_cast<int>(cp), 0);
    }
    return;
  }
  struct Acento { uint32_t cp; const char* tex; };
  // Holds composed letters only; a separate combining accent is not found and comes out as "?".
  // The accented small i is built on the dotless \i.
  static const Acento kAcentos[] = {
      {0xE1, "\\'a"}, {0xE9, "\\'e"}, {0xED, "\\'{\\i}"}, {0xF3, "\\'o"}, {0xFA, "\\'u"}, {0xC1, "\\'A"},
      {0xC9, "\\'E"}, {0xCD, "\\'I"}, {0xD3, "\\'O"}, {0xDA, "\\'U"}, {0xE0, "\\`a"}, {0xE8, "\\`e"},
      {0xEC, "\\`{\\i}"}, {0xF2, "\\`o"}, {0xF9, "\\`u"}, {0xF1, "\\~n"}, {0xD1, "\\~N"}, {0xFC, "\\\"u"},
      {0xDC, "\\\"U"}, {0xE7, "\\c c"}, {0xC7, "\\c C"}, {0xB0, "$^\\circ$"}, {0xB5, "$\\mu$"}};
  for (const Acento& a : kAcentos)
    if (a.cp == cp) {
      towrite8_many_strings(s, "{", a.tex, "}", nullptr);
      return;
    }
  towrite8_string(s, "?");
}

// Writes at most maximo UTF-16 units of t, stopping at the terminator; a null text writes nothing.
void tex16(FlujoSalida* s, const char16_t* t, size_t maximo) {
  if (t == nullptr) return;
  for (size_t i = 0; i < maximo && t[i] != 0; ++i) {
    uint32_t cp = t[i];
    // Joins a surrogate pair into one code point, so it gives one "?" and not two: D83D DE00
    // becomes 10000 + F400 + 200 = 1F600 (hexadecimal). A lone half, or a pair cut by maximo,
    // passes through as it is and also ends as "?".
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < maximo && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
      ++i;
    }
    tex_codigo(s, cp);
  }
}

// Fixed decimals, at most 15. The dollar signs put the number in math mode, where TeX sets a
// hyphen as a true minus sign.
void numero(FlujoSalida* s, double v, uint32_t decimales) {
  pon_decimales(s, decimales > 15 ? 15 : decimales);
  s->formato |= kFormatoTeX;
  towrite8_string(s, "$");
  towrite8_double(s, v);
  towrite8_string(s, "$");
}

// Significant figures in place of decimals, for values such as distortion terms that may be so
// small that fixed decimals would show only zeros.
void cifras(FlujoSalida* s, double v, uint32_t k) {
  pon_cifras(s, k);
  s->formato |= kFormatoTeX;
  towrite8_string(s, "$");
  towrite8_double(s, v);
  towrite8_string(s, "$");
}

}  // namespace

extern "C" BV_EXPORT int32_t escribe_informe_calibracion(const char16_t* ruta, int32_t idioma, const Camara* cam,
                                                         const char16_t* trabajo, const char16_t* unidad_foto,
                                                         const char16_t* unidad_camara, uint32_t decimales,
                                                         uint32_t decimales_foto, uint32_t n_observaciones,
                                                         float sigma0_cuadrado) {
  // Other language numbers fall back to Spanish. cam is read without a test, so the caller must
  // pass a camera.
  const Textos& x = kTextos[idioma == 1 || idioma == 2 ? idioma : 0];
  FlujoSalida s{};
  toopen_mixed(&s, ruta);
  // A unit follows its number after a control space and is cut at 6 UTF-16 units; with a null unit
  // only the space is written.
  auto u = [&](const char16_t* unidad) {
    towrite8_string(&s, "\\ ");
    tex16(&s, unidad, 6);
  };
  towrite8_string(&s, "\\nopagenumbers\\parindent=0pt\n\\font\\titulo=cmbx12 scaled \\magstep1\n");
  towrite8_many_strings(&s, "\\centerline{\\titulo ", x.titulo, "}\n\\medskip\n\\centerline{", x.trabajo, ": ",
                        nullptr);
  // In the typewriter font: it has a glyph for every ASCII character.
  towrite8_string(&s, "{\\tt ");
  // The two braces written next close the typewriter group and the \centerline opened with the
  // heading.
  tex16(&s, trabajo, 4096);
  towrite8_string(&s, "}}\n\\bigskip\n");
  towrite8_many_strings(&s, x.distancia, ": ", nullptr);
  numero(&s, cam->c, decimales_foto);
  u(unidad_camara);
  towrite8_many_strings(&s, "\\par\n", x.punto, ": ", nullptr);
  numero(&s, cam->xp, decimales);
  towrite8_string(&s, ", ");
  numero(&s, cam->yp, decimales);
  u(unidad_camara);
  towrite8_string(&s, "\\par\n");
  if (cam->area != nullptr) {
    // The area list ends at key 0. Keys 1 to 4 fill a[0] to a[3]; others are ignored, a missing
    // one leaves 0 and a repeated one keeps its last value.
    float a[4] = {0, 0, 0, 0};
    for (const EntradaAreaCamara* e = cam->area; e->clave != 0; ++e)
      if (e->clave >= 1 && e->clave <= 4) a[e->clave - 1] = e->valor;
    towrite8_many_strings(&s, x.area, ": ", nullptr);
    for (int i = 0; i < 4; ++i) {
      // Separates the four values as two pairs: "a, b; c, d".
      if (i) towrite8_string(&s, i == 2 ? "; " : ", ");
      numero(&s, a[i], decimales);
    }
    u(unidad_foto);
    towrite8_string(&s, "\\par\n");
  }
  towrite8_string(&s, "\\medskip\n");
  const DescripcionAutocalibracion& d = cam->autocalibracion;
  // A family counts only with both its flag and its array. 8 << m gives bits 3 to 6, the bits of
  // kCamaraTerminos: family 2 needs flag 32.
  bool hay = false;
  for (int m = 0; m < 4; ++m)
    if ((cam->marcas & (8u << m)) && cam->terminos[m] != nullptr) hay = true;
  if (!hay) {
    towrite8_many_strings(&s, x.sin_distorsion, "\\par\n", nullptr);
  } else {
    towrite8_string(&s, d.tipo_radial == 0 ? x.modelo_fichero : x.modelo_autocal);
    numero(&s, d.radio, decimales);
    u(unidad_camara);
    // Closes the parenthesis of the model text and opens a table of three columns: family on the
    // left, then term number and value aligned right. The heading's "&&" leaves the number column
    // empty.
    towrite8_string(&s, ")\\par\n\\medskip\n\\halign{#\\hfil\\quad&\\hfil#\\quad&\\hfil#\\cr\n");
    towrite8_many_strings(&s, x.termino, "&&", x.valor, "\\cr\n\\noalign{\\smallskip}\n", nullptr);
    for (int m = 0; m < 4; ++m) {
      // The same test as for hay, repeated for each family, because one valid family is enough to
      // open the table while another may have no array to read.
      if (!(cam->marcas & (8u << m)) || cam->terminos[m] == nullptr) continue;
      for (uint32_t b = 0; b < 16; ++b) {
        if (!(d.mascaras[m] & (1u << b))) continue;
        // Terms of the camera file are called K (mask 0) or P, those of a self-calibration by
        // their family: bit 1 of mask 1 gives P and 2 in the first case.
        const char* nombre = d.tipo_radial == 0 ? (m == 0 ? "K" : "P") : x.familias[m];
        towrite8_string(&s, nombre);
        towrite8_string(&s, "&");
        towrite8_uint(&s, b + 1);
        towrite8_string(&s, "&");
        cifras(&s, cam->terminos[m][b], 6);
        towrite8_string(&s, "\\cr\n");
      }
    }
    // Closes the \halign group; it is written only in the branch that opened it.
    towrite8_string(&s, "}\n");
  }
  towrite8_string(&s, "\\bigskip\n");
  towrite8_many_strings(&s, x.observaciones, ": ", nullptr);
  towrite8_uint(&s, n_observaciones);
  towrite8_many_strings(&s, "\\par\n", x.sigma0, ": ", nullptr);
  cifras(&s, sigma0_cuadrado, 3);
  towrite8_string(&s, "\\par\n\\bye\n");
  // The result of opening was not looked at above; the stream's outcome is returned here.
  return toclose_generic(&s);
}
