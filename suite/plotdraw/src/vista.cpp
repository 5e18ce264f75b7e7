// Views: set-up and release, the back buffer and its moves, zoom and fit, the
// window/internal/ground transforms, and the facts of a graphic the panel asks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "BVcrt.h"
#include "vista_interna.h"



namespace {

// Keeps a view's pixels, scale and origin consistent from set-up to release. Set-up gathers the
// facts of the graphic and allocates a buffer larger than the window; fit and zoom then start a
// new canvas, while a resize only shifts the window by whole pixels over the same one. The pixel
// buffer belongs to the view, with a cairo surface laid over it, so the two are replaced and
// released together. The graphic is only borrowed and must outlive the view. Nothing is drawn
// here: after a change of scale the old pixels remain until a redraw.
constexpr int32_t kMargenBuffer = 64;  // pixels of buffer kept around the window for moves
// Limits of the scale, in pixels per internal unit: the fit is brought inside them, a zoom beyond
// them is refused.
constexpr double kEscalaMax = 1e9;
constexpr double kEscalaMin = 1e-12;

// The surface uses v->pixeles without owning it, so the block must outlive the surface. On failure
// the view is left with no surface.
bool crea_superficie(Gra_Vista* v) {
  VistaInterna* vi = v->interno;
  if (vi->superficie != nullptr) cairo_surface_destroy(vi->superficie);
  vi->superficie = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(v->pixeles), CAIRO_FORMAT_RGB24,
                                                       v->fila, v->filas, v->fila * 4);
  if (cairo_surface_status(vi->superficie) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(vi->superficie);
    vi->superficie = nullptr;
    return false;
  }
  return true;
}

// A buffer for a window of w x h with the margin, the window's pixels copied
// from the old buffer where the two overlap (dx, dy: the window's move).
bool nuevo_buffer(Gra_Vista* v, int32_t w, int32_t h, int32_t dx, int32_t dy) {
  // A window 800 wide gets rows of 928 pixels. 64-bit sums keep a large size from overflowing
  // before the check.
  int64_t fila = int64_t{w} + 2 * kMargenBuffer, filas = int64_t{h} + 2 * kMargenBuffer;
  // cairo's limit on an image side.
  if (fila > 32767 || filas > 32767) return false;
  auto* p = static_cast<uint32_t*>(bv_calloc(static_cast<size_t>(fila * filas), 4));
  if (p == nullptr) return false;
  if (v->pixeles != nullptr) {
    // Window pixel (x, y) of the new window is (x + dx, y + dy) of the old one.
    for (int32_t y = 0; y < h; ++y) {
      int32_t yv = y + dy;
      if (yv < 0 || yv >= v->alto) continue;
      // If the left edge moves out by 10 (dx = -10, width 800 to 810), columns 10 to 809 are
      // filled from old columns 0 to 799.
      int32_t x0 = std::max(0, -dx), x1 = std::min(w, v->ancho - dx);
      if (x1 <= x0) continue;
      std::memcpy(p + (y + kMargenBuffer) * fila + kMargenBuffer + x0,
                  v->pixeles + int64_t{v->buf_y + yv} * v->fila + v->buf_x + x0 + dx, size_t(x1 - x0) * 4);
    }
  }
  // The old block is kept until the new surface exists, so a failure can put every field back.
  uint32_t* viejo = v->pixeles;
  int32_t fila_vieja = v->fila, filas_viejas = v->filas, bx = v->buf_x, by = v->buf_y;
  v->pixeles = p;
  v->fila = static_cast<int32_t>(fila);
  v->filas = static_cast<int32_t>(filas);
  v->buf_x = v->buf_y = kMargenBuffer;
  if (!crea_superficie(v)) {
    v->pixeles = viejo;
    v->fila = fila_vieja;
    v->filas = filas_viejas;
    v->buf_x = bx;
    v->buf_y = by;
    // The old surface was destroyed in the failed attempt, so one is made again over the old
    // pixels.
    if (viejo != nullptr) crea_superficie(v);
    bv_free(p);
    return false;
  }
  bv_free(viejo);
  return true;
}

}  // namespace

// The height comes before the width. v must be zeroed or already set up, because free_vista reads
// its pointers first.
int setup_vista_identity(Gra_Vista* v, int32_t alto, int32_t ancho, const strGra_Graficoenmemoria* grafico) {
  free_vista(v);
  // Ids are stored in 32 bits in the grid, which bounds the number of elements.
  if (grafico == nullptr || grafico->n_elementos >= 0xFFFFFFFFull) return kDibujoSinVista;
  try {
    auto* vi = new (std::nothrow) VistaInterna();
    if (vi == nullptr) return kDibujoSinMemoria;
    // Attached at once, so that free_vista releases it on each later failure.
    v->interno = vi;
    v->grafico = grafico;
    plotdraw::origen(grafico, &vi->ox, &vi->oy);
    vi->indice.construye(grafico, vi->ox, vi->oy);
    std::vector<std::pair<uint32_t, size_t>> largos;  // (class, longest name)
    uint32_t ultimo = 0xFFFFFFFFu;
    for (uint64_t i = 0; i < grafico->n_elementos; ++i) {
      const GraElemento& e = grafico->elementos[i];
      // Neighbours of the same kind skip the search through tipos.
      if (e.tipo != ultimo) {
        ultimo = e.tipo;
        if (std::find(vi->tipos.begin(), vi->tipos.end(), e.tipo) == vi->tipos.end()) vi->tipos.push_back(e.tipo);
      }
      if (const char* n = gra_nombre(grafico, i)) {
        size_t l = std::strlen(n);
        uint32_t clase = e.tipo >> 12;
        auto it = std::find_if(largos.begin(), largos.end(), [&](auto& p) { return p.first == clase; });
        if (it == largos.end())
          largos.emplace_back(clase, l);
        else
          it->second = std::max(it->second, l);
      }
      const float* f = grafico->vectores + e.vector;
      if (e.forma == kGraFormaResiduo)
        vi->max_vector = std::max(vi->max_vector, std::hypot(double(f[0]), double(f[1])));
      else if (e.forma == kGraFormaLinea)
        for (uint32_t k = 0; k < e.n; ++k)
          vi->max_vector = std::max(vi->max_vector, std::hypot(double(f[2 * k]), double(f[2 * k + 1])));
      else if (e.forma == kGraFormaElipsoide)
        vi->max_sigma = std::max(vi->max_sigma, std::sqrt(std::max(0.0, double(std::max(f[0], f[2])) + std::fabs(f[1]))));
    }
    vi->nombre_mas_largo = std::move(largos);
    v->ancho = std::max(0, ancho);
    v->alto = std::max(0, alto);
    v->escala = 1.0;
    // Internal y grows upwards: a window of 800 x 600 at scale 1 has its corner at (-400, 300).
    plotdraw::fija_lienzo(v, -v->ancho / 2.0, v->alto / 2.0);
    if (!nuevo_buffer(v, v->ancho, v->alto, 0, 0)) {
      free_vista(v);
      return kDibujoSinMemoria;
    }
    // A new buffer is black; the panel draws it whole after the fit.
    return kDibujoCorrecto;
  } catch (const std::bad_alloc&) {
    free_vista(v);
    return kDibujoSinMemoria;
  }
}

// The surface goes before the pixels it refers to. The final zeroing makes a second call harmless
// and lets the view be set up again.
void free_vista(Gra_Vista* v) {
  if (v == nullptr) return;
  if (v->interno != nullptr) {
    if (v->interno->superficie != nullptr) cairo_surface_destroy(v->interno->superficie);
    delete v->interno;
  }
  bv_free(v->pixeles);
  std::memset(v, 0, sizeof *v);
}

int calcula_sis_lienzo_ajustado(Gra_Vista* v, float margen) {
  if (v == nullptr || v->interno == nullptr || v->grafico == nullptr) return kDibujoSinVista;
  const strGra_Graficoenmemoria* g = v->grafico;
  double ex = g->maximo[0] - g->minimo[0], ey = g->maximo[1] - g->minimo[1];
  double m = std::isfinite(margen) ? std::clamp(double(margen), 0.0, 0.45) : 0.1;
  // For an extent of 1000 x 500, a window of 800 x 600 and a margin of 0.1, the room is 640 x 480
  // and the scale min(0.64, 0.96) = 0.64.
  double w = v->ancho * (1 - 2 * m), h = v->alto * (1 - 2 * m);
  double s;
  if (v->ancho <= 0 || v->alto <= 0)
    s = 1.0;
  else if (!(ex > 0) && !(ey > 0))
    s = std::min(v->ancho, v->alto) / 100.0;
  else if (!(ex > 0))
    s = h / ey;
  else if (!(ey > 0))
    s = w / ex;
  else
    s = std::min(w / ex, h / ey);
  // Written as a negated comparison so that NaN is caught too.
  if (!(s > kEscalaMin) || !std::isfinite(s)) s = kEscalaMin;
  if (s > kEscalaMax) s = kEscalaMax;
  v->escala = s;
  // The extent's centre (internal 0, 0) at the window's centre.
  plotdraw::fija_lienzo(v, -v->ancho / (2 * s), v->alto / (2 * s));
  return kDibujoCorrecto;
}

// The corners are window pixels, in either order. Everything is checked before the view is
// touched, so a refused zoom leaves it as it was.
int gra_vista_zoom(Gra_Vista* v, float ax, float ay, float bx, float by) {
  if (v == nullptr || v->interno == nullptr) return kDibujoSinVista;
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return kDibujoRechazado;
  double x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
  double w = x1 - x0, h = y1 - y0;
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0 || h > 0) || v->ancho <= 0 || v->alto <= 0)
    return kDibujoRechazado;
  // A side of zero length gives no limit and the other decides. A rectangle of 200 x 150 in a
  // window of 800 x 600 gives f = 4.
  double f = std::min(w > 0 ? v->ancho / w : HUGE_VAL, h > 0 ? v->alto / h : HUGE_VAL);
  double s = v->escala * f;
  if (!std::isfinite(s) || s > kEscalaMax || s < kEscalaMin) return kDibujoRechazado;
  // The rectangle's centre, in internal coordinates, goes to the window's centre.
  double cx = v->x0 + 0.5 * (x0 + x1) / v->escala, cy = v->y0 - 0.5 * (y0 + y1) / v->escala;
  double nx0 = cx - v->ancho / (2 * s), ny0 = cy + v->alto / (2 * s);
  if (!(std::fabs(nx0) < 1e15) || !(std::fabs(ny0) < 1e15)) return kDibujoRechazado;
  v->escala = s;
  plotdraw::fija_lienzo(v, nx0, ny0);
  return kDibujoCorrecto;
}

// The arguments are the moves of the left, top, right and bottom edges in pixels: dl = -20 alone
// widens the window by 20.
int gra_vista_cambia_tamanno_ventana(Gra_Vista* v, int32_t dl, int32_t dt, int32_t dr, int32_t db) {
  if (v == nullptr || v->interno == nullptr) return kDibujoSinVista;
  int64_t w = int64_t{v->ancho} + dr - dl, h = int64_t{v->alto} + db - dt;
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  if (w > 30000 || h > 30000) return kDibujoSinMemoria;
  int64_t bx = int64_t{v->buf_x} + dl, by = int64_t{v->buf_y} + dt;
  // While the window stays inside the buffer only its offset moves. With 800 in 928, a shift of 50
  // ends at 914 and fits; one of 70 ends at 934 and needs a new buffer.
  if (bx >= 0 && by >= 0 && bx + w <= v->fila && by + h <= v->filas) {
    v->buf_x = static_cast<int32_t>(bx);
    v->buf_y = static_cast<int32_t>(by);
  } else if (!nuevo_buffer(v, static_cast<int32_t>(w), static_cast<int32_t>(h), dl, dt)) {
    return kDibujoSinMemoria;
  }
  v->interno->desp_x += dl;
  v->interno->desp_y += dt;
  // Recomputed from the canvas origin and the whole-pixel total, so rounding does not build up
  // over many moves.
  v->x0 = v->interno->cx0 + double(v->interno->desp_x) / v->escala;
  v->y0 = v->interno->cy0 - double(v->interno->desp_y) / v->escala;
  // Set last, because nuevo_buffer reads the old size to find the overlap.
  v->ancho = static_cast<int32_t>(w);
  v->alto = static_cast<int32_t>(h);
  return kDibujoCorrecto;
}

// With the corner at (-400, 300) and scale 2, pixel (100, 50) gives (-350, 275). Without a view or
// a positive scale the result is (0, 0, 0).
_PuntoXYZ_double gra_vista_ventana_a_interno(const Gra_Vista* v, float x, float y) {
  _PuntoXYZ_double p{0, 0, 0};
  if (v == nullptr || !(v->escala > 0)) return p;
  p.X = v->x0 + x / v->escala;
  p.Y = v->y0 - y / v->escala;
  return p;
}

// Goes from internal to ground, in place, by adding the extent's centre; Z is left alone.
void terreno___interno(_PuntoXYZ_double* p, const strGra_Graficoenmemoria* g) {
  double ox, oy;
  plotdraw::origen(g, &ox, &oy);
  p->X += ox;
  p->Y += oy;
}

// The result is neither rounded nor limited to the window. The view must be set up, as its
// internal state is read unchecked.
void gra_vista_terreno_a_ventana(const Gra_Vista* v, double X, double Y, double* x, double* y) {
  double ox, oy;
  plotdraw::origen(v->grafico, &ox, &oy);
  *x = plotdraw::ventana_x(v, X - ox);
  *y = plotdraw::ventana_y(v, Y - oy);
}

void obtiene_invalido(const Gra_Vista* v, RectVentana r, RectVentana* fuera) {
  *fuera = RectVentana{0, 0, 0, 0};
  if (v == nullptr) return;
  // Clips to the window in 64 bits, so x + width cannot overflow: x = -10 with width 50 leaves 0
  // to 40. An empty overlap gives the zero rectangle.
  int64_t x0 = std::max<int64_t>(0, r.x), y0 = std::max<int64_t>(0, r.y);
  int64_t x1 = std::min<int64_t>(v->ancho, int64_t{r.x} + std::max(0, r.ancho));
  int64_t y1 = std::min<int64_t>(v->alto, int64_t{r.y} + std::max(0, r.alto));
  if (x1 <= x0 || y1 <= y0) return;
  *fuera = RectVentana{int32_t(x0), int32_t(y0), int32_t(y1 - y0), int32_t(x1 - x0)};
}

// Lists each class once, ended by 0xFFFFFFFF, which no class can equal since tipo >> 12 has at
// most 20 bits. The caller owns the list; a null graphic gives just the end mark.
int get_tipos_presentes(const strGra_Graficoenmemoria* g, uint32_t** lista) {
  *lista = nullptr;
  ConjuntoTipos c{};
  uint32_t ultima = 0xFFFFFFFFu;
  for (uint64_t i = 0; g != nullptr && i < g->n_elementos; ++i) {
    uint32_t t = g->elementos[i].tipo >> 12;
    if (t == ultima) continue;
    ultima = t;
    if (conjunto_inserta(&c, t) < 0) {
      conjunto_libera(&c);
      return kDibujoSinMemoria;
    }
  }
  auto* l = static_cast<uint32_t*>(bv_malloc((size_t{c.n} + 1) * 4));
  if (l == nullptr) {
    conjunto_libera(&c);
    return kDibujoSinMemoria;
  }
  if (c.n > 0) std::memcpy(l, c.claves, size_t{c.n} * 4);
  l[c.n] = 0xFFFFFFFFu;
  conjunto_libera(&c);
  *lista = l;
  return kDibujoCorrecto;
}

// The graphic holds one number of decimals, shared by the three axes.
int32_t retrive_precisionX(const strGra_Graficoenmemoria* g) { return g == nullptr ? -1 : g->decimales; }
int32_t retrive_precisionY(const strGra_Graficoenmemoria* g) { return g == nullptr ? -1 : g->decimales; }
int32_t retrive_precisionZ(const strGra_Graficoenmemoria* g) { return g == nullptr ? -1 : g->decimales; }
