// Per-photograph exchange files (PAT-B ".f", Image Master ".imc") and the
// reader of PAT-B model files (".mod"); formats in docs/formats/intercambio.md.
#include <charconv>
#include <cstring>

#include "BVcrt.h"
#include "entrega.h"
#include "lector.h"

namespace readlib {
namespace {


// Falls back to "?" when either table is missing. punto must lie within offsets, and its offset
// must lead to a terminated name in pool.
const char* nombre_punto(const char* pool, const uint32_t* offsets, uint32_t punto) {
  return pool != nullptr && offsets != nullptr ? pool + offsets[punto] : "?";
}

// The photograph's name, then one row per measurement with both coordinates.
int32_t escribe_medidas(const char16_t* ruta, const Fotograma* foto, const char* pool, const uint32_t* offsets,
                        const float* maximos) {
  SalidaSegura s;
  // The result comes from toclose_safe on this path too, so it is called once whether or not the
  // file was opened.
  if (toopen_safe(&s, ruta) != 0) return toclose_safe(&s);
  FlujoSalida* f = &s.flujo;
  towrite8_string(f, foto != nullptr && foto->nombre.nombre != nullptr ? foto->nombre.nombre : "?");
  // maximos also selects the format: with it the two limits follow the name, without it the file
  // closes with a "-99" line instead.
  if (maximos != nullptr) {
    towrite8_string(f, " ");
    towrite8_float_exact(f, maximos[0]);
    towrite8_string(f, " ");
    towrite8_float_exact(f, maximos[1]);
  }
  towrite8_string(f, "\n");
  // A null photograph still yields a file, with "?" as the name and no rows.
  for (uint32_t k = 0; foto != nullptr && k < foto->n_observaciones; ++k) {
    const ObservacionImagen& o = foto->observaciones[k];
    if (o.tipo != 3) continue;
    towrite8_string(f, nombre_punto(pool, offsets, o.punto));
    towrite8_string(f, " ");
    towrite8_double_exact(f, o.x);
    towrite8_string(f, " ");
    towrite8_double_exact(f, o.y);
    towrite8_string(f, "\n");
  }
  if (maximos == nullptr) towrite8_string(f, "-99\n");
  return toclose_safe(&s);
}

enum class SeccionModelo { kNinguna, kCentros, kPuntos };

}  // namespace
}  // namespace readlib

using namespace readlib;

BV_EXPORT int32_t escribe_fpatb(const char16_t* ruta, const Fotograma* foto, const char* pool_puntos,
                                const uint32_t* offsets_puntos) {
  return escribe_medidas(ruta, foto, pool_puntos, offsets_puntos, nullptr);
}

BV_EXPORT int32_t escribe_fimaster(const char16_t* ruta, const Fotograma* foto, const char* pool_puntos,
                                   const uint32_t* offsets_puntos, float x_maximo, float y_maximo) {
  const float maximos[2] = {x_maximo, y_maximo};
  return escribe_medidas(ruta, foto, pool_puntos, offsets_puntos, maximos);
}

// centro1 and centro2 must not be null: they are written without a test, and only on success.
// puntos and pool are optional and are emptied before the file is read.
BV_EXPORT int32_t lee_ficheromod(const char16_t* ruta, double centro1[3], double centro2[3], ListaPuntos* puntos,
                                 char** pool) {
  if (puntos) *puntos = ListaPuntos{};
  if (pool) *pool = nullptr;
  return ejecuta_lector(ruta, [&]() -> int32_t {
    CadenaPuerta contenido;
    VectorPuerta<Linea> lineas;
    if (int32_t r = prepara_lineas(ruta, contenido, lineas)) return r;
    SeccionModelo sec = SeccionModelo::kNinguna;
    double c[2][3] = {};
    int n_centros = 0;
    bool modelo = false;
    VectorPuerta<RegistroPunto> leidos;
    VectorPuerta<std::string_view> nombres;
    // Remembers the last line with content, so that an error found only at the end can still give
    // a line number.
    const Linea* ultima = nullptr;
    for (const Linea& l : lineas) {
      ultima = &l;
      const auto& t = l.tokens;
      // A coordinate such as -12.5 is not taken for a marker, because es_marca wants a letter
      // after the sign.
      if (es_marca(t[0])) {
        if (t[0] == "-modelo") {
          if (t.size() < 3) falla(l, Motivo::kFaltanValores);
          if (t.size() > 3) falla(l, Motivo::kSobranValores, t[3]);
          if (!nombre_foto_valido(t[1])) falla(l, Motivo::kNombreInvalido, t[1]);
          if (!nombre_foto_valido(t[2])) falla(l, Motivo::kNombreInvalido, t[2]);
          modelo = true;
          // Closes the open section: data rows after this line need a new "-centros" or "-puntos",
          // otherwise they fail as outside a section.
          sec = SeccionModelo::kNinguna;
        } else if (t[0] == "-centros" || t[0] == "-puntos") {
          if (t.size() > 1) falla(l, Motivo::kSobranValores, t[1]);
          sec = t[0] == "-centros" ? SeccionModelo::kCentros : SeccionModelo::kPuntos;
        } else {
          falla(l, Motivo::kMarcaDesconocida, t[0]);
        }
        continue;
      }
      if (sec == SeccionModelo::kCentros) {
        if (t.size() < 3) falla(l, Motivo::kFaltanValores);
        if (t.size() > 3) falla(l, Motivo::kSobranValores, t[3]);
        // c holds two rows, so a third centre must stop here before n_centros is used as an index.
        // The count runs on over repeated "-centros" sections.
        if (n_centros == 2) falla(l, Motivo::kSobranValores, t[0]);
        for (int k = 0; k < 3; ++k) c[n_centros][k] = numero(l, t[k]);
        ++n_centros;
      } else if (sec == SeccionModelo::kPuntos) {
        if (t.size() < 4) falla(l, Motivo::kFaltanValores);
        if (t.size() > 4) falla(l, Motivo::kSobranValores, t[4]);
        if (!nombre_valido(t[0])) falla(l, Motivo::kNombreInvalido, t[0]);
        if (leidos.size() >= kCuentaMaxima) falla(l, Motivo::kDemasiados);
        RegistroPunto p{};
        p.X = numero(l, t[1]);
        p.Y = numero(l, t[2]);
        p.Z = numero(l, t[3]);
        p.tipo = 7;
        leidos.push_back(p);
        nombres.push_back(t[0]);
      } else {
        falla(l, Motivo::kFueraDeSeccion, t[0]);
      }
    }
    // A model file names its photographs and gives both centres.
    if (!modelo || n_centros != 2) {
      // No single line is at fault, so a line without tokens carries the number of the last one
      // read, or 0 for a file without content. If both parts are missing, "-modelo" is the one
      // named.
      Linea vacia;
      vacia.numero = ultima != nullptr ? ultima->numero : 0;
      falla(vacia, Motivo::kFaltanValores, modelo ? "-centros" : "-modelo");
    }
    Entrega e;
    PoolNombres pn;
    // leidos and nombres have grown in step, so index i pairs a point with its name.
    for (size_t i = 0; i < leidos.size(); ++i) leidos[i].nombre.set_offset(pn.agrega(nombres[i]));
    RegistroPunto* ap = puntos ? e.copia(leidos) : nullptr;
    char* pl = pool ? e.pool(pn) : nullptr;
    e.confirma();
    // The centres are copied after the point and name blocks have been allocated, so a failed read
    // leaves the caller's arrays as they were.
    std::memcpy(centro1, c[0], sizeof c[0]);
    std::memcpy(centro2, c[1], sizeof c[1]);
    if (puntos) *puntos = ListaPuntos{ap, static_cast<uint32_t>(leidos.size()), static_cast<uint32_t>(leidos.size())};
    if (pool) *pool = pl;
    return 0;
  });
}
