// Tests of the shared singular-pivot rule (BVpivote_singular_dbl/_fl): one
// table with the boundary, signs, zeros and non-finite values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BVmatrices.h"

namespace {

// Checks row by row that a pivot passes (0) only when it and the diagonal are finite and it
// exceeds a relative threshold times |diagonal|, in double and then in float, whose threshold is
// coarser.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct CasoPivote {
  double pivote, diagonal;
  int esperado;
};

TEST(PivoteSingular, TablaDouble) {
  const double u = kUmbralPivoteRelativo;
  // Equality counts as singular: u * 1e6 against 1e6 gives 1, and 1 % more gives 0. No absolute
  // floor applies: 1e-300 passes over a zero diagonal, and 1e-200 fails against 1e-180 (ratio
  // 1e-20) but passes against 1e-189 (ratio 1e-11).
  const CasoPivote casos[] = {
      {1.0, 1.0, 0},          {0.0, 1.0, 1},         {-1.0, 1.0, 1},        {-0.0, 1.0, 1},
      {kNaN, 1.0, 1},         {1.0, kNaN, 1},        {kInf, 1.0, 1},        {1.0, kInf, 1},
      {-kInf, 1.0, 1},        {u, 1.0, 1},           {u * 1.01, 1.0, 0},    {u * 0.99, 1.0, 1},
      {u * 1e6, 1e6, 1},      {u * 1e6 * 1.01, 1e6, 0},
      {1e-300, 0.0, 0},       {0.5, -1.0, 0},        {u * 0.5, -1.0, 1},   // |diagonal| counts
      {1e-200, 1e-180, 1},    {1e-200, 1e-189, 0},
  };
  for (const auto& c : casos) {
    // Names the failing row, since EXPECT_EQ lets the loop go on.
    SCOPED_TRACE(testing::Message() << "pivote " << c.pivote << " diagonal " << c.diagonal);
    EXPECT_EQ(BVpivote_singular_dbl(c.pivote, c.diagonal), c.esperado);
  }
}

TEST(PivoteSingular, TablaFloat) {
  const float u = kUmbralPivoteRelativoFl;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct {
    float pivote, diagonal;
    int esperado;
  } casos[] = {
      {1.0f, 1.0f, 0}, {0.0f, 1.0f, 1},       {-1.0f, 1.0f, 1},      {nan, 1.0f, 1},
      {1.0f, nan, 1},  {inf, 1.0f, 1},        {u, 1.0f, 1},          {u * 1.01f, 1.0f, 0},
      {u * 0.99f, 1.0f, 1}, {1e-30f, 0.0f, 0},
      // A pivot the double rule accepts can be singular for the float rule.
      {1e-7f, 1.0f, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << "pivote " << c.pivote << " diagonal " << c.diagonal);
    EXPECT_EQ(BVpivote_singular_fl(c.pivote, c.diagonal), c.esperado);
  }
  // Same pair as the last float row, which expects 1, so the two thresholds must lie on either
  // side of 1e-7.
  EXPECT_EQ(BVpivote_singular_dbl(1e-7, 1.0), 0);
}

}  // namespace
