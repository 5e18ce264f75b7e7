// Block writers of the approximate-values layout (docs/formats/aproximados.md):
// the projection-centre block and the point block of an adjusted-values file,
// in the marked form that lee_ficheroapr_all and lee_ficheroapr read back as
// approximations. Called by the point-set transformation (its ".ajs" file) and
// by the block adjustment's adjusted-values file.
//
// Conventions shared by both writers:
// - Records carry name addresses (CampoNombre::nombre), not pool offsets.
// - `orden` (may be null) lists the records to write by index, n entries; null
//   writes records 0 to n - 1 in turn.
// - One row per record: `sangria`, the name, the values each after at least one
//   blank (right-aligned in fixed columns when they fit), the code, "\n". A name
//   is written whole, whatever its length.
// - Coordinates are written in fixed-decimal mode (stream flag bits 0 and 2
//   cleared) with the given decimals; the writers leave the stream in that mode
//   with the last decimal count they set. Values that are not finite come out
//   as "nan"/"inf", which the readers refuse: callers write finite values.
// - Nothing is returned; a write failure stays in the stream's status.
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "flujo_salida.h"
#include "registros_bloque.h"

// Centre rows: name X Y Z omega phi kappa code.
// - `convencion`: how the attitude is written; 0 (the only convention defined)
//   writes omega, phi, kappa of R read as Rz(kappa) Ry(phi) Rx(omega); any
//   other value is taken as 0.
// - Angles are the radians times `factor_angulo`, with `decimales_angulo`
//   decimals. The unit named in the "-uni" line follows from the factor:
//   180/pi "sex", 200/pi "gon", 1 "rad" (each within 1e-9 relative). Any
//   other factor cannot be named in the file: the angles are then written in
//   radians under "-uni rad".
// - The code column keeps what the record says: "x" when its status byte is
//   7 (excluded), else "1" for known-coordinate mask 7, "0" for mask 0, else
//   the letters of the known components ("XY", "Z", ...).
// - `marcador` non-zero: the rows are preceded by `sangria` "-uni <unit>" and
//   `sangria` "-ccpp" lines (the block then reads back on its own); zero: rows only.
BV_EXPORT void escribe_par_centros(FlujoSalida* s, const char* sangria, const RegistroCentro* centros, uint32_t n,
                                   const uint32_t* orden, uint32_t convencion, uint32_t decimales_xy,
                                   uint32_t decimales_z, double factor_angulo, uint32_t decimales_angulo,
                                   uint32_t marcador);

// Point rows: name X Y Z [code].
// - `marcador` non-zero: a `sangria` "-pp" line first.
// - `codigos` non-zero: a code column from the type byte: "1" for 7, "0" for 0,
//   else the letters of bits 0-5 (X Y Z control, x y z check; bits 6-7 are not
//   written). Zero: no code column (the points read back as type 7).
BV_EXPORT void escribe_par_puntos(FlujoSalida* s, uint32_t marcador, const char* sangria,
                                  const RegistroPunto* puntos, uint32_t n, const uint32_t* orden,
                                  uint32_t decimales_xy, uint32_t decimales_z, uint32_t codigos);
