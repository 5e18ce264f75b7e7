// The coordinate-system record (232 bytes) that the host fills and the
// computing exports pass on by value. Plain data: it holds no handle, so the
// coordinate-system layer (suite/BVsistemas) caches its projection objects by
// the record's content. docs/coordinate-systems.md tells what each kind means.
#pragma once
#include <cstddef>
#include <cstdint>

// Kinds of coordinate system (byte 0x40).
enum TipoSistema : uint8_t {
  kSistemaLocal = 0,           // local rectangular: the identity
  kSistemaConforme = 1,        // conformal grid with no named projection (N, rho, convergence)
  kSistemaLambert = 2,         // Lambert conformal conic with one latitude parameter
  kSistemaMercator = 3,        // the conic's form for a latitude parameter near 0
  kSistemaEstereografica = 4,  // oblique stereographic
  kSistemaUTM = 5,             // transverse Mercator (a UTM zone, or a general one with zone 0)
  kSistemaPolar = 6,           // the conic's form for a latitude parameter near +-90: polar stereographic
  kSistemaGeografico = 10,     // geographic, degrees
};

// Conventions: lengths in metres, angles in degrees (north and east positive),
// heights Z orthometric (ellipsoidal height = Z + ondulacion).
struct Sistema {
  char elipsoide[40];        // 0x00 ellipsoid name (NUL-terminated unless it fills the field); empty = none
  double a;                  // 0x28 semi-major axis; kind 10: also the metres per radian; 0 = from the name
  double e2;                 // 0x30 first eccentricity squared (0 = sphere of radius a)
  double ondulacion;         // 0x38 geoid undulation, constant over the system
  uint8_t tipo;              // 0x40 TipoSistema
  uint8_t zona;              // 0x41 kind 5: UTM zone 1..60; 0 = transverse Mercator of the fields below
  uint8_t hemisferio_sur;    // 0x42 kind 5 with a zone: non-zero = southern hemisphere
  uint8_t reservado0[5];
  union {
    double latitud;          // kinds 2, 4, 5 (zone 0): latitude of origin; kind 6: its sign picks the pole
    double convergencia;     // kind 1: meridian convergence, from true north to grid north, clockwise
    uint8_t orden_ejes;      // kind 10: 1 = Y is the latitude and X the longitude; otherwise X is the latitude
  } parametro;               // 0x48
  double meridiano_central;  // 0x50 longitude of origin (kinds 2 to 6)
  double N;                  // 0x58 kind 1: prime-vertical radius of curvature at the grid's centre
  double rho;                // 0x60 kind 1: meridian radius of curvature at the grid's centre
  double reservado1;         // 0x68
  double factor_escala;      // 0x70 central scale factor (0 is read as 1)
  double falso_este;         // 0x78 X false offset
  double falso_norte;        // 0x80 Y false offset
  double reservado2[4];      // 0x88
  double X0, Y0;             // 0xa8, 0xb0 origin of the local rectangular frame, written before a conversion
  uint8_t reservado3[0xe8 - 0xb8];
};
static_assert(sizeof(Sistema) == 232);
static_assert(offsetof(Sistema, a) == 0x28);
static_assert(offsetof(Sistema, e2) == 0x30);
static_assert(offsetof(Sistema, tipo) == 0x40);
static_assert(offsetof(Sistema, parametro) == 0x48);
static_assert(offsetof(Sistema, meridiano_central) == 0x50);
static_assert(offsetof(Sistema, factor_escala) == 0x70);
static_assert(offsetof(Sistema, X0) == 0xa8);
static_assert(offsetof(Sistema, Y0) == 0xb0);
