// Joining two strip models of 200 photographs each (modmod), built once with
// fotfot and modfot (local adjustments) from a synthetic scene; every
// iteration joins fresh copies. Argument: n of modmod (8: junction
// adjustment only; 1000: the whole joined model is adjusted).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "escena.h"
#include "relorient.h"

namespace {

// Times how long modmod takes to join two strips. The 400 synthetic photographs are observed once
// and split in two: 0 to 199 become one model and 200 to 399 the other. Both live in a static
// Bloques shared by the two registered arguments, so building them falls outside the timed loop.
// Copying and freeing sit between PauseTiming and ResumeTiming, leaving only the join and its
// small setup on the clock.
constexpr uint32_t kFotos = 200;

struct Bloques {
  Escena s{0.153};
  Modelo a{}, b{};
  Bloques() {
    s.puntos_aleatorios(40 * 2 * kFotos, 1, {-500, -500, -50}, {600.0 * 2 * kFotos, 500, 50}, 7);
    for (uint32_t f = 0; f < 2 * kFotos; ++f)
      s.agrega_foto({600.0 * f, 10.0 * (f % 3), 1500}, rotacion_opk(0.01 * (f % 2), -0.01, 0.05));
    s.observa(0.6, 3e-6, 8);
    construye(0, &a);
    construye(kFotos, &b);
  }
  void construye(uint32_t desde, Modelo* m) {
    EstadoAjuste e{};
    fotfot(m, &e, s.foto(desde), s.foto(desde + 1), 0, 5, 3e-6f, 0);
    // The first pair went through fotfot, so 198 photographs are left for each strip.
    for (uint32_t f = desde + 2; f < desde + kFotos; ++f) modfot(&e, m, s.foto(f), 6, 0, nullptr, 3e-6f);
  }
};

// Copies whole capacities, not just the used part, because the struct copy keeps the cap_ fields
// and they must match the new buffers. A null rechazados stays null.
Modelo copia(const Modelo& m) {
  Modelo c = m;
  auto dup = [](const void* p, size_t bytes) {
    void* q = std::malloc(bytes ? bytes : 1);
    if (bytes) std::memcpy(q, p, bytes);
    return q;
  };
  c.fotos = static_cast<FotoDeModelo*>(dup(m.fotos, m.cap_fotos * sizeof(FotoDeModelo)));
  c.puntos = static_cast<PuntoDeModelo*>(dup(m.puntos, m.cap_puntos * sizeof(PuntoDeModelo)));
  c.indice.entradas = dup(m.indice.entradas, m.indice.capacidad * sizeof(EntradaIndice));
  c.rayos_simples = static_cast<RayoSimple*>(dup(m.rayos_simples, m.cap_rayos_simples * sizeof(RayoSimple)));
  c.rechazados = m.rechazados ? static_cast<PuntoRechazado*>(dup(m.rechazados, m.cap_rechazados * sizeof(PuntoRechazado)))
                              : nullptr;
  return c;
}

void libera(Modelo& m) {
  std::free(m.fotos);
  std::free(m.puntos);
  std::free(m.indice.entradas);
  std::free(m.rayos_simples);
  std::free(m.rechazados);
}

void BM_Modmod(benchmark::State& st) {
  static Bloques bloques;
  for (auto _ : st) {
    st.PauseTiming();
    Modelo a = copia(bloques.a), b = copia(bloques.b);
    st.ResumeTiming();
    EstadoAjuste e{};
    modmod(&e, &a, &b, static_cast<uint32_t>(st.range(0)), 0, nullptr, 3e-6f);
    benchmark::DoNotOptimize(e);
    st.PauseTiming();
    st.counters["codigo"] = e.codigo;
    libera(a);
    libera(b);
    st.ResumeTiming();
  }
}
BENCHMARK(BM_Modmod)->Arg(8)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
