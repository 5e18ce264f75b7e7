// Views and drawing: transforms and fit, zoom, moves that keep pixels (a
// full redraw is the oracle), pixels of known elements, hidden classes,
// selection highlights drawn and erased, picking.
#include <gtest/gtest.h>

#include <random>

#include "../plotgen/graficos_prueba.h"
#include "BVcrt.h"
#include "plotdraw.h"

namespace {

// A graphic of points on a grid, outlines, residuals and ellipses.
strGra_Graficoenmemoria* grafico_rejilla() {
  strGra_Graficoenmemoria* g = gra_nuevo(3, nullptr, 0, 0);
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 15; ++j) {
      const double p[] = {500000.0 + 50 * i, 4100000.0 + 50 * j, 100};
      std::string n = "p" + std::to_string(i) + "_" + std::to_string(j);
      gra_anade_elemento(g, 0x1000, kGraFormaPunto, n.c_str(), 1, p, nullptr);
    }
  for (int i = 0; i < 6; ++i) {
    double x = 500100.0 + 150 * i, y = 4100300;
    const double c[] = {x, y, 0, x - 60, y - 40, 0, x + 60, y - 40, 0, x + 60, y + 40, 0, x - 60, y + 40, 0};
    gra_anade_elemento(g, 0, kGraFormaContorno, nullptr, 5, c, nullptr);
    const float r[] = {0.02f, -0.01f, 0};
    const double p[] = {x, y - 200, 0};
    gra_anade_elemento(g, 0x4002, kGraFormaResiduo, "r", 1, p, r);
    const float e[] = {0.0004f, 0.0001f, 0.0002f, 0, 0, 0};
    gra_anade_elemento(g, 0x3002, kGraFormaElipsoide, nullptr, 1, p, e);
  }
  return g;
}

struct Montaje {
  strGra_GraficoCompleto g{};
  Gra_Vista v{};
  explicit Montaje(strGra_Graficoenmemoria* gr, int32_t w = 300, int32_t h = 200) {
    EXPECT_GE(carga_grafico_memoria(gr, &g), 0);
    EXPECT_EQ(setup_vista_identity(&v, h, w, g.grafico), 0);
    EXPECT_EQ(calcula_sis_lienzo_ajustado(&v, 0.1f), 0);
  }
  ~Montaje() {
    free_vista(&v);
    free_all(&g);
  }
  void todo(const strGra_LinkedOpcionE* o = nullptr) {
    dibuja_nuevo(g, &v, kModoCompleto, RectVentana{0, 0, v.alto, v.ancho}, 2, o);
  }
  uint32_t pixel(int32_t x, int32_t y) const { return v.pixeles[(v.buf_y + y) * v.fila + v.buf_x + x] & 0xFFFFFF; }
  std::vector<uint32_t> ventana() const {
    std::vector<uint32_t> r;
    for (int32_t y = 0; y < v.alto; ++y)
      for (int32_t x = 0; x < v.ancho; ++x) r.push_back(pixel(x, y));
    return r;
  }
  void ventana_de(double X, double Y, int32_t* x, int32_t* y) const {
    double fx, fy;
    gra_vista_terreno_a_ventana(&v, X, Y, &fx, &fy);
    *x = int32_t(std::floor(fx));
    *y = int32_t(std::floor(fy));
  }
};

TEST(Vista, AjusteYTransformaciones) {
  Montaje m(grafico_rejilla(), 300, 200);
  const strGra_Graficoenmemoria* g = m.g.grafico;
  // Fitted: the extent's centre at the window's centre, the wider relative side
  // filling 80 % of the window.
  double cx, cy;
  gra_vista_terreno_a_ventana(&m.v, 0.5 * (g->minimo[0] + g->maximo[0]), 0.5 * (g->minimo[1] + g->maximo[1]), &cx, &cy);
  EXPECT_NEAR(cx, 150, 1e-9);
  EXPECT_NEAR(cy, 100, 1e-9);
  double ex = g->maximo[0] - g->minimo[0], ey = g->maximo[1] - g->minimo[1];
  const double util = 1 - 2 * double(0.1f);
  EXPECT_NEAR(m.v.escala, std::min(300 * util / ex, 200 * util / ey), 1e-12);
  // Window -> internal -> ground and back.
  _PuntoXYZ_double p = m.v.ventana_a_interno(37.5f, 12.25f);
  terreno___interno(&p, g);
  double x, y;
  gra_vista_terreno_a_ventana(&m.v, p.X, p.Y, &x, &y);
  EXPECT_NEAR(x, 37.5, 1e-7);
  EXPECT_NEAR(y, 12.25, 1e-7);
  // A zoom rectangle ends up filling the window about its centre.
  _PuntoXYZ_double a = m.v.ventana_a_interno(100, 50), b = m.v.ventana_a_interno(160, 90);
  ASSERT_EQ(m.v.zoom(100, 50, 160, 90), 0);
  _PuntoXYZ_double c = m.v.ventana_a_interno(150, 100);
  EXPECT_NEAR(c.X, 0.5 * (a.X + b.X), 1e-9);
  EXPECT_NEAR(c.Y, 0.5 * (a.Y + b.Y), 1e-9);
  EXPECT_NEAR((b.X - a.X) * m.v.escala, 300, 1e-6);  // 60 x 40 fills 300 x 200 exactly
  // Refused zooms change nothing.
  Gra_Vista antes = m.v;
  EXPECT_EQ(m.v.zoom(10, 10, 10, 10), kDibujoRechazado);
  EXPECT_EQ(m.v.zoom(0, 0, std::nanf(""), 5), kDibujoRechazado);
  EXPECT_EQ(m.v.zoom(0, 0, 1e-30f, 1e-30f), kDibujoRechazado);
  EXPECT_EQ(std::memcmp(&antes, &m.v, sizeof antes), 0);
}

TEST(Vista, ListaDeTiposYPrecision) {
  Montaje m(grafico_rejilla());
  uint32_t* l = nullptr;
  ASSERT_EQ(get_tipos_presentes(m.g.grafico, &l), 0);
  EXPECT_EQ(std::vector<uint32_t>(l, l + 5), (std::vector<uint32_t>{0, 1, 3, 4, 0xFFFFFFFFu}));
  std::free(l);
  EXPECT_EQ(retrive_precisionX(m.g.grafico), 3);
  strGra_Graficoenmemoria* vacio = gra_nuevo(-1, nullptr, 0, 0);
  ASSERT_EQ(get_tipos_presentes(vacio, &l), 0);
  EXPECT_EQ(l[0], 0xFFFFFFFFu);
  std::free(l);
  Gra_Vista v{};
  EXPECT_EQ(setup_vista_identity(&v, -5, -5, vacio), 0);  // negative sizes as 0
  EXPECT_EQ(v.ancho, 0);
  EXPECT_EQ(calcula_sis_lienzo_ajustado(&v, 0.1f), 0);
  RectVentana r;
  obtiene_invalido(&v, RectVentana{0, 0, 10, 10}, &r);
  EXPECT_EQ(r.alto, 0);
  free_vista(&v);
  free_vista(&v);
  gra_libera(vacio);
}

// cairo's antialiasing is not bit-exact across clip rectangles and window
// positions (a channel may differ by a few levels at an odd edge pixel), so
// two renderings are compared with that allowance: a strip missing, drawn in
// the wrong place or with the wrong content differs by far more.
void casi_iguales(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  ASSERT_EQ(a.size(), b.size());
  size_t distintos = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    ++distintos;
    for (int k = 0; k < 24; k += 8) {
      int d = std::abs(int((a[i] >> k) & 0xFF) - int((b[i] >> k) & 0xFF));
      ASSERT_LE(d, 12) << "pixel " << i;
    }
  }
  EXPECT_LE(distintos, a.size() / 500);
}

// Moving the edges keeps the pixels that stay; drawing only the uncovered
// strips then gives exactly what a full redraw gives.
TEST(Vista, MoverYPintarFranjasIgualARedibujarTodo) {
  Montaje m(grafico_rejilla(), 240, 180);
  Montaje o(grafico_rejilla(), 240, 180);  // the oracle
  std::mt19937 azar(7);
  std::uniform_int_distribution<int> d(-90, 90);
  m.todo();
  for (int paso = 0; paso < 40; ++paso) {
    int dx = d(azar), dy = d(azar);
    // Also moves of single edges (a resize).
    int dl = dx, dt = dy, dr = dx, db = dy;
    if (paso % 5 == 4) {
      dl = 0;
      dt = 0;
      dr = d(azar) / 3;
      db = d(azar) / 3;
    }
    ASSERT_EQ(m.v.cambia_tamanno_ventana(dl, dt, dr, db), 0);
    ASSERT_EQ(o.v.cambia_tamanno_ventana(dl, dt, dr, db), 0);
    int W = m.v.ancho, H = m.v.alto;
    // The strips a move uncovers (top, bottom, left, right).
    std::vector<RectVentana> franjas;
    if (dt < 0) franjas.push_back({0, 0, -dt, W});
    if (db > 0) franjas.push_back({0, H - db, db, W});
    if (dl < 0 || dr > 0) {
      int y0 = dt < 0 ? -dt : 0, hh = H - y0 - (db > 0 ? db : 0);
      if (hh > 0 && dl < 0) franjas.push_back({0, y0, hh, -dl});
      if (hh > 0 && dr > 0) franjas.push_back({W - dr, y0, hh, dr});
    }
    for (RectVentana f : franjas) {
      RectVentana c;
      obtiene_invalido(&m.v, f, &c);
      if (c.alto > 0) dibuja_nuevo(m.g, &m.v, kModoFranja, c, 2, nullptr);
    }
    o.todo();
    ASSERT_NO_FATAL_FAILURE(casi_iguales(m.ventana(), o.ventana()))
        << "step " << paso << " move " << dl << "," << dt << "," << dr << "," << db;
  }
}

TEST(Vista, PixelesDeElementosOcultosYSeleccion) {
  strGra_Graficoenmemoria* gr = gra_nuevo(3, nullptr, 0, 0);
  const double a[] = {0, 0, 0}, b[] = {100, 100, 0}, c[] = {50, 50, 0};
  gra_anade_elemento(gr, 0x1000, kGraFormaPunto, "a", 1, a, nullptr);
  gra_anade_elemento(gr, 0x1000, kGraFormaPunto, "b", 1, b, nullptr);
  gra_anade_elemento(gr, 0x2000, kGraFormaPunto, "c", 1, c, nullptr);
  Montaje m(gr, 200, 200);
  ConfiguracionGrafico* cf = configuracion_en_uso(m.g);
  Significado s{};
  s.clave = 0x1000;
  s.campos = kCampoColor | kCampoSimbolo | kCampoTamano | kCampoGrosor;
  s.estilo.color = 0xFF0000FFu;
  s.estilo.simbolo = kSimboloCuadrado;
  s.estilo.tamano = 9;
  s.estilo.grosor = 3;  // wide enough to cover whole pixels wherever it falls
  pon_significado(cf->datos, &s);
  s.clave = 0x2000;
  s.estilo.color = 0xFFFF0000u;
  pon_significado(cf->datos, &s);
  // Whether a pixel of exactly this colour lies within 8 pixels of a ground point.
  auto hay = [&](double X, double Y, uint32_t color) {
    int32_t x, y;
    m.ventana_de(X, Y, &x, &y);
    for (int32_t j = y - 8; j <= y + 8; ++j)
      for (int32_t i = x - 8; i <= x + 8; ++i)
        if (i >= 0 && j >= 0 && i < m.v.ancho && j < m.v.alto && m.pixel(i, j) == (color & 0xFFFFFF)) return true;
    return false;
  };
  m.todo();
  EXPECT_TRUE(hay(50, 50, 0xFF0000));
  EXPECT_TRUE(hay(0, 0, 0x0000FF));
  EXPECT_FALSE(hay(0, 0, 0xFF0000));
  int32_t x, y;
  m.ventana_de(50, 50, &x, &y);
  EXPECT_EQ(m.pixel(x, y), 0u);  // inside the square: background
  // Class 2 hidden: its colour is gone.
  conjunto_inserta(&cf->datos->ocultos, 2);
  m.todo();
  EXPECT_FALSE(hay(50, 50, 0xFF0000));
  conjunto_quita(&cf->datos->ocultos, 2);
  // Selected: the selection colour, and not its own.
  m.todo();
  std::vector<uint32_t> plano = m.ventana();
  strGra_LinkedOpcionE o{nullptr, nullptr, 2, kOpcionSeleccion, kValorSeleccionado, 0};
  m.todo(&o);
  EXPECT_TRUE(hay(50, 50, cf->datos->color_seleccion));
  EXPECT_FALSE(hay(50, 50, 0xFF0000));
  // Mode 3 with a kind-0 node erases the highlight.
  strGra_LinkedOpcionE borra{nullptr, nullptr, 2, kOpcionSinOpciones, 0, 0};
  ASSERT_EQ(dibuja_nuevo(m.g, &m.v, kModoOpciones, RectVentana{0, 0, 200, 200}, 2, &borra), 0);
  casi_iguales(m.ventana(), plano);
  EXPECT_FALSE(hay(50, 50, cf->datos->color_seleccion));
  // Redrawing one element keeps a selected neighbour's highlight.
  strGra_LinkedOpcionE sel_b{nullptr, nullptr, 1, kOpcionSeleccion, kValorSeleccionado, 0};
  m.todo(&sel_b);
  std::vector<uint32_t> con_b = m.ventana();
  strGra_LinkedOpcionE solo_a{nullptr, nullptr, 0, kOpcionSinOpciones, 0, 0};
  ASSERT_EQ(dibuja_zona_opciones(m.g, &m.v, RectVentana{0, 0, 200, 200}, 2, &solo_a, &sel_b), 0);
  casi_iguales(m.ventana(), con_b);
  EXPECT_TRUE(hay(100, 100, cf->datos->color_seleccion));
  // Nothing outside the rectangle asked is touched.
  std::vector<uint32_t> antes = m.ventana();
  ASSERT_EQ(dibuja_nuevo(m.g, &m.v, kModoCompleto, RectVentana{10, 10, 20, 30}, 2, nullptr), 0);
  std::vector<uint32_t> despues = m.ventana();
  for (int32_t j = 0; j < 200; ++j)
    for (int32_t i = 0; i < 200; ++i) {
      bool fuera = i < 10 || i >= 40 || j < 10 || j >= 30;
      ASSERT_TRUE(!fuera || antes[j * 200 + i] == despues[j * 200 + i]) << i << "," << j;
    }
}

TEST(Vista, ElementosCercanos) {
  strGra_Graficoenmemoria* gr = gra_nuevo(3, nullptr, 0, 0);
  const double p0[] = {0, 0, 0}, p1[] = {10, 0, 0}, p2[] = {0.5, 0, 0};
  const double lin[] = {-50, 20, 0, 50, 20, 0};
  const float v[] = {0, 0, 0, 0};
  gra_anade_elemento(gr, 0x1000, kGraFormaPunto, nullptr, 1, p0, nullptr);
  gra_anade_elemento(gr, 0x1000, kGraFormaPunto, nullptr, 1, p1, nullptr);
  gra_anade_elemento(gr, 0x2000, kGraFormaPunto, nullptr, 1, p2, nullptr);
  gra_anade_elemento(gr, 0x3000, kGraFormaLinea, nullptr, 2, lin, v);
  Montaje m(gr, 400, 400);
  // One ground unit = escala pixels; pick at the window point of (0, 0).
  int32_t x, y;
  m.ventana_de(0, 0, &x, &y);
  uint32_t* ids = nullptr;
  uint32_t n = 0;
  float tol = float(m.v.escala * 1.0);  // one ground unit
  ASSERT_EQ(obtiene_elementos_entorno(m.g, &m.v, x, y, tol, &ids, &n, nullptr), 0);
  // Nearest first: the pixel centre is nearer to 0 or 2 depending on rounding.
  ASSERT_EQ(n, 2u);
  EXPECT_TRUE((ids[0] == 0 && ids[1] == 2) || (ids[0] == 2 && ids[1] == 0));
  std::free(ids);
  // A hidden class is not picked.
  conjunto_inserta(&configuracion_en_uso(m.g)->datos->ocultos, 2);
  ASSERT_EQ(obtiene_elementos_entorno(m.g, &m.v, x, y, tol, &ids, &n, nullptr), 0);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(ids[0], 0u);
  std::free(ids);
  // The line is found along its segment, far from its points.
  m.ventana_de(0, 20, &x, &y);
  ASSERT_EQ(obtiene_elementos_entorno(m.g, &m.v, x, y, 3.5f, &ids, &n, nullptr), 0);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(ids[0], 3u);
  std::free(ids);
  // Nothing near: no block.
  m.ventana_de(30, -30, &x, &y);
  ASSERT_EQ(obtiene_elementos_entorno(m.g, &m.v, x, y, 3.5f, &ids, &n, nullptr), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(ids, nullptr);
}

}  // namespace

namespace {

// Names are drawn for the classes of the second set only.
TEST(Vista, NombresDeLasClasesRotuladas) {
  strGra_Graficoenmemoria* gr = gra_nuevo(3, nullptr, 0, 0);
  const double a[] = {0, 0, 0}, b[] = {100, 0, 0};
  gra_anade_elemento(gr, 0x1000, kGraFormaPunto, "MMMM", 1, a, nullptr);
  gra_anade_elemento(gr, 0x2000, kGraFormaPunto, "WWWW", 1, b, nullptr);
  Montaje m(gr, 300, 100);
  ConfiguracionGrafico* c = configuracion_en_uso(m.g);
  auto tinta = [&](double X, double Y) {
    // Pixels right of and above the point, where its name goes.
    int32_t x, y;
    m.ventana_de(X, Y, &x, &y);
    int n = 0;
    for (int32_t j = y - 20; j < y - 2; ++j)
      for (int32_t i = x + 6; i < x + 50; ++i)
        if (i >= 0 && j >= 0 && i < m.v.ancho && j < m.v.alto && m.pixel(i, j) != 0) ++n;
    return n;
  };
  m.todo();
  EXPECT_EQ(tinta(0, 0), 0);
  conjunto_inserta(&c->datos->rotulados, 1);
  m.todo();
  EXPECT_GT(tinta(0, 0), 20);
  EXPECT_EQ(tinta(100, 0), 0);
}

}  // namespace

// cairo and fontconfig keep their font caches until the process ends, which
// LeakSanitizer would report after the tests that draw names.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }
