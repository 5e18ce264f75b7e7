// System and local-model elements of the suite's XML point files
// (escritores_xml.h; the format: docs/formats/ori-xml.md).
#include "escritores_xml.h"

#include <algorithm>
#include <cstring>

#include "BVcrt.h"
#include "texto_xml.h"

namespace {

// A double keeps any decimal number of 15 significant digits.
constexpr uint32_t kCifrasParametro = 15;
// Lower bound for the scale and the matrix. The entries of a rotation are at most 1 in size, so a
// few decimals would visibly turn the model.
constexpr uint32_t kDecimalesMinimosModelo = 10;

// This and cifras switch the mode of the stream, which stays until the next switch. Every number
// written afterwards follows it.
void decimales(FlujoSalida* s, uint32_t d) {
  s->formato &= ~(kFormatoSinCerosFinales | kFormatoCifras);
  s->decimales = d;
}

// Significant digits suit values of very different size, such as e2 and angles in one element.
// cifras sets both flags that decimales clears.
void cifras(FlujoSalida* s) {
  s->formato |= kFormatoSinCerosFinales | kFormatoCifras;
  s->cifras = kCifrasParametro;
}

// Names through the library's one escaper of attribute text.
void texto_atributo(FlujoSalida* s, const char* t, size_t n) { writelib::texto_atributo_xml(s, t, n); }

// Writes in the mode the stream is in, so the caller has to choose decimales or cifras beforehand.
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

// Returns null for an unknown type, where the block layout falls back to "local". xml_sistema then
// writes "desconocido" and adds the numeric code, so the type is not lost.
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
  // Only the local type skips this part; an unknown one still gets its ellipsoid and undulation.
  if (g.tipo != kSistemaLocal) {
    towrite8_string(s, "\t<Ellipsoid name=\"");
    // The size of the field is passed as the limit because a name that fills it has no terminator.
    texto_atributo(s, g.elipsoide, sizeof(g.elipsoide));
    towrite8_string(s, "\"");
    // With a zero semi-axis the element keeps its name but carries neither a nor e2.
    if (g.a != 0) {
      decimales(s, dec);
      atributo_numero(s, "a", g.a);
      // e2 is small, about 0.0067 for the usual ellipsoids, and with dec = 3 would shrink to
      // 0.007.
      cifras(s);
      atributo_numero(s, "e2", g.e2);
    }
    towrite8_string(s, "/>\n");
    // Back to fixed decimals, since the undulation is a length.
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
      // A zone replaces the parameters. Zone 0 falls through and writes them like the other
      // projections.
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
  // Leaves the stream with fixed decimals, whichever branch ran last, so the caller does not
  // inherit the digits mode.
  decimales(s, dec);
  towrite8_string(s, "</System>\n");
}

// modelo holds the position in 0 to 2, the scale in 3 and the rotation, row by row, in 4 to 12. A
// null model writes nothing; a null name gives an empty attribute.
BV_EXPORT void xml_modelolocal(FlujoSalida* s, const char* nombre, const double modelo[13], const double origen[2],
                               uint32_t dec, uint32_t decimales_angulo) {
  if (flujo_ausente(s) || modelo == nullptr) return;
  towrite8_string(s, "<LocalModel name=\"");
  if (nombre) texto_atributo(s, nombre, std::strlen(nombre));
  towrite8_string(s, "\">\n");
  decimales(s, dec);
  towrite8_string(s, "\t<Origin");
  // A missing origin is written as zeros, so the element is there for every model.
  atributo_numero(s, "x", origen ? origen[0] : 0.0);
  atributo_numero(s, "y", origen ? origen[1] : 0.0);
  towrite8_string(s, "/>\n\t<Position");
  atributo_numero(s, "x", modelo[0]);
  atributo_numero(s, "y", modelo[1]);
  atributo_numero(s, "z", modelo[2]);
  towrite8_string(s, "/>\n");
  // The larger of the two counts: 6 becomes 10, while 12 stays 12. This mode is still set when the
  // function returns.
  decimales(s, std::max(decimales_angulo, kDecimalesMinimosModelo));
  elemento_numero(s, "Scale", modelo[3]);
  towrite8_string(s, "\t<Rotation");
  static const char* const kElementos[9] = {"r00", "r01", "r02", "r10", "r11", "r12", "r20", "r21", "r22"};
  // The labels follow the row order of the matrix: k = 5 is r12 and reads modelo[9].
  for (int k = 0; k < 9; ++k) atributo_numero(s, kElementos[k], modelo[4 + k]);
  towrite8_string(s, "/>\n</LocalModel>\n");
}
