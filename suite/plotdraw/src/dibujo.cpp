// Drawing a rectangle of the view into its back buffer with cairo: the
// elements whose boxes meet it, in id order, strokes of one style gathered in
// one path; selected and candidate elements in their colours; names of the
// classes of the configuration's second set.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "dibujo_interno.h"
#include "vista_interna.h"

namespace plotdraw {

namespace {

constexpr double kGuarda = 2000;  // pixels beyond the window where long segments are clipped

void color(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

}  // namespace

Pintor::Pintor(const strGra_GraficoCompleto& g, const Gra_Vista* v, const strGra_LinkedOpcionE* opciones)
    : g_(g), v_(v), grafico_(v != nullptr && v->grafico != nullptr ? v->grafico : g.grafico),
      configuracion_(configuracion_en_uso(g)) {
  origen(grafico_, &ox_, &oy_);
  datos_ = configuracion_ != nullptr ? configuracion_->datos : nullptr;
  for (const strGra_LinkedOpcionE* o = opciones; o != nullptr; o = o->siguiente)
    if (o->tipo == kOpcionSeleccion && (o->valor == kValorSeleccionado || o->valor == kValorCandidato))
      opcion_[o->elemento] = o->valor;
  if (v != nullptr && v->interno != nullptr) {
    margen_vector_ = margen_vectores(*v->interno, configuracion_);
    // Names drawn: the widest one decides how far to the left an element may
    // lie and still put its name into a rectangle.
    size_t largo = 0;
    for (const auto& [clase, l] : v->interno->nombre_mas_largo)
      if (datos_ != nullptr && conjunto_contiene(&datos_->rotulados, clase)) largo = std::max(largo, l);
    if (largo > 0) margen_texto_ = largo * 0.7 * 32.0 + 8;  // up to 32-pixel text
    // The widest symbol and line of the kinds present, highlighted.
    for (uint32_t t : v->interno->tipos) {
      const EstiloElemento& e = estilo(t);
      margen_simbolo_ = std::max(margen_simbolo_, (e.tamano + 4) / 2.0 + 2.0 * std::max(e.grosor, 1.0f) + 2);
    }
  }
}

bool Pintor::oculto(uint32_t tipo) const { return datos_ != nullptr && conjunto_contiene(&datos_->ocultos, tipo >> 12); }
bool Pintor::rotulado(uint32_t tipo) const {
  return datos_ != nullptr && conjunto_contiene(&datos_->rotulados, tipo >> 12);
}

const EstiloElemento& Pintor::estilo(uint32_t tipo) {
  auto it = estilos_.find(tipo);
  if (it != estilos_.end()) return it->second;
  EstiloElemento e;
  estilo_de_tipo(configuracion_, tipo, &e);
  e.grosor = std::isfinite(e.grosor) ? std::clamp(e.grosor, 0.1f, 50.0f) : 1.0f;
  e.tamano = std::isfinite(e.tamano) ? std::clamp(e.tamano, 0.0f, 200.0f) : 7.0f;
  e.alto_texto = std::isfinite(e.alto_texto) ? std::clamp(e.alto_texto, 4.0f, 32.0f) : 11.0f;
  if (!std::isfinite(e.factor_vector)) e.factor_vector = 0;
  if (!std::isfinite(e.factor_elipse)) e.factor_elipse = 0;
  return estilos_.emplace(tipo, e).first->second;
}

uint32_t Pintor::opcion(uint32_t id) const {
  auto it = opcion_.find(id);
  return it == opcion_.end() ? 0 : it->second;
}

uint32_t Pintor::color_fondo() const { return datos_ != nullptr ? datos_->color_fondo : 0xFF000000u; }

Trazo Pintor::trazo(uint32_t id) {
  const GraElemento& e = grafico_->elementos[id];
  const EstiloElemento& s = estilo(e.tipo);
  Trazo t{s.color, s.grosor, s.tamano, s.simbolo, s.alto_texto};
  uint32_t o = opcion(id);
  if (o != 0) {
    t.color = o == kValorSeleccionado ? (datos_ ? datos_->color_seleccion : 0xFF30FF30u)
                                      : (datos_ ? datos_->color_candidato : 0xFFFF8000u);
    t.color |= 0xFF000000u;
    t.grosor = std::max(2 * t.grosor, 2.0f);
    t.tamano = t.tamano + 4;
  }
  return t;
}

Caja Pintor::caja_ventana(uint32_t id) {
  const Caja& c = v_->interno->indice.caja(id);
  const GraElemento& e = grafico_->elementos[id];
  const EstiloElemento& s = estilo(e.tipo);
  double x0 = c.x0, x1 = c.x1, y0 = c.y0, y1 = c.y1;
  const float* f = grafico_->vectores + e.vector;
  const double* p = grafico_->puntos + 3 * e.punto;
  auto amplia = [&](double x, double y) {
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
  };
  if (e.forma == kGraFormaResiduo) amplia(p[0] - ox_ + s.factor_vector * f[0], p[1] - oy_ + s.factor_vector * f[1]);
  if (e.forma == kGraFormaLinea)
    for (uint32_t k = 0; k < e.n; ++k)
      amplia(p[3 * k] - ox_ + s.factor_vector * f[2 * k], p[3 * k + 1] - oy_ + s.factor_vector * f[2 * k + 1]);
  if (e.forma == kGraFormaElipsoide) {
    double q[72];
    elipse(p[0] - ox_, p[1] - oy_, f[0], f[1], f[2], s.factor_elipse, q);
    for (int k = 0; k < 36; ++k) amplia(q[2 * k], q[2 * k + 1]);
  }
  Caja r{ventana_x(v_, x0), ventana_y(v_, y1), ventana_x(v_, x1), ventana_y(v_, y0)};
  Trazo t = trazo(id);
  double m = t.tamano / 2 + t.grosor + 3;
  r.x0 -= m;
  r.y0 -= m;
  r.x1 += m;
  r.y1 += m;
  const char* n = gra_nombre(grafico_, id);
  if (n != nullptr && rotulado(e.tipo)) {
    r.x1 += std::strlen(n) * 0.7 * t.alto_texto + t.tamano + 6;
    r.y0 -= t.alto_texto + t.tamano + 4;
  }
  return r;
}

void Pintor::vacia(cairo_t* cr) {
  if (!lote_.activo) return;
  if (lote_.caminos > 0) {
    color(cr, lote_.t.color);
    cairo_set_line_width(cr, lote_.t.grosor);
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
  continua_ = false;
  if (!puntos_.empty()) {
    color(cr, lote_.t.color);
    for (size_t k = 0; k < puntos_.size(); k += 2) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, puntos_[k], puntos_[k + 1], std::max(1.0f, lote_.t.tamano / 2), 0, 2 * M_PI);
    }
    cairo_fill(cr);
    puntos_.clear();
  }
  if (!textos_.empty()) {
    color(cr, lote_.t.color);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, lote_.t.alto_texto);
    for (const Texto& t : textos_) {
      cairo_move_to(cr, t.x, t.y);
      cairo_show_text(cr, t.s);
    }
    cairo_new_path(cr);
    textos_.clear();
  }
  lote_.activo = false;
  lote_.caminos = 0;
}

// A segment in window coordinates, clipped near the window when it reaches
// far beyond it (cairo's fixed point would overflow).
void Pintor::segmento(cairo_t* cr, double ax, double ay, double bx, double by) {
  const double g0x = -kGuarda, g0y = -kGuarda, g1x = v_->ancho + kGuarda, g1y = v_->alto + kGuarda;
  bool dentro = ax >= g0x && ax <= g1x && bx >= g0x && bx <= g1x && ay >= g0y && ay <= g1y && by >= g0y && by <= g1y;
  if (!dentro && !recorta_segmento(ax, ay, bx, by, g0x, g0y, g1x, g1y)) {
    continua_ = false;
    return;
  }
  // A segment that starts where the last one ended continues its path (one
  // polyline strokes much faster than as many separate segments).
  if (!continua_ || ax != fin_x_ || ay != fin_y_) {
    cairo_move_to(cr, ax, ay);
    ++lote_.caminos;
  }
  cairo_line_to(cr, bx, by);
  continua_ = dentro;
  fin_x_ = bx;
  fin_y_ = by;
}

// Thin opaque symbols go straight into the buffer, pixel by pixel (no
// antialiasing: crisp, and twenty times faster than stroking them, which
// matters when a block's tie points fill the window).
bool Pintor::simbolo_directo(const Trazo& t, double x, double y) {
  if ((t.color >> 24) != 0xFF || t.grosor > 1.5f || t.tamano > 31) return false;
  if (t.simbolo != kSimboloCruz && t.simbolo != kSimboloAspa && t.simbolo != kSimboloCuadrado &&
      t.simbolo != kSimboloPunto)
    return false;
  if (x < recorte_.x - 40 || y < recorte_.y - 40 || x > recorte_.x + recorte_.ancho + 40 ||
      y > recorte_.y + recorte_.alto + 40)
    return true;  // nothing of it in the rectangle
  const uint32_t color = t.color & 0xFFFFFF;
  const int32_t cx = static_cast<int32_t>(std::floor(x)), cy = static_cast<int32_t>(std::floor(y));
  const int32_t h = static_cast<int32_t>(t.tamano / 2 + 0.5f);
  const int32_t x0 = recorte_.x, y0 = recorte_.y, x1 = recorte_.x + recorte_.ancho, y1 = recorte_.y + recorte_.alto;
  uint32_t* base = v_->pixeles + int64_t{v_->buf_y} * v_->fila + v_->buf_x;
  auto pon = [&](int32_t px, int32_t py) {
    if (px >= x0 && px < x1 && py >= y0 && py < y1) base[int64_t{py} * v_->fila + px] = color;
  };
  switch (t.simbolo) {
    case kSimboloCruz:
      for (int32_t k = -h; k <= h; ++k) {
        pon(cx + k, cy);
        pon(cx, cy + k);
      }
      break;
    case kSimboloAspa:
      for (int32_t k = -h; k <= h; ++k) {
        pon(cx + k, cy + k);
        pon(cx + k, cy - k);
      }
      break;
    case kSimboloCuadrado:
      for (int32_t k = -h; k <= h; ++k) {
        pon(cx + k, cy - h);
        pon(cx + k, cy + h);
        pon(cx - h, cy + k);
        pon(cx + h, cy + k);
      }
      break;
    case kSimboloPunto:
      for (int32_t j = -h; j <= h; ++j)
        for (int32_t k = -h; k <= h; ++k)
          if (j * j + k * k <= h * h + h) pon(cx + k, cy + j);
      break;
    default: break;
  }
  return true;
}

void Pintor::simbolo(cairo_t* cr, const Trazo& t, double x, double y) {
  if (x < -kGuarda || y < -kGuarda || x > v_->ancho + kGuarda || y > v_->alto + kGuarda) return;
  if (simbolo_directo(t, x, y)) return;
  double h = t.tamano / 2;
  switch (t.simbolo) {
    case kSimboloCruz:
      segmento(cr, x - h, y, x + h, y);
      segmento(cr, x, y - h, x, y + h);
      break;
    case kSimboloAspa:
      segmento(cr, x - h, y - h, x + h, y + h);
      segmento(cr, x - h, y + h, x + h, y - h);
      break;
    case kSimboloCirculo:
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, std::max(0.5, h), 0, 2 * M_PI);
      ++lote_.caminos;
      continua_ = false;
      break;
    case kSimboloCuadrado:
      cairo_rectangle(cr, x - h, y - h, 2 * h, 2 * h);
      ++lote_.caminos;
      continua_ = false;
      break;
    case kSimboloTriangulo:
      cairo_move_to(cr, x, y - h);
      cairo_line_to(cr, x + h, y + h * 0.8);
      cairo_line_to(cr, x - h, y + h * 0.8);
      cairo_close_path(cr);
      ++lote_.caminos;
      continua_ = false;
      break;
    case kSimboloPunto:
      puntos_.push_back(x);
      puntos_.push_back(y);
      break;
    default: break;
  }
}

void Pintor::elemento(cairo_t* cr, uint32_t id) {
  const GraElemento& e = grafico_->elementos[id];
  Trazo t = trazo(id);
  if ((t.color >> 24) == 0) return;
  if (!lote_.activo || !(lote_.t == t) || !mismo_lote(lote_.ultimo, id)) {
    vacia(cr);
    lote_.t = t;
    lote_.activo = true;
  }
  lote_.ultimo = id;
  const EstiloElemento& s = estilo(e.tipo);
  const double* p = grafico_->puntos + 3 * e.punto;
  const float* f = grafico_->vectores + e.vector;
  double sc = v_->escala;
  auto wx = [&](double X) { return ventana_x(v_, X - ox_); };
  auto wy = [&](double Y) { return ventana_y(v_, Y - oy_); };
  double x = wx(p[0]), y = wy(p[1]);
  switch (e.forma) {
    case kGraFormaPunto: simbolo(cr, t, x, y); break;
    case kGraFormaContorno: {
      simbolo(cr, t, x, y);
      uint32_t m = e.n - 1;
      for (uint32_t k = 0; m >= 2 && k < m; ++k) {
        const double* a = p + 3 * (1 + k);
        const double* b = p + 3 * (1 + (k + 1) % m);
        segmento(cr, wx(a[0]), wy(a[1]), wx(b[0]), wy(b[1]));
      }
      break;
    }
    case kGraFormaResiduo: {
      simbolo(cr, t, x, y);
      double bx = x + s.factor_vector * f[0] * sc, by = y - s.factor_vector * f[1] * sc;
      segmento(cr, x, y, bx, by);
      double l = std::hypot(bx - x, by - y);
      if (l > 6 && l < 1e7) {
        // An arrow head of 4 pixels at 25 degrees.
        double ux = (x - bx) / l, uy = (y - by) / l, c = std::cos(0.436), sn = std::sin(0.436);
        segmento(cr, bx, by, bx + 4 * (c * ux - sn * uy), by + 4 * (sn * ux + c * uy));
        segmento(cr, bx, by, bx + 4 * (c * ux + sn * uy), by + 4 * (-sn * ux + c * uy));
      }
      break;
    }
    case kGraFormaLinea:
      for (uint32_t k = 0; k + 1 < e.n; ++k)
        segmento(cr, wx(p[3 * k]), wy(p[3 * k + 1]), wx(p[3 * k + 3]), wy(p[3 * k + 4]));
      for (uint32_t k = 0; k < e.n; ++k) {
        double ax = wx(p[3 * k]), ay = wy(p[3 * k + 1]);
        double dx = s.factor_vector * f[2 * k] * sc, dy = s.factor_vector * f[2 * k + 1] * sc;
        if (std::fabs(dx) + std::fabs(dy) >= 0.5) segmento(cr, ax, ay, ax + dx, ay - dy);
      }
      if (e.n == 1) simbolo(cr, t, x, y);
      break;
    case kGraFormaElipsoide: {
      simbolo(cr, t, x, y);
      double q[72];
      elipse(p[0] - ox_, p[1] - oy_, f[0], f[1], f[2], s.factor_elipse, q);
      for (int k = 0; k < 36; ++k) {
        int j = (k + 1) % 36;
        segmento(cr, ventana_x(v_, q[2 * k]), ventana_y(v_, q[2 * k + 1]), ventana_x(v_, q[2 * j]),
                 ventana_y(v_, q[2 * j + 1]));
      }
      break;
    }
    default: break;
  }
  const char* n = gra_nombre(grafico_, id);
  if (n != nullptr && rotulado(e.tipo) && x > -kGuarda && x < v_->ancho + kGuarda && y > -kGuarda &&
      y < v_->alto + kGuarda)
    textos_.push_back(Texto{x + t.tamano / 2 + 3, y - t.tamano / 2 - 3, n});
}

// Batches do not depend on which elements a rectangle holds: a batch is a run
// of consecutive ids of one kind, without options, inside one block of
// kLote ids. So a strip drawn after a move is stroked exactly as the same
// pixels are in a full redraw (antialiased edges blend the same way).
bool Pintor::mismo_lote(uint32_t j, uint32_t i) const {
  if (j >= i || j / kLote != i / kLote || opcion(j) != 0) return false;
  uint32_t t = grafico_->elementos[j].tipo;
  for (uint32_t k = j + 1; k <= i; ++k)
    if (grafico_->elementos[k].tipo != t || opcion(k) != 0) return false;
  return true;
}

void Pintor::pinta(RectVentana r) {
  RectVentana c;
  obtiene_invalido(v_, r, &c);
  if (c.alto <= 0 || c.ancho <= 0) return;
  // A surface of the rectangle alone: its edges clip every stroke, with no
  // clip path for cairo to intersect each stroke with.
  cairo_surface_t* zona =
      cairo_surface_create_for_rectangle(v_->interno->superficie, v_->buf_x + c.x, v_->buf_y + c.y, c.ancho, c.alto);
  cairo_t* cr = cairo_create(zona);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(zona);
    return;
  }
  cairo_translate(cr, -c.x, -c.y);
  recorte_ = c;
  color(cr, color_fondo() | 0xFF000000u);
  cairo_paint(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // The rectangle in internal coordinates, grown by what may reach into it.
  double sc = v_->escala;
  double mp = margen_simbolo_ + margen_texto_;  // symbols, highlights and names, in pixels
  Caja q{v_->x0 + (c.x - mp) / sc - margen_vector_, v_->y0 - (c.y + c.alto + mp) / sc - margen_vector_,
         v_->x0 + (c.x + c.ancho + mp) / sc + margen_vector_, v_->y0 - (c.y - mp) / sc + margen_vector_};
  v_->interno->indice.recorre(q, [&](uint32_t id) {
    if (!oculto(grafico_->elementos[id].tipo)) elemento(cr, id);
  });
  vacia(cr);
  cairo_destroy(cr);
  cairo_surface_finish(zona);
  cairo_surface_destroy(zona);
  cairo_surface_flush(v_->interno->superficie);
}

}  // namespace plotdraw

using plotdraw::Caja;
using plotdraw::Pintor;

namespace {

bool vista_lista(const Gra_Vista* v) {
  return v != nullptr && v->interno != nullptr && v->interno->superficie != nullptr && v->grafico != nullptr;
}

}  // namespace

int dibuja_nuevo(strGra_GraficoCompleto g, Gra_Vista* v, uint32_t modo, RectVentana r, uint32_t banderas,
                 const strGra_LinkedOpcionE* opciones) {
  if (modo == kModoOpciones) return dibuja_zona_opciones(g, v, r, banderas, opciones, opciones);
  if (!vista_lista(v)) return kDibujoSinVista;
  try {
    Pintor p(g, v, opciones);
    p.pinta(r);
    return kDibujoCorrecto;
  } catch (const std::bad_alloc&) {
    return kDibujoSinMemoria;
  }
}

int dibuja_zona_opciones(strGra_GraficoCompleto g, Gra_Vista* v, RectVentana r, uint32_t, const strGra_LinkedOpcionE* zona,
                         const strGra_LinkedOpcionE* opciones) {
  if (!vista_lista(v)) return kDibujoSinVista;
  try {
    Pintor p(g, v, opciones);
    // The union of the listed elements' boxes, as drawn now (with the
    // options) and as drawn plain, so that a highlight going away is erased.
    Pintor plano(g, v, nullptr);
    bool alguna = false;
    Caja u{0, 0, 0, 0};
    for (const strGra_LinkedOpcionE* o = zona; o != nullptr; o = o->siguiente) {
      if (o->elemento >= v->grafico->n_elementos) continue;
      for (Pintor* q : {&p, &plano}) {
        Caja b = q->caja_ventana(o->elemento);
        // A highlight is at most twice the line width and 4 pixels more.
        b.x0 -= 8, b.y0 -= 8, b.x1 += 8, b.y1 += 8;
        if (!alguna)
          u = b;
        else
          u = Caja{std::min(u.x0, b.x0), std::min(u.y0, b.y0), std::max(u.x1, b.x1), std::max(u.y1, b.y1)};
        alguna = true;
      }
    }
    if (!alguna) return kDibujoCorrecto;
    // Intersected with r; the pixels are whole.
    double x0 = std::max<double>(u.x0, r.x), y0 = std::max<double>(u.y0, r.y);
    double x1 = std::min<double>(u.x1, double(r.x) + r.ancho), y1 = std::min<double>(u.y1, double(r.y) + r.alto);
    if (!(x1 > x0 && y1 > y0)) return kDibujoCorrecto;
    RectVentana z;
    z.x = static_cast<int32_t>(std::floor(std::max(x0, -1.0)));
    z.y = static_cast<int32_t>(std::floor(std::max(y0, -1.0)));
    z.ancho = static_cast<int32_t>(std::ceil(std::min(x1, double(v->ancho) + 1))) - z.x;
    z.alto = static_cast<int32_t>(std::ceil(std::min(y1, double(v->alto) + 1))) - z.y;
    p.pinta(z);
    return kDibujoCorrecto;
  } catch (const std::bad_alloc&) {
    return kDibujoSinMemoria;
  }
}
