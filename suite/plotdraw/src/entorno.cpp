// obtiene_elementos_entorno: the drawn elements whose geometry passes near a
// window point, nearest first.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "BVcrt.h"
#include "dibujo_interno.h"
#include "vista_interna.h"

using plotdraw::Caja;

// Answers a pick at a window pixel: the pixel becomes a small box in index coordinates, the index
// yields candidates, and each one is then measured in window pixels against the geometry of its
// form. Hits within the tolerance are sorted and copied into an array from bv_malloc, which passes
// to the caller. Both outputs are cleared first, so an unusable view, no hit and failed memory all
// leave a null list with count 0. The Pintor is used just for hiding and style factors.
int obtiene_elementos_entorno(strGra_GraficoCompleto g, const Gra_Vista* v, int32_t x, int32_t y, float tolerancia,
                              uint32_t** ids, uint32_t* n, const strGra_LinkedOpcionE*) {
  *ids = nullptr;
  *n = 0;
  // The negated comparison also turns away a NaN scale, which would otherwise reach the divisions
  // below.
  if (v == nullptr || v->interno == nullptr || v->grafico == nullptr || !(v->escala > 0)) return kDibujoCorrecto;
  try {
    const strGra_Graficoenmemoria* gr = v->grafico;
    plotdraw::Pintor estilos(g, v, nullptr);
    // In pixels: NaN or infinity becomes 3.5, a negative value becomes 0.
    double tol = std::isfinite(tolerancia) ? std::max(0.0f, tolerancia) : 3.5;
    double px = x + 0.5, py = y + 0.5, sc = v->escala;
    double ox, oy;
    plotdraw::origen(gr, &ox, &oy);
    // The box is in ground units: 4 pixels at scale 2 give 2 units, plus room for vectors that
    // reach here from a point farther away.
    double m = tol / sc + plotdraw::margen_vectores(*v->interno, configuracion_en_uso(g));
    double ix = v->x0 + px / sc, iy = v->y0 - py / sc;
    Caja q{ix - m, iy - m, ix + m, iy + m};
    std::vector<std::pair<double, uint32_t>> cerca;
    auto wx = [&](double X) { return plotdraw::ventana_x(v, X - ox); };
    auto wy = [&](double Y) { return plotdraw::ventana_y(v, Y - oy); };
    v->interno->indice.recorre(q, [&](uint32_t id) {
      const GraElemento& e = gr->elementos[id];
      if (estilos.oculto(e.tipo)) return;
      const EstiloElemento& s = estilos.estilo(e.tipo);
      const double* p = gr->puntos + 3 * e.punto;
      const float* f = gr->vectores + e.vector;
      double ax = wx(p[0]), ay = wy(p[1]);
      double d = std::hypot(px - ax, py - ay);
      switch (e.forma) {
        case kGraFormaContorno: {
          uint32_t r = e.n - 1;
          // Point 0 is the element's own; the ring starts at 1. With n = 5, r is 4 and the sides
          // are 1-2, 2-3, 3-4 and 4-1.
          for (uint32_t k = 0; r >= 2 && k < r; ++k) {
            const double* a = p + 3 * (1 + k);
            const double* b = p + 3 * (1 + (k + 1) % r);
            d = std::min(d, plotdraw::distancia_segmento(px, py, wx(a[0]), wy(a[1]), wx(b[0]), wy(b[1])));
          }
          break;
        }
        case kGraFormaResiduo:
          // Window y grows downwards, hence the minus for the north component.
          d = std::min(d, plotdraw::distancia_segmento(px, py, ax, ay, ax + s.factor_vector * f[0] * sc,
                                                      ay - s.factor_vector * f[1] * sc));
          break;
        case kGraFormaLinea:
          for (uint32_t k = 0; k + 1 < e.n; ++k)
            d = std::min(d, plotdraw::distancia_segmento(px, py, wx(p[3 * k]), wy(p[3 * k + 1]), wx(p[3 * k + 3]),
                                                        wy(p[3 * k + 4])));
          break;
        case kGraFormaElipsoide: {
          double c[72];
          // The centre goes in relative to the origin, so the results need no second subtraction
          // through wx and wy.
          plotdraw::elipse(p[0] - ox, p[1] - oy, f[0], f[1], f[2], s.factor_elipse, c);
          for (int k = 0; k < 36; ++k) {
            int j = (k + 1) % 36;
            d = std::min(d, plotdraw::distancia_segmento(px, py, plotdraw::ventana_x(v, c[2 * k]),
                                                        plotdraw::ventana_y(v, c[2 * k + 1]),
                                                        plotdraw::ventana_x(v, c[2 * j]),
                                                        plotdraw::ventana_y(v, c[2 * j + 1])));
          }
          break;
        }
        default: break;
      }
      if (d <= tol) cerca.emplace_back(d, id);
    });
    if (cerca.empty()) return kDibujoCorrecto;
    // Pairs compare by distance first, then by id, so ties come out in a fixed order.
    std::sort(cerca.begin(), cerca.end());
    auto* r = static_cast<uint32_t*>(bv_malloc(cerca.size() * 4));
    if (r == nullptr) return kDibujoSinMemoria;
    for (size_t k = 0; k < cerca.size(); ++k) r[k] = cerca[k].second;
    *ids = r;
    *n = static_cast<uint32_t>(cerca.size());
    return kDibujoCorrecto;
  } catch (const std::bad_alloc&) {
    return kDibujoSinMemoria;
  }
}
