// Pairing two photographs' observation lists by point identifier (the common
// points of a stereo pair): ours (sorted copy of one list, binary search)
// beside the standard library's hash map on the same lists, and beside the
// linear search per record that the pairing replaced. Lists of n 16-byte
// records whose identifiers are unique per photograph, 60 % shared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <unordered_map>
#include <vector>

#include "pares/pares_estereo.h"

namespace {

struct Listas {
  std::vector<uint32_t> a, b;  // 4 u32 per record, the identifier first
  uint32_t n;
};

Listas listas(uint32_t n) {
  std::mt19937 g(7);
  std::vector<uint32_t> ids(2 * size_t{n});
  std::iota(ids.begin(), ids.end(), 1000u);
  std::shuffle(ids.begin(), ids.end(), g);
  const uint32_t comunes = n * 6 / 10;
  std::vector<uint32_t> ia(ids.begin(), ids.begin() + n);
  std::vector<uint32_t> ib(ids.begin(), ids.begin() + comunes);
  ib.insert(ib.end(), ids.begin() + n, ids.begin() + n + (n - comunes));
  std::shuffle(ib.begin(), ib.end(), g);
  Listas l{std::vector<uint32_t>(4 * size_t{n}), std::vector<uint32_t>(4 * size_t{n}), n};
  for (uint32_t i = 0; i < n; ++i) l.a[4 * size_t{i}] = ia[i], l.b[4 * size_t{i}] = ib[i];
  return l;
}

void Nuestro(benchmark::State& st) {
  const Listas l = listas(static_cast<uint32_t>(st.range(0)));
  std::vector<uint32_t> pares(2 * size_t{l.n});
  for (auto _ : st) benchmark::DoNotOptimize(empareja_identificadores(l.a.data(), l.n, l.b.data(), l.n, pares.data()));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void MapaHashEstandar(benchmark::State& st) {
  const Listas l = listas(static_cast<uint32_t>(st.range(0)));
  std::vector<uint32_t> pares(2 * size_t{l.n});
  for (auto _ : st) {
    std::unordered_map<uint32_t, uint32_t> m;
    m.reserve(l.n);
    for (uint32_t j = 0; j < l.n; ++j) m.emplace(l.b[4 * size_t{j}], j);
    uint32_t k = 0;
    for (uint32_t i = 0; i < l.n; ++i)
      if (auto it = m.find(l.a[4 * size_t{i}]); it != m.end()) pares[2 * k] = i, pares[2 * k + 1] = it->second, ++k;
    benchmark::DoNotOptimize(k);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BusquedaLineal(benchmark::State& st) {
  const Listas l = listas(static_cast<uint32_t>(st.range(0)));
  std::vector<uint32_t> pares(2 * size_t{l.n});
  for (auto _ : st) {
    uint32_t k = 0;
    for (uint32_t i = 0; i < l.n; ++i)
      for (uint32_t j = 0; j < l.n; ++j)
        if (l.b[4 * size_t{j}] == l.a[4 * size_t{i}]) {
          pares[2 * k] = i, pares[2 * k + 1] = j, ++k;
          break;
        }
    benchmark::DoNotOptimize(k);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

}  // namespace

BENCHMARK(Nuestro)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(MapaHashEstandar)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BusquedaLineal)->Arg(100)->Arg(1000)->Arg(10000);
