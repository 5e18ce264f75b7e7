// Tests of the angle extractors: omega-phi-kappa round trips over a grid that
// includes phi near and at +-90 degrees, the code-24 vector, and the
// quarter/half-turn offsets of mounting matrices.
#include <gtest/gtest.h>

#include "BV2D3D.h"
#include "ayuda_geometria.h"

using namespace prueba;

namespace {

// Round trips: acos/atan2 of products of a few roundings, about 1e-15 rad;
// near phi = 90 degrees the individual omega and kappa lose accuracy as
// 1/cos(phi) but the matrix they build does not.
constexpr double kTolMatriz = 1e-14;
constexpr double kTolAngulo = 1e-13;

Mat wpk(double w, double p, double k) { return mul(Rz(k), Ry(p), Rx(w)); }

TEST(AngulosMatriz, OmegaPhiKappaRoundTripOverAGrid) {
  // Fixed grid, phi dense near +-90 degrees (the second branch starts at
  // |sin phi| = 0.9, about 64 degrees).
  const double phis[] = {-kPi / 2, -kPi / 2 + 1e-9, -1.5, -1.2, -1.1197, -0.5, 0, 0.3, 1.1197,
                         1.2, 1.5, kPi / 2 - 1e-7, kPi / 2 - 1e-12, kPi / 2};
  int n = 0;
  for (double p : phis)
    for (double w = -kPi; w < kPi; w += 0.37)
      for (double k = -kPi; k < kPi; k += 0.41) {
        SCOPED_TRACE(testing::Message() << w << " " << p << " " << k);
        const Mat R = wpk(w, p, k);
        double a[3];
        ASSERT_EQ(a, Gmatriz_ωφκ_seg(a, R.data()));
        ASSERT_LT(difmax(wpk(a[0], a[1], a[2]), R), kTolMatriz);
        ASSERT_GE(a[0], -kPi);
        ASSERT_LT(a[0], kPi);
        ASSERT_GE(a[2], -kPi);
        ASSERT_LT(a[2], kPi);
        if (std::fabs(p) < 1.5) {
          ASSERT_NEAR(a[0], w, kTolAngulo);
          ASSERT_NEAR(a[1], p, kTolAngulo);
          ASSERT_NEAR(a[2], k, kTolAngulo);
        }
        ++n;
      }
  EXPECT_GT(n, 3000);
}

TEST(AngulosMatriz, EdgeCasesOfTheExtractor) {
  double a[3];
  const Mat I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Gmatriz_ωφκ_seg(a, I.data());
  EXPECT_EQ(0, std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]));
  // Through the near-90-degree branch (sin 1.5 > 0.9).
  const double sc[6] = {std::sin(0.3), std::cos(0.3), std::sin(1.5), std::cos(1.5), std::sin(-0.2), std::cos(-0.2)};
  Mat R;
  MatrizRotGT_ωφκ(sc, R.data());
  Gmatriz_ωφκ_seg(a, R.data());
  EXPECT_NEAR(a[0], 0.3, 1e-14);
  EXPECT_NEAR(a[1], 1.5, 1e-14);
  EXPECT_NEAR(a[2], -0.2, 1e-14);
  // Exactly 90 degrees: omega = 0, kappa = kappa - omega of the builder.
  Mat G = {0, 0, 0, 0, 0, 0, -1, 0, 0};
  const double w = 0.4, k = 1.1;
  G[1] = std::sin(w - k);  // columns of Rz(k) Ry(90) Rx(w)
  G[2] = std::cos(w - k);
  G[4] = std::cos(w - k);
  G[5] = -std::sin(w - k);
  Gmatriz_ωφκ_seg(a, G.data());
  EXPECT_EQ(0, a[0]);
  EXPECT_DOUBLE_EQ(a[1], kPi / 2);
  EXPECT_NEAR(a[2], k - w, 1e-15);
}

TEST(AngulosMatriz, Code24VectorRoundTrip) {
  std::mt19937_64 rng(24);
  for (int i = 0; i < 300; ++i) {
    const Mat R = rotacion_aleatoria(rng);
    double v[3];
    ASSERT_EQ(v, Gmatriz_24_seg(v, R.data()));
    Mat B;
    MatrizRot_24(v, B.data());
    ASSERT_LT(difmax(B, R), 1e-13);
  }
  const Mat Rz90 = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  double v[3];
  Gmatriz_24_seg(v, Rz90.data());
  EXPECT_NEAR(v[2], std::sqrt(2.0), 1e-15);
  const Mat Rz180 = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  Gmatriz_24_seg(v, Rz180.data());
  EXPECT_EQ(2, v[2]);
  EXPECT_EQ(0, v[0]);
  EXPECT_EQ(0, v[1]);
}

// Mended: exact half turns about axes with mixed signs come back as the same
// rotation (a half turn about n equals one about -n).
TEST(AngulosMatriz, Code24HalfTurnsAboutMixedAxes) {
  const double ejes[][3] = {{1, -1, 0}, {1, 1, -1}, {-2, 1, 0.5}, {0, 1, -3}, {1, 0, 0}};
  for (const auto& e : ejes) {
    SCOPED_TRACE(testing::Message() << e[0] << " " << e[1] << " " << e[2]);
    const Eigen::Vector3d n = Eigen::Vector3d(e[0], e[1], e[2]).normalized();
    const Mat R = de_eigen(Eigen::AngleAxisd(kPi, n).toRotationMatrix());
    double v[3];
    Gmatriz_24_seg(v, R.data());
    Mat B;
    MatrizRot_24(v, B.data());
    // At a half turn the scalar part sqrt(1 - |v|^2/4) turns a rounding of
    // |v|^2 into its square root: about sqrt(DBL_EPSILON). A wrong sign
    // would miss by order 1.
    EXPECT_LT(difmax(B, R), 1e-7);
  }
}

double* extractor_ajeno(double a[3], const double R[9]) {
  // Not the kernel's extractor: returns R0, R1, R6 to show what it saw.
  a[0] = R[0];
  a[1] = R[1];
  a[2] = R[6];
  return a;
}

TEST(AngulosMatriz, OffsetOfQuarterAndHalfTurns) {
  const Mat Rz90 = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  const Mat Rz180 = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  double a[3];
  uint32_t code = 99;
  Getoffset_matriz(a, Rz90.data(), Gmatriz_ωφκ_seg, &code);
  EXPECT_EQ(1u, code);
  EXPECT_LT(difmax(a, Mat{}.data(), 3), 1e-15);
  Getoffset_matriz(a, Rz180.data(), Gmatriz_ωφκ_seg, &code);
  EXPECT_EQ(2u, code);
  EXPECT_LT(difmax(a, Mat{}.data(), 3), 1e-15);
  // Rz(2.5) Ry(90 degrees) with R0 = R3 = 0: only the kernel's own rule
  // takes off a half turn here, so this program (position independent) is
  // recognised as passing the kernel's extractor.
  const Mat G = mul(Rz(2.5), Mat{0, 0, 1, 0, 1, 0, -1, 0, 0});
  ASSERT_EQ(0, G[0]);
  ASSERT_EQ(0, G[3]);
  Getoffset_matriz(a, G.data(), Gmatriz_ωφκ_seg, &code);
  EXPECT_EQ(2u, code);
  const Mat I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Getoffset_matriz(a, I.data(), extractor_ajeno, &code);
  EXPECT_EQ(0u, code);
  EXPECT_EQ(1, a[0]);

  // Property: builder(a) Rz(code x 90 degrees) equals R, for mounting
  // matrices near any of the four quarter turns, with either extractor kind.
  std::mt19937_64 rng(90);
  std::uniform_real_distribution<double> peq(-0.3, 0.3);
  for (int i = 0; i < 400; ++i) {
    const Mat R = mul(wpk(peq(rng), peq(rng), peq(rng)), Rz((i % 4) * kPi / 2 + peq(rng)));
    Getoffset_matriz(a, R.data(), Gmatriz_ωφκ_seg, &code);
    ASSERT_LE(code, 3u);
    ASSERT_LT(difmax(mul(wpk(a[0], a[1], a[2]), Rz(code * kPi / 2)), R), 1e-14);
    ASSERT_LE(std::fabs(a[2]), kPi / 2 + 1e-15);
    // Mended: another extractor sees a proper rotation, R Rz(-code 90).
    double b[3];
    uint32_t code2 = 99;
    auto ext = [](double o[3], const double M[9]) -> double* { return Gmatriz_ωφκ_seg(o, M); };
    Getoffset_matriz(b, R.data(), static_cast<ExtractorAngulos>(ext), &code2);
    ASSERT_LE(code2, 3u);
    ASSERT_LT(difmax(mul(wpk(b[0], b[1], b[2]), Rz(code2 * kPi / 2)), R), 1e-14);
  }
}

}  // namespace
