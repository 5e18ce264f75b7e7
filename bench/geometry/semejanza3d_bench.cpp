// Benchmarks of the 3-D similarity on blocks of control points: the vertical
// start with its float refinement, and the closed-form start.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "BV2D3D.h"

namespace {

void Semejanza3D(benchmark::State& st) {
  const uint32_t n = uint32_t(st.range(0));
  const uint32_t lineal = uint32_t(st.range(1));
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(-1000, 1000);
  std::vector<double> p(3 * n), q(3 * n);
  // The pairs are exact, with no noise: q is p turned 0.3 rad about the vertical, scaled by 1.01
  // and shifted, so p = (100, 0, 0) gives q of about (500096.49, 4000029.85, 300).
  const double c = std::cos(0.3), s = std::sin(0.3);
  for (uint32_t i = 0; i < n; ++i) {
    p[3 * i] = u(rng);
    p[3 * i + 1] = u(rng);
    p[3 * i + 2] = u(rng) / 10;
    q[3 * i] = 5e5 + 1.01 * (c * p[3 * i] - s * p[3 * i + 1]);
    q[3 * i + 1] = 4e6 + 1.01 * (s * p[3 * i] + c * p[3 * i + 1]);
    q[3 * i + 2] = 300 + 1.01 * p[3 * i + 2];
  }
  // Source and target alternate, so pair i sits at entries 2i and 2i + 1. The pointers lead into p
  // and q, which must not be resized from here on.
  std::vector<double*> ptrs;
  for (uint32_t i = 0; i < n; ++i) {
    ptrs.push_back(&p[3 * i]);
    ptrs.push_back(&q[3 * i]);
  }
  Hel3Dg h;
  for (auto _ : st) {
    benchmark::DoNotOptimize(Hel3Dg___ptr_dbl(ptrs.data(), n, &h, lineal, 0, nullptr));
    benchmark::ClobberMemory();
  }
  // Counts point pairs, so rates compare across block sizes.
  st.SetItemsProcessed(int64_t(st.iterations()) * n);
}
// Six runs: each size with lineal 0 and 1.
BENCHMARK(Semejanza3D)->ArgsProduct({{10, 1000, 100000}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
