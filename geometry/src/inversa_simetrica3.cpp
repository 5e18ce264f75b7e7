// In-place inverse of a symmetric 3x3 matrix given by its upper triangle,
// the step of every three-parameter normal system (point blocks of the
// engine, ray intersection, 3-D similarity). Body in rotacion_interna.h.
#include "BV2D3D.h"
#include "rotacion_interna.h"

void BVinvsim3_dbl(double m[9]) { bv2d3d::inversa_simetrica3(m); }

void BVinvsim3_fl(float m[9]) { bv2d3d::inversa_simetrica3(m); }
