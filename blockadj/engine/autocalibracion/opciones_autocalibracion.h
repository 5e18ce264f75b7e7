// The host's self-calibration options (argument 31 of the block adjustment):
// which camera parameters are unknowns, and the normalising radius the set-up
// writes back. Read by modelo_autocalibracion.cpp; the camera's copy of it
// (`DescripcionAutocalibracion`, include/registros_bloque.h) starts at `radio`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "registros_bloque.h"

// 32 bytes: the fields take 28, and a reserved tail of 4 lets the camera
// writers copy the 28-byte description from `radio` on without reading past
// the record.
struct OpcionesAutocalibracion {
  uint8_t focal;              // non-zero: the focal length is an unknown
  uint8_t punto_principal_x;  // non-zero: x of the principal point is an unknown
  uint8_t punto_principal_y;  // non-zero: y of the principal point is an unknown
  uint8_t reservado0;
  float radio;                // normalising radius (photo-coordinate units), written by the set-up
  uint8_t tipo_radial;        // 1: polynomials in r^2; 2: in r; anything else: no distortion terms
  uint8_t forma_general;      // 1 or 2: vector-field form of the general terms; else none
  uint8_t reservado1[2];
  uint32_t mascaras[4];       // bits 0-4 radial k = 1..5; bits 0-4 radial-rotational; bits 0-11 general a; general b
  uint8_t reservado2[4];
};
static_assert(sizeof(OpcionesAutocalibracion) == 32);
static_assert(offsetof(OpcionesAutocalibracion, radio) == 4);
static_assert(offsetof(OpcionesAutocalibracion, tipo_radial) == 8);
static_assert(offsetof(OpcionesAutocalibracion, mascaras) == 12);
static_assert(sizeof(OpcionesAutocalibracion) - offsetof(OpcionesAutocalibracion, radio) ==
              sizeof(DescripcionAutocalibracion));
static_assert(offsetof(DescripcionAutocalibracion, mascaras) ==
              offsetof(OpcionesAutocalibracion, mascaras) - offsetof(OpcionesAutocalibracion, radio));

// Masks of the bits the terms use: radial families k = 1..5, general j = 1..12.
constexpr uint32_t kBitsRadiales = 0x1F;
constexpr uint32_t kBitsGenerales = 0xFFF;

// The camera's self-calibration description: the 28 bytes of the options from
// the normalising radius on (radius, radial kind, form, the four masks and the
// reserved tail). Within the record: the tail is what makes the copy safe.
inline void describe_autocalibracion(const OpcionesAutocalibracion& o, DescripcionAutocalibracion* d) {
  std::memcpy(d, reinterpret_cast<const unsigned char*>(&o) + offsetof(OpcionesAutocalibracion, radio),
              sizeof(DescripcionAutocalibracion));
}
