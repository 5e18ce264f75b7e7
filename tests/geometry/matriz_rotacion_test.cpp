// Tests of the rotation builders, the single-precision increment, the
// orthonormal repair and the symmetric 3x3 inverse, against products of
// elementary rotations and against Eigen.
#include <gtest/gtest.h>

#include <cfloat>

#include "BV2D3D.h"
#include "ayuda_geometria.h"

using namespace prueba;

namespace {

// Double builders evaluate a few products of sines and cosines: a handful
// of ulps of 1.
constexpr double kTolMatriz = 1e-15 * 8;
// Float Cayley matrix: each element is a few float operations on values
// of order 1, so a few FLT_EPSILON.
constexpr double kTolMatrizFl = 4 * FLT_EPSILON;

// Angle triples (omega, phi, kappa), radians: ordinary, negative, near and
// at the +-90 degrees of phi, beyond 90 degrees of omega and kappa.
const double kTernas[][3] = {
    {0, 0, 0},        {0.3, -0.2, 1.1},  {-1.2, 0.7, -2.9}, {3.0, 1.5, -0.2},
    {0.1, -1.5, 2.0}, {2.5, 1.2, 3.1},   {-3.1, -0.4, 0.5}, {0.2, kPi / 2, 0.4},
    {1.0, -kPi / 2, -0.3}, {kPi - 1e-9, 1e-9, -kPi + 1e-9},
};

Mat wpk(const double a[3]) { return mul(Rz(a[2]), Ry(a[1]), Rx(a[0])); }

TEST(MatrizRotacion, BuildersMatchElementaryProducts) {
  for (const auto& a : kTernas) {
    SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
    const double sc[6] = {std::sin(a[0]), std::cos(a[0]), std::sin(a[1]),
                          std::cos(a[1]), std::sin(a[2]), std::cos(a[2])};
    Mat R;
    MatrizRotGT_ωφκ(sc, R.data());
    EXPECT_LT(difmax(R, wpk(a)), kTolMatriz);
    EXPECT_DOUBLE_EQ(R[6], -std::sin(a[1]));

    const Mat kwp = mul(Ry(a[1]), Rx(a[0]), Rz(a[2]));
    double sc2[6];
    std::copy(sc, sc + 6, sc2);
    MatrizRotGT_κωφ(sc2, R.data());
    EXPECT_LT(difmax(R, kwp), kTolMatriz);
    const double reordenado[6] = {sc[4], sc[5], sc[0], sc[1], sc[2], sc[3]};
    EXPECT_EQ(0, difmax(sc2, reordenado, 6));

    double b[3] = {a[0], a[1], a[2]};
    MatrizRot_κωφ(b, R.data());
    EXPECT_LT(difmax(R, kwp), kTolMatriz);
    const double b_esperado[3] = {a[2], a[0], a[1]};
    EXPECT_EQ(0, difmax(b, b_esperado, 3));

    // kappa1 = omega of the triple, omega = phi, kappa2 = kappa.
    const double kk[6] = {sc[0], sc[1], sc[2], sc[3], sc[4], sc[5]};
    MatrizRotGT_κwκ(kk, R.data());
    EXPECT_LT(difmax(R, mul(Rz(a[2]), Rx(a[1]), Rz(a[0]))), kTolMatriz);
    EXPECT_LT(error_ortonormal(R.data()), kTolMatriz);
    EXPECT_NEAR(eig(R.data()).determinant(), 1.0, kTolMatriz);
  }
}

TEST(MatrizRotacion, ReorderingBuildersChangeTheSecondCall) {
  double a[3] = {0.3, -0.2, 1.1};
  Mat R1, R2;
  MatrizRot_κωφ(a, R1.data());
  MatrizRot_κωφ(a, R2.data());
  EXPECT_GT(difmax(R1, R2), 0.1);
}

// Rotation by theta about unit axis n in the four parametrisations, against
// Eigen's AngleAxis; each builder leaves sin(theta) n behind.
TEST(MatrizRotacion, ParameterCodesMatchAngleAxis) {
  std::mt19937_64 rng(20261227);
  std::uniform_real_distribution<double> ang(1e-3, kPi - 1e-3);
  for (int k = 0; k < 200; ++k) {
    Eigen::Vector3d n = Eigen::Vector3d::Random().normalized();
    const double th = ang(rng);
    SCOPED_TRACE(testing::Message() << "theta " << th);
    const Mat ref = de_eigen(Eigen::AngleAxisd(th, n).toRotationMatrix());
    const Eigen::Vector3d sn = std::sin(th) * n;
    Mat R;
    double v20[3] = {th * n[0], th * n[1], th * n[2]};
    MatrizRot_20(v20, R.data());
    ASSERT_LT(difmax(R, ref), kTolMatriz);
    ASSERT_LT(difmax(v20, sn.data(), 3), kTolMatriz);
    const double h = 2 * std::sin(th / 2);
    double v24[3] = {h * n[0], h * n[1], h * n[2]};
    MatrizRot_24(v24, R.data());
    // The scalar part cos(theta/2) comes from 1 - |v|^2/4, whose rounding
    // grows as 1/cos(theta/2) towards the half turn.
    const double tol24 = kTolMatriz / std::cos(th / 2);
    ASSERT_LT(difmax(R, ref), tol24);
    ASSERT_LT(difmax(v24, sn.data(), 3), tol24);
    const double t = 2 * std::tan(th / 2);
    double g[3] = {t * n[0], t * n[1], t * n[2]};
    MatrizRot_26(g, R.data());
    ASSERT_LT(difmax(R, ref), kTolMatriz * 4);
    ASSERT_LT(difmax(g, sn.data(), 3), kTolMatriz * 4);
    // Code 28: the quaternion (k/2, s1, s2, s3) with s_i = sin(a_i/2).
    const Eigen::Quaterniond q(Eigen::AngleAxisd(th, n));
    if (q.w() < 0) continue;
    const double a28[3] = {2 * std::asin(q.x()), 2 * std::asin(q.y()), 2 * std::asin(q.z())};
    MatrizRot_28(a28, R.data());
    ASSERT_LT(difmax(R, ref), kTolMatriz * 4);
  }
}

TEST(MatrizRotacion, EdgeCasesOfTheVectorCodes) {
  const Mat I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const Mat Rz90 = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  Mat R;
  double g[3] = {0, 0, 0};
  MatrizRot_26(g, R.data());
  EXPECT_EQ(0, difmax(R, I));
  EXPECT_EQ(0, g[0] + g[1] + g[2]);
  double g2[3] = {0, 0, 2};
  MatrizRot_26(g2, R.data());
  EXPECT_LT(difmax(R, Rz90), kTolMatriz);
  EXPECT_LT(std::fabs(g2[2] - 1), kTolMatriz);
  double v[3] = {0, 0, std::sqrt(2.0)};
  MatrizRot_24(v, R.data());
  EXPECT_LT(difmax(R, Rz90), kTolMatriz);
  EXPECT_LT(std::fabs(v[2] - 1), kTolMatriz);
  // Mended: the zero rotation vector is the identity, not NaN.
  double z[3] = {0, 0, 0};
  MatrizRot_20(z, R.data());
  EXPECT_EQ(0, difmax(R, I));
  // Mended: a half-turn vector a rounding longer than 2 still gives the
  // half turn (scalar part clamped at 0).
  double h[3] = {0, 0, 2 * (1 + DBL_EPSILON)};
  MatrizRot_24(h, R.data());
  EXPECT_LT(difmax(R, mul(Rz90, Rz90)), 1e-14);
  EXPECT_TRUE(std::isfinite(h[2]));
}

TEST(MatrizRotacion, FloatIncrementsMatchTheDoubleCayley) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<float> u(-1.5f, 1.5f);
  for (int k = 0; k < 100; ++k) {
    float g[3] = {u(rng), u(rng), u(rng)};
    const float n2 = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
    double gd[3] = {g[0], g[1], g[2]};
    float gf[3] = {g[0], g[1], g[2]};
    Mat Rd;
    double Rdf[9];
    float Rf[9];
    MatrizRot_26(gd, Rd.data());
    // The returned value is the squared length of the vector passed in.
    ASSERT_EQ(n2, MatrizDeltafl_dbl(g, Rdf));
    ASSERT_EQ(n2, MatrizDeltafl_fl(gf, Rf));
    ASSERT_LT(difmax(Rdf, Rd.data()), kTolMatrizFl);
    ASSERT_LT(difmax(Rf, Rd.data()), kTolMatrizFl);
    ASSERT_LT(difmax(g, gd, 3), kTolMatrizFl);
    ASSERT_LT(difmax(gf, gd, 3), kTolMatrizFl);
  }
}

TEST(MatrizRotacion, DeltaDblFormsElementsInDoubleFromFloatTerms) {
  // 1 - d(gy^2 + gz^2) in double keeps digits that a float subtraction
  // drops: with a tiny increment the diagonal differs from 1 in double.
  float g[3] = {0, 1e-4f, 0};
  const float gy2 = g[1] * g[1];
  const float d = 1.0f / (gy2 / 2 + 2);
  const float termino = d * gy2;
  double R[9];
  MatrizDeltafl_dbl(g, R);
  EXPECT_NE(R[0], 1.0);
  EXPECT_EQ(R[0], 1.0 - double(termino));
  float Rf[9];
  float g2[3] = {0, 1e-4f, 0};
  MatrizDeltafl_fl(g2, Rf);
  EXPECT_EQ(Rf[0], 1.0f);
}

TEST(MatrizRotacion, ConvierteEnRRepairsNearRotations) {
  std::mt19937_64 rng(11);
  std::normal_distribution<double> ruido(0, 1e-4);
  for (int k = 0; k < 100; ++k) {
    const Mat R = rotacion_aleatoria(rng);
    Mat M = R;
    convierte_en_R_dbl(M.data());
    ASSERT_LT(difmax(M, R), 1e-15 * 8);  // an exact rotation stays
    for (double& x : M) x += ruido(rng);
    // Polar factor of the perturbed matrix (nearest rotation) by SVD.
    Eigen::JacobiSVD<Eigen::Matrix3d> svd(eig(M.data()), Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Mat polar = de_eigen(svd.matrixU() * svd.matrixV().transpose());
    convierte_en_R_dbl(M.data());
    ASSERT_LT(error_ortonormal(M.data()), 1e-14);
    ASSERT_NEAR(eig(M.data()).determinant(), 1.0, 1e-14);
    // Gram-Schmidt is not the polar factor, but within the perturbation.
    ASSERT_LT(difmax(M, polar), 1e-3);
    float Mf[9];
    for (int i = 0; i < 9; ++i) Mf[i] = float(R[i] + ruido(rng));
    convierte_en_R_fl(Mf);
    ASSERT_LT(error_ortonormal(Mf), 8 * FLT_EPSILON);
  }
  // One reflected line becomes a right-handed rotation.
  Mat F = {1, 0, 0, 0, 1, 0, 0, 0, -1};
  convierte_en_R_dbl(F.data());
  EXPECT_NEAR(eig(F.data()).determinant(), 1.0, 1e-15);
}

TEST(MatrizRotacion, InverseOfSymmetric3x3IgnoresTheLowerTriangle) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int k = 0; k < 100; ++k) {
    Eigen::Matrix3d A;
    for (int i = 0; i < 9; ++i) A(i / 3, i % 3) = u(rng);
    const Eigen::Matrix3d S = A * A.transpose() + 0.1 * Eigen::Matrix3d::Identity();
    const Eigen::Matrix3d inv = S.inverse();
    double m[9];
    float mf[9];
    for (int i = 0; i < 9; ++i) m[i] = S(i / 3, i % 3);
    m[3] = m[6] = m[7] = 1e300;  // garbage below the diagonal
    for (int i = 0; i < 9; ++i) mf[i] = float(m[i]);
    BVinvsim3_dbl(m);
    BVinvsim3_fl(mf);
    const double cond = S.norm() * inv.norm();
    ASSERT_LT(difmax(m, de_eigen(inv).data()), 1e-14 * cond * inv.norm());
    ASSERT_LT(difmax(mf, de_eigen(inv).data()), 16 * FLT_EPSILON * cond * inv.norm());
    ASSERT_EQ(m[1], m[3]);
    ASSERT_EQ(m[2], m[6]);
    ASSERT_EQ(m[5], m[7]);
  }
}

}  // namespace
