// The camera's copy of the host's self-calibration options (the record itself,
// `OpcionesAutocalibracion`, is in blockadj.h): `DescripcionAutocalibracion`
// (include/registros_bloque.h) starts at `radio`. Read by modelo_autocalibracion.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "blockadj.h"
#include "registros_bloque.h"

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
