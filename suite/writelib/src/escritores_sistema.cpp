// The coordinate-system block of the approximate-values layout (escritores_sistema.h).
#include "escritores_sistema.h"

#include <charconv>
#include <cstring>

#include "BVcrt.h"

namespace {

// Deeper than the four blanks of the "-sistema" line, so the keys stand under it.
constexpr const char* kSangria = "       ";


// For values such as angles, e2 and scale factors, where the caller's decimals for lengths would
// cut off digits.
void clave_exacta(FlujoSalida* s, const char* clave, double v) {
  towrite8_many_strings(s, kSangria, clave, " ", nullptr);
  towrite8_double_exact(s, v);
  towrite8_string(s, "\n");
}

// Clears the format flags first, so that decimales applies whatever mode the stream was in.
void clave_longitud(FlujoSalida* s, const char* clave, double v, uint32_t decimales) {
  towrite8_many_strings(s, kSangria, clave, " ", nullptr);
  s->formato &= ~(kFormatoSinCerosFinales | kFormatoCifras);
  s->decimales = decimales;
  towrite8_double(s, v);
  towrite8_string(s, "\n");
}

// The default takes in each type without a case here, and escribe_sis_indent relies on that to
// stop after the type line.
const char* nombre_tipo(uint8_t tipo) {
  switch (tipo) {
    case kSistemaConforme: return "conforme";
    case kSistemaLambert: return "lambert";
    case kSistemaMercator: return "mercator";
    case kSistemaEstereografica: return "estereografica";
    case kSistemaUTM: return "utm";
    case kSistemaPolar: return "polar";
    case kSistemaGeografico: return "geograficas";
    default: return "local";
  }
}

}  // namespace

BV_EXPORT void escribe_sis_indent(FlujoSalida* s, const Sistema* sistema, uint32_t decimales) {
  if (flujo_ausente(s) || sistema == nullptr) return;
  const Sistema& g = *sistema;
  const char* tipo = nombre_tipo(g.tipo);
  towrite8_many_strings(s, "    -sistema\n", kSangria, "tipo ", tipo, "\n", nullptr);
  // Compares the name and not the code, so a type unknown to nombre_tipo ends here too, without
  // parameters.
  if (std::strcmp(tipo, "local") == 0) return;
  // The name as one token: up to its terminator (or the field's end), blanks left out.
  char elipsoide[sizeof g.elipsoide + 1];
  size_t n = 0;
  for (size_t k = 0; k < sizeof g.elipsoide && g.elipsoide[k] != 0; ++k) {
    // The unsigned cast keeps bytes from 0x80 up, which would be negative in a signed char and
    // fail the test. Control characters and '#' are dropped along with blanks: "WGS 84" becomes
    // "WGS84".
    unsigned char c = static_cast<unsigned char>(g.elipsoide[k]);
    if (c > ' ' && c != '#') elipsoide[n++] = static_cast<char>(c);
  }
  elipsoide[n] = 0;
  // A name with nothing left gets no line, since a key without a value would break the token
  // pairs.
  if (n > 0) towrite8_many_strings(s, kSangria, "elipsoide ", elipsoide, "\n", nullptr);
  // A zero semi-axis means there are no ellipsoid figures, so e2 is left out as well.
  if (g.a != 0) {
    clave_exacta(s, "a", g.a);
    clave_exacta(s, "e2", g.e2);
  }
  clave_longitud(s, "ondulacion", g.ondulacion, decimales);
  switch (g.tipo) {
    case kSistemaConforme:
      clave_exacta(s, "convergencia", g.parametro.convergencia);
      clave_longitud(s, "N", g.N, decimales);
      clave_longitud(s, "rho", g.rho, decimales);
      clave_exacta(s, "k0", g.factor_escala);
      clave_longitud(s, "falso_este", g.falso_este, decimales);
      clave_longitud(s, "falso_norte", g.falso_norte, decimales);
      break;
    case kSistemaUTM:
      // With a zone, number and hemisphere are enough, for example "huso 30 N". Zone 0 falls
      // through to the general projection parameters.
      if (g.zona != 0) {
        towrite8_many_strings(s, kSangria, "huso ", nullptr);
        towrite8_uint(s, g.zona);
        towrite8_string(s, g.hemisferio_sur ? " S\n" : " N\n");
        break;
      }
      [[fallthrough]];
    case kSistemaLambert:
    case kSistemaMercator:
    case kSistemaEstereografica:
    case kSistemaPolar:
      clave_exacta(s, "latitud", g.parametro.latitud);
      clave_exacta(s, "meridiano", g.meridiano_central);
      clave_exacta(s, "k0", g.factor_escala);
      clave_longitud(s, "falso_este", g.falso_este, decimales);
      clave_longitud(s, "falso_norte", g.falso_norte, decimales);
      break;
    case kSistemaGeografico:
      // Any value other than 1 is written as 0.
      towrite8_many_strings(s, kSangria, "orden_ejes ", g.parametro.orden_ejes == 1 ? "1" : "0", "\n", nullptr);
      break;
    default:
      break;
  }
}
