// The binary result set of a block adjustment: a table of named blocks (the
// run's own arrays), a table of named counters and an information record.
// The run hands it to the host (argument 40 of mainabsoluta) and writes it
// as the binary result file (bininfo, docs/formats/bnf.md). Layouts are an
// interface with the host: little-endian, natural alignment, byte offsets
// fixed below.
#pragma once
#include <cstddef>
#include <cstdint>

#include "lista_punteros.h"
#include "sistema.h"

// Result-set container (32 bytes).
struct ConjuntoResultados {
  ListaPunteros lista;     // memory list of the set; 0xFFFFFFFF until a successful end hands it over
  uint32_t reservado;
  const void* bloques;     // BloqueResultados table
  const void* contadores;  // ContadorResultados table
  const void* informacion; // InformacionAjuste
};
static_assert(sizeof(ConjuntoResultados) == 32);
static_assert(offsetof(ConjuntoResultados, bloques) == 0x08);
static_assert(offsetof(ConjuntoResultados, contadores) == 0x10);
static_assert(offsetof(ConjuntoResultados, informacion) == 0x18);

// Kinds of block.
enum TipoBloqueResultados : uint32_t {
  kBloqueU32 = 1,             // u32 array
  kBloqueParesU32 = 2,        // pairs of u32 (count = pairs)
  kBloqueObservaciones = 4,   // 16-byte observation-table entries
  kBloqueNombres = 5,         // pool of NUL-terminated 8-bit names (count = bytes)
  kBloqueFloat = 7,           // float array
  kBloqueCentros = 9,         // RegistroCentro
  kBloquePuntos = 10,         // RegistroPunto
  kBloqueObservacionesGPS = 11,  // ObservacionGPS
  kBloqueGruposNAV = 12,      // GrupoNAV
};

// One named block (32 bytes). A table ends with an entry whose name is null.
struct BloqueResultados {
  uint32_t tipo;
  uint32_t reservado0;
  const char* nombre;  // constant 8-bit text
  uint32_t n;          // elements (bytes for a name pool, pairs for kind 2)
  uint32_t reservado1;
  const void* datos;
};
static_assert(sizeof(BloqueResultados) == 32);
static_assert(offsetof(BloqueResultados, nombre) == 0x08);
static_assert(offsetof(BloqueResultados, n) == 0x10);
static_assert(offsetof(BloqueResultados, datos) == 0x18);

// One named counter (16 bytes). A table ends with an entry whose name is null.
struct ContadorResultados {
  const char* nombre;
  uint32_t valor;
  uint32_t reservado;
};
static_assert(sizeof(ContadorResultados) == 16);
static_assert(offsetof(ContadorResultados, valor) == 0x08);

inline constexpr uint32_t kMaxBloquesResultados = 40;
inline constexpr uint32_t kMaxContadoresResultados = 16;

// The information record of the adjustment (408 bytes).
struct InformacionAjuste {
  const char16_t* rutas[5];      // 0x00 photographs, approximate values, control, GPS/INS, camera (null: not given)
  uint8_t formatos[4];           // 0x28 format codes of the first four files, as the readers left them
  uint8_t tipo_camara;           // 0x2c camera file kind
  uint8_t unidad_angular;        // 0x2d 0 rad, 1 gon, 2 degrees
  uint8_t reservado0[2];
  Sistema sistema;               // 0x30 the system in use
  uint8_t estimador;             // 0x118 estimator type
  uint8_t reservado1[3];
  uint32_t cuentas[7];           // 0x11c computed photographs, active points, linked control points, sets
                                 //       with GPS, GPS observations, sets with INS, INS observations
  uint32_t autocalibracion;      // 0x138 1: self-calibration unknowns took part
  float sigmas_apriori[7];       // 0x13c absolute a-priori standard deviations, SigmasApriori order
  float sigmas_posteriori[7];    // 0x158
  float sigma0_relativa;         // 0x174 sigma0 over the a-priori photo-coordinate sigma
  float redundancias[4];         // 0x178 photo coordinates, control, GPS, INS
  uint32_t n_componentes;        // 0x188 observation components
  uint32_t n_incognitas;         // 0x18c unknowns
  uint8_t reservado2[8];         // 0x190
};
static_assert(sizeof(InformacionAjuste) == 408);
static_assert(offsetof(InformacionAjuste, formatos) == 0x28);
static_assert(offsetof(InformacionAjuste, tipo_camara) == 0x2c);
static_assert(offsetof(InformacionAjuste, unidad_angular) == 0x2d);
static_assert(offsetof(InformacionAjuste, sistema) == 0x30);
static_assert(offsetof(InformacionAjuste, estimador) == 0x118);
static_assert(offsetof(InformacionAjuste, cuentas) == 0x11c);
static_assert(offsetof(InformacionAjuste, autocalibracion) == 0x138);
static_assert(offsetof(InformacionAjuste, sigmas_apriori) == 0x13c);
static_assert(offsetof(InformacionAjuste, sigmas_posteriori) == 0x158);
static_assert(offsetof(InformacionAjuste, sigma0_relativa) == 0x174);
static_assert(offsetof(InformacionAjuste, redundancias) == 0x178);
static_assert(offsetof(InformacionAjuste, n_componentes) == 0x188);
static_assert(offsetof(InformacionAjuste, n_incognitas) == 0x18c);
