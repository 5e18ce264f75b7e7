// plotgen: the graphic file generator the block adjustment writes its block
// graphic (.gra) and residual graphic (_res.gra) through. Crea_fdibujo takes
// the caller's element lists as the records below and writes one .gra file
// (gra_formato.h, docs/formats/grafico.md).
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"
#include "gra_formato.h"

// Element records of the lists (offsets fixed; a list is a run of records,
// each as long as its type says, ended by GraFinLista). The type word is the
// geometry (FormaElemento), the flags word the element's kind (class << 12 |
// sub-kind). Names are NUL-terminated UTF-8 (null = none).

// Type 0: a point (40 bytes).
struct GraRegistroPunto {
  uint32_t tipo;  // 0
  uint32_t banderas;
  const char* nombre;
  double X, Y, Z;
};
static_assert(sizeof(GraRegistroPunto) == 40);

// Type 2: an outline (56 bytes): a reference point (for a photograph, its
// projection centre) and n points of a closed ring.
struct GraRegistroContorno {
  uint32_t tipo;  // 2
  uint32_t banderas;
  const char* nombre;
  uint32_t n;
  uint32_t relleno;
  double X, Y, Z;
  const double* puntos;  // n points, 3 doubles each
};
static_assert(sizeof(GraRegistroContorno) == 56);
static_assert(offsetof(GraRegistroContorno, n) == 0x10);
static_assert(offsetof(GraRegistroContorno, X) == 0x18);
static_assert(offsetof(GraRegistroContorno, puntos) == 0x30);

// Type 3: a point with a residual vector (56 bytes).
struct GraRegistroResiduo {
  uint32_t tipo;  // 3
  uint32_t banderas;
  const char* nombre;
  double X, Y, Z;
  float v[3];
  uint32_t relleno;
};
static_assert(sizeof(GraRegistroResiduo) == 56);
static_assert(offsetof(GraRegistroResiduo, v) == 0x28);

// Type 5: an open line with a 2-float vector at every point (40 bytes).
struct GraVectorLinea {
  float dx, dy;
  uint32_t cero;
};
static_assert(sizeof(GraVectorLinea) == 12);
struct GraRegistroLinea {
  uint32_t tipo;  // 5
  uint32_t banderas;
  const char* nombre;
  uint64_t n;
  const double* puntos;          // n points, 3 doubles each
  const GraVectorLinea* vectores;  // n vectors (null: all zero)
};
static_assert(sizeof(GraRegistroLinea) == 40);
static_assert(offsetof(GraRegistroLinea, puntos) == 0x18);

// Type 7: a point with its cofactors (times sigma0 squared) xx, xy, yy, xz, yz, zz (64 bytes).
struct GraRegistroElipsoide {
  uint32_t tipo;  // 7
  uint32_t banderas;
  const char* nombre;
  double X, Y, Z;
  float cofactores[6];
};
static_assert(sizeof(GraRegistroElipsoide) == 64);
static_assert(offsetof(GraRegistroElipsoide, cofactores) == 0x28);

// End of a list: type and flags 0xFFFFFFFF, pointer null (16 bytes).
struct GraFinLista {
  uint32_t tipo, banderas;
  const void* cero;
};
static_assert(sizeof(GraFinLista) == 16);

// The settings list (first list): {0, pointer to a ConfiguracionGrafico}
// entries ended by {0, null}; each configuration is embedded in the graphic.
struct GraAjusteLista {
  uint64_t cero;
  const ConfiguracionGrafico* configuracion;
};
static_assert(sizeof(GraAjusteLista) == 16);

// Writes the graphic file ruta: the settings list (null = none), then the
// elements of up to five element lists in order (each null = none); element
// ids follow that order. decimales: decimals of the coordinates shown
// (negative taken as 3 by the viewer); sistema: the system of the coordinates
// or null. An element with a non-finite coordinate is left out (a point that
// could not be converted); a non-finite vector component is written as 0.
// Returns 0 (written), -2, 6 (cannot write; no half file is left), 16 (a
// record of an unknown type: nothing written), 17 (an element the format
// cannot hold: a name longer than 255 bytes or not UTF-8, too many points).
BV_EXPORT int Crea_fdibujo(const char16_t* ruta, int decimales, const Sistema* sistema, const GraAjusteLista* ajustes,
                           const void* lista1, const void* lista2, const void* lista3, const void* lista4,
                           const void* lista5);
// The same into a graphic in memory (*grafico new; null on failure).
BV_EXPORT int gra_desde_listas(int decimales, const Sistema* sistema, const GraAjusteLista* ajustes,
                               const void* const listas[5], strGra_Graficoenmemoria** grafico);
