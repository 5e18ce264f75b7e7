// Crea_fdibujo: the block adjustment's element lists (records of plotgen.h)
// turned into a graphic and written as a .gra file.
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "BVcrt.h"
#include "fichero_grafico.h"
#include "plotgen.h"

namespace {

// Walks up to five packed lists of adjustment records, turns each record into an element of a new
// graphic and writes the result to a file. gra_desde_listas creates the graphic, adds the
// configurations and then the lists in order, stopping at the first error; anade_lista decodes the
// records and anade hands them to gra_anade_elemento. Bad input is repaired or skipped where
// possible: names are cleaned, non-finite vector values become 0 and elements with non-finite
// coordinates are left out.
constexpr uint32_t kFin = 0xFFFFFFFFu;

// A name the format can hold: invalid UTF-8 and control bytes become '?',
// cut to 255 bytes at a character boundary; empty = none.
std::string nombre_limpio(const char* n) {
  std::string r;
  if (n == nullptr) return r;
  size_t largo = std::strlen(n);
  size_t i = 0;
  while (i < largo) {
    unsigned char c = static_cast<unsigned char>(n[i]);
    // The lead byte gives the sequence length, and 0 marks a byte that cannot start one. 0xC3 >> 5
    // is 6, so C3 A9 is taken as 2 bytes; a stray 0xA9 gives 0, becomes '?' and advances by one
    // byte.
    size_t k = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    std::string trozo;
    if (k == 1 && c >= 0x20 && c != 0x7F)
      trozo.assign(1, static_cast<char>(c));
    else if (k > 1 && i + k <= largo && grafico::utf8_valido(n + i, k))
      trozo.assign(n + i, k);
    else {
      trozo = "?";
      k = 1;
    }
    // Whole characters are added or none: with 254 bytes used and a limit of 255, a 2-byte
    // character ends the name.
    if (r.size() + trozo.size() > kGraNombreMax) break;
    r += trozo;
    i += k;
  }
  return r;
}

bool finito3(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }
float limpio(float v) { return std::isfinite(v) ? v : 0.0f; }

int anade(strGra_Graficoenmemoria* g, uint32_t tipo, uint8_t forma, const char* nombre, uint32_t n,
          const double* puntos, const float* vectores) {
  std::string nom = nombre_limpio(nombre);
  int64_t r = gra_anade_elemento(g, tipo, forma, nom.empty() ? nullptr : nom.c_str(), n, puntos, vectores);
  if (r >= 0) return 0;
  // gra_anade_elemento negates its other codes but returns kGraSinMemoria as it is, so that one
  // must be passed on without changing its sign.
  return r == kGraSinMemoria ? kGraSinMemoria : static_cast<int>(-r);
}

int anade_lista(strGra_Graficoenmemoria* g, const void* lista) {
  const auto* p = static_cast<const uint8_t*>(lista);
  std::string tmp_puntos;
  for (;;) {
    uint32_t tipo, banderas;
    std::memcpy(&tipo, p, 4);
    std::memcpy(&banderas, p + 4, 4);
    // A list ends where both leading words are kFin. One alone is not enough, because the second
    // word is free data that becomes the element's tipo, while the first selects the shape.
    if (tipo == kFin && banderas == kFin) return 0;
    int r = 0;
    switch (tipo) {
      case kGraFormaPunto: {
        const auto* e = reinterpret_cast<const GraRegistroPunto*>(p);
        // A non-finite coordinate skips the record without an error: r stays 0 and p still
        // advances. The three coordinates are read as an array from X, so they must stay adjacent
        // in the record.
        if (finito3(&e->X)) r = anade(g, banderas, kGraFormaPunto, e->nombre, 1, &e->X, nullptr);
        p += sizeof *e;
        break;
      }
      case kGraFormaContorno: {
        const auto* e = reinterpret_cast<const GraRegistroContorno*>(p);
        // The record's own point comes on top of the n in its array, so n must stay below the
        // limit. With n = 3 the contour has 4 points, held in 12 doubles.
        if (e->n >= kGraPuntosElementoMax) return kGraElementoErroneo;
        std::basic_string<double> v(3ull * (e->n + 1), 0.0);
        std::memcpy(v.data(), &e->X, 24);
        if (e->n > 0 && e->puntos != nullptr) std::memcpy(v.data() + 3, e->puntos, 24ull * e->n);
        uint32_t n = e->puntos != nullptr ? e->n + 1 : 1;
        bool bien = true;
        for (uint32_t i = 0; i < n; ++i) bien = bien && finito3(v.data() + 3 * i);
        if (bien) r = anade(g, banderas, kGraFormaContorno, e->nombre, n, v.data(), nullptr);
        p += sizeof *e;
        break;
      }
      case kGraFormaResiduo: {
        const auto* e = reinterpret_cast<const GraRegistroResiduo*>(p);
        float v[3] = {limpio(e->v[0]), limpio(e->v[1]), limpio(e->v[2])};
        if (finito3(&e->X)) r = anade(g, banderas, kGraFormaResiduo, e->nombre, 1, &e->X, v);
        p += sizeof *e;
        break;
      }
      case kGraFormaLinea: {
        const auto* e = reinterpret_cast<const GraRegistroLinea*>(p);
        if (e->n > kGraPuntosElementoMax) return kGraElementoErroneo;
        uint32_t n = static_cast<uint32_t>(e->n);
        if (n > 0 && e->puntos != nullptr) {
          // Two floats per point, dx then dy, so point 2 uses positions 4 and 5. Without a vector
          // array they stay zero.
          std::basic_string<float> v(2ull * n, 0.0f);
          if (e->vectores != nullptr)
            for (uint32_t i = 0; i < n; ++i) {
              v[2 * i] = limpio(e->vectores[i].dx);
              v[2 * i + 1] = limpio(e->vectores[i].dy);
            }
          bool bien = true;
          for (uint32_t i = 0; i < n; ++i) bien = bien && finito3(e->puntos + 3 * i);
          if (bien) r = anade(g, banderas, kGraFormaLinea, e->nombre, n, e->puntos, v.data());
        }
        p += sizeof *e;
        break;
      }
      case kGraFormaElipsoide: {
        const auto* e = reinterpret_cast<const GraRegistroElipsoide*>(p);
        float v[6];
        for (int k = 0; k < 6; ++k) v[k] = limpio(e->cofactores[k]);
        if (finito3(&e->X)) r = anade(g, banderas, kGraFormaElipsoide, e->nombre, 1, &e->X, v);
        p += sizeof *e;
        break;
      }
      // The size of an unknown record is not known, so the walk cannot step over it and has to
      // stop.
      default: return kGraTipoDesconocido;
    }
    if (r != 0) return r;
  }
}

}  // namespace

int gra_desde_listas(int decimales, const Sistema* sistema, const GraAjusteLista* ajustes, const void* const listas[5],
                     strGra_Graficoenmemoria** grafico) {
  *grafico = nullptr;
  try {
    strGra_Graficoenmemoria* g = gra_nuevo(decimales, sistema, 0, 0);
    if (g == nullptr) return kGraSinMemoria;
    int r = 0;
    // The array of adjustments ends at the first entry without a configuration.
    for (const GraAjusteLista* a = ajustes; r == 0 && a != nullptr && a->configuracion != nullptr; ++a)
      r = gra_anade_configuracion(g, a->configuracion);
    // gra_anade_configuracion reports errors as negative values; this restores the positive code
    // for a refused configuration and leaves kGraSinMemoria as it is.
    if (r < 0) r = -r == kGraElementoErroneo ? kGraElementoErroneo : kGraSinMemoria;
    for (int i = 0; r == 0 && i < 5; ++i)
      if (listas[i] != nullptr) r = anade_lista(g, listas[i]);
    if (r != 0) {
      gra_libera(g);
      return r;
    }
    *grafico = g;
    return 0;
  } catch (const std::bad_alloc&) {
    return kGraSinMemoria;
  }
}

int Crea_fdibujo(const char16_t* ruta, int decimales, const Sistema* sistema, const GraAjusteLista* ajustes,
                 const void* lista1, const void* lista2, const void* lista3, const void* lista4, const void* lista5) {
  const void* const listas[5] = {lista1, lista2, lista3, lista4, lista5};
  strGra_Graficoenmemoria* g = nullptr;
  int r = gra_desde_listas(decimales, sistema, ajustes, listas, &g);
  if (r != 0) return r;
  // The graphic is released whether or not the write succeeded, and the write's result is what the
  // caller gets.
  r = gra_escribe(ruta, g);
  gra_libera(g);
  return r;
}
