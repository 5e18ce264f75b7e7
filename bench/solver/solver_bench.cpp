// The block solver beside CHOLMOD on the same normal equations of simulated
// aerial blocks (strips with about 14 neighbours per photograph, with and
// without a per-strip GPS/INS border), the photographs numbered at random
// and then ordered by the engine's own photograph order: factorisation plus
// solution, the selected inverse, the level-limited variant, and the memory
// each holds. Both sides on one thread of the same OpenBLAS; the context
// lines at the start say which library each side's BLAS calls reach.
//   taskset -c 3 solver_bench [--benchmark_filter=...]
// Arguments: block (0..5: 10 x 100, 20 x 200, 25 x 400, 25 x 1,600, 50 x 400,
// 100 x 400 strips x photographs), border (0/1), then for ours the storage
// (0: multipliers apart, as the redundancy stage needs; 1: in place) and for
// CHOLMOD the ordering (0: AMD, 1: METIS).
#include <benchmark/benchmark.h>
#include <cholmod.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bloque_sintetico.h"
#include "matriz_cholmod.h"
#include "solver/despacho_nucleos.h"
#include "solver/factorizacion_bloques.h"
#include "solver/inversa_seleccionada.h"
#include "solver/sustitucion_bloques.h"

using namespace prueba_solver;

namespace {

struct Forma {
  uint32_t pasadas, fotos_pasada;
};
constexpr Forma kFormas[] = {{10, 100}, {20, 200}, {25, 400}, {25, 1600}, {50, 400}, {100, 400}};
constexpr int kAnchos = 4;  // first wide block: more than 25 strips

const BloqueSintetico& bloque(int forma, bool orla) {
  static std::map<std::pair<int, bool>, std::unique_ptr<BloqueSintetico>> cache;
  auto& b = cache[{forma, orla}];
  if (!b) {
    cache.clear();  // one block at a time: the large ones hold gigabytes
    OpcionesBloque o;
    o.pasadas = kFormas[forma].pasadas;
    o.fotos_pasada = kFormas[forma].fotos_pasada;
    o.posicion = orden_del_proyecto(o.pasadas, o.fotos_pasada, 7 + forma);
    o.grupos_por_pasada = orla ? 2 : 0;  // GPS shift and drift per strip
    o.semilla = 2026;
    cache[{forma, orla}] = std::make_unique<BloqueSintetico>(genera_bloque(o));
    return *cache[{forma, orla}];
  }
  return *b;
}

// Restore (the matrix poured into zeroed arrays, as the assembly leaves it
// and as CHOLMOD copies A into L), factorisation and one solution, all timed.
int32_t factoriza_y_resuelve(const BloqueSintetico& b, SolverPreparado* p) {
  const OperacionesSolver op = operaciones_solver(p->simple);
  vierte_en_solver(b, p);
  const int32_t r = op.factoriza(&p->s);
  if (r != kSolverBien) return r;
  op.reduce_termino(&p->s);
  op.sustituye(&p->s);
  return r;
}

void contadores(benchmark::State& st, const SolverPreparado& p) {
  st.counters["bytes"] = double(bytes_solver(p.s) + bytes_trabajo_factorizacion(p.s, p.simple));
  st.counters["entradas"] = double(entradas_perfil(p.s));
  st.counters["n"] = p.s.n;
  st.counters["m"] = p.s.m;
}

void BM_Bloques_FactorizaResuelve(benchmark::State& st) {
  const BloqueSintetico& b = bloque(int(st.range(0)), st.range(1) != 0);
  SolverPreparado p;
  if (!prepara_solver(b, true, 0, &p, st.range(2) != 0)) return st.SkipWithError("no memory");
  for (auto _ : st) {
    if (factoriza_y_resuelve(b, &p) != kSolverBien) return st.SkipWithError("factorisation failed");
    benchmark::DoNotOptimize(p.s.solucion);
  }
  contadores(st, p);
}

void BM_Bloques_InversaSeleccionada(benchmark::State& st) {
  const BloqueSintetico& b = bloque(int(st.range(0)), st.range(1) != 0);
  SolverPreparado p;
  if (!prepara_solver(b, true, 0, &p, st.range(2) != 0)) return st.SkipWithError("no memory");
  std::vector<double> diagonales(36 * size_t{b.n});
  for (auto _ : st) {
    st.PauseTiming();
    if (factoriza_y_resuelve(b, &p) != kSolverBien) return st.SkipWithError("factorisation failed");
    std::memcpy(diagonales.data(), p.s.bloques_diagonales, diagonales.size() * 8);
    st.ResumeTiming();
    if (invierte_normales(&p.s, diagonales.data()) != kSolverBien) return st.SkipWithError("inverse failed");
    benchmark::DoNotOptimize(diagonales.data());
  }
  st.counters["bytes"] = double(bytes_solver(p.s) + bytes_trabajo_factorizacion(p.s, 1) + diagonales.size() * 8);
}

// CHOLMOD on the same matrix (upper triangle, stype 1), supernodal, one
// ordering (AMD or METIS), the analysis once and apart.
struct MatrizCholmod {
  cholmod_common c;
  cholmod_sparse* A = nullptr;
  cholmod_dense* B = nullptr;
  cholmod_factor* L = nullptr;
  double analisis = 0.0;
  MatrizCholmod(const BloqueSintetico& b, int metis) {
    cholmod_start(&c);
    c.print = 0;
    A = matriz_cholmod(b, &c);
    B = cholmod_allocate_dense(b.orden(), 1, b.orden(), CHOLMOD_REAL, &c);
    std::memcpy(B->x, b.termino.data(), b.orden() * 8);
    c.supernodal = CHOLMOD_SUPERNODAL;
    c.nmethods = 1;
    c.method[0].ordering = metis ? CHOLMOD_METIS : CHOLMOD_AMD;
    c.postorder = 1;
    const auto t0 = std::chrono::steady_clock::now();
    L = cholmod_analyze(A, &c);
    analisis = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.memory_usage = c.memory_inuse;
  }
  ~MatrizCholmod() {
    cholmod_free_factor(&L, &c);
    cholmod_free_dense(&B, &c);
    cholmod_free_sparse(&A, &c);
    cholmod_finish(&c);
  }
  bool factoriza() { return cholmod_factorize(A, L, &c) && c.status == CHOLMOD_OK; }
};

void BM_Cholmod_FactorizaResuelve(benchmark::State& st) {
  const BloqueSintetico& b = bloque(int(st.range(0)), st.range(1) != 0);
  MatrizCholmod mc(b, int(st.range(2)));
  if (!mc.L) return st.SkipWithError("CHOLMOD analysis failed");
  for (auto _ : st) {
    if (!mc.factoriza()) return st.SkipWithError("CHOLMOD factorisation failed");
    cholmod_dense* X = cholmod_solve(CHOLMOD_A, mc.L, mc.B, &mc.c);
    benchmark::DoNotOptimize(X->x);
    cholmod_free_dense(&X, &mc.c);
  }
  st.counters["bytes"] = double(mc.c.memory_usage);
  st.counters["analisis_s"] = mc.analisis;
  st.counters["nnzL"] = mc.c.lnz;
  st.counters["flops"] = mc.c.fl;
}

// The level-limited variant with the run's default caps (24 with GPS/INS;
// 60 for the structure and 72 for the factorisation without), an incomplete
// factorisation: timed as the plain one; then, untimed, the iterations
// x <- x + M^-1 (b - N x) (N the exact matrix, CHOLMOD's product; M our
// incomplete factorisation) until x matches CHOLMOD's exact solution to
// 1e-10 (normalised), and the time of one such iteration.
void BM_BloquesNiveles_FactorizaResuelve(benchmark::State& st) {
  const bool orla = st.range(1) != 0;
  const BloqueSintetico& b = bloque(int(st.range(0)), orla);
  SolverPreparado p;
  if (!prepara_solver(b, false, orla ? 24 : 60, &p, true)) return st.SkipWithError("no memory");
  p.s.cota_factorizacion = orla ? 24 : 72;
  for (auto _ : st) {
    if (factoriza_y_resuelve(b, &p) != kSolverBien) return st.SkipWithError("factorisation failed");
    benchmark::DoNotOptimize(p.s.solucion);
  }
  contadores(st, p);

  MatrizCholmod mc(b, 1);
  if (!mc.L || !mc.factoriza()) return st.SkipWithError("CHOLMOD failed");
  cholmod_dense* X = cholmod_solve(CHOLMOD_A, mc.L, mc.B, &mc.c);
  const size_t N = b.orden(), N6 = 6 * size_t{b.n};
  const double* exacta = static_cast<const double*>(X->x);
  double escala = 0.0;
  for (size_t q = 0; q < N; ++q) escala = std::max(escala, std::fabs(exacta[q]));
  cholmod_dense* x = cholmod_zeros(N, 1, CHOLMOD_REAL, &mc.c);
  cholmod_dense* r = cholmod_zeros(N, 1, CHOLMOD_REAL, &mc.c);
  double* xv = static_cast<double*>(x->x);
  double* rv = static_cast<double*>(r->x);
  const OperacionesSolver op = operaciones_solver(0);
  const auto leer = [&] {
    for (size_t q = 0; q < N6; ++q) xv[q] += p.s.solucion[q];
    for (size_t q = 0; q < b.m; ++q) xv[N6 + q] += p.s.solucion_nav[q];
  };
  leer();  // the first solution, x = M^-1 b
  int iteraciones = 0;
  double t_iteracion = 0.0;
  const auto error = [&] {
    double e = 0.0;
    for (size_t q = 0; q < N; ++q) e = std::max(e, std::fabs(xv[q] - exacta[q]));
    return e / escala;
  };
  while (error() > 1e-10 && iteraciones < 500) {
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(rv, b.termino.data(), N * 8);
    double menos_uno[2] = {-1.0, 0.0}, uno[2] = {1.0, 0.0};
    cholmod_sdmult(mc.A, 0, menos_uno, uno, x, r, &mc.c);  // r = b - N x
    std::memcpy(p.s.termino, rv, N6 * 8);
    if (b.m) std::memcpy(p.s.termino_nav, rv + N6, b.m * 8);
    op.reduce_termino(&p.s);
    op.sustituye(&p.s);
    leer();
    t_iteracion = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++iteraciones;
  }
  st.counters["iteraciones"] = iteraciones;
  st.counters["iteracion_s"] = t_iteracion;
  cholmod_free_dense(&r, &mc.c);
  cholmod_free_dense(&x, &mc.c);
  cholmod_free_dense(&X, &mc.c);
}

// Sizes: every block with and without border; the two largest in place only
// (apart doubles gigabytes).
void tamanos(benchmark::internal::Benchmark* b) {
  for (int forma = 0; forma < 6; ++forma)
    for (int orla : {0, 1})
      for (int en_sitio : {0, 1})
        if (forma < 4 || en_sitio) b->Args({forma, orla, en_sitio});
}
void tamanos_ordenacion(benchmark::internal::Benchmark* b) {
  for (int forma = 0; forma < 6; ++forma)
    for (int orla : {0, 1})
      for (int metis : {0, 1}) b->Args({forma, orla, metis});
}
void tamanos_niveles(benchmark::internal::Benchmark* b) {
  for (int forma = 2; forma < 6; ++forma)
    for (int orla : {0, 1}) b->Args({forma, orla});
}

BENCHMARK(BM_Bloques_FactorizaResuelve)->Apply(tamanos)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Cholmod_FactorizaResuelve)->Apply(tamanos_ordenacion)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BloquesNiveles_FactorizaResuelve)->Apply(tamanos_niveles)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Bloques_InversaSeleccionada)->Apply(tamanos)->Unit(benchmark::kMillisecond)->Iterations(1);

// The file that answers a symbol in this process (what CHOLMOD's calls bind to).
std::string biblioteca_de(const char* simbolo) {
  Dl_info info{};
  void* f = dlsym(RTLD_DEFAULT, simbolo);
  return (f && dladdr(f, &info) && info.dli_fname) ? info.dli_fname : "(none)";
}

}  // namespace

int main(int argc, char** argv) {
  // One thread on both sides, set before any library reads it.
  setenv("OMP_NUM_THREADS", "1", 1);
  setenv("OMP_THREAD_LIMIT", "1", 1);
  setenv("OPENBLAS_NUM_THREADS", "1", 1);
  benchmark::AddCustomContext("blas_dgemm", biblioteca_de("dgemm_"));
  benchmark::AddCustomContext("lapack_dpotrf", biblioteca_de("dpotrf_"));
  benchmark::AddCustomContext("ours_kernels", solver_bloques::usa_nucleos_fma() ? "AVX2+FMA" : "plain");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
