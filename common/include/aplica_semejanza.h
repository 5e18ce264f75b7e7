// Applying a 3-D similarity (Hel3Dg: X' = c2 + s R (X - c1)) to arrays of
// projection-centre and point records, forward and inverse. The block
// adjustment takes its data into its internal frame with the forward pair; the
// pairwise orientations join models with the inverse on centres.
#pragma once
#include <cstdint>

#include "BV2D3D.h"
#include "registros_bloque.h"

extern "C" {

// Centre records: 112 bytes, X, Y, Z at byte 8 and the rotation (9 doubles,
// row-major, ground to image) at byte 0x20; only these fields are touched.
// relorient's FotoDeModelo has the same layout and may be passed as well.
// n = 0 does nothing; T must not lie inside the records.

// X := s R (X - c1) + c2; rotation := rotation R^T (the image vector of every
// ground point is unchanged, the matrix still maps ground to image).
void transforma_semejanza_centros(RegistroCentro* c, uint32_t n, const Hel3Dg* T);

// X := s R (X - c1) + c2 on 40-byte point records.
void transforma_semejanza_puntos(RegistroPunto* p, uint32_t n, const Hel3Dg* T);

// X := (1/s) R^T (X - c2), plus c1 when sumar_c1 is not 0 (else coordinates
// stay relative to c1); rotation := rotation R.
void transforma_inversa_centros(RegistroCentro* c, uint32_t n, const Hel3Dg* T, int sumar_c1);

// The inverse on points reached through n pointers.
void transforma_inversa_puntos(RegistroPunto** p, uint32_t n, const Hel3Dg* T, int sumar_c1);

}  // extern "C"
