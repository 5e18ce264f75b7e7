// The block solver beside CHOLMOD on the same normal equations of simulated
// aerial blocks (strips with about 14 neighbours per photograph, with and
// without a per-strip GPS/INS border): factorisation plus solution, the
// selected inverse, and the memory both hold.
//   solver_bench [--benchmark_filter=...]
// Arguments: photographs, border (0/1), then for ours the storage (0: the
// multipliers apart, as the redundancy stage needs; 1: in place, half the
// memory) and for CHOLMOD the ordering (0: its best, 1: natural).
#include <benchmark/benchmark.h>

#include <cholmod.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "bloque_sintetico.h"
#include "matriz_cholmod.h"
#include "solver/factorizacion_bloques.h"
#include "solver/inversa_seleccionada.h"
#include "solver/sustitucion_bloques.h"

using namespace prueba_solver;

namespace {

// Blocks as strips x photographs per strip, ordered across the strips (the
// narrow direction), as a breadth-first connectivity order would.
OpcionesBloque forma(int fotos, bool orla) {
  OpcionesBloque o;
  switch (fotos) {
    case 1000: o.pasadas = 10, o.fotos_pasada = 100; break;
    case 4000: o.pasadas = 20, o.fotos_pasada = 200; break;
    default: o.pasadas = 25, o.fotos_pasada = 400; break;
  }
  o.orden_por_pasadas = false;
  o.grupos_por_pasada = orla ? 2 : 0;  // GPS shift and drift per strip
  o.semilla = 2026;
  return o;
}

const BloqueSintetico& bloque(int fotos, bool orla) {
  static std::map<std::pair<int, bool>, std::unique_ptr<BloqueSintetico>> cache;
  auto& b = cache[{fotos, orla}];
  if (!b) b = std::make_unique<BloqueSintetico>(genera_bloque(forma(fotos, orla)));
  return *b;
}

// Pristine copy of the numeric arrays, restored before each factorisation.
struct Copia {
  std::vector<double> D, O, N, Onav, F, Oauto, t, tn, ta;
  void toma(const SistemaBloques& s) {
    const size_t E = entradas_perfil(s), L = enlaces_nav(s);
    D.assign(s.bloques_diagonales, s.bloques_diagonales + 36 * size_t{s.n});
    O.assign(s.bloques_acoplamiento, s.bloques_acoplamiento + 36 * E);
    if (s.m) {
      N.assign(s.bloques_nav, s.bloques_nav + 18 * L);
      Onav.assign(s.orla_nav, s.orla_nav + size_t{s.m} * s.m);
      tn.assign(s.termino_nav, s.termino_nav + s.m);
    }
    t.assign(s.termino, s.termino + 6 * size_t{s.n});
  }
  void pon(SistemaBloques& s) const {
    std::memcpy(s.bloques_diagonales, D.data(), D.size() * 8);
    std::memcpy(s.bloques_acoplamiento, O.data(), O.size() * 8);
    if (s.m) {
      std::memcpy(s.bloques_nav, N.data(), N.size() * 8);
      std::memcpy(s.orla_nav, Onav.data(), Onav.size() * 8);
      std::memcpy(s.termino_nav, tn.data(), tn.size() * 8);
    }
    std::memcpy(s.termino, t.data(), t.size() * 8);
  }
};

// Work arrays of our factorisation beside the solver arrays (with the row
// copies of the in-place storage).
size_t bytes_trabajo(const SistemaBloques& s) {
  size_t fila = 0;
  for (uint32_t i = 0; i < s.n; ++i) fila = std::max<size_t>(fila, s.inicio_fila[i + 1] - s.inicio_fila[i]);
  const bool en_sitio = s.multiplicadores == s.bloques_acoplamiento;
  return 8 * (6 * size_t{s.n} + s.m + s.k + 6 * (size_t{s.m} + s.k) + size_t{s.m} * s.k +
              (en_sitio ? 36 * fila + 6 * (size_t{s.m} + s.k) : 0));
}

void BM_Bloques_FactorizaResuelve(benchmark::State& st) {
  const BloqueSintetico& b = bloque(int(st.range(0)), st.range(1) != 0);
  SolverPreparado p;
  if (!prepara_solver(b, true, 0, &p, st.range(2) != 0)) {
    st.SkipWithError("no memory");
    return;
  }
  Copia c;
  c.toma(p.s);
  for (auto _ : st) {
    st.PauseTiming();
    c.pon(p.s);
    st.ResumeTiming();
    if (reduce_normales(&p.s) != kSolverBien) {
      st.SkipWithError("factorisation failed");
      return;
    }
    reduce_termino_independiente(&p.s);
    sustitucion_inversa(&p.s);
    benchmark::DoNotOptimize(p.s.solucion);
  }
  st.counters["bytes"] = double(bytes_solver(p.s) + bytes_trabajo(p.s));
  st.counters["entradas"] = double(entradas_perfil(p.s));
  st.counters["n"] = b.n;
  st.counters["m"] = b.m;
}

// The level-limited variant with the run's default caps (24 with GPS/INS,
// 60/72 without): an incomplete factorisation, for scale only (CHOLMOD's is
// exact). Arguments: photographs, border, structure cap.
void BM_BloquesNiveles_FactorizaResuelve(benchmark::State& st) {
  const BloqueSintetico& b = bloque(int(st.range(0)), st.range(1) != 0);
  const uint8_t cota = uint8_t(st.range(2));
  SolverPreparado p;
  if (!prepara_solver(b, false, cota, &p, true)) {
    st.SkipWithError("no memory");
    return;
  }
  p.s.cota_factorizacion = st.range(1) ? cota : 72;
  Copia c;
  c.toma(p.s);
  for (auto _ : st) {
    st.PauseTiming();
    c.pon(p.s);
    st.ResumeTiming();
    if (reduce_normales_niveles(&p.s) != kSolverBien) {
      st.SkipWithError("factorisation failed");
      return;
    }
    reduce_termino_independiente_niveles(&p.s);
    sustitucion_inversa_niveles(&p.s);
    benchmark::DoNotOptimize(p.s.solucion);
  }
  st.counters["bytes"] = double(bytes_solver(p.s) + bytes_trabajo(p.s));
  st.counters["entradas"] = double(entradas_perfil(p.s));
}

void BM_Bloques_InversaSeleccionada(benchmark::State& st) {
  const BloqueSintetico& b = bloque(int(st.range(0)), st.range(1) != 0);
  SolverPreparado p;
  if (!prepara_solver(b, true, 0, &p, st.range(2) != 0)) {
    st.SkipWithError("no memory");
    return;
  }
  Copia c;
  c.toma(p.s);
  std::vector<double> diagonales(36 * size_t{b.n});
  for (auto _ : st) {
    st.PauseTiming();
    c.pon(p.s);
    if (reduce_normales(&p.s) != kSolverBien) {
      st.SkipWithError("factorisation failed");
      return;
    }
    std::memcpy(diagonales.data(), p.s.bloques_diagonales, diagonales.size() * 8);
    st.ResumeTiming();
    if (invierte_normales(&p.s, diagonales.data()) != kSolverBien) {
      st.SkipWithError("selected inverse failed");
      return;
    }
    benchmark::DoNotOptimize(diagonales.data());
  }
  st.counters["bytes"] = double(bytes_solver(p.s) + bytes_trabajo(p.s) + diagonales.size() * 8);
}

// CHOLMOD on the same matrix (upper triangle, stype 1), supernodal; ordering
// 0 = its best (AMD, METIS tried when AMD fills much), 1 = natural (ours).
struct MatrizCholmod {
  cholmod_common c;
  cholmod_sparse* A = nullptr;
  cholmod_dense* B = nullptr;
  size_t bytes_A = 0;
  explicit MatrizCholmod(const BloqueSintetico& b) {
    cholmod_start(&c);
    c.print = 0;
    A = matriz_cholmod(b, &c);
    B = cholmod_allocate_dense(b.orden(), 1, b.orden(), CHOLMOD_REAL, &c);
    std::memcpy(B->x, b.termino.data(), b.orden() * 8);
    bytes_A = c.memory_inuse;
  }
  ~MatrizCholmod() {
    cholmod_free_dense(&B, &c);
    cholmod_free_sparse(&A, &c);
    cholmod_finish(&c);
  }
  void ordenacion(int natural) {
    c.supernodal = CHOLMOD_SUPERNODAL;
    if (natural) {
      c.nmethods = 1;
      c.method[0].ordering = CHOLMOD_NATURAL;
      c.postorder = 0;
    } else {
      c.nmethods = 0;
      c.postorder = 1;
    }
  }
};

void BM_Cholmod_FactorizaResuelve(benchmark::State& st) {
  const BloqueSintetico& b = bloque(int(st.range(0)), st.range(1) != 0);
  MatrizCholmod mc(b);
  mc.ordenacion(int(st.range(2)));
  const auto t0 = std::chrono::steady_clock::now();
  cholmod_factor* L = cholmod_analyze(mc.A, &mc.c);
  const double analisis = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  mc.c.memory_usage = mc.c.memory_inuse;
  for (auto _ : st) {
    if (!cholmod_factorize(mc.A, L, &mc.c) || mc.c.status != CHOLMOD_OK) {
      st.SkipWithError("CHOLMOD factorisation failed");
      break;
    }
    cholmod_dense* X = cholmod_solve(CHOLMOD_A, L, mc.B, &mc.c);
    benchmark::DoNotOptimize(X->x);
    cholmod_free_dense(&X, &mc.c);
  }
  st.counters["bytes"] = double(mc.c.memory_usage);
  st.counters["analisis_s"] = analisis;
  st.counters["nnzL"] = mc.c.lnz;
  cholmod_free_factor(&L, &mc.c);
}

// CHOLMOD has no selected inverse: the diagonal and coupling blocks need the
// 6n columns of the inverse, from solves. Timed here for 60 columns at once;
// the counter s_6n extrapolates to all 6n.
void BM_Cholmod_ColumnasInversa(benchmark::State& st) {
  const BloqueSintetico& b = bloque(int(st.range(0)), st.range(1) != 0);
  MatrizCholmod mc(b);
  mc.ordenacion(int(st.range(2)));
  cholmod_factor* L = cholmod_analyze(mc.A, &mc.c);
  cholmod_factorize(mc.A, L, &mc.c);
  const size_t r = 60;
  cholmod_dense* E = cholmod_zeros(b.orden(), r, CHOLMOD_REAL, &mc.c);
  for (size_t q = 0; q < r; ++q) static_cast<double*>(E->x)[q * b.orden() + q * (b.orden() / r)] = 1.0;
  double t = 0.0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    cholmod_dense* X = cholmod_solve(CHOLMOD_A, L, E, &mc.c);
    t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(X->x);
    cholmod_free_dense(&X, &mc.c);
  }
  st.counters["s_6n"] = t * double(6 * size_t{b.n}) / double(r);
  cholmod_free_dense(&E, &mc.c);
  cholmod_free_factor(&L, &mc.c);
}

void tamanos(benchmark::internal::Benchmark* b) {
  for (int fotos : {1000, 4000, 10000})
    for (int orla : {0, 1})
      for (int en_sitio : {0, 1}) b->Args({fotos, orla, en_sitio});
}
void tamanos_ordenacion(benchmark::internal::Benchmark* b) {
  for (int fotos : {1000, 4000, 10000})
    for (int orla : {0, 1})
      for (int natural : {0, 1}) b->Args({fotos, orla, natural});
}

BENCHMARK(BM_Bloques_FactorizaResuelve)->Apply(tamanos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cholmod_FactorizaResuelve)->Apply(tamanos_ordenacion)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BloquesNiveles_FactorizaResuelve)
    ->Args({1000, 0, 60})->Args({4000, 0, 60})->Args({10000, 0, 60})
    ->Args({1000, 1, 24})->Args({4000, 1, 24})->Args({10000, 1, 24})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Bloques_InversaSeleccionada)->Apply(tamanos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Cholmod_ColumnasInversa)->Apply(tamanos_ordenacion)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
