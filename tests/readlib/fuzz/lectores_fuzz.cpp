// libFuzzer target of every reader of our input formats and of the camera
// reader: the first byte picks the reader, the rest is the file. Any result is
// fine; a crash, a sanitizer report or a leak is not. Built and run by run.sh.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>

#include "BVcrt.h"
#include "buffer_mensaje.h"
#include "distorsion.h"
#include "readlib.h"

namespace {

std::u16string ruta_fichero() {
  static std::u16string r = [] {
    std::string p = "/tmp/belvane_fuzz_" + std::to_string(getpid()) + ".txt";
    // The fuzzer ends through exit(): the scratch file (and the camera's copy) go with it.
    std::atexit([] {
      std::string f = "/tmp/belvane_fuzz_" + std::to_string(getpid()) + ".txt";
      std::remove(f.c_str());
      std::remove((f + ".w").c_str());
    });
    return std::u16string(p.begin(), p.end());
  }();
  return r;
}

void libera(void* p) { bv_free(p); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  if (n == 0) return 0;
  std::u16string ruta = ruta_fichero();
  std::string r8(ruta.begin(), ruta.end());
  FILE* f = std::fopen(r8.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(datos + 1, 1, n - 1, f);
  std::fclose(f);
  static char16_t buffer[kCapacidadMensaje];
  readlib_set_globals(datos[0] % 3, buffer, 0);
  int32_t formato = (datos[0] >> 4) % 3;
  switch (datos[0] % 6) {
    case 0: {
      ListaFotogramas fo{};
      ListaFactores fa{};
      char *pf = nullptr, *pp = nullptr;
      uint32_t* off = nullptr;
      uint32_t np = 0;
      if (lee_ficherof(ruta.data(), &formato, nullptr, 1, &fo, &pf, &fa, &pp, &off, &np, 0.5f) == 0) {
        for (uint32_t i = 0; i < fo.n; ++i) {
          for (uint32_t j = 0; j < fo.datos[i].n_observaciones; ++j)
            if (fo.datos[i].observaciones[j].punto >= np) __builtin_trap();  // point index within the names
          libera(fo.datos[i].observaciones);
        }
        libera(fo.datos), libera(fa.datos), libera(pf), libera(pp), libera(off);
      }
      break;
    }
    case 1: {
      ListaCentros c{};
      ListaPuntos p{};
      ListaGrupos g{};
      char *pc = nullptr, *ppp = nullptr, *pg = nullptr;
      uint32_t* ejes = nullptr;
      EntradaGrupoNAV* t = nullptr;
      float s = 0;
      uint32_t cs = 0, m = 0, nu = 0, d1 = 0, d2 = 0;
      Sistema si{};
      char16_t* cam = nullptr;
      if (lee_ficheroapr_all(ruta.c_str(), &formato, nullptr, &c, &pc, nullptr, &p, &ppp, nullptr, &g, &ejes, &t, &pg,
                             &s, &cs, &si, &cam, &m, &nu, 0x3e, &d1, &d2, -1, -1, -1, -1, -1, -1) == 0) {
        libera(c.datos), libera(p.datos), libera(g.datos), libera(pc), libera(ppp), libera(pg), libera(ejes),
            libera(t), libera(cam);
      }
      break;
    }
    case 2: {
      ListaPuntos p{};
      char* pool = nullptr;
      ListaTriples t{};
      uint32_t d2 = 0;
      if (lee_ficheroapy(ruta.c_str(), &formato, 1, &p, &pool, &t, 0.01f, -1.0f, &d2) == 0)
        libera(p.datos), libera(pool), libera(t.datos);
      break;
    }
    case 3: {
      ListaGrupos g{};
      ListaObservacionesGPS o{};
      char* pool = nullptr;
      ListaSextetos pr{};
      ListaTablaGrupos tg{};
      uint32_t d2 = 0;
      if (lee_ficherogps(ruta.c_str(), &formato, 0, 2, &g, &o, &pool, &pr, &tg, &d2, 0.05f, 0.1f, -1.0f, 0.002f) == 0) {
        uint64_t suma = 0;
        for (uint32_t i = 0; i < g.n; ++i) suma += g.datos[i].n_observaciones;
        if (suma != o.n) __builtin_trap();  // the sets' counts add up to the observations
        libera(g.datos), libera(o.datos), libera(pool), libera(pr.datos), libera(tg.datos);
      }
      break;
    }
    case 5: {
      ListaCentros c{};
      ListaPuntos p{};
      ListaSextetos tc{};
      ListaTriples tp{};
      char *pc = nullptr, *pp = nullptr;
      uint32_t d1 = 0, d2 = 0;
      if (lee_ficheroapr(ruta.c_str(), &formato, 2, &c, &pc, &tc, &p, &pp, &tp, &d1, &d2, 0.1f, -0.2f, 0.0f, 0.3f,
                         -1.0f, -1.0f) == 0) {
        // Every precision index names an entry of its table.
        for (uint32_t i = 0; i < c.n; ++i)
          if (c.datos[i].del_lector1 >= tc.n) __builtin_trap();
        for (uint32_t i = 0; i < p.n; ++i)
          if (p.datos[i].precision >= tp.n) __builtin_trap();
        libera(c.datos), libera(p.datos), libera(pc), libera(pp), libera(tc.datos), libera(tp.datos);
      }
      break;
    }
    default: {
      Camara cam{};
      if (lee_ficheroint_bfpp(ruta.c_str(), 0, &cam, 1, 0, buffer, datos[0] % 3) == 0) {
        double xy[2] = {1.0, -2.0};
        calcula_distorsion(xy, &cam);
        // The writer's file reads back to the same flags, model and terms.
        std::u16string copia = ruta + u".w";
        if (escribe_ficheroint(copia.c_str(), &cam, 15, 15, nullptr, 0) == 0) {
          Camara otra{};
          bool finita = std::isfinite(cam.c) && std::isfinite(cam.xp) && std::isfinite(cam.yp);
          if (lee_ficheroint_bfpp(copia.c_str(), 0, &otra, 1, 0, buffer, 0) == 0) {
            bool igual = otra.marcas == cam.marcas &&
                         std::memcmp(&otra.autocalibracion, &cam.autocalibracion, 24) == 0;
            // Terms compared as values: -0 is written (and read back) as 0.
            for (int m = 0; m < 4; ++m) {
              if ((cam.terminos[m] == nullptr) != (otra.terminos[m] == nullptr)) igual = false;
              if (cam.terminos[m] == nullptr || otra.terminos[m] == nullptr) continue;
              for (uint32_t k = 0; k < kTerminosPorArray; ++k)
                if (!(cam.terminos[m][k] == otra.terminos[m][k])) igual = false;
            }
            if (!igual) __builtin_trap();
            libera(otra.area);
            for (float* t : otra.terminos) libera(t);
          } else if (finita) {
            __builtin_trap();  // the reader refuses what the writer wrote
          }
          std::remove((r8 + ".w").c_str());
        }
        libera(cam.area);
        for (float* t : cam.terminos) libera(t);
      }
      break;
    }
  }
  return 0;
}
