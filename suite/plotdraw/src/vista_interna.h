// plotdraw's own state behind a Gra_Vista, and the geometry the drawing,
// picking and exports share: internal coordinates, element boxes, the spatial
// grid, error ellipses and clipped segments.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "plotdraw.h"

namespace plotdraw {

// Internal coordinates are ground minus the centre of the graphic's extent.
inline void origen(const strGra_Graficoenmemoria* g, double* ox, double* oy) {
  *ox = g == nullptr ? 0.0 : 0.5 * (g->minimo[0] + g->maximo[0]);
  *oy = g == nullptr ? 0.0 : 0.5 * (g->minimo[1] + g->maximo[1]);
}

struct Caja {
  double x0, y0, x1, y1;  // internal coordinates
};

// A uniform grid over the graphic's extent: for each cell, the elements whose
// geometry box meets it (elements spanning many cells are kept apart and
// always looked at).
class Indice {
 public:
  bool construye(const strGra_Graficoenmemoria* g, double ox, double oy);
  // Calls f(id) once for every element whose box may meet c, in id order.
  template <typename F>
  void recorre(const Caja& c, F&& f) const;
  const Caja& caja(uint64_t i) const { return cajas_[i]; }
  uint64_t n() const { return cajas_.size(); }

 private:
  std::vector<Caja> cajas_;
  double gx0_ = 0, gy0_ = 0, celda_ = 1;
  uint32_t nx_ = 1, ny_ = 1;
  std::vector<uint64_t> inicio_;  // CSR: cell c holds ids_[inicio_[c] .. inicio_[c+1])
  std::vector<uint32_t> ids_;
  std::vector<uint32_t> grandes_;
  mutable std::vector<uint32_t> marca_;
  mutable uint32_t sello_ = 0;
  mutable std::vector<uint32_t> encontrados_;
};

}  // namespace plotdraw

// The view's own state (declared in plotdraw.h).
struct VistaInterna {
  cairo_surface_t* superficie = nullptr;
  plotdraw::Indice indice;
  double ox = 0, oy = 0;
  double max_vector = 0;  // largest residual or distortion vector (its units)
  double max_sigma = 0;   // largest square root of a planimetric cofactor
  // Window pixels are canvas pixels less a whole-pixel offset: the canvas
  // (its origin cx0, cy0 in internal coordinates) changes only with the
  // scale, so a move shifts every drawn coordinate by exactly whole pixels
  // and a strip drawn after it matches a full redraw bit for bit.
  double cx0 = 0, cy0 = 0;
  int64_t desp_x = 0, desp_y = 0;
  // The kinds present, and the longest name of each class (bytes), so that
  // a drawing call never walks every element for them.
  std::vector<uint32_t> tipos;
  std::vector<std::pair<uint32_t, size_t>> nombre_mas_largo;
};

namespace plotdraw {

inline double ventana_x(const Gra_Vista* v, double xi) {
  return (xi - v->interno->cx0) * v->escala - double(v->interno->desp_x);
}
inline double ventana_y(const Gra_Vista* v, double yi) {
  return (v->interno->cy0 - yi) * v->escala - double(v->interno->desp_y);
}
// A new canvas whose origin is the window's top-left corner (x0, y0).
inline void fija_lienzo(Gra_Vista* v, double x0, double y0) {
  v->interno->cx0 = v->x0 = x0;
  v->interno->cy0 = v->y0 = y0;
  v->interno->desp_x = v->interno->desp_y = 0;
}

}  // namespace plotdraw

namespace plotdraw {

// The largest extent elements can reach beyond their geometry with the
// largest exaggeration factors of a configuration.
double margen_vectores(const VistaInterna& vi, const ConfiguracionGrafico* c);

// An error ellipse from the cofactors xx, xy, yy scaled by k: 36 points.
void elipse(double cx, double cy, float xx, float xy, float yy, double k, double puntos[72]);

// Distance from point p to segment a-b.
double distancia_segmento(double px, double py, double ax, double ay, double bx, double by);

// Clips segment a-b to the box [x0, x1] x [y0, y1] (Liang-Barsky); false when nothing is left.
bool recorta_segmento(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1, double y1);

}  // namespace plotdraw

#include "indice.inl"
