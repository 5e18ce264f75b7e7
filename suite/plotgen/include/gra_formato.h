// The .gra graphic file (docs/formats/grafico.md): the one module that writes
// it and reads it. A graphic is a list of elements; an element has a kind
// (`tipo`, class = tipo >> 12), a geometry (`forma`), an optional name and an
// implicit id, its position in the file (the ids picking returns). Read by
// plotload for the viewer panel; written by Crea_fdibujo (plotgen.h) for the
// block adjustment and by gra_escribe for graphics built in memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"
#include "plotconfig.h"
#include "sistema.h"

// ---- Result codes (one table; the reader's are what carga_fichero returns) --
inline constexpr int kGraCorrecto = 0;
inline constexpr int kGraSinMemoria = -2;
inline constexpr int kGraNoAbre = 6;            // cannot open or read (writer: cannot write)
inline constexpr int kGraNoEsGrafico = 7;       // not a graphic file (no magic)
inline constexpr int kGraDemasiadoReciente = 8; // a later version of the format
inline constexpr int kGraDemasiadoAntiguo = 9;  // a version no longer read
inline constexpr int kGraTipoDesconocido = 16;  // an element of an unknown geometry
inline constexpr int kGraElementoErroneo = 17;  // a malformed element, count or name; a non-finite value
inline constexpr int kGraDemasiadoGrande = 5;   // larger than kGraBytesMax

inline constexpr uint32_t kGraVersion = 1;        // written
inline constexpr uint32_t kGraVersionMinima = 1;  // oldest read
inline constexpr uint64_t kGraBytesMax = uint64_t{4} << 30;
inline constexpr uint32_t kGraNombreMax = 255;     // bytes of a name (UTF-8)
inline constexpr uint32_t kGraPuntosElementoMax = 1u << 24;
inline constexpr uint32_t kGraConfiguracionesMax = 64;
inline constexpr uint32_t kGraSinNombre = 0xFFFFFFFFu;

// Geometries (the element "type" of the writer's records).
enum FormaElemento : uint8_t {
  kGraFormaPunto = 0,     // one point X, Y, Z
  kGraFormaContorno = 2,  // a reference point, then a closed ring of the n - 1 points after it
  kGraFormaResiduo = 3,   // one point and a vector of 3 floats
  kGraFormaLinea = 5,     // an open line of n >= 1 points, a vector of 2 floats at each
  kGraFormaElipsoide = 7, // one point and 6 floats: cofactors xx, xy, yy, xz, yz, zz
};

// Floats of vector data an element carries.
inline uint64_t gra_floats_elemento(uint8_t forma, uint32_t n) {
  switch (forma) {
    case kGraFormaResiduo: return 3;
    case kGraFormaLinea: return 2ull * n;
    case kGraFormaElipsoide: return 6;
    default: return 0;
  }
}

// One element in memory (32 bytes). Points and floats live in the graphic's
// pools: its points are puntos[punto .. punto + n) (3 doubles each), its
// floats vectores[vector .. vector + gra_floats_elemento).
struct GraElemento {
  uint32_t tipo;     // kind; class = tipo >> 12
  uint8_t forma;     // FormaElemento
  uint8_t reservado[3];
  uint32_t nombre;   // byte offset of its NUL-terminated UTF-8 name in nombres, or kGraSinNombre
  uint32_t n;        // points: 1 for point, residual and ellipsoid; 1 + ring for an outline; line points
  uint64_t punto;    // index of its first point
  uint64_t vector;   // index of its first float
};
static_assert(sizeof(GraElemento) == 32);

// A graphic in memory. Every pointer is a malloc block owned by the record
// (gra_libera). Coordinates are the ground coordinates as written.
struct strGra_Graficoenmemoria {
  uint32_t version;          // of the file it was read from
  int32_t decimales;         // decimals of the coordinates shown (negative: 3)
  uint32_t tiene_sistema;    // 1 when `sistema` holds the system of the coordinates
  uint32_t n_configuraciones;
  Sistema sistema;
  uint64_t n_elementos;
  GraElemento* elementos;
  uint64_t n_puntos;
  double* puntos;            // 3 per point
  uint64_t n_vectores;
  float* vectores;
  uint64_t bytes_nombres;
  char* nombres;
  ConfiguracionGrafico* configuraciones;  // n_configuraciones embedded settings
  uint32_t configuraciones_descartadas;   // embedded ones that could not be read (not kept)
  uint32_t reservado;
  double minimo[3], maximo[3];            // extent of every point (0 when there is none)
};

// Name of element i, or null.
inline const char* gra_nombre(const strGra_Graficoenmemoria* g, uint64_t i) {
  uint32_t o = g->elementos[i].nombre;
  return o == kGraSinNombre ? nullptr : g->nombres + o;
}

// Reads a .gra file. Returns 0 with *grafico a new record, or a code above
// (then *grafico is null). Every count is checked against the bytes present
// before anything is allocated; names are bounded and checked; non-finite
// coordinates or floats give 17. Embedded configurations that cannot be read
// are dropped and counted (configuraciones_descartadas), never fatal.
BV_EXPORT int gra_lee(const char16_t* ruta, strGra_Graficoenmemoria** grafico);
// The same from bytes in memory.
BV_EXPORT int gra_lee_memoria(const uint8_t* bytes, size_t n, strGra_Graficoenmemoria** grafico);
// Writes a graphic: to a temporary file beside ruta, renamed over it only when
// complete (a failure leaves no half file). Elements are checked as the
// reader checks them (a graphic the reader would refuse is not written: 16 or
// 17). Returns 0, -2, 6, 16 or 17.
BV_EXPORT int gra_escribe(const char16_t* ruta, const strGra_Graficoenmemoria* grafico);
// The file's bytes into a malloc block (*bytes, *n). 0, -2, 16 or 17.
BV_EXPORT int gra_escribe_memoria(const strGra_Graficoenmemoria* grafico, uint8_t** bytes, size_t* n);
// Frees a graphic made by this library (gra_lee, gra_nuevo, ...; null accepted).
BV_EXPORT void gra_libera(strGra_Graficoenmemoria* grafico);
// Recomputes minimo/maximo from the points.
BV_EXPORT void gra_calcula_extension(strGra_Graficoenmemoria* grafico);

// ---- Building a graphic in memory (tools, tests, the writer) -----------------
// An empty graphic: decimals, an optional system (copied), room reserved for
// the counts given (growth beyond them is allowed). Null when out of memory.
BV_EXPORT strGra_Graficoenmemoria* gra_nuevo(int32_t decimales, const Sistema* sistema, uint64_t elementos,
                                            uint64_t puntos);
// Appends an element to a graphic made by this library (read or new): n points (3 doubles each) and its floats (count from
// gra_floats_elemento; null for none), name UTF-8 or null. Returns its id, or
// a negative code: -2 out of memory, -16 unknown forma, -17 malformed (count,
// name too long or not UTF-8, non-finite value). The graphic is unchanged on
// failure.
BV_EXPORT int64_t gra_anade_elemento(strGra_Graficoenmemoria* g, uint32_t tipo, uint8_t forma, const char* nombre,
                                     uint32_t n, const double* puntos, const float* vectores);
// Appends a copy of a configuration to the embedded settings. 0, -2 or -17
// (more than kGraConfiguracionesMax).
BV_EXPORT int gra_anade_configuracion(strGra_Graficoenmemoria* g, const ConfiguracionGrafico* c);
