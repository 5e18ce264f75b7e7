// The reports of a large synthetic block (photographs in strips, points in
// 2 to 5 photographs each): the photo-residual table through the result-table
// writer, beside snprintf writing the same columns into one buffer (the C
// library's formatted output, the usual alternative), and the whole text,
// HTML and statistics files. Output goes to a memory formatter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BVcrt.h"
#include "contexto_informe.h"
#include "estado_modelo.h"
#include "tablas_residuos.h"

using namespace blockadj;

namespace {

struct Grande {
  std::vector<std::string> nombres_fotos, nombres_puntos;
  std::vector<Fotograma> fotos;
  std::vector<RegistroCentro> centros;
  std::vector<uint32_t> orden_centros, orden_puntos, incidencia, prefijo, indice_apoyo;
  std::vector<RegistroPunto> puntos;
  std::vector<ObservacionTabla> tabla;
  std::vector<float> res, norm;
  float niveles[4] = {1, 2, 3, NAN};
  explicit Grande(uint32_t n_fotos) {
    uint32_t n_puntos = n_fotos * 40;
    for (uint32_t p = 0; p < n_puntos; ++p) nombres_puntos.push_back("P" + std::to_string(100000 + p));
    puntos.resize(n_puntos);
    for (uint32_t p = 0; p < n_puntos; ++p) {
      puntos[p].nombre.nombre = nombres_puntos[p].c_str();
      puntos[p].tipo = 1;
      orden_puntos.push_back(p);
      indice_apoyo.push_back(0xFFFFFFFFu);
    }
    fotos.resize(n_fotos);
    centros.resize(n_fotos);
    std::vector<uint32_t> rayos(n_puntos, 0);
    for (uint32_t f = 0; f < n_fotos; ++f) nombres_fotos.push_back("F" + std::to_string(10000 + f));
    for (uint32_t f = 0; f < n_fotos; ++f) {
      fotos[f].nombre.nombre = nombres_fotos[f].c_str();
      centros[f].nombre.foto = &fotos[f];
      centros[f].marcas = 1;
      orden_centros.push_back(f);
      // 100 observations per photograph: each point in 2 to 5 neighbouring photographs.
      for (uint32_t k = 0; k < 100; ++k) {
        uint32_t p = (f * 40 + k * 7) % n_puntos;
        tabla.push_back({p, 0xFFFFFFFFu, f, k});
        ++rayos[p];
        float v = 0.001f * ((k * 37 + f) % 11) - 0.005f;
        res.push_back(v);
        res.push_back(-v);
        norm.push_back(v * 400);
        norm.push_back(-v * 300);
      }
      incidencia.push_back(static_cast<uint32_t>(tabla.size()));
    }
    prefijo.push_back(0);
    for (uint32_t p = 0; p < n_puntos; ++p) prefijo.push_back(prefijo.back() + rayos[p] + 1);
  }
};

Grande& bloque() {
  static Grande g(4000);
  return g;
}

void BM_TablaResiduos(benchmark::State& st) {
  Grande& g = bloque();
  FlujoSalida s{};
  SetupFormatter(&s);
  for (auto _ : st) {
    formatter_restart(&s);
    escribe_res_fotogramas(&s, 0, 0, g.centros.data(), static_cast<uint32_t>(g.centros.size()), g.orden_centros.data(),
                           g.incidencia.data(), g.puntos.data(), reinterpret_cast<const uint32_t*>(g.tabla.data()),
                           g.res.data(), g.norm.data(), 1, g.prefijo.data(), g.indice_apoyo.data(), nullptr,
                           g.niveles, 3, -4, u"mm");
    size_t n = 0;
    formatter_text(&s, &n);
    st.counters["bytes"] = static_cast<double>(n);
  }
  st.counters["obs"] = static_cast<double>(g.tabla.size());
  toclose_generic(&s);
}

void BM_TablaResiduosSnprintf(benchmark::State& st) {
  // The same rows with the C library's formatting (no level marks): the usual alternative.
  Grande& g = bloque();
  std::string out;
  for (auto _ : st) {
    out.clear();
    char linea[128];
    for (size_t f = 0; f < g.centros.size(); ++f) {
      out += "    Fotograma ";
      out += g.nombres_fotos[f];
      out += "\n";
      uint32_t desde = f == 0 ? 0 : g.incidencia[f - 1];
      for (uint32_t k = desde; k < g.incidencia[f]; ++k) {
        int n = std::snprintf(linea, sizeof linea, "    %9s %10.4f %10.4f\n", g.nombres_puntos[g.tabla[k].punto].c_str(),
                              g.res[2 * k], g.res[2 * k + 1]);
        out.append(linea, static_cast<size_t>(n));
      }
    }
    benchmark::DoNotOptimize(out.data());
    st.counters["bytes"] = static_cast<double>(out.size());
  }
}

BENCHMARK(BM_TablaResiduos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TablaResiduosSnprintf)->Unit(benchmark::kMillisecond);

}  // namespace
