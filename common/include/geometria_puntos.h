// Planar point-set geometry: the nearest mapped measurement, the most
// separated pair of extreme points (the first photograph ordering of the block
// adjustment; the point order of the pairwise orientations) and the larger
// eigenvalue of a symmetric 2x2 matrix.
#pragma once
#include <cstdint>

extern "C" {

// Among records i with mapa[ident[i]] != 0xFFFFFFFF, the one nearest (x, y)
// (rec[i][1], rec[i][2] are its coordinates); a later record wins only when
// strictly nearer; distances of 1e30 or more never qualify. -1 when none does.
// ident[i] must index mapa.
int32_t punto_mas_cercano(const double (*rec)[4], uint32_t n, double x, double y, const uint32_t* ident,
                          const uint32_t* mapa);

// The pair of extreme points farthest apart. Records hold x, y as their first
// two doubles, `paso` bytes apart. Extremes of x, x + y, y and y - x are found
// on the coordinates rounded to float (a new maximum when strictly greater,
// else a new minimum when strictly smaller, point 0 to start); the direction
// whose max and min points are farthest apart (squared distance in double,
// ties to the earlier of x, x + y, y, y - x) gives the result: low 32 bits the
// index of its maximum point, high 32 bits the index of its minimum point.
// n <= 1 gives 0.
uint64_t extremos_puntos(const double* xy, uint32_t n, uint32_t paso);

// The same extremes; compares in float the spreads (max - min) along x and y
// and the diagonal spreads times 0.707107, with the same tie order.
uint64_t extremos_puntos_diagonal(const double* xy, uint32_t n, uint32_t paso);

// Larger eigenvalue of [[a, c], [c, b]]: (a + b + sqrt(max(0, (a + b)^2 - 4(ab - c^2)))) / 2.
double autovalor_mayor_2x2(double a, double b, double c);
float autovalor_mayor_2x2_float(float a, float b, float c);

}  // extern "C"
