// Measurements -> photo coordinates and the distortion corrections (model in distorsion.h).
#include <cmath>

#include "distorsion.h"

BV_EXPORT CorreccionDistorsion calcula_distorsion(const double xy[2], const Camara* camara) {
  CorreccionDistorsion d{0.0f, 0.0f};
  if (camara == nullptr || (camara->marcas & (kCamaraRadial | kCamaraDescentrado)) == 0) return d;
  // Terms of the self-calibration model mean something else: never read them as K and P.
  if (camara->autocalibracion.tipo_radial != kModeloFichero) return d;
  double R = camara->autocalibracion.radio;
  if (!(R > 0)) return d;
  double u = xy[0] / R, v = xy[1] / R, r2 = u * u + v * v;
  double dx = 0, dy = 0;
  if ((camara->marcas & kCamaraRadial) && camara->terminos[0] != nullptr) {
    const float* k = camara->terminos[0];
    // Horner form in r2: fewer roundings than summing the powers.
    double radial = r2 * (k[0] + r2 * (k[1] + r2 * double(k[2])));
    dx += u * radial;
    dy += v * radial;
  }
  if ((camara->marcas & kCamaraDescentrado) && camara->terminos[1] != nullptr) {
    double p1 = camara->terminos[1][0], p2 = camara->terminos[1][1];
    dx += p1 * (r2 + 2 * u * u) + 2 * p2 * u * v;
    dy += p2 * (r2 + 2 * v * v) + 2 * p1 * u * v;
  }
  d.dx = static_cast<float>(R * dx);
  d.dy = static_cast<float>(R * dy);
  return d;
}

BV_EXPORT void medida_a_fotocoord_Foto(Fotograma* foto, const Camara* camara) {
  if (foto == nullptr || camara == nullptr || foto->observaciones == nullptr) return;
  RelacionMedida r = relacion_medida(*camara);
  for (uint32_t i = 0; i < foto->n_observaciones; ++i) {
    ObservacionImagen& o = foto->observaciones[i];
    double x = o.x, y = o.y;
    if (camara->marcas & kCamaraMedida) {
      x = r.x0 + r.a * o.x + r.b * o.y;
      y = r.y0 + r.c * o.x + r.d * o.y;
    }
    x -= camara->xp;
    y -= camara->yp;
    double p[2] = {x, y};
    CorreccionDistorsion d = calcula_distorsion(p, camara);
    o.x = x - d.dx;
    o.y = y - d.dy;
  }
}
