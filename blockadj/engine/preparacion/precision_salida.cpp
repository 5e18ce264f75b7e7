// Output precision settings (precision_salida.h).
#include "preparacion/precision_salida.h"

#include <algorithm>
#include <cmath>

#include "escritores_numero.h"
#include "modelo/ensambla_modelo.h"

namespace blockadj {
namespace {

// Non-finite or huge arguments give exponente_decimal -127 (or large values);
// no count may leave 0..15, the writers' range.
int32_t decimales(int32_t d) { return std::clamp(d, 0, 15); }
int32_t codigo(int32_t c) { return std::clamp(c, -15, 15); }

// A byte of -1 means 0 decimals and -3 means two, code -2. The automatic code is capped at 0, so
// it gives decimals and not significant figures.
int32_t codigo_byte(int8_t b, float v) {
  if (b > 0) return codigo(b);
  if (b < 0) return codigo(b + 1);
  return codigo(std::min(0, exponente_decimal(v)));
}

}  // namespace

void precision_salida(const EntradaPrecision& e, PrecisionSalida* p) {
  const int8_t* b = e.bytes;
  const SigmasApriori& s = e.sigmas;
  // Decimals for angles: a factor of 57.3 (degrees) gives 4, a factor of 1 (radians) gives 6.
  int32_t A = e.factor_angular > 50 ? 4 : e.factor_angular > 5 ? 5 : 6;
  p->residuos_foto = codigo_byte(b[0], s.foto / 7.0f);
  if (e.con_apoyo) p->residuos_apoyo = codigo_byte(b[1], std::min(s.apoyo_altimetrico, s.apoyo_planimetrico) / 14.0f);
  if (e.obs_gps) p->residuos_gps = codigo_byte(b[2], std::min(s.gps_altimetrico, s.gps_planimetrico) / 14.0f);
  if (e.obs_ins) p->residuos_ins = b[3] == 0 ? -A : codigo_byte(b[3], 1.0f);
  // The ground precision estimate.
  float g = e.octil * 0.7f * e.sigma_foto;
  if (e.con_apoyo) {
    // Absolute values, because automatic sigmas are negative. The smallest sigma wins, and a
    // negative estimate is replaced by the first one available.
    float t = std::min(std::fabs(s.apoyo_altimetrico), std::fabs(s.apoyo_planimetrico));
    if (g < 0 || t < g) g = t;
  }
  if (e.fichero_gps && (!e.tipo_gps_defecto || !e.con_apoyo)) {
    float t = std::min(std::fabs(s.gps_altimetrico), std::fabs(s.gps_planimetrico));
    if (g < 0 || t < g) g = t;
  }
  p->coordenadas = decimales(-exponente_decimal(g / 7.0f));
  // Here a byte of -1 gives 0 decimals and -3 gives 2; zero and positive bytes both take the
  // automatic count.
  auto cuenta = [](int8_t byte, int32_t automatico) { return decimales(byte < 0 ? ~int32_t{byte} : automatico); };
  p->fotocoordenadas = cuenta(b[4], -exponente_decimal(0.8f * e.sigma_foto / 7.0f));
  p->puntos = cuenta(b[5], p->coordenadas);
  p->centros = cuenta(b[6], p->coordenadas);
  p->angulos = cuenta(b[7], A);
  p->matriz = cuenta(b[8], 6);
  if (e.geografico) {
    // Metres to degrees: 57.3 / 7 over the sphere radius.
    double k = 8.185714 / e.radio;
    auto grados = [&](int8_t byte, int32_t d) {
      if (byte >= 0) return decimales(-exponente_decimal(static_cast<float>(g * k)));
      // The metre count d was fixed by the host, so the step comes from it instead of from g: d =
      // 2 and a radius of 6378000 give about 2.6e-8 degrees. The metre counts must therefore be
      // set before this is called.
      return decimales(-exponente_decimal(static_cast<float>(2.0 * potencia_diez(-d) * k)));
    };
    p->puntos_grados = grados(b[5], p->puntos);
    p->centros_grados = grados(b[6], p->centros);
  } else {
    p->puntos_grados = p->puntos;
    p->centros_grados = p->centros;
  }
}

}  // namespace blockadj
