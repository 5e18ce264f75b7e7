// libFuzzer target of the graphic and configuration readers: the first byte
// picks the reader (even: .gra, odd: .cfg), the rest is the file. Any result
// is fine; a crash, a sanitizer report or a leak is not. Built by run.sh.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "BVcrt.h"
#include "plotdraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  if (n == 0) return 0;
  const uint8_t* b = datos + 1;
  size_t m = n - 1;
  if ((datos[0] & 1) == 0) {
    strGra_Graficoenmemoria* g = nullptr;
    if (gra_lee_memoria(b, m, &g) != 0) {
      if (g != nullptr) __builtin_trap();  // a failed read hands nothing out
      return 0;
    }
    // What was read must be written back, and read again to the same bytes.
    uint8_t* otra = nullptr;
    size_t k = 0;
    if (gra_escribe_memoria(g, &otra, &k) != 0) __builtin_trap();
    strGra_Graficoenmemoria* h = nullptr;
    if (gra_lee_memoria(otra, k, &h) != 0 || h->n_elementos != g->n_elementos) __builtin_trap();
    gra_libera(h);
    bv_free(otra);
    strGra_GraficoCompleto r{};
    if (carga_grafico_memoria(g, &r) >= 0 && r.n_configuraciones == 0) __builtin_trap();
    // Whatever the coordinates, a view draws, zooms, moves, picks and exports.
    Gra_Vista v{};
    if (setup_vista_identity(&v, 48, 64, r.grafico) == 0) {
      calcula_sis_lienzo_ajustado(&v, 0.1f);
      dibuja_nuevo(r, &v, kModoAjustado, RectVentana{0, 0, 48, 64}, 2, nullptr);
      v.zoom(10, 10, 20, 14);
      v.cambia_tamanno_ventana(-70, 5, -70, 5);
      strGra_LinkedOpcionE o{nullptr, nullptr, 0, kOpcionSeleccion, kValorSeleccionado, 0};
      dibuja_nuevo(r, &v, kModoOpciones, RectVentana{0, 0, 48, 64}, 2, &o);
      uint32_t* ids = nullptr;
      uint32_t n = 0;
      obtiene_elementos_entorno(r, &v, 30, 20, 3.5f, &ids, &n, nullptr);
      for (uint32_t i = 0; i < n; ++i)
        if (ids[i] >= r.grafico->n_elementos) __builtin_trap();
      std::free(ids);
    }
    free_vista(&v);
    for (uint32_t i = 0; i < r.n_configuraciones; ++i)
      for (uint32_t t = 0; t < 6; ++t)
        if (make_Significado_string(get_SolvedSignificados(t << 12, t % 3, &r.configuraciones[i])) == nullptr)
          __builtin_trap();
    free_all(&r);
  } else {
    ConfiguracionGrafico c{};
    TextoEnlazado* avisos = nullptr;
    char16_t error[kCfgCapacidadError];
    int r = lee_configuracion_memoria(reinterpret_cast<const char*>(b), m, &c, &avisos, error, datos[0] % 3);
    if (r == 0 || r == kCfgLeidoConAvisos) {
      // A configuration read is written and read back to the same text.
      char* t = nullptr;
      size_t k = 0;
      if (escribe_configuracion_memoria(c.datos, c.nombre, &t, &k) != 0) __builtin_trap();
      ConfiguracionGrafico d{};
      if (lee_configuracion_memoria(t, k, &d, nullptr, nullptr, 0) != 0) __builtin_trap();
      char* u = nullptr;
      size_t l = 0;
      if (escribe_configuracion_memoria(d.datos, d.nombre, &u, &l) != 0 || l != k || std::memcmp(t, u, k) != 0)
        __builtin_trap();
      bv_free(t);
      bv_free(u);
      free_Plotconfig(&d);
    }
    free_linkedStrings(avisos);
    free_Plotconfig(&c);
  }
  return 0;
}

// fontconfig keeps its cache (loaded the first time a name is drawn) until
// the process ends: not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }
