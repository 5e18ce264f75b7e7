// Inline part of the spatial grid: the walk over the cells of a box.
#pragma once
#include <algorithm>
#include <cmath>

namespace plotdraw {

template <typename F>
void Indice::recorre(const Caja& c, F&& f) const {
  if (cajas_.empty()) return;
  double fx0 = (c.x0 - gx0_) / celda_, fx1 = (c.x1 - gx0_) / celda_;
  double fy0 = (c.y0 - gy0_) / celda_, fy1 = (c.y1 - gy0_) / celda_;
  if (!(fx1 >= 0 && fy1 >= 0 && fx0 < nx_ && fy0 < ny_)) {
    // Outside the grid: only the large elements can reach there.
    for (uint32_t id : grandes_) {
      const Caja& b = cajas_[id];
      if (b.x1 >= c.x0 && b.x0 <= c.x1 && b.y1 >= c.y0 && b.y0 <= c.y1) f(id);
    }
    return;
  }
  uint32_t i0 = static_cast<uint32_t>(std::max(0.0, fx0)), i1 = static_cast<uint32_t>(std::min<double>(nx_ - 1, fx1));
  uint32_t j0 = static_cast<uint32_t>(std::max(0.0, fy0)), j1 = static_cast<uint32_t>(std::min<double>(ny_ - 1, fy1));
  uint64_t celdas = uint64_t{i1 - i0 + 1} * (j1 - j0 + 1);
  auto dentro = [&](uint32_t id) {
    const Caja& b = cajas_[id];
    return b.x1 >= c.x0 && b.x0 <= c.x1 && b.y1 >= c.y0 && b.y0 <= c.y1;
  };
  if (celdas * 4 >= uint64_t{nx_} * ny_) {
    // Most of the grid: a straight pass over every element is cheaper.
    for (uint32_t id = 0; id < cajas_.size(); ++id)
      if (dentro(id)) f(id);
    return;
  }
  if (++sello_ == 0) {
    std::fill(marca_.begin(), marca_.end(), 0);
    sello_ = 1;
  }
  encontrados_.clear();
  for (uint32_t j = j0; j <= j1; ++j)
    for (uint32_t i = i0; i <= i1; ++i) {
      uint64_t k = uint64_t{j} * nx_ + i;
      for (uint64_t p = inicio_[k]; p < inicio_[k + 1]; ++p) {
        uint32_t id = ids_[p];
        if (marca_[id] != sello_ && dentro(id)) {
          marca_[id] = sello_;
          encontrados_.push_back(id);
        }
      }
    }
  for (uint32_t id : grandes_)
    if (marca_[id] != sello_ && dentro(id)) {
      marca_[id] = sello_;
      encontrados_.push_back(id);
    }
  std::sort(encontrados_.begin(), encontrados_.end());
  // f may walk the grid again (it does not here), so take a copy of the count.
  for (size_t k = 0, n = encontrados_.size(); k < n; ++k) f(encontrados_[k]);
}

}  // namespace plotdraw
