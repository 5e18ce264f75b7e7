// The relative orientation of a photo pair against OpenCV's calib3d on the
// same points: the direct solution (8 and more points, and the three 7-point
// candidates) and fotfot, exact and with noise, on synthetic pairs with known
// truth (tilts up to 0.5 rad, bases with every component non-zero).
//
// Frame mapping between the two conventions. Ours: image vector
// u = R (X - C), ray p = (x, y, -1) with x = -u1/u3, y = -u2/u3, points in
// front have u3 < 0; photograph 1 at the origin with R = I, b = R C2,
// p2^T [b]x R p1 = 0. OpenCV: camera point Xc = Rcv Xw + tcv, looking along
// +z, normalised point (Xc1/Xc3, Xc2/Xc3). With F = diag(1, -1, -1) (a half
// turn about x, F = F^T = F^-1, det F = 1) put Xc = F u and Xw = F X:
//   Xc = F R F (F X) - F R C   =>   Rcv = F R F,  tcv = -F b;
//   normalised point = (u1/-u3, -u2/-u3) = (x, -y);
//   Ecv = [tcv]x Rcv = -F [b]x F F R F = -F E F   (since [F v]x = F [v]x F).
// recoverPose returns a unit tcv whose sign puts the points in front, so
// -F tcv is b / |b| with the true sign; our b is scaled by its dominant
// component and its sign is arbitrary until fotfot fixes it.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstring>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <vector>

#include "orientacion_relativa.h"
#include "par_sintetico.h"
#include "relorient.h"
#include "verifica_modelo.h"

namespace {

// Exact data: our direct solution agrees with the truth to the rounding of
// the 9x9 elimination (measured <= 2e-11 rad on these scenes).
constexpr double kTolExacta = 1e-9;
// The iterative path ends in the single-precision five-unknown adjustment.
constexpr double kTolIterativa = 1e-6;
// OpenCV's five-point polynomial solver on exact data: measured up to 3e-7
// on the base direction with 8 points.
constexpr double kTolOpenCV5 = 1e-6;
// The noisy pairs carry 2e-5 (3 um at c = 0.153 m) on every coordinate.
// Over 60 points our least-squares solutions stay within 4e-4 rad of the
// truth (measured); OpenCV's comes from one RANSAC sample of five points
// with no refinement over all points, up to 1e-3 (measured).
constexpr double kRuido = 2e-5;
constexpr double kTolRuido = 1e-3;
constexpr double kTolRuidoOpenCV = 3e-3;
// OpenCV's 7-point solutions satisfy their own seven constraints and
// det = 0 only to ~3e-8 (measured; ours to 1e-14), which moves a solution
// near a double root by up to 1e-4 (unit Frobenius norm).
constexpr double kTolOpenCV7 = 3e-4;
constexpr double kTolRestricciones = 1e-12;
// OpenCV's E from one RANSAC sample is an exact essential matrix, ours too
// once rebuilt from R and b: decomposing the same matrix agrees to rounding.
constexpr double kTolMismaE = 1e-10;

const Eigen::Matrix3d kF = Eigen::Vector3d(1, -1, -1).asDiagonal();

struct Puntos {
  std::vector<ParComun> pares;     // ours, units of c
  std::vector<cv::Point2d> p1, p2;  // OpenCV normalised points
};

Puntos puntos_de(Escena& s) {
  Puntos r;
  r.pares = pares_de(s);
  EXPECT_EQ(r.pares.size(), s.foto(0)->n_observaciones);
  for (const ParComun& p : r.pares) {
    r.p1.emplace_back(p.x1, -p.y1);
    r.p2.emplace_back(p.x2, -p.y2);
  }
  return r;
}

Eigen::Matrix3d a_eigen(const cv::Mat& m) {
  Eigen::Matrix3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i, j) = m.at<double>(i, j);
  return r;
}

cv::Mat a_cv(const Eigen::Matrix3d& m) {
  cv::Mat r(3, 3, CV_64F);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.at<double>(i, j) = m(i, j);
  return r;
}

double angulo(const Eigen::Matrix3d& A, const Eigen::Matrix3d& B) {
  return Eigen::AngleAxisd(A.transpose() * B).angle();
}

// Angle between directions; con_signo = false compares up to the sign of b.
double angulo_direccion(const Eigen::Vector3d& a, const Eigen::Vector3d& b, bool con_signo) {
  double d = a.dot(b);
  return std::atan2(a.cross(b).norm(), con_signo ? d : std::fabs(d));
}

// OpenCV's pose in our frame: R = F Rcv F, unit base b = -F tcv.
struct Pose {
  Eigen::Matrix3d R;
  Eigen::Vector3d b;
  int delante;  // points recoverPose found in front of both cameras
};

Pose pose_de(const cv::Mat& E, const Puntos& p) {
  cv::Mat Rcv, tcv;
  Pose r;
  r.delante = cv::recoverPose(E, p.p1, p.p2, cv::Mat::eye(3, 3, CV_64F), Rcv, tcv);
  r.R = kF * a_eigen(Rcv) * kF;
  r.b = -kF * Eigen::Vector3d(tcv.at<double>(0), tcv.at<double>(1), tcv.at<double>(2));
  return r;
}

Pose pose_opencv(const Puntos& p, double umbral) {
  cv::Mat E = cv::findEssentialMat(p.p1, p.p2, cv::Mat::eye(3, 3, CV_64F), cv::RANSAC, 0.999, umbral);
  EXPECT_EQ(E.rows, 3);
  return pose_de(E.rowRange(0, 3), p);
}

// Our orientation as OpenCV's essential matrix: Ecv ~ F [b]x R F.
cv::Mat esencial_cv(const Eigen::Matrix3d& R, const Eigen::Vector3d& b) {
  Eigen::Matrix3d bx;
  bx << 0, -b.z(), b.y(), b.z(), 0, -b.x(), -b.y(), b.x(), 0;
  return a_cv(kF * bx * R * kF);
}

TEST(OpenCVDirecta, EssentialMatrixAndPoseAgree) {
  for (const CasoPar& c : kCasosPar) {
    for (double sigma : {0.0, kRuido}) {
      for (uint32_t n : {8u, 20u, 60u}) {
        if (sigma > 0 && n < 60) continue;  // noise needs redundancy to mean anything
        SCOPED_TRACE(testing::Message() << c.nombre << " n=" << n << " sigma=" << sigma);
        Escena s = escena_par(c, n, 3 + n, sigma);
        Puntos p = puntos_de(s);
        const double tol = sigma > 0 ? kTolRuido : kTolExacta;
        const double tol_cv = sigma > 0 ? kTolRuidoOpenCV : kTolOpenCV5;
        const Eigen::Matrix3d Rv = c.R();
        const Eigen::Vector3d bv = (Rv * c.C).normalized();

        double o[12];
        EXPECT_EQ(orientacion_relativa_directa(p.pares.data(), n, o), 0);
        const Eigen::Matrix3d R = rotacion_de(o);
        const Eigen::Vector3d b(o[0], o[1], o[2]);

        Pose cvp = pose_opencv(p, sigma > 0 ? 3 * sigma : 1e-7);
        EXPECT_EQ(cvp.delante, static_cast<int>(n));
        EXPECT_LT(angulo(cvp.R, Rv), tol_cv);
        EXPECT_LT(angulo_direccion(cvp.b, bv, true), tol_cv);
        EXPECT_LT(angulo(R, Rv), tol);
        EXPECT_LT(angulo_direccion(b, bv, false), tol);
        EXPECT_LT(angulo(R, cvp.R), tol_cv);
        EXPECT_LT(angulo_direccion(b, cvp.b, false), tol_cv);

        // recoverPose on our own (R, b): the same rotation, and the sign of
        // the base that puts the points in front is the true one.
        Pose mia = pose_de(esencial_cv(R, b), p);
        EXPECT_EQ(mia.delante, static_cast<int>(n));
        EXPECT_LT(angulo(mia.R, R), kTolMismaE);
        EXPECT_LT(angulo_direccion(mia.b, b.normalized(), false), kTolMismaE);
        EXPECT_LT(angulo_direccion(mia.b, bv, true), tol);
      }
    }
  }
}

// The 7-point candidates E_k = l_k A + B built from the kernel and the cubic
// of the direct solution, in its order (A the null vector of larger |det|).
struct Candidatos {
  Eigen::Matrix3d E[3];
  int reales;  // distinct real roots of the cubic
};

Candidatos candidatos_7(const std::vector<ParComun>& pares) {
  double N[45] = {};
  for (const ParComun& q : pares) {
    const double r[9] = {q.x2 * q.x1, q.x2 * q.y1, -q.x2, q.y2 * q.x1, q.y2 * q.y1, -q.y2, -q.x1, -q.y1, 1};
    for (int i = 0, k = 0; i < 9; ++i)
      for (int j = i; j < 9; ++j) N[k++] += r[i] * r[j];
  }
  double F1[9], F2[9];
  nucleo_7_puntos(N, F1, F2);
  const double d1 = determinante_3x3(F1), d2 = determinante_3x3(F2);
  const double* A = std::fabs(d1) >= std::fabs(d2) ? F1 : F2;
  const double* B = A == F1 ? F2 : F1;
  const double dA = determinante_3x3(A), dB = determinante_3x3(B);
  double cA[9], cB[9];
  cofactores_3x3(A, cA);
  cofactores_3x3(B, cB);
  double h = 0, f = 0;
  for (int i = 0; i < 9; ++i) {
    h += cA[i] * B[i];
    f += A[i] * cB[i];
  }
  h /= dA;
  f /= dA;
  const double g = dB / dA;
  double l[3];
  raices_cubica_reducida(f - h * h / 3, g - h * f / 3 + 2 * h * h * h / 27, l);
  Candidatos c;
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 9; ++i) c.E[k](i / 3, i % 3) = (l[k] - h / 3) * A[i] + B[i];
  // One real root gives -t/2 twice (the real part of the complex pair).
  const double disc = std::pow((g - h * f / 3 + 2 * h * h * h / 27) / 2, 2) + std::pow((f - h * h / 3) / 3, 3);
  c.reales = disc > 0 ? 1 : 3;
  return c;
}

Eigen::Matrix3d unitaria(const Eigen::Matrix3d& m) { return m / m.norm(); }

// Distance of two matrices up to scale and sign.
double distancia_escala(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b) {
  Eigen::Matrix3d ua = unitaria(a), ub = unitaria(b);
  return std::min((ua - ub).norm(), (ua + ub).norm());
}

TEST(OpenCVDirecta, SevenPointCandidatesMatchFundamental7Point) {
  int con_tres = 0, con_una = 0;
  for (const CasoPar& c : kCasosPar) {
    for (uint32_t semilla = 1; semilla <= 6; ++semilla) {
      SCOPED_TRACE(testing::Message() << c.nombre << " seed " << semilla);
      Escena s = escena_par(c, 7, semilla, 0);
      Puntos p = puntos_de(s);
      Candidatos mios = candidatos_7(p.pares);
      cv::Mat Fs = cv::findFundamentalMat(p.p1, p.p2, cv::FM_7POINT);
      ASSERT_EQ(Fs.cols, 3);
      ASSERT_EQ(Fs.rows % 3, 0);
      const int n_cv = Fs.rows / 3;
      EXPECT_EQ(n_cv, mios.reales);
      (mios.reales == 3 ? con_tres : con_una)++;
      // Every OpenCV solution is one of our real candidates, and with three
      // real roots each of ours is matched by a different one.
      std::vector<bool> usado(3, false);
      for (int j = 0; j < n_cv; ++j) {
        const Eigen::Matrix3d Fcv = a_eigen(Fs.rowRange(3 * j, 3 * j + 3));
        int mejor = -1;
        double dmin = 1e300;
        for (int k = 0; k < (mios.reales == 3 ? 3 : 1); ++k) {
          if (usado[static_cast<size_t>(k)]) continue;
          double d = distancia_escala(kF * mios.E[k] * kF, Fcv);
          if (d < dmin) {
            dmin = d;
            mejor = k;
          }
        }
        ASSERT_GE(mejor, 0);
        EXPECT_LT(dmin, kTolOpenCV7) << "OpenCV solution " << j;
        usado[static_cast<size_t>(mejor)] = true;
      }
      // Ours satisfy the seven constraints, and det = 0 where they come from
      // a real root (the stand-ins for a complex pair do not).
      for (int k = 0; k < 3; ++k) {
        const Eigen::Matrix3d u = unitaria(mios.E[k]);
        if (k < mios.reales) {
          EXPECT_LT(std::fabs(u.determinant()), kTolRestricciones) << k;
        }
        for (const ParComun& q : p.pares)
          EXPECT_LT(std::fabs(Eigen::Vector3d(q.x2, q.y2, -1).dot(u * Eigen::Vector3d(q.x1, q.y1, -1))),
                    kTolRestricciones);
      }
      // The true essential matrix is among them and the direct solution picks it.
      const Eigen::Matrix3d Rv = c.R();
      const Eigen::Vector3d bv = Rv * c.C;
      Eigen::Matrix3d bx;
      bx << 0, -bv.z(), bv.y(), bv.z(), 0, -bv.x(), -bv.y(), bv.x(), 0;
      double dv = 1e300;
      for (int k = 0; k < 3; ++k) dv = std::min(dv, distancia_escala(mios.E[k], bx * Rv));
      EXPECT_LT(dv, kTolExacta);
      double o[12];
      orientacion_relativa_directa(p.pares.data(), 7, o);
      EXPECT_LT(angulo(rotacion_de(o), Rv), kTolExacta);
      EXPECT_LT(angulo_direccion(Eigen::Vector3d(o[0], o[1], o[2]), bv.normalized(), false), kTolExacta);
    }
  }
  // The scenes above exercise both shapes of the cubic.
  EXPECT_GT(con_tres, 0);
  EXPECT_GT(con_una, 0);
}

// fotfot on the host's records, principal distance 0.153: its model holds
// photograph 1 with R and the model base C (points in front, so the sign of
// the base is settled) and must match recoverPose on the normalised points.
struct CasoFotfot {
  uint32_t n;
  int32_t metodo;  // 0 automatic (direct from 12 points), 1 iterative, 2 direct
  double sigma;
};
const CasoFotfot kCasosFotfot[] = {
    {60, 0, 0}, {60, 0, kRuido}, {8, 2, 0}, {7, 2, 0}, {60, 1, 0}, {60, 1, kRuido},
};

TEST(OpenCVFotfot, ModelOrientationMatchesRecoverPose) {
  const double c_dist = 0.153;
  for (const CasoPar& c : kCasosPar) {
    for (const CasoFotfot& k : kCasosFotfot) {
      SCOPED_TRACE(testing::Message() << c.nombre << " n=" << k.n << " sigma=" << k.sigma << " metodo=" << k.metodo);
      if (k.metodo == 1 && std::fabs(c.omega) + std::fabs(c.phi) > 0.1) continue;  // iterative: near-vertical only
      Escena s = escena_par(c, k.n, 21, k.sigma * c_dist, c_dist);
      Puntos p = puntos_de(s);
      Modelo m{};
      EstadoAjuste e{};
      fotfot(&m, &e, s.foto(0), s.foto(1), k.metodo, 5, static_cast<float>(k.sigma > 0 ? k.sigma * c_dist : 1e-7), 0);
      ASSERT_EQ(e.codigo, 0);
      EXPECT_EQ(verifica_modelo(m), "");
      ASSERT_EQ(m.n_fotos, 2u);
      const FotoDeModelo& f1 = m.fotos[1];
      Eigen::Matrix3d R;
      for (int i = 0; i < 9; ++i) R(i / 3, i % 3) = f1.R[i];
      const Eigen::Vector3d b = R * Eigen::Vector3d(f1.X, f1.Y, f1.Z);
      const double tol = k.sigma > 0 ? kTolRuido : (k.metodo == 1 ? kTolIterativa : kTolExacta);
      const double tol_cv = k.sigma > 0 ? kTolRuidoOpenCV : kTolOpenCV5;
      Pose cvp = pose_opencv(p, k.sigma > 0 ? 3 * k.sigma : 1e-7);
      EXPECT_LT(angulo(R, cvp.R), tol_cv);
      EXPECT_LT(angulo_direccion(b, cvp.b, true), tol_cv);
      EXPECT_LT(angulo(R, c.R()), tol);
      EXPECT_LT(angulo_direccion(b, c.R() * c.C, true), tol);
      libera_modelo(m);
    }
  }
}

// The real roots of t^3 + p t + q = 0 against cv::solveCubic: three real
// roots, one (the other two entries then -t/2), a double root, p = 0.
TEST(OpenCVCubica, ReducedCubicRootsMatchSolveCubic) {
  const double casos[][2] = {{-7, 6}, {-3, 1}, {2, -3}, {1, 10}, {-3, 2}, {0, -8}, {0, 0}, {-1e-3, 1e-6}, {5e4, 3}};
  for (const auto& pq : casos) {
    SCOPED_TRACE(testing::Message() << "p=" << pq[0] << " q=" << pq[1]);
    double r[3];
    raices_cubica_reducida(pq[0], pq[1], r);
    std::vector<double> cv_r;
    const int n_cv = cv::solveCubic(std::vector<double>{1, 0, pq[0], pq[1]}, cv_r);
    ASSERT_GE(n_cv, 1);
    cv_r.resize(static_cast<size_t>(n_cv));  // the array may hold unused entries
    const double escala = 1 + std::fabs(pq[0]) + std::fabs(pq[1]);
    for (double x : cv_r) {  // every OpenCV root is one of ours
      double d = 1e300;
      for (double y : r) d = std::min(d, std::fabs(x - y));
      EXPECT_LT(d, 1e-6 * std::cbrt(escala)) << x;
    }
    for (double y : r) {  // ours are roots, or -t/2 beside a single real root
      const double f = y * y * y + pq[0] * y + pq[1];
      if (cv_r.size() == 1 && y != r[0]) {
        EXPECT_DOUBLE_EQ(y, -r[0] / 2);
      } else {
        EXPECT_LT(std::fabs(f), 1e-9 * escala) << y;
      }
    }
  }
}

}  // namespace
