// Benchmarks of the point-set transformation on 10^6 point pairs, each with
// its own plan and height precisions: the whole weighted export (reading both
// files, pairing, variances, estimation, residuals and precisions; with and
// without the report and the ".ajs" file), the two weighted estimators alone,
// and Eigen's closed-form similarity (umeyama, unweighted) on the same points.
// Peak memory: run one benchmark per process (--benchmark_filter) and read
// the counter peak_MB (the process's maximum resident size).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <Eigen/Geometry>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BVcrt.h"
#include "buffer_mensaje.h"
#include "escena_semejanza.h"
#include "estimacion.h"
#include "ptransform.h"

namespace {

constexpr uint32_t kPares = 1000000;

double pico_mb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// The scene: 10^6 points over 20 km, a tilt of 0.2 rad and scale 1.0003, noise
// of 2-3 cm, every point with its own sigmas in both files.
struct Datos {
  std::vector<double> x2, x1;
  std::vector<float> v2, v1;
  std::string ref, trf;
};

const Datos& datos() {
  static const Datos d = [] {
    Datos r;
    prueba::Similitud T;
    prueba::rotacion_eje(0.3, -0.2, 1, 0.2, T.R);
    T.l = 1.0003;
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-0.5, 0.5), f(0.5, 1.5);
    std::normal_distribution<double> g(0, 1);
    const std::string dir = (std::filesystem::temp_directory_path() / ("belvane_ptbench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    r.ref = dir + "/ref.txt";
    r.trf = dir + "/trf.txt";
    std::ofstream fr(r.ref), ft(r.trf);
    fr << "-pp\n";
    ft << "-pp\n";
    char linea[256];
    for (uint32_t i = 0; i < kPares; ++i) {
      const double a[3] = {20000 * u(rng), 20000 * u(rng), 400 * u(rng)};
      double b[3];
      prueba::aplica(T, a, b);
      const double s1p = 0.02 * f(rng), s1h = 0.03 * f(rng), s2p = 0.02 * f(rng), s2h = 0.03 * f(rng);
      double x1[3] = {512000 + b[0] + s1p * g(rng), 4123000 + b[1] + s1p * g(rng), 300 + b[2] + s1h * g(rng)};
      double x2[3] = {512000 + a[0] + s2p * g(rng), 4123000 + a[1] + s2p * g(rng), 300 + a[2] + s2h * g(rng)};
      r.x1.insert(r.x1.end(), x1, x1 + 3);
      r.x2.insert(r.x2.end(), x2, x2 + 3);
      r.v1.insert(r.v1.end(), {float(s1p * s1p), 0.f, float(s1h * s1h)});
      r.v2.insert(r.v2.end(), {float(s2p * s2p), 0.f, float(s2h * s2h)});
      std::snprintf(linea, sizeof linea, "P%u %.4f %.4f %.4f s %.4f %.4f %.4f\n", i, x1[0], x1[1], x1[2], s1p, s1p, s1h);
      fr << linea;
      std::snprintf(linea, sizeof linea, "P%u %.4f %.4f %.4f s %.4f %.4f %.4f\n", i, x2[0], x2[1], x2[2], s2p, s2p, s2h);
      ft << linea;
    }
    return r;
  }();
  return d;
}

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void Exportacion(benchmark::State& st) {
  const Datos& d = datos();
  const bool grandes = st.range(0) != 0, salidas = st.range(1) != 0;
  const std::u16string ref = u16(d.ref), trf = u16(d.trf);
  static char16_t mensaje[kCapacidadMensaje];
  for (auto _ : st) {
    PrecisionesApriori sr{0.02f, 0.03f, 0.02f, 0.03f}, sc{0.02f, 0.03f, 0.02f, 0.03f};
    // Outputs: the report (precisions and transformed points) and the .ajs file.
    OpcionesSemejanza op{salidas ? 3u : 0u, 2, 0xC0000, 10};
    const int r = transforma_completo(ref.c_str(), 1, nullptr, trf.c_str(), 1, nullptr, 0, &sr, 0, &sc, 1, 0,
                                      grandes ? 1 : 0, &op, mensaje, 1);
    if (r != 0) st.SkipWithError("the export failed");
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kPares);
  st.counters["peak_MB"] = pico_mb();
}
BENCHMARK(Exportacion)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3);

void Estimador(benchmark::State& st) {
  const Datos& d = datos();
  const bool grandes = st.range(0) != 0;
  std::vector<ptransform::ParElementos> pares(kPares);
  std::vector<const float*> p1(kPares), p2(kPares);
  std::vector<double> x2 = d.x2, x1 = d.x1;
  for (uint32_t i = 0; i < kPares; ++i) {
    pares[i] = {&x2[3 * size_t(i)], &x1[3 * size_t(i)]};
    p1[i] = &d.v1[3 * size_t(i)];
    p2[i] = &d.v2[3 * size_t(i)];
  }
  Hel3Dg h;
  for (auto _ : st) {
    const int r = grandes ? ptransform::ajusta_semejanza3D_giros_grandes(pares.data(), kPares, &h, 0, nullptr, nullptr,
                                                                         p2.data(), p1.data(), 1)
                          : ptransform::ajusta_semejanza3D(pares.data(), kPares, &h, 0, nullptr, p2.data(), p1.data(), 0);
    if (r != 0) st.SkipWithError("the estimator failed");
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kPares);
  st.counters["peak_MB"] = pico_mb();
}
BENCHMARK(Estimador)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void EigenUmeyama(benchmark::State& st) {
  const Datos& d = datos();
  Eigen::Matrix<double, 3, Eigen::Dynamic> a(3, kPares), b(3, kPares);
  for (uint32_t i = 0; i < kPares; ++i)
    for (int k = 0; k < 3; ++k) {
      a(k, i) = d.x2[3 * size_t(i) + k];
      b(k, i) = d.x1[3 * size_t(i) + k];
    }
  for (auto _ : st) {
    Eigen::Matrix4d T = Eigen::umeyama(a, b, true);
    benchmark::DoNotOptimize(T);
  }
  st.SetItemsProcessed(int64_t(st.iterations()) * kPares);
  st.counters["peak_MB"] = pico_mb();
}
BENCHMARK(EigenUmeyama)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
