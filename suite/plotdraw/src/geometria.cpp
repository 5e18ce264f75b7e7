// Element boxes and the spatial grid, error ellipses, distances and segment
// clipping shared by the drawing, the picking and the exports.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "vista_interna.h"

namespace plotdraw {

// Turns the points of each element into a box in internal coordinates and files the element ids in
// a uniform grid, so that a search need only visit the cells around it. The grid is counted,
// summed and filled from the same boxes, and a rebuild replaces what was there. The free functions
// keep no state and work on plain numbers, apart from the margin, which combines a view's largest
// vector and sigma with the configured factors.
bool Indice::construye(const strGra_Graficoenmemoria* g, double ox, double oy) {
  uint64_t n = g->n_elementos;
  cajas_.assign(n, Caja{});
  for (uint64_t i = 0; i < n; ++i) {
    const GraElemento& e = g->elementos[i];
    const double* p = g->puntos + 3 * e.punto;
    Caja c{p[0] - ox, p[1] - oy, p[0] - ox, p[1] - oy};
    for (uint32_t k = 1; k < e.n; ++k) {
      double x = p[3 * k] - ox, y = p[3 * k + 1] - oy;
      c.x0 = std::min(c.x0, x);
      c.x1 = std::max(c.x1, x);
      c.y0 = std::min(c.y0, y);
      c.y1 = std::max(c.y1, y);
    }
    cajas_[i] = c;
  }
  marca_.assign(n, 0);
  gx0_ = g->minimo[0] - ox;
  gy0_ = g->minimo[1] - oy;
  double ex = g->maximo[0] - g->minimo[0], ey = g->maximo[1] - g->minimo[1];
  // About four elements a cell, at most 2048 cells a side.
  double lado = std::clamp(std::ceil(std::sqrt(static_cast<double>(n) / 4.0)), 1.0, 2048.0);
  // With 400 elements over 1000 x 500, lado is 10, so cells are 100 wide and the grid is 11 x 6.
  celda_ = std::max(ex, ey) / lado;
  if (!(celda_ > 0) || !std::isfinite(celda_)) celda_ = 1.0;
  nx_ = static_cast<uint32_t>(std::clamp(std::floor(ex / celda_) + 1, 1.0, 2049.0));
  ny_ = static_cast<uint32_t>(std::clamp(std::floor(ey / celda_) + 1, 1.0, 2049.0));
  uint64_t celdas = uint64_t{nx_} * ny_;
  inicio_.assign(celdas + 1, 0);
  grandes_.clear();
  auto rango = [&](const Caja& c, uint32_t& i0, uint32_t& i1, uint32_t& j0, uint32_t& j1) {
    // Clamped before the cast, since converting an out-of-range double to an unsigned integer is
    // undefined.
    auto celda = [&](double v, double o, uint32_t m) {
      return static_cast<uint32_t>(std::clamp(std::floor((v - o) / celda_), 0.0, double(m - 1)));
    };
    i0 = celda(c.x0, gx0_, nx_);
    i1 = celda(c.x1, gx0_, nx_);
    j0 = celda(c.y0, gy0_, ny_);
    j1 = celda(c.y1, gy0_, ny_);
  };
  constexpr uint64_t kCeldasGrande = 64;
  for (int pasada = 0; pasada < 2; ++pasada) {
    for (uint64_t id = 0; id < n; ++id) {
      uint32_t i0, i1, j0, j1;
      rango(cajas_[id], i0, i1, j0, j1);
      // A box over 9 x 8 = 72 cells goes to grandes_; one over 8 x 8 = 64 is still filed by cell.
      // Both passes must skip the same ids, or the fill would not match the counts.
      if (uint64_t{i1 - i0 + 1} * (j1 - j0 + 1) > kCeldasGrande) {
        if (pasada == 0) grandes_.push_back(static_cast<uint32_t>(id));
        continue;
      }
      for (uint32_t j = j0; j <= j1; ++j)
        for (uint32_t i = i0; i <= i1; ++i) {
          uint64_t k = uint64_t{j} * nx_ + i;
          if (pasada == 0)
            ++inicio_[k + 1];
          else
            ids_[inicio_[k]++] = static_cast<uint32_t>(id);
        }
    }
    if (pasada == 0) {
      // Counts of 2, 0 and 3, held as 0, 2, 0, 3, become the starts 0, 2, 2, 5; the last is the
      // size of ids_.
      for (uint64_t k = 0; k < celdas; ++k) inicio_[k + 1] += inicio_[k];
      ids_.assign(inicio_[celdas], 0);
    } else {
      // The second pass moved each start to its cell's end: shift back.
      for (uint64_t k = celdas; k > 0; --k) inicio_[k] = inicio_[k - 1];
      inicio_[0] = 0;
    }
  }
  return true;
}

double margen_vectores(const VistaInterna& vi, const ConfiguracionGrafico* c) {
  if (vi.max_vector == 0 && vi.max_sigma == 0) return 0;
  // The largest factors among the kinds present.
  double fv = 0, fe = 0;
  for (uint32_t t : vi.tipos) {
    EstiloElemento e;
    estilo_de_tipo(c, t, &e);
    if (std::isfinite(e.factor_vector)) fv = std::max(fv, std::fabs(double(e.factor_vector)));
    if (std::isfinite(e.factor_elipse)) fe = std::max(fe, double(e.factor_elipse));
  }
  return std::max(fv * vi.max_vector, fe * vi.max_sigma);
}

void elipse(double cx, double cy, float xx, float xy, float yy, double k, double p[72]) {
  double a = xx, b = xy, d = yy;
  double m = 0.5 * (a + d);
  double r = std::hypot(0.5 * (a - d), b);
  // Rounding or bad cofactors can make an eigenvalue negative; 0 keeps the roots real. Cofactors
  // 4, 0, 1 with k = 2 give half-axes 4 and 2.
  double l1 = std::max(0.0, m + r), l2 = std::max(0.0, m - r);
  // The major axis: atan2 keeps the quadrant when a == d.
  double th = 0.5 * std::atan2(2 * b, a - d);
  double s1 = k * std::sqrt(l1), s2 = k * std::sqrt(l2);
  double c = std::cos(th), s = std::sin(th);
  for (int i = 0; i < 36; ++i) {
    double t = 2 * std::numbers::pi * i / 36;
    double u = s1 * std::cos(t), v = s2 * std::sin(t);
    p[2 * i] = cx + c * u - s * v;
    p[2 * i + 1] = cy + s * u + c * v;
  }
}

double distancia_segmento(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double l = dx * dx + dy * dy;
  // A segment of zero length is measured from its point a.
  double t = l > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l, 0.0, 1.0) : 0.0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

bool recorta_segmento(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1, double y1) {
  double t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    // From (-5, 5) to (15, 5) in a box 0 to 10, the left side gives t0 = 0.25 and the right t1 =
    // 0.75, leaving (0, 5) to (10, 5).
    double r = q[i] / p[i];
    if (p[i] < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
  }
  // Held apart because b's new end is still computed from the old a.
  double nax = ax + t0 * dx, nay = ay + t0 * dy;
  bx = ax + t1 * dx;
  by = ay + t1 * dy;
  ax = nax;
  ay = nay;
  return true;
}

}  // namespace plotdraw
