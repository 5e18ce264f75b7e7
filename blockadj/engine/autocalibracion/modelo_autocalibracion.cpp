// The self-calibration model of a run (see the header): set-up, normalising
// radius and the columns of one image observation.
#include "modelo_autocalibracion.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "polinomios_autocalibracion.h"

namespace {

// The camera's own radius is kept while it covers the measurements up to 2 %
// and is not more than 30 % larger than they need.
constexpr double kHolguraRadioCamara = 1.02;
constexpr double kExcesoRadioCamara = 1.3;

}  // namespace

float radio_normalizacion(const ExtensionFotocoordenadas& e, const float* radio_camara) {
  const double ax = std::fmax(std::fabs(static_cast<double>(e.xmin)), static_cast<double>(e.xmax));
  const double ay = std::fmax(std::fabs(static_cast<double>(e.ymin)), static_cast<double>(e.ymax));
  // This is the distance from the origin to the farthest corner of the extent, so every
  // measurement inside it normalises to a radius of about 1 or less.
  const double r = std::sqrt(ax * ax + ay * ay);
  const bool con_camara = radio_camara && *radio_camara > 0.0f && std::isfinite(*radio_camara);
  if (!(r > 0.0 && std::isfinite(r))) return con_camara ? *radio_camara : 1.0f;
  if (con_camara) {
    const double c = *radio_camara;
    // For r = 141.4, a camera radius from about 138.7 to 183.8 is kept.
    if (kHolguraRadioCamara * c >= r && c <= kExcesoRadioCamara * r) return *radio_camara;
  }
  const double exponente = std::floor(std::log10(r));
  const double q = std::pow(10.0, 1.0 - exponente);
  // Rounds up to the next half unit of the second significant digit, strictly above r: r = 141.4
  // gives q = 0.1, trunc(28.28) + 1 = 29 and a radius of 145.
  return static_cast<float>((std::trunc(2.0 * q * r) + 1.0) / (2.0 * q));
}

void prepara_autocalibracion(int32_t activa, OpcionesAutocalibracion* o, const ExtensionFotocoordenadas& e,
                             const float* radio_camara, ModeloAutocalibracion* m) {
  *m = ModeloAutocalibracion{};
  // An inactive run returns with the freshly reset model and leaves the caller's options
  // untouched. Otherwise the options are corrected in place.
  if (!activa || !o) return;
  if (o->focal) o->mascaras[0] &= ~1u;  // radial term 1 is a pure scale, as the focal length
  if (o->tipo_radial == 1) {
    m->radial = polinomio_radial_r2;
  } else if (o->tipo_radial == 2) {
    m->radial = polinomio_radial_r;
  } else {
    // Without a known radial kind no polynomial can be evaluated, so all four masks are cleared
    // and only the focal length and principal point parameters can remain.
    o->tipo_radial = 0;
    o->forma_general = 0;
    std::memset(o->mascaras, 0, sizeof o->mascaras);
  }
  if (m->radial) {
    if (o->forma_general == 1 || o->forma_general == 2) {
      if (o->mascaras[2] == 0 && o->mascaras[3] == 0) {
        o->forma_general = 0;
      } else if (o->forma_general == 1) {
        m->campo_a = campo_autocal_radial_1;
        m->campo_b = campo_autocal_tangencial_1;
      } else {
        m->campo_a = campo_autocal_radial_2;
        m->campo_b = campo_autocal_tangencial_2;
      }
    } else {
      o->forma_general = 0;
      o->mascaras[2] = o->mascaras[3] = 0;
    }
  }
  // Bits without a term would count parameters that have no column.
  o->mascaras[0] &= kBitsRadiales;
  o->mascaras[1] &= kBitsRadiales;
  o->mascaras[2] &= kBitsGenerales;
  o->mascaras[3] &= kBitsGenerales;
  // p must equal the number of columns that columnas_autocalibracion writes, so it is counted only
  // after the masks have been trimmed.
  m->p = (o->focal ? 1u : 0u) + (o->punto_principal_x ? 1u : 0u) + (o->punto_principal_y ? 1u : 0u);
  for (uint32_t mascara : o->mascaras) m->p += static_cast<uint32_t>(std::popcount(mascara));
  for (int32_t k = -3; k <= 3; ++k) m->armonicos[k + 3] = armonico(k);
  if (m->p > 0) o->radio = radio_normalizacion(e, radio_camara);
  // The copy comes last so that the model holds the corrected masks and the chosen radius.
  m->opciones = *o;
}

void columnas_autocalibracion(const ModeloAutocalibracion& m, const float* valores, double x, double y, double u_w,
                              double v_w, bool girada, float* fila_x, float* fila_y, float correccion[2]) {
  // The columns run in a fixed order: focal length, principal point x and y, then the terms of
  // masks 0 to 3 by rising bit. The entries of valores must follow the same order, and both rows
  // need room for p columns.
  const OpcionesAutocalibracion& o = m.opciones;
  const double s = 1.0 / static_cast<double>(o.radio);
  const float xn = static_cast<float>(girada ? -s * x : s * x);
  const float yn = static_cast<float>(girada ? -s * y : s * y);
  const float r2 = xn * xn + yn * yn;
  float dx = 0.0f, dy = 0.0f;
  uint32_t i = 0;
  auto columna = [&](float cx, float cy, bool corrige) {
    fila_x[i] = cx;
    fila_y[i] = cy;
    // The focal column takes up a place in valores but adds nothing to the correction.
    if (corrige) {
      dx += valores[i] * cx;
      dy += valores[i] * cy;
    }
    ++i;
  };
  // The sign chosen here cancels the final reversal, so the focal column is -u_w, -v_w whether the
  // axes are turned or not.
  if (o.focal) columna(static_cast<float>(girada ? u_w : -u_w), static_cast<float>(girada ? v_w : -v_w), false);
  if (o.punto_principal_x) columna(1.0f, 0.0f, true);
  if (o.punto_principal_y) columna(0.0f, 1.0f, true);
  if (m.radial) {
    for (uint32_t k = 1; k <= 5; ++k)
      if (o.mascaras[0] & (1u << (k - 1))) {
        const float b = m.radial(k, r2);
        columna(b * xn, b * yn, true);
      }
    for (uint32_t k = 1; k <= 5; ++k)
      if (o.mascaras[1] & (1u << (k - 1))) {
        const float b = m.radial(k, r2);
        columna(-b * yn, b * xn, true);
      }
  }
  if (m.campo_a) {
    for (uint32_t j = 1; j <= 12; ++j)
      if (o.mascaras[2] & (1u << (j - 1))) {
        CampoAutocal c = m.campo_a(o.tipo_radial, j, xn, yn, r2);
        columna(c.x, c.y, true);
      }
    for (uint32_t j = 1; j <= 12; ++j)
      if (o.mascaras[3] & (1u << (j - 1))) {
        CampoAutocal c = m.campo_b(o.tipo_radial, j, xn, yn, r2);
        columna(c.x, c.y, true);
      }
  }
  // Coordinates were negated on entry and the results are negated here. Columns odd in (x, y),
  // such as the radial ones, come out unchanged, while even ones, such as the principal point,
  // change sign. The correction is reversed too, to stay the sum of the columns times their
  // values.
  if (girada) {
    for (uint32_t k = 0; k < i; ++k) {
      fila_x[k] = -fila_x[k];
      fila_y[k] = -fila_y[k];
    }
    dx = -dx;
    dy = -dy;
  }
  correccion[0] = dx;
  correccion[1] = dy;
}

void prepara_correccion_camara(const DescripcionAutocalibracion& d, uint32_t marcas, const float* const terminos[4],
                               CorreccionCamara* c) {
  *c = CorreccionCamara{};
  if ((d.tipo_radial != 1 && d.tipo_radial != 2) || !(d.radio > 0.0f) || !std::isfinite(d.radio)) return;
  OpcionesAutocalibracion o{};
  // Copies the whole description over the options from radio onwards, so the members there must
  // keep the same order and layout as DescripcionAutocalibracion.
  std::memcpy(reinterpret_cast<unsigned char*>(&o) + offsetof(OpcionesAutocalibracion, radio), &d, sizeof d);
  for (int k = 0; k < 4; ++k)
    if (!(marcas & (8u << k)) || terminos[k] == nullptr) o.mascaras[k] = 0;
  // The corner of this square lies at 1.414 times the radius, so the set-up does not keep the
  // camera's value: 100 would become 145. It has to be put back afterwards.
  const ExtensionFotocoordenadas e{-d.radio, d.radio, -d.radio, d.radio};
  prepara_autocalibracion(1, &o, e, &d.radio, &c->modelo);
  c->modelo.opciones.radio = d.radio;  // the coefficients hold for the camera's own radius
  uint32_t i = 0;
  const uint32_t bits[4] = {5, 5, 12, 12};
  for (int k = 0; k < 4; ++k)
    for (uint32_t b = 0; b < bits[k]; ++b)
      if (c->modelo.opciones.mascaras[k] & (1u << b)) c->valores[i++] = terminos[k][b];
  // If p also counted a focal length or principal point, the packed values would be shifted
  // against the columns, so the correction stays off unless both counts agree.
  c->activa = i > 0 && i == c->modelo.p;
}

void aplica_correccion_camara(const CorreccionCamara& c, double* x, double* y) {
  if (!c.activa) return;
  // At most 3 + 5 + 5 + 12 + 12 = 37 columns are written, so 40 places are enough.
  float fx[40], fy[40], d[2];
  const double x0 = *x, y0 = *y;
  double px = x0, py = y0;
  // Fixed-point steps: the corrections are small against the radius, each
  // step gains their relative size in accuracy.
  for (int paso = 0; paso < 4; ++paso) {
    columnas_autocalibracion(c.modelo, c.valores, px, py, 0.0, 0.0, false, fx, fy, d);
    // Each step subtracts from the starting position, not from the previous estimate, since the
    // point sought satisfies p + d(p) = p0; otherwise the corrections would pile up.
    px = x0 - d[0];
    py = y0 - d[1];
  }
  *x = px;
  *y = py;
}
