// Centre and point blocks of the approximate-values layout
// (escritores_bloques.h; the format: docs/formats/aproximados.md).
#include "escritores_bloques.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "BV2D3D.h"
#include "BVcrt.h"

namespace {

// Column widths of the rows; a wider value still gets its separating blank.
constexpr uint32_t kAnchoNombre = 10;
// The width counts the separating blank: escribe_valor writes one blank and leaves the other 13
// places to the number.
constexpr uint32_t kAnchoCoordenada = 14;
constexpr uint32_t kAnchoAngulo = 12;

// A factor within this relative distance of a unit's names that unit.
constexpr double kToleranciaFactor = 1e-9;

// nombre points to a string literal, so a copy returned by value stays valid.
struct Unidad {
  const char* nombre;
  double factor;  // radians to the unit
};

// On a match the caller's own factor is kept, not the one in the table, and only the name is taken
// from here. A factor that matches no unit falls back to radians with factor 1.0, so the "-uni"
// line and the angles still agree. For example 57.29577951308232 gives "sex", while 0 gives "rad".
Unidad unidad_de(double factor) {
  const Unidad unidades[] = {{"sex", 180.0 / std::numbers::pi}, {"gon", 200.0 / std::numbers::pi}, {"rad", 1.0}};
  for (const Unidad& u : unidades)
    if (std::fabs(factor - u.factor) <= kToleranciaFactor * u.factor) return {u.nombre, factor};
  return {"rad", 1.0};
}

// The mode stays on the stream until it is changed, so the row writers call this again before each
// group of columns with its own decimals.
void modo_decimales(FlujoSalida* s, uint32_t decimales) {
  s->formato &= ~(kFormatoSinCerosFinales | kFormatoCifras);
  s->decimales = decimales;
}

// The name left-aligned in its column, always followed by a blank.
void escribe_nombre(FlujoSalida* s, const char* sangria, const char* nombre) {
  towrite8_string(s, sangria);
  // A null name is treated as an empty one and fills the column with blanks, which keeps the
  // coordinates aligned.
  const char* n = nombre ? nombre : "";
  towrite8_string(s, n);
  const size_t largo = std::strlen(n);
  // A name of 4 bytes gets 6 blanks. One of 10 bytes or more gets none here, and the blank that
  // escribe_valor writes first separates it from X.
  for (size_t k = largo; k < kAnchoNombre; ++k) towrite8_string(s, " ");
}

void escribe_valor(FlujoSalida* s, double v, uint32_t ancho) {
  towrite8_string(s, " ");
  towrite8_aligned_double(s, v, ancho - 1);
}

// Letters of the bits of `mascara` from `letras` (bit k -> letras[k]).
void escribe_letras(FlujoSalida* s, uint32_t mascara, const char* letras, int n_bits) {
  // Room for seven letters and the terminator; the callers pass 3 and 6 bits.
  char texto[8];
  int k = 0;
  for (int b = 0; b < n_bits; ++b)
    if (mascara & (1u << b)) texto[k++] = letras[b];
  texto[k] = '\0';
  towrite8_string(s, texto);
}

// A null orden means the records are written in the order they are stored. Otherwise its entries
// must be valid indices of the record array, since they are used as they are.
uint32_t indice(const uint32_t* orden, uint32_t i) { return orden ? orden[i] : i; }

}  // namespace

BV_EXPORT void escribe_par_centros(FlujoSalida* s, const char* sangria, const RegistroCentro* centros, uint32_t n,
                                   const uint32_t* orden, uint32_t /*convencion*/, uint32_t decimales_xy,
                                   uint32_t decimales_z, double factor_angulo, uint32_t decimales_angulo,
                                   uint32_t marcador) {
  if (flujo_ausente(s)) return;
  // Resolved even without the marker lines, because the rows below scale their angles with it.
  const Unidad u = unidad_de(factor_angulo);
  if (marcador) {
    towrite8_string(s, sangria);
    towrite8_many_strings(s, "-uni ", u.nombre, "\n", nullptr);
    towrite8_string(s, sangria);
    towrite8_string(s, "-ccpp\n");
  }
  for (uint32_t i = 0; i < n && centros; ++i) {
    const RegistroCentro& c = centros[indice(orden, i)];
    escribe_nombre(s, sangria, c.nombre.nombre);
    modo_decimales(s, decimales_xy);
    escribe_valor(s, c.X, kAnchoCoordenada);
    escribe_valor(s, c.Y, kAnchoCoordenada);
    modo_decimales(s, decimales_z);
    escribe_valor(s, c.Z, kAnchoCoordenada);
    double a[3];
    // The angles come in radians, and u.factor turns them into the unit named in "-uni".
    Gmatriz_ωφκ_seg(a, c.R);
    modo_decimales(s, decimales_angulo);
    for (double v : a) escribe_valor(s, v * u.factor, kAnchoAngulo);
    towrite8_string(s, "   ");
    const uint8_t mascara = c.del_lector0 & 7;
    // The state 7 is tested first and hides the mask. Otherwise a mask of 7 gives "1", 0 gives
    // "0", and a partial one its letters: 5 gives "XZ".
    if (c.estado == 7) towrite8_string(s, "x");
    else if (mascara == 7) towrite8_string(s, "1");
    else if (mascara == 0) towrite8_string(s, "0");
    else escribe_letras(s, mascara, "XYZ", 3);
    towrite8_string(s, "\n");
  }
}

BV_EXPORT void escribe_par_puntos(FlujoSalida* s, uint32_t marcador, const char* sangria,
                                  const RegistroPunto* puntos, uint32_t n, const uint32_t* orden,
                                  uint32_t decimales_xy, uint32_t decimales_z, uint32_t codigos) {
  if (flujo_ausente(s)) return;
  if (marcador) {
    towrite8_string(s, sangria);
    towrite8_string(s, "-pp\n");
  }
  for (uint32_t i = 0; i < n && puntos; ++i) {
    const RegistroPunto& p = puntos[indice(orden, i)];
    escribe_nombre(s, sangria, p.nombre.nombre);
    modo_decimales(s, decimales_xy);
    escribe_valor(s, p.X, kAnchoCoordenada);
    escribe_valor(s, p.Y, kAnchoCoordenada);
    modo_decimales(s, decimales_z);
    escribe_valor(s, p.Z, kAnchoCoordenada);
    if (codigos) {
      towrite8_string(s, "   ");
      const uint8_t tipo = p.tipo & 0x3f;
      // This compares the whole byte, while the other two cases look at the low six bits. So 0x40
      // gives "0", and 0x09 gives "Xx".
      if (p.tipo == 7) towrite8_string(s, "1");
      else if (tipo == 0) towrite8_string(s, "0");
      else escribe_letras(s, tipo, "XYZxyz", 6);
    }
    towrite8_string(s, "\n");
  }
}
