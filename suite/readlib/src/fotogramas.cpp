// Reader of the photographs file (docs/formats/fotogramas.md): photographs,
// their image measurements and individual precisions. Called by the input
// phase of the block adjustment run.
#include <cmath>
#include <cstring>

#include "entrega.h"
#include "lector.h"
#include "mapa_nombres.h"

namespace readlib {
namespace {

// The name is a view, not a copy: the text it was cut from must live until the pools are built.
struct FotoLeida {
  std::string_view nombre;
  double c;
  bool activa;
  VectorPuerta<ObservacionImagen> obs;
};

// Everything gathered while reading. Photographs and points are known by their position in their
// vectors, never by pointer, because the vectors move as they grow.
struct Lectura {
  VectorPuerta<FotoLeida> fotos;
  // Filled only for plain columns, where lines are grouped by photograph name; in the marked form
  // each "-f" opens a new entry, even under a repeated name.
  MapaNombres indice_fotos;
  MapaNombres indice_puntos;
  VectorPuerta<std::string_view> puntos;
  struct Factor {
    uint32_t foto;
    uint32_t punto;
    float factor;
  };
  VectorPuerta<Factor> factores;
  // Must hold the caller's value before the first measurement, since factors are computed as lines
  // are read.
  float sigma_foto = 1.0f;

  // Returns the point's index, adding it on first sight: names A, B, A give 0, 1, 0. Points thus
  // keep the order of first appearance, which is also the order of the offsets handed over.
  uint32_t punto(const Linea& l, std::string_view nombre) {
    if (!nombre_valido(nombre)) falla(l, Motivo::kNombreInvalido, nombre);
    auto it = indice_puntos.find(nombre);
    if (it != indice_puntos.end()) return it->second;
    // Checked before the size is narrowed to 32 bits.
    cuenta_cabe(l, puntos.size());
    uint32_t i = static_cast<uint32_t>(puntos.size());
    puntos.push_back(nombre);
    indice_puntos.emplace(nombre, i);
    return i;
  }

  // Does not look for an existing photograph of that name; the plain-column caller does so first.
  uint32_t nueva_foto(const Linea& l, std::string_view nombre, double c, bool activa) {
    if (!nombre_foto_valido(nombre)) falla(l, Motivo::kNombreInvalido, nombre);
    cuenta_cabe(l, fotos.size());
    fotos.push_back(FotoLeida{nombre, c, activa, {}});
    return static_cast<uint32_t>(fotos.size() - 1);
  }

  // "point x y" then, from `resto` on, the optional items of a measurement.
  void medida(const Linea& l, uint32_t foto, size_t primero, bool marcado) {
    const auto& t = l.tokens;
    // primero is 0 in the marked form and 1 in plain columns, where the photograph name comes
    // first; the line then needs 3 or 4 tokens.
    if (t.size() < primero + 3) falla(l, Motivo::kFaltanValores);
    ObservacionImagen o{};
    o.punto = punto(l, t[primero]);
    bool hay_x = !no_dado(t[primero + 1]);
    bool hay_y = !no_dado(t[primero + 2]);
    // A coordinate not given is stored as 0.0, and only the bits of tipo tell it from a measured
    // zero.
    o.x = hay_x ? numero(l, t[primero + 1]) : 0.0;
    o.y = hay_y ? numero(l, t[primero + 2]) : 0.0;
    o.tipo = static_cast<uint8_t>((hay_x ? kObservacionX : 0) | (hay_y ? kObservacionY : 0));
    size_t i = primero + 3;
    if (marcado) {
      while (i < t.size()) {
        if (t[i] == "s") {
          if (i + 1 >= t.size()) falla(l, Motivo::kFaltanValores);
          // The factor is tied to the photograph and point, not to this observation, and goes to a
          // list of its own.
          factores.push_back({foto, o.punto, factor_sigma(sigma(l, t[i + 1]), sigma_foto)});
          i += 2;
        } else if (t[i] == "off") {
          // Clears both bits but keeps the measurement and its coordinates in the list.
          o.tipo = 0;
          ++i;
        } else {
          falla(l, Motivo::kSobranValores, t[i]);
        }
      }
    } else if (i < t.size()) {
      // In plain columns a single bare number may follow the coordinates, the standard deviation;
      // a second one is an error.
      factores.push_back({foto, o.punto, factor_sigma(sigma(l, t[i]), sigma_foto)});
      if (++i < t.size()) falla(l, Motivo::kSobranValores, t[i]);
    }
    auto& obs = fotos[foto].obs;
    cuenta_cabe(l, obs.size());
    obs.push_back(o);
  }
};

}  // namespace
}  // namespace readlib

using namespace readlib;

BV_EXPORT int32_t lee_ficherof(char16_t* ruta, int32_t* formato, char16_t* /*punto_extension*/,
                               int32_t /*constante*/, ListaFotogramas* fotos, char** pool_fotos,
                               ListaFactores* factores, char** pool_puntos, uint32_t** offsets_puntos,
                               uint32_t* n_puntos, float sigma_foto) {
  // Cleared before anything can fail, so an error return leaves null pointers and zero counts.
  // Each pointer is tested here because missing ones are refused only later.
  if (fotos) *fotos = ListaFotogramas{};
  if (factores) *factores = ListaFactores{};
  if (pool_fotos) *pool_fotos = nullptr;
  if (pool_puntos) *pool_puntos = nullptr;
  if (offsets_puntos) *offsets_puntos = nullptr;
  if (n_puntos) *n_puntos = 0;
  return ejecuta_lector(ruta, [&]() -> int32_t {
    comprueba_formato(formato);
    if (!fotos || !pool_fotos || !factores || !pool_puntos || !offsets_puntos || !n_puntos)
      throw FalloArgumento{-1};
    // Declared before lec so that it is destroyed after it: the names kept there are views of the
    // text read.
    CadenaPuerta contenido;
    VectorPuerta<Linea> lineas;
    if (int32_t r = prepara_lineas(ruta, contenido, lineas)) return r;
    const bool marcado = es_marcado(*formato, lineas, "-f");

    Lectura lec;
    lec.sigma_foto = sigma_foto;
    // NaN stands for "no -c seen yet" and is caught by the isfinite tests when a photograph is
    // opened.
    double c_defecto = NAN;
    bool hay_foto = false;
    uint32_t foto = 0;
    for (const Linea& l : lineas) {
      const auto& t = l.tokens;
      if (es_marca(t[0])) {
        if (t[0] == "-c") {
          if (t.size() < 2) falla(l, Motivo::kFaltanValores);
          if (t.size() > 2) falla(l, Motivo::kSobranValores, t[2]);
          // Applies to photographs opened from here on; those already open keep the distance they
          // were given.
          c_defecto = numero(l, t[1]);
        } else if (t[0] == "-f" && marcado) {
          if (t.size() < 2) falla(l, Motivo::kFaltanValores);
          double c = c_defecto;
          bool activa = true;
          // The distance is accepted only right after the name, "inactiva" anywhere: "-f A 153.2
          // inactiva" is valid, "-f A inactiva 153.2" fails on the number.
          for (size_t i = 2; i < t.size(); ++i) {
            if (t[i] == "inactiva") {
              activa = false;
            } else if (i == 2) {
              c = numero(l, t[i]);
            } else {
              falla(l, Motivo::kSobranValores, t[i]);
            }
          }
          if (!std::isfinite(c)) falla(l, Motivo::kSinDistancia);
          foto = lec.nueva_foto(l, t[1], c, activa);
          hay_foto = true;
        } else {
          falla(l, Motivo::kMarcaDesconocida, t[0]);
        }
      } else if (marcado) {
        // Without this test, foto would still be 0 and index an empty vector.
        if (!hay_foto) falla(l, Motivo::kSinFotograma);
        lec.medida(l, foto, 0, true);
      } else {
        if (!nombre_foto_valido(t[0])) falla(l, Motivo::kNombreInvalido, t[0]);
        // Lines of one photograph need not be consecutive: the first opens it with the current
        // default distance, and later ones join it by name.
        auto it = lec.indice_fotos.find(t[0]);
        if (it == lec.indice_fotos.end()) {
          if (!std::isfinite(c_defecto)) falla(l, Motivo::kSinDistancia);
          foto = lec.nueva_foto(l, t[0], c_defecto, true);
          lec.indice_fotos.emplace(t[0], foto);
        } else {
          foto = it->second;
        }
        lec.medida(l, foto, 1, false);
      }
    }

    // Hand-over: pools, offsets, photographs with their own observation blocks, factors.
    Entrega e;
    PoolNombres pf, pp;
    VectorPuerta<uint32_t> off_fotos, off_puntos;
    // Offsets are stored in vector order, so index i of a photograph or point also finds its
    // offset.
    for (const FotoLeida& f : lec.fotos) off_fotos.push_back(pf.agrega(f.nombre));
    for (std::string_view p : lec.puntos) off_puntos.push_back(pp.agrega(p));
    char* pool_f = e.pool(pf);
    char* pool_p = e.pool(pp);
    uint32_t* offs = e.copia(off_puntos);
    Fotograma* arr = nullptr;
    if (!lec.fotos.empty()) {
      arr = static_cast<Fotograma*>(e.bloque(lec.fotos.size() * sizeof(Fotograma)));
      // Gives the fields not assigned below a defined value of zero.
      std::memset(static_cast<void*>(arr), 0, lec.fotos.size() * sizeof(Fotograma));
      for (size_t i = 0; i < lec.fotos.size(); ++i) {
        arr[i].nombre.set_offset(off_fotos[i]);
        arr[i].distancia_principal = lec.fotos[i].c;
        arr[i].activo = lec.fotos[i].activa ? 1 : 0;
        // Each photograph gets its own block; one without measurements gets null and a count of 0.
        arr[i].observaciones = e.copia(lec.fotos[i].obs);
        arr[i].n_observaciones = static_cast<uint32_t>(lec.fotos[i].obs.size());
      }
    }
    FactorPrecisionFoto* fac = nullptr;
    if (!lec.factores.empty()) {
      fac = static_cast<FactorPrecisionFoto*>(e.bloque(lec.factores.size() * sizeof(FactorPrecisionFoto)));
      std::memset(static_cast<void*>(fac), 0, lec.factores.size() * sizeof(FactorPrecisionFoto));
      for (size_t i = 0; i < lec.factores.size(); ++i) {
        // A factor refers to its photograph by name offset but to its point by index.
        fac[i].nombre.set_offset(off_fotos[lec.factores[i].foto]);
        fac[i].punto = static_cast<int32_t>(lec.factores[i].punto);
        fac[i].factor = lec.factores[i].factor;
      }
    }
    // From here the caller owns the blocks. It must come after the last allocation and before the
    // outputs are set: what follows is plain assignment and cannot fail.
    e.confirma();
    *formato = marcado ? kFormatoMarcado : kFormatoColumnas;
    fotos->datos = arr;
    fotos->n = static_cast<uint32_t>(lec.fotos.size());
    *pool_fotos = pool_f;
    *pool_puntos = pool_p;
    *offsets_puntos = offs;
    *n_puntos = static_cast<uint32_t>(lec.puntos.size());
    factores->datos = fac;
    // The block has no spare room, so capacity equals count.
    factores->n = factores->capacidad = static_cast<uint32_t>(lec.factores.size());
    return 0;
  });
}
