// Stereo-pair kernels: pairing two photographs' observation lists by point,
// the stereo class of two projection centres, and the axes of their stereo
// model. A centre is given as its X, Y, Z and rotation matrix (12 doubles: the
// tail of a RegistroCentro from X on); rotations map ground to image.
#pragma once
#include <cstdint>

extern "C" {

// a and b are lists of 16-byte records whose first u32 is an identifier (the
// observation-table entries of two photographs). For each record of a in
// order, the first record of b with the same identifier gives the pair
// {index in a, index in b}. Returns the number of pairs written into
// `pares`, which has room for 2 x min(na, nb) values (never more are written,
// even when a repeats an identifier). Sorts a copy of b's identifiers, so
// O((na + nb) log nb); when that copy cannot be allocated it pairs by linear
// search, with the same result.
uint32_t empareja_identificadores(const uint32_t* a, uint32_t na, const uint32_t* b, uint32_t nb, uint32_t* pares);

// Stereo class of the second photograph seen from the first: 0 no stereo
// pair; 1 or 2 base along the first photograph's x axis (positive or
// negative); 3 or 4 along its y axis; negated when the second photograph is
// turned by about 180 degrees relative to the first. *s = the along-axis
// component of the base tested last (0 when the rotations already rule the
// pair out).
int32_t clasifica_par_estereo(const double c1[12], const double c2[12], double* s);

// The three unit axes of the stereo model frame, as rows: the base direction,
// a second axis across it (from the mean viewing direction), their cross
// product. Returns 0, or 1 when the axes are not defined (the two centres
// coincide, or the base lies along the mean viewing direction, or a value is
// not finite): `ejes` is then the identity and the pair must be skipped.
int32_t calcula_ejes_modelo_estereo(const double c1[12], const double c2[12], double ejes[9]);

}  // extern "C"
