// Repair of a nearly orthogonal 3x3 matrix into a right-handed rotation, in
// double and single precision. Called by relorient's direct orientation and
// ptransform; the rule is in rotacion_interna.h.
#include "BV2D3D.h"
#include "rotacion_interna.h"

void convierte_en_R_dbl(double M[9]) { bv2d3d::ortonormaliza(M); }

void convierte_en_R_fl(float M[9]) { bv2d3d::ortonormaliza(M); }
