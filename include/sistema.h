// The coordinate-system record (232 bytes) that the host fills and the
// computing exports pass on by value. Plain data: it holds no handle, so the
// coordinate-system layer caches any projection object by the record's content.
#pragma once
#include <cstddef>
#include <cstdint>

// Kinds of coordinate system.
enum TipoSistema : uint8_t {
  kSistemaLocal = 0,           // local rectangular: the identity
  kSistemaConforme = 1,        // conformal, no named projection (N, rho, convergence)
  kSistemaLambert = 2,         // Lambert conformal conic with a latitude parameter
  kSistemaMercator = 3,        // the conic's form for a latitude parameter near 0
  kSistemaEstereografica = 4,  // stereographic
  kSistemaUTM = 5,             // transverse Mercator, UTM zone
  kSistemaPolar = 6,           // the conic's form for a latitude parameter near +-90
  kSistemaGeografico = 10,     // geographic, degrees
};

struct Sistema {
  char elipsoide[40];        // ellipsoid name, empty when absent
  double a;                  // semi-major axis, or sphere radius (kind 10: metres per radian)
  double e2;                 // first eccentricity squared
  double ondulacion;         // geoid undulation
  uint8_t tipo;              // TipoSistema
  uint8_t zona;              // UTM zone (kind 5)
  uint8_t hemisferio_sur;    // UTM: non-zero = southern hemisphere
  uint8_t reservado0[5];
  union {
    double latitud;          // kind 2: latitude parameter (radians)
    uint8_t orden_ejes;      // kind 10: 1 = Y is the latitude
  } parametro;
  double meridiano_central;  // longitude of origin (radians)
  double N;                  // kind 1
  double rho;                // kind 1
  double convergencia;       // kind 1: meridian convergence; otherwise latitude of origin (radians)
  double factor_escala;      // central scale factor
  double falso_este;         // X false offset
  double falso_norte;        // Y false offset
  double reservado1[4];
  double X0, Y0;             // origin of the local rectangular frame, written before a conversion
  uint8_t reservado2[0xe8 - 0xb8];
};
static_assert(sizeof(Sistema) == 232);
static_assert(offsetof(Sistema, a) == 0x28);
static_assert(offsetof(Sistema, tipo) == 0x40);
static_assert(offsetof(Sistema, parametro) == 0x48);
static_assert(offsetof(Sistema, X0) == 0xa8);
static_assert(offsetof(Sistema, Y0) == 0xb0);
