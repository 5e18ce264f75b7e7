// System and local-model elements of the suite's XML point files
// (escritores_xml.h; the format: docs/formats/ori-xml.md).
#include "escritores_xml.h"

#include <algorithm>
#include <cstring>

#include "BVcrt.h"

namespace {

constexpr uint32_t kCifrasParametro = 15;
constexpr uint32_t kDecimalesMinimosModelo = 10;
constexpr uint32_t kSustituto = 0xFFFD;

void decimales(FlujoSalida* s, uint32_t d) {
  s->formato &= ~(kFormatoSinCerosFinales | kFormatoCifras);
  s->decimales = d;
}

void cifras(FlujoSalida* s) {
  s->formato |= kFormatoSinCerosFinales | kFormatoCifras;
  s->cifras = kCifrasParametro;
}

void referencia(FlujoSalida* s, uint32_t cp) {
  towrite8_string(s, "&#");
  towrite8_uint(s, cp);
  towrite8_string(s, ";");
}

// Characters XML 1.0 allows (production [2] Char).
bool permitido(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

// At most `n` bytes of `t` (up to its NUL) as ASCII attribute text.
void texto_atributo(FlujoSalida* s, const char* t, size_t n) {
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
        default: {
          if (permitido(c) && c >= 0x20) {
            const char b[2] = {static_cast<char>(c), 0};
            towrite8_string(s, b);
          } else {
            // Tab, CR and LF are allowed but an attribute value would
            // normalise them to blanks: keep them as references.
            referencia(s, permitido(c) ? c : kSustituto);
          }
        }
      }
      continue;
    }
    // A UTF-8 sequence: its length from the lead byte, then continuation bytes.
    int largo = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (c >= 0xF5) largo = 0;
    uint32_t cp = largo == 4 ? c & 0x07u : largo == 3 ? c & 0x0Fu : c & 0x1Fu;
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
      ++i;
    }
  }
}

void atributo_numero(FlujoSalida* s, const char* nombre, double v) {
  towrite8_many_strings(s, " ", nombre, "=\"", nullptr);
  towrite8_double(s, v);
  towrite8_string(s, "\"");
}

void elemento_numero(FlujoSalida* s, const char* nombre, double v) {
  towrite8_many_strings(s, "\t<", nombre, nullptr);
  atributo_numero(s, "value", v);
  towrite8_string(s, "/>\n");
}

const char* nombre_tipo(uint8_t tipo) {
  switch (tipo) {
    case kSistemaLocal: return "local";
    case kSistemaConforme: return "conforme";
    case kSistemaLambert: return "lambert";
    case kSistemaMercator: return "mercator";
    case kSistemaEstereografica: return "estereografica";
    case kSistemaUTM: return "utm";
    case kSistemaPolar: return "polar";
    case kSistemaGeografico: return "geograficas";
    default: return nullptr;
  }
}

}  // namespace

BV_EXPORT void xml_sistema(FlujoSalida* s, const Sistema* sistema, uint32_t dec) {
  if (flujo_ausente(s) || sistema == nullptr) return;
  const Sistema& g = *sistema;
  const char* tipo = nombre_tipo(g.tipo);
  towrite8_string(s, "<System type=\"");
  towrite8_string(s, tipo ? tipo : "desconocido");
  towrite8_string(s, "\"");
  if (!tipo) {
    towrite8_string(s, " code=\"");
    towrite8_uint(s, g.tipo);
    towrite8_string(s, "\"");
  }
  towrite8_string(s, ">\n");
  if (g.tipo != kSistemaLocal) {
    towrite8_string(s, "\t<Ellipsoid name=\"");
    texto_atributo(s, g.elipsoide, sizeof(g.elipsoide));
    towrite8_string(s, "\"");
    if (g.a != 0) {
      decimales(s, dec);
      atributo_numero(s, "a", g.a);
      cifras(s);
      atributo_numero(s, "e2", g.e2);
    }
    towrite8_string(s, "/>\n");
    decimales(s, dec);
    elemento_numero(s, "Undulation", g.ondulacion);
  }
  switch (g.tipo) {
    case kSistemaConforme:
      cifras(s);
      elemento_numero(s, "Convergence", g.parametro.convergencia);
      decimales(s, dec);
      elemento_numero(s, "N", g.N);
      elemento_numero(s, "Rho", g.rho);
      break;
    case kSistemaUTM:
      if (g.zona != 0) {
        towrite8_string(s, "\t<Zone number=\"");
        towrite8_uint(s, g.zona);
        towrite8_string(s, g.hemisferio_sur ? "\" hemisphere=\"S\"/>\n" : "\" hemisphere=\"N\"/>\n");
        break;
      }
      [[fallthrough]];
    case kSistemaLambert:
    case kSistemaMercator:
    case kSistemaEstereografica:
    case kSistemaPolar:
      cifras(s);
      elemento_numero(s, "Latitude", g.parametro.latitud);
      elemento_numero(s, "CentralMeridian", g.meridiano_central);
      elemento_numero(s, "ScaleFactor", g.factor_escala);
      decimales(s, dec);
      elemento_numero(s, "FalseEasting", g.falso_este);
      elemento_numero(s, "FalseNorthing", g.falso_norte);
      break;
    case kSistemaGeografico:
      towrite8_string(s, "\t<AxisOrder value=\"");
      towrite8_uint(s, g.parametro.orden_ejes == 1 ? 1 : 0);
      towrite8_string(s, "\"/>\n");
      break;
    default:
      break;
  }
  decimales(s, dec);
  towrite8_string(s, "</System>\n");
}

BV_EXPORT void xml_modelolocal(FlujoSalida* s, const char* nombre, const double modelo[13], const double origen[2],
                               uint32_t dec, uint32_t decimales_angulo) {
  if (flujo_ausente(s) || modelo == nullptr) return;
  towrite8_string(s, "<LocalModel name=\"");
  if (nombre) texto_atributo(s, nombre, std::strlen(nombre));
  towrite8_string(s, "\">\n");
  decimales(s, dec);
  towrite8_string(s, "\t<Origin");
  atributo_numero(s, "x", origen ? origen[0] : 0.0);
  atributo_numero(s, "y", origen ? origen[1] : 0.0);
  towrite8_string(s, "/>\n\t<Position");
  atributo_numero(s, "x", modelo[0]);
  atributo_numero(s, "y", modelo[1]);
  atributo_numero(s, "z", modelo[2]);
  towrite8_string(s, "/>\n");
  decimales(s, std::max(decimales_angulo, kDecimalesMinimosModelo));
  elemento_numero(s, "Scale", modelo[3]);
  towrite8_string(s, "\t<Rotation");
  static const char* const kElementos[9] = {"r00", "r01", "r02", "r10", "r11", "r12", "r20", "r21", "r22"};
  for (int k = 0; k < 9; ++k) atributo_numero(s, kElementos[k], modelo[4 + k]);
  towrite8_string(s, "/>\n</LocalModel>\n");
}
