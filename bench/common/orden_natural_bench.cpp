// Sorts at block scale: 10^4 to 10^6 point names in natural order (the model
// points of large blocks), and the float index sort without and with NaN keys.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "orden_natural.h"
#include "ordenaciones.h"

namespace {

// Point names as blocks carry them: a strip prefix, a number, sometimes a suffix.
std::vector<std::string> nombres(size_t n) {
  std::mt19937 rng(1);
  std::vector<std::string> v(n);
  for (auto& s : v) {
    s = "P" + std::to_string(rng() % 100) + "_" + std::to_string(rng() % 1000000);
    if (rng() % 8 == 0) s += "b";
  }
  return v;
}

void BM_OrdenaIndicesNombre(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const auto v = nombres(n);
  std::vector<const char*> registros(n);
  for (size_t i = 0; i < n; ++i) registros[i] = v[i].c_str();
  std::vector<uint32_t> idx(n);
  for (auto _ : state) {
    ordena_indices_nombre(registros.data(), static_cast<uint32_t>(n), sizeof(const char*), idx.data());
    benchmark::DoNotOptimize(idx.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_OrdenaIndicesNombre)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_OrdenaIndicesFloat(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::mt19937 rng(2);
  std::vector<float> v(n);
  for (auto& x : v) x = std::uniform_real_distribution<float>(0, 100)(rng);
  std::vector<uint32_t> idx(n);
  for (auto _ : state) {
    ordena_indices_float(v.data(), idx.data(), static_cast<uint32_t>(n));
    benchmark::DoNotOptimize(idx.data());
  }
}
BENCHMARK(BM_OrdenaIndicesFloat)->Arg(1000000)->Unit(benchmark::kMillisecond);

// With "no value" NaNs among the keys the insertion is replayed exactly.
void BM_OrdenaIndicesFloatConNaN(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::mt19937 rng(3);
  std::vector<float> v(n);
  for (auto& x : v) x = rng() % 100 == 0 ? NAN : std::uniform_real_distribution<float>(0, 100)(rng);
  std::vector<uint32_t> idx(n);
  for (auto _ : state) {
    ordena_indices_float(v.data(), idx.data(), static_cast<uint32_t>(n));
    benchmark::DoNotOptimize(idx.data());
  }
}
BENCHMARK(BM_OrdenaIndicesFloatConNaN)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
