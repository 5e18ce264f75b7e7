// Planar point-set geometry (see geometria_puntos.h).
#include "geometria_puntos.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kNinguno = 0xFFFFFFFFu;
constexpr float kDiagonal = 0.707107f;  // 1/sqrt(2): a diagonal spread in plane units

// Indices of the extreme points in four directions, with their projections. Ties keep the lowest
// index, because later points must be strictly beyond.
struct Extremos {
  uint32_t max[4] = {0, 0, 0, 0};  // directions x, x + y, y, y - x
  uint32_t min[4] = {0, 0, 0, 0};
  float vmax[4], vmin[4];
};

void punto(const double* xy, uint32_t paso, uint32_t i, double& x, double& y) {
  const char* p = reinterpret_cast<const char*>(xy) + uint64_t{paso} * i;
  std::memcpy(&x, p, sizeof x);
  std::memcpy(&y, p + sizeof x, sizeof y);
}

// Projections on the four directions, unnormalised: (3, 4) gives 3, 7, 4, 1. The diagonal ones are
// sqrt(2) times the true length.
void direcciones(const double* xy, uint32_t paso, uint32_t i, float v[4]) {
  double x, y;
  punto(xy, paso, i, x, y);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  v[0] = fx;
  v[1] = fx + fy;
  v[2] = fy;
  v[3] = fy - fx;
}

// Needs n >= 1: point 0 is read unconditionally to seed both ends.
Extremos busca_extremos(const double* xy, uint32_t n, uint32_t paso) {
  Extremos e;
  direcciones(xy, paso, 0, e.vmax);
  std::memcpy(e.vmin, e.vmax, sizeof e.vmin);
  for (uint32_t i = 1; i < n; ++i) {
    float v[4];
    direcciones(xy, paso, i, v);
    for (int d = 0; d < 4; ++d) {
      if (v[d] > e.vmax[d]) e.vmax[d] = v[d], e.max[d] = i;
      else if (v[d] < e.vmin[d]) e.vmin[d] = v[d], e.min[d] = i;
    }
  }
  return e;
}

// Maximum in the low half, minimum in the high half: max 5 and min 2 give 0x0000000200000005.
uint64_t par(const Extremos& e, int d) { return uint64_t{e.max[d]} | (uint64_t{e.min[d]} << 32); }

}  // namespace

extern "C" {

// Returns the position in `rec`, not the identifier; the first wins a tie. Records whose `mapa`
// entry is kNinguno are skipped, and -1 means no candidate was left.
int32_t punto_mas_cercano(const double (*rec)[4], uint32_t n, double x, double y, const uint32_t* ident,
                          const uint32_t* mapa) {
  int32_t mejor = -1;
  double d_mejor = 1e30;
  for (uint32_t i = 0; i < n; ++i) {
    if (mapa[ident[i]] == kNinguno) continue;
    const double dx = x - rec[i][1], dy = y - rec[i][2];
    const double d = dx * dx + dy * dy;
    if (d < d_mejor) d_mejor = d, mejor = static_cast<int32_t>(i);
  }
  return mejor;
}

uint64_t extremos_puntos(const double* xy, uint32_t n, uint32_t paso) {
  if (n <= 1) return 0;
  const Extremos e = busca_extremos(xy, n, paso);
  int mejor = 0;
  // Below any squared distance, so direction 0 is accepted even when all points coincide.
  double d_mejor = -1;
  for (int d = 0; d < 4; ++d) {
    double x1, y1, x2, y2;
    punto(xy, paso, e.max[d], x1, y1);
    punto(xy, paso, e.min[d], x2, y2);
    const double dist = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
    if (dist > d_mejor) d_mejor = dist, mejor = d;
  }
  return par(e, mejor);
}

// Compares projected spreads, where extremos_puntos compares real distances between the candidate
// pairs.
uint64_t extremos_puntos_diagonal(const double* xy, uint32_t n, uint32_t paso) {
  if (n <= 1) return 0;
  const Extremos e = busca_extremos(xy, n, paso);
  int mejor = 0;
  float s_mejor = 0;
  for (int d = 0; d < 4; ++d) {
    float s = e.vmax[d] - e.vmin[d];
    // For (0, 0) and (3, 3) the x + y spread is 6, scaled to about 4.24, which still beats 3 along
    // x.
    if (d % 2 == 1) s = s * kDiagonal;
    if (d == 0 || s > s_mejor) s_mejor = s, mejor = d;
  }
  return par(e, mejor);
}

// Larger eigenvalue of the symmetric matrix with diagonal a, b and off-diagonal c: (2, 2, 1) gives
// t = 4, disc = 4, result 3.
double autovalor_mayor_2x2(double a, double b, double c) {
  const double t = a + b;
  const double disc = t * t - 4 * (a * b - c * c);
  // Mathematically disc is (a - b)^2 + 4c^2, but rounding can push it just below zero and the root
  // would be NaN.
  return (t + std::sqrt(disc > 0 ? disc : 0)) / 2;
}

float autovalor_mayor_2x2_float(float a, float b, float c) {
  const float t = a + b;
  const float disc = t * t - 4 * (a * b - c * c);
  return (t + std::sqrt(disc > 0 ? disc : 0.0f)) / 2;
}

}  // extern "C"
