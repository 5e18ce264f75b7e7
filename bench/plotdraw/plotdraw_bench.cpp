// The viewer's graphic of 10^6 elements (a block of 50,000 photographs with
// their footprints, 900,000 tie points and 50,000 control residuals): load
// time of the .gra, set-up of the view (spatial index), full and zoomed
// redraws of a 1280 x 1024 window, and the pick near a point. Beside each, the
// same work done the plain way: reading the file's bytes, drawing every
// element with plain cairo (one stroke per element, and one path for all), and
// picking by scanning every element.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "plotdraw.h"

namespace {

const std::string kRuta = "/tmp/belvane_plotdraw_bench.gra";
constexpr int kAncho = 1280, kAlto = 1024;

// The graphic, written once.
void prepara() {
  static bool hecho = false;
  if (hecho) return;
  hecho = true;
  strGra_Graficoenmemoria* g = gra_nuevo(3, nullptr, 1000000, 1600000);
  std::mt19937 azar(1);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int f = 0; f < 200; ++f)
    for (int c = 0; c < 250; ++c) {
      double x = 500000 + 400.0 * c, y = 4100000 + 470.0 * f;
      double p[13 * 3] = {x, y, 1300};
      for (int k = 0; k < 12; ++k) {
        double a = 2 * M_PI * k / 12;
        p[3 * (k + 1)] = x + 500 * std::cos(a) * (1 + 0.02 * u(azar));
        p[3 * (k + 1) + 1] = y + 350 * std::sin(a) * (1 + 0.02 * u(azar));
        p[3 * (k + 1) + 2] = 300;
      }
      char nombre[16];
      std::snprintf(nombre, sizeof nombre, "%d", 10000 * f + c);
      gra_anade_elemento(g, 0, kGraFormaContorno, nombre, 13, p, nullptr);
    }
  for (int i = 0; i < 900000; ++i) {
    double p[3] = {500000 + 100000 * (0.5 + 0.5 * u(azar)), 4100000 + 94000 * (0.5 + 0.5 * u(azar)), 300};
    gra_anade_elemento(g, 0x1000, kGraFormaPunto, nullptr, 1, p, nullptr);
  }
  for (int i = 0; i < 50000; ++i) {
    double p[3] = {500000 + 100000 * (0.5 + 0.5 * u(azar)), 4100000 + 94000 * (0.5 + 0.5 * u(azar)), 300};
    float v[3] = {float(0.02 * u(azar)), float(0.02 * u(azar)), float(0.03 * u(azar))};
    gra_anade_elemento(g, 0x4002, kGraFormaResiduo, nullptr, 1, p, v);
  }
  std::u16string r(kRuta.begin(), kRuta.end());
  gra_escribe(r.c_str(), g);
  gra_libera(g);
}

struct Montaje {
  strGra_GraficoCompleto g{};
  Gra_Vista v{};
  Montaje() {
    prepara();
    std::u16string r(kRuta.begin(), kRuta.end());
    carga_fichero(r.c_str(), &g);
    setup_vista_identity(&v, kAlto, kAncho, g.grafico);
    calcula_sis_lienzo_ajustado(&v, 0.1f);
  }
  ~Montaje() {
    free_vista(&v);
    free_all(&g);
  }
};

void BM_CargaGra(benchmark::State& s) {
  prepara();
  std::u16string r(kRuta.begin(), kRuta.end());
  for (auto _ : s) {
    strGra_GraficoCompleto g{};
    benchmark::DoNotOptimize(carga_fichero(r.c_str(), &g));
    free_all(&g);
  }
  s.counters["elementos"] = 1e6;
}
BENCHMARK(BM_CargaGra)->Unit(benchmark::kMillisecond);

// The lower bound: the file's bytes into memory.
void BM_LeeBytes(benchmark::State& s) {
  prepara();
  std::vector<char> b(size_t(300) << 20);
  for (auto _ : s) {
    FILE* f = std::fopen(kRuta.c_str(), "rb");
    size_t n = std::fread(b.data(), 1, b.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_LeeBytes)->Unit(benchmark::kMillisecond);

void BM_PreparaVista(benchmark::State& s) {
  Montaje m;
  for (auto _ : s) {
    Gra_Vista v{};
    benchmark::DoNotOptimize(setup_vista_identity(&v, kAlto, kAncho, m.g.grafico));
    free_vista(&v);
  }
}
BENCHMARK(BM_PreparaVista)->Unit(benchmark::kMillisecond);

void BM_RedibujoAjustado(benchmark::State& s) {
  Montaje m;
  for (auto _ : s)
    benchmark::DoNotOptimize(dibuja_nuevo(m.g, &m.v, kModoAjustado, RectVentana{0, 0, kAlto, kAncho}, 2, nullptr));
}
BENCHMARK(BM_RedibujoAjustado)->Unit(benchmark::kMillisecond);

// A hundredth of the block's area in the window.
void BM_RedibujoZoom(benchmark::State& s) {
  Montaje m;
  m.v.zoom(kAncho * 0.45f, kAlto * 0.45f, kAncho * 0.55f, kAlto * 0.55f);
  for (auto _ : s)
    benchmark::DoNotOptimize(dibuja_nuevo(m.g, &m.v, kModoCompleto, RectVentana{0, 0, kAlto, kAncho}, 2, nullptr));
}
BENCHMARK(BM_RedibujoZoom)->Unit(benchmark::kMillisecond);

// A strip of 20 pixels after a move: what a drag redraws.
void BM_RedibujoFranja(benchmark::State& s) {
  Montaje m;
  for (auto _ : s)
    benchmark::DoNotOptimize(dibuja_nuevo(m.g, &m.v, kModoFranja, RectVentana{630, 0, kAlto, 20}, 2, nullptr));
}
BENCHMARK(BM_RedibujoFranja)->Unit(benchmark::kMillisecond);

// Plain cairo on the same buffer: every element's path, stroked one by one
// (arg 0) or gathered in one path (arg 1), no index, no styles.
void BM_CairoSolo(benchmark::State& s) {
  Montaje m;
  const strGra_Graficoenmemoria* g = m.g.grafico;
  cairo_surface_t* sup = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kAncho, kAlto);
  double sc = m.v.escala, ox = 0.5 * (g->minimo[0] + g->maximo[0]), oy = 0.5 * (g->minimo[1] + g->maximo[1]);
  auto wx = [&](double X) { return (X - ox - m.v.x0) * sc; };
  auto wy = [&](double Y) { return (m.v.y0 - (Y - oy)) * sc; };
  for (auto _ : s) {
    cairo_t* cr = cairo_create(sup);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 0.8, 0);
    cairo_set_line_width(cr, 1);
    for (uint64_t i = 0; i < g->n_elementos; ++i) {
      const GraElemento& e = g->elementos[i];
      const double* p = g->puntos + 3 * e.punto;
      if (e.forma == kGraFormaContorno) {
        cairo_move_to(cr, wx(p[3]), wy(p[4]));
        for (uint32_t k = 2; k < e.n; ++k) cairo_line_to(cr, wx(p[3 * k]), wy(p[3 * k + 1]));
        cairo_close_path(cr);
      } else {
        double x = wx(p[0]), y = wy(p[1]);
        cairo_move_to(cr, x - 3.5, y);
        cairo_line_to(cr, x + 3.5, y);
        cairo_move_to(cr, x, y - 3.5);
        cairo_line_to(cr, x, y + 3.5);
      }
      if (s.range(0) == 0) cairo_stroke(cr);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(sup);
  }
  cairo_surface_destroy(sup);
}
BENCHMARK(BM_CairoSolo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Seleccion(benchmark::State& s) {
  Montaje m;
  if (s.range(0) == 1) m.v.zoom(kAncho * 0.45f, kAlto * 0.45f, kAncho * 0.55f, kAlto * 0.55f);
  std::mt19937 azar(5);
  std::uniform_int_distribution<int> x(0, kAncho - 1), y(0, kAlto - 1);
  uint64_t hallados = 0;
  for (auto _ : s) {
    uint32_t* ids = nullptr;
    uint32_t n = 0;
    obtiene_elementos_entorno(m.g, &m.v, x(azar), y(azar), 3.5f, &ids, &n, nullptr);
    hallados += n;
    std::free(ids);
  }
  s.counters["candidatos"] = benchmark::Counter(double(hallados), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Seleccion)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The plain way: the distance to every element's points and segments.
void BM_SeleccionRecorriendoTodo(benchmark::State& s) {
  Montaje m;
  const strGra_Graficoenmemoria* g = m.g.grafico;
  std::mt19937 azar(5);
  std::uniform_int_distribution<int> xr(0, kAncho - 1), yr(0, kAlto - 1);
  double sc = m.v.escala, ox = 0.5 * (g->minimo[0] + g->maximo[0]), oy = 0.5 * (g->minimo[1] + g->maximo[1]);
  for (auto _ : s) {
    double px = xr(azar) + 0.5, py = yr(azar) + 0.5;
    std::vector<uint32_t> r;
    for (uint64_t i = 0; i < g->n_elementos; ++i) {
      const GraElemento& e = g->elementos[i];
      const double* p = g->puntos + 3 * e.punto;
      double d = 1e30;
      for (uint32_t k = 0; k < e.n; ++k) {
        double x = (p[3 * k] - ox - m.v.x0) * sc, y = (m.v.y0 - (p[3 * k + 1] - oy)) * sc;
        d = std::min(d, std::hypot(px - x, py - y));
      }
      if (d <= 3.5) r.push_back(uint32_t(i));
    }
    benchmark::DoNotOptimize(r.data());
  }
}
BENCHMARK(BM_SeleccionRecorriendoTodo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
