// Synthetic photo pairs of the reference checks (par_sintetico.h).
#include "par_sintetico.h"

// Makes two-photograph scenes whose relative pose is known, then reads both observation lists in
// step to give the common points divided by the principal distance.
const CasoPar kCasosPar[4] = {
    {"tilted", 0.3, -0.2, 0.5, {1.0, 0.2, 0.15}},
    {"strong", 0.5, 0.4, -0.5, {0.8, -0.6, 0.3}},
    {"near_vertical", 0.02, -0.03, 0.1, {1.0, 0.05, -0.04}},
    {"along_y", -0.1, 0.25, 0.45, {0.1, -1.0, 0.2}},
};

Escena escena_par(const CasoPar& c, uint32_t n, uint32_t semilla, double sigma, double dist) {
  Escena s(dist);
  // The box of points is centred halfway along the base: for "tilted", x runs from -1.5 to 2.5 and
  // y from -1.9 to 2.1.
  s.puntos_aleatorios(n, 1, {-2 + 0.5 * c.C.x(), -2 + 0.5 * c.C.y(), -6}, {2 + 0.5 * c.C.x(), 2 + 0.5 * c.C.y(), -4},
                      semilla);
  s.agrega_foto({0, 0, 0}, Eigen::Matrix3d::Identity());
  s.agrega_foto(c.C, c.R());
  s.observa(100.0, sigma, semilla + 11);
  return s;
}

std::vector<ParComun> pares_de(Escena& s) {
  std::vector<ParComun> r;
  const Fotograma *a = s.foto(0), *b = s.foto(1);
  const double c = a->distancia_principal;
  // Both photographs observe every point, in id order.
  for (uint32_t i = 0; i < a->n_observaciones && i < b->n_observaciones; ++i) {
    const ObservacionImagen &o1 = a->observaciones[i], &o2 = b->observaciones[i];
    // Points are paired by index, so a differing id here, or a differing count after the loop,
    // returns an empty list instead of false pairs.
    if (o1.punto != o2.punto) return {};
    r.push_back({o1.x / c, o1.y / c, o2.x / c, o2.y / c});
  }
  if (a->n_observaciones != b->n_observaciones) return {};
  return r;
}

Eigen::Matrix3d rotacion_de(const double o[12]) {
  Eigen::Matrix3d R;
  for (int i = 0; i < 9; ++i) R(i / 3, i % 3) = o[3 + i];
  return R;
}
