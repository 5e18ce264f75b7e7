// Point-set geometry: documented cases, the extreme pair against extremes
// found with std::max_element/min_element on gridded data full of ties, and
// the eigenvalue against Eigen.
#include "geometria_puntos.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <random>
#include <vector>

namespace {

struct P { double x, y, z; };  // 24-byte records, x and y first

// The result packs two point indices: the low half is the point with the largest projection on the
// chosen direction, the high half the one with the smallest.
uint32_t bajo(uint64_t r) { return static_cast<uint32_t>(r); }
uint32_t alto(uint64_t r) { return static_cast<uint32_t>(r >> 32); }

TEST(GeometriaPuntos, DocumentedCases) {
  // Along y - x point 2 gives 10 and point 1 gives -10. Their squared distance of 200 beats the
  // 100 of the x and y pairs.
  const P tri[] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  uint64_t r = extremos_puntos(&tri[0].x, 3, sizeof(P));
  EXPECT_EQ(bajo(r), 2u);
  EXPECT_EQ(alto(r), 1u);
  r = extremos_puntos_diagonal(&tri[0].x, 3, sizeof(P));  // y - x spread 20 * 0.707 beats 10
  EXPECT_EQ(bajo(r), 2u);
  EXPECT_EQ(alto(r), 1u);
  const P dos[] = {{0, 0, 0}, {10, 1, 0}};
  r = extremos_puntos_diagonal(&dos[0].x, 2, sizeof(P));  // x spread 10 beats 11 * 0.707
  EXPECT_EQ(bajo(r), 1u);
  EXPECT_EQ(alto(r), 0u);
  // With fewer than two points both indices come back as 0, and a null pointer is accepted when
  // the count is 0.
  EXPECT_EQ(extremos_puntos(&tri[0].x, 1, sizeof(P)), 0u);
  EXPECT_EQ(extremos_puntos(nullptr, 0, sizeof(P)), 0u);
  EXPECT_EQ(extremos_puntos_diagonal(nullptr, 0, sizeof(P)), 0u);

  const double rec[][4] = {{0, 1, 1, 0}, {0, 5, 5, 0}, {0, 2, 2, 0}, {0, 2, 2, 0}, {0, 1e20, 0, 0}};
  // This maps each row to itself, so entry i of the last argument decides on row i, and ~0u there
  // rules the row out.
  const uint32_t ident[] = {0, 1, 2, 3, 4};
  const uint32_t todos[] = {0, 0, 0, 0, 0}, ninguno[] = {~0u, ~0u, ~0u, ~0u, ~0u};
  const uint32_t algunos[] = {~0u, 0, 0, 0, ~0u};
  EXPECT_EQ(punto_mas_cercano(rec, 5, 0, 0, ident, todos), 0);
  EXPECT_EQ(punto_mas_cercano(rec, 5, 0, 0, ident, ninguno), -1);
  EXPECT_EQ(punto_mas_cercano(rec, 5, 0, 0, ident, algunos), 2);  // tie with 3: the first stays
  const uint32_t lejano[] = {~0u, ~0u, ~0u, ~0u, 0};
  EXPECT_EQ(punto_mas_cercano(rec, 5, 0, 0, ident, lejano), -1);  // 1e40 is never taken
}

TEST(GeometriaPuntos, ExtremePairAgainstIndependentExtremes) {
  std::mt19937 rng(41);
  for (int ronda = 0; ronda < 300; ++ronda) {
    const uint32_t n = 2 + rng() % 30;
    std::vector<P> p(n);
    // Coordinates are whole numbers from -3 to 3, so ties are frequent, and their sums are exact
    // in float, so the ties are exact too.
    for (auto& q : p) q = {double(int(rng() % 7) - 3), double(int(rng() % 7) - 3), 0};
    std::vector<float> v[4];
    for (const auto& q : p) {
      const float x = float(q.x), y = float(q.y);
      // The order is x, x + y, y, y - x. Odd indices must stay the diagonals because the scaling
      // below tests d % 2, and the order also settles ties between directions.
      v[0].push_back(x), v[1].push_back(x + y), v[2].push_back(y), v[3].push_back(y - x);
    }
    uint32_t mx[4], mn[4];
    for (int d = 0; d < 4; ++d) {
      mx[d] = uint32_t(std::max_element(v[d].begin(), v[d].end()) - v[d].begin());  // first of the largest
      mn[d] = uint32_t(std::min_element(v[d].begin(), v[d].end()) - v[d].begin());
    }
    auto d2 = [&](int d) {
      const P &a = p[mx[d]], &b = p[mn[d]];
      return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    // The two routines rank directions differently: one by the true distance between the pair, the
    // other by the spread of the projections. Both start from x and change only on a strictly
    // larger value, so the earlier direction wins a tie.
    int mejor = 0, mejor_diag = 0;
    for (int d = 1; d < 4; ++d) {
      if (d2(d) > d2(mejor)) mejor = d;
      // The factor, about 1/sqrt(2), turns a spread of x + y or y - x into a length: 20 becomes
      // 14.14, comparable with an x or y spread.
      const float s = (v[d][mx[d]] - v[d][mn[d]]) * (d % 2 ? 0.707107f : 1.0f);
      const float sm = (v[mejor_diag][mx[mejor_diag]] - v[mejor_diag][mn[mejor_diag]]) * (mejor_diag % 2 ? 0.707107f : 1.0f);
      if (s > sm) mejor_diag = d;
    }
    SCOPED_TRACE(ronda);
    const uint64_t r = extremos_puntos(&p[0].x, n, sizeof(P));
    EXPECT_EQ(bajo(r), mx[mejor]);
    EXPECT_EQ(alto(r), mn[mejor]);
    const uint64_t rd = extremos_puntos_diagonal(&p[0].x, n, sizeof(P));
    EXPECT_EQ(bajo(rd), mx[mejor_diag]);
    EXPECT_EQ(alto(rd), mn[mejor_diag]);
  }
}

TEST(GeometriaPuntos, LargerEigenvalue) {
  std::mt19937 rng(43);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int n = 0; n < 200; ++n) {
    // Every tenth matrix is diagonal, where the larger eigenvalue is simply the larger of a and b.
    const double a = u(rng), b = u(rng), c = n % 10 ? u(rng) : 0;
    Eigen::Matrix2d m;
    m << a, c, c, b;
    // Eigen sorts the eigenvalues in increasing order, so index 1 is the larger.
    const double ref = Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d>(m).eigenvalues()[1];
    EXPECT_NEAR(autovalor_mayor_2x2(a, b, c), ref, 1e-12);
    EXPECT_NEAR(autovalor_mayor_2x2_float(float(a), float(b), float(c)), ref, 1e-5);
  }
  EXPECT_EQ(autovalor_mayor_2x2(2, 2, 0), 2.0);  // equal eigenvalues: the root of 0
}

}  // namespace
