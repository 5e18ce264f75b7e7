// The final five-unknown adjustment of the relative orientation against
// Ceres on the same problem: the sum of squared coplanarity values
// v = b . ((R p1) x p2) over noisy pairs, the dominant base component fixed,
// from the same start. Both must reach the same minimum.
#include <ceres/ceres.h>
#include <ceres/rotation.h>
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <vector>

#include "orientacion_relativa.h"
#include "par_sintetico.h"

namespace {

constexpr double kRuido = 2e-5;  // units of c (3 um at c = 0.153 m)
// The adjustment accumulates its normal equations in single precision and
// stops once the squared corrections fall below 5e-8: it ends within 4e-10
// of Ceres's sum of squares (relative) and 5e-9 of its parameters (radians,
// base units) here (measured), against parameter noise of ~1e-4.
constexpr double kTolSuma = 1e-6;
constexpr double kTolParametros = 1e-7;

// v for R = R(aa) R0 (aa: angle-axis increment) and base b.
struct Coplanaridad {
  double p1[3], p2[3], R0[9];
  template <typename T>
  bool operator()(const T* b, const T* aa, T* v) const {
    T w0[3], w[3];
    for (int i = 0; i < 3; ++i) w0[i] = T(R0[3 * i] * p1[0] + R0[3 * i + 1] * p1[1] + R0[3 * i + 2] * p1[2]);
    ceres::AngleAxisRotatePoint(aa, w0, w);
    const T q[3] = {w[1] * p2[2] - w[2] * p2[1], w[2] * p2[0] - w[0] * p2[2], w[0] * p2[1] - w[1] * p2[0]};
    v[0] = b[0] * q[0] + b[1] * q[1] + b[2] * q[2];
    return true;
  }
};

double suma_cuadrados(const Eigen::Matrix3d& R, const Eigen::Vector3d& b, const std::vector<ParComun>& pares) {
  double s = 0;
  for (const ParComun& p : pares) {
    const Eigen::Vector3d q = (R * Eigen::Vector3d(p.x1, p.y1, -1)).cross(Eigen::Vector3d(p.x2, p.y2, -1));
    s += std::pow(b.dot(q), 2);
  }
  return s;
}

// The component the adjustment keeps fixed: the dominant one, ties to the later.
int fija(const double b[3]) {
  const double x = std::fabs(b[0]), y = std::fabs(b[1]), z = std::fabs(b[2]);
  if (x > y && x > z) return 0;
  return (y > z) ? 1 : 2;
}

TEST(CeresOrientacion, FinalAdjustmentSameMinimumAsCeres) {
  for (const CasoPar& c : kCasosPar) {
    SCOPED_TRACE(c.nombre);
    Escena s = escena_par(c, 40, 9, kRuido);
    const std::vector<ParComun> pares = pares_de(s);
    ASSERT_EQ(pares.size(), 40u);
    // Start: the direct solution turned away by a few milliradians.
    double o[12];
    orientacion_relativa_directa(pares.data(), 40, o);
    const Eigen::Matrix3d R0 = rotacion_opk(2e-3, -1e-3, 3e-3) * rotacion_de(o);
    for (int i = 0; i < 9; ++i) o[3 + i] = R0(i / 3, i % 3);
    const int k = fija(o);
    const Eigen::Vector3d b0(o[0], o[1], o[2]);
    double b[3] = {o[0], o[1], o[2]};
    double aa[3] = {0, 0, 0};

    const int32_t it = ajusta_orientacion_relativa(o, pares.data(), 40);
    ASSERT_GT(it, 0);
    EXPECT_EQ(o[k], b[k]);  // the fixed component stays as it was

    ceres::Problem problema;
    for (const ParComun& p : pares) {
      auto* f = new Coplanaridad{{p.x1, p.y1, -1}, {p.x2, p.y2, -1}, {}};
      for (int i = 0; i < 9; ++i) f->R0[i] = R0(i / 3, i % 3);
      problema.AddResidualBlock(new ceres::AutoDiffCostFunction<Coplanaridad, 1, 3, 3>(f), nullptr, b, aa);
    }
    problema.SetManifold(b, new ceres::SubsetManifold(3, {k}));
    ceres::Solver::Options op;
    op.linear_solver_type = ceres::DENSE_QR;
    op.function_tolerance = 1e-16;
    op.gradient_tolerance = 1e-20;
    op.parameter_tolerance = 1e-16;
    op.logging_type = ceres::SILENT;
    ceres::Solver::Summary res;
    ceres::Solve(op, &problema, &res);
    ASSERT_TRUE(res.IsSolutionUsable()) << res.BriefReport();
    double Rr[9];
    ceres::AngleAxisToRotationMatrix(aa, ceres::RowMajorAdapter3x3(Rr));
    Eigen::Matrix3d Rc;
    for (int i = 0; i < 9; ++i) Rc(i / 3, i % 3) = Rr[i];
    Rc = Rc * R0;
    const Eigen::Vector3d bc(b[0], b[1], b[2]), bo(o[0], o[1], o[2]);

    const double sc = suma_cuadrados(Rc, bc, pares), so = suma_cuadrados(rotacion_de(o), bo, pares);
    EXPECT_NEAR(so, sc, kTolSuma * sc);
    EXPECT_LT(Eigen::AngleAxisd(rotacion_de(o).transpose() * Rc).angle(), kTolParametros);
    EXPECT_LT((bo - bc).norm(), kTolParametros);
    // And the start was not already the minimum.
    EXPECT_GT(suma_cuadrados(R0, b0, pares), 2 * sc);
  }
}

}  // namespace
