// Ray intersections on synthetic cameras with known ground points: the closed
// forms and the least-squares forms recover the point; with noisy
// measurements the least-squares forms match an Eigen solution of the stacked
// collinearity planes; the cheirality code matches the signs of the depths.
#include "interseccion_rayos.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>

#include "rotacion_prueba.h"

namespace {

using prueba::M3;
using Eigen::Vector3d;

// Recovered ground points: metres at 1 km from the cameras, exact data.
constexpr double kTolPunto = 1e-7;

// An oriented photograph {X0, Y0, Z0, R} and its measurement of ground point G.
struct Foto {
  double d[12];
  Foto(const Vector3d& X0, const M3& R) {
    for (int i = 0; i < 3; ++i) d[i] = X0[i];
    prueba::copia(R, d + 3);
  }
  Vector3d X0() const { return {d[0], d[1], d[2]}; }
  M3 R() const { return Eigen::Map<const M3>(d + 3); }
  // (x, y) with the image vector (x, y, -c) parallel to R (G - X0).
  void mide(const Vector3d& G, double c, double p[2]) const {
    const Vector3d u = R() * (G - X0());
    p[0] = -c * u[0] / u[2];
    p[1] = -c * u[1] / u[2];
  }
};

struct Escena {
  std::mt19937 rng{31};
  double u(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
  M3 giro() { return prueba::rotacion(u(-0.1, 0.1), u(-0.1, 0.1), u(-3, 3)); }
};

// Least-squares reference: the four planes row . (X - X0) = 0 solved by QR.
struct Planos {
  Eigen::Matrix<double, 4, 3> A;
  Eigen::Vector4d t;
  int fila = 0;
  void agrega(const M3& R, double x, double y, const Vector3d& X0) {
    const Vector3d a = R.row(0).transpose() + x * R.row(2).transpose();
    const Vector3d e = R.row(1).transpose() + y * R.row(2).transpose();
    A.row(fila) = a.transpose(), t[fila++] = a.dot(X0);
    A.row(fila) = e.transpose(), t[fila++] = e.dot(X0);
  }
  Vector3d solucion() const { return A.colPivHouseholderQr().solve(t); }
  double suma(const Vector3d& X) const { return (A * X - t).squaredNorm(); }
  float calidad() const { return static_cast<float>(1.0 / (A.transpose() * A).inverse().trace()); }
};

TEST(InterseccionRayos, TwoPhotographsRecoverGroundPoints) {
  Escena e;
  for (int n = 0; n < 200; ++n) {
    SCOPED_TRACE(n);
    const Foto A({e.u(-500, 500), e.u(-500, 500), 1000 + e.u(0, 50)}, e.giro());
    const Foto B({A.d[0] + e.u(300, 600), A.d[1] + e.u(-50, 50), 1000 + e.u(0, 50)}, e.giro());
    const Vector3d G(e.u(-300, 800), e.u(-400, 400), e.u(-50, 100));
    const double cA = 0.15, cB = 0.12;
    double pA[2], pB[2], X[3];
    A.mide(G, cA, pA);
    B.mide(G, cB, pB);
    interseca_rayos_fotos(A.d, pA, cA, B.d, pB, cB, X);
    EXPECT_LT((Vector3d(X[0], X[1], X[2]) - G).norm(), kTolPunto);

    // Least squares with measurements divided by c, exact and then noisy.
    double qA[2] = {pA[0] / cA, pA[1] / cA}, qB[2] = {pB[0] / cB, pB[1] / cB};
    float suma = 123;
    interseca_rayos_fotos_mc(A.d, qA, B.d, qB, X, &suma);
    EXPECT_LT((Vector3d(X[0], X[1], X[2]) - G).norm(), kTolPunto);
    EXPECT_LT(suma, 1e-18f);  // set, not added to
    for (double& q : qA) q += e.u(-1e-4, 1e-4);
    for (double& q : qB) q += e.u(-1e-4, 1e-4);
    Planos p;
    p.agrega(A.R(), qA[0], qA[1], A.X0());
    p.agrega(B.R(), qB[0], qB[1], B.X0());
    const float q = interseca_rayos_fotos_mc(A.d, qA, B.d, qB, X, &suma);
    const Vector3d ref = p.solucion();
    EXPECT_LT((Vector3d(X[0], X[1], X[2]) - ref).norm(), 1e-6);
    EXPECT_NEAR(suma, p.suma(ref), 1e-4 * p.suma(ref));
    EXPECT_NEAR(q, p.calidad(), 1e-5 * p.calidad());
  }
}

TEST(InterseccionRayos, VerticalPhotographRecoversGroundPoint) {
  Escena e;
  for (int n = 0; n < 50; ++n) {
    const Foto A({0, 0, 1000}, e.giro());
    const double kappa = e.u(-3, 3), k = 0.15;
    const Foto B({400, 20, 990}, prueba::rotacion(0, 0, kappa));
    const Vector3d G(e.u(-100, 500), e.u(-300, 300), e.u(0, 80));
    double pA[2], pB[2], X[3];
    A.mide(G, 0.1, pA);
    B.mide(G, k, pB);
    interseca_rayos_foto_vertical(A.d, pA, 0.1, B.d, std::cos(kappa), std::sin(kappa), pB, k, X);
    EXPECT_LT((Vector3d(X[0], X[1], X[2]) - G).norm(), kTolPunto) << n;
  }
}

TEST(InterseccionRayos, PairModel) {
  Escena e;
  int vistos[4] = {};
  for (int n = 0; n < 300; ++n) {
    SCOPED_TRACE(n);
    const Foto uno({0, 0, 0}, M3::Identity());
    // Photograph 2 level with photograph 1, or 2 above or below it, so that
    // points between the two heights lie behind exactly one of them.
    const double alturas[] = {0, 2, -2};
    const Vector3d b(e.u(0.8, 1.2), e.u(-0.1, 0.1), alturas[n % 3] + e.u(-0.05, 0.05));
    const Foto dos(b, e.giro());
    const double Zs[] = {-3.5, -1, 1, 3.5};
    const Vector3d G(e.u(-0.5, 1.5), e.u(-0.7, 0.7), Zs[(n / 3) % 4] + e.u(-0.4, 0.4));
    double p1[2], p2[2], X[3];
    uno.mide(G, 1, p1);
    dos.mide(G, 1, p2);

    const double prof1 = -G[2], prof2 = -(dos.R() * (G - b))[2];
    const uint8_t esperado = prof1 >= 0 ? (prof2 >= 0 ? 0 : 3) : (prof2 >= 0 ? 1 : 2);
    EXPECT_EQ(comprueba_delante(p1, b.data(), dos.d + 3, p2), esperado);
    ++vistos[esperado];

    const float r = interseca_rayos_par(p1, b.data(), dos.d + 3, p2, X);
    EXPECT_LT((Vector3d(X[0], X[1], X[2]) - G).norm(), 1e-9);
    EXPECT_FLOAT_EQ(r, angulo2_rayos_par(p1, dos.d + 3, p2));
    float suma = 1;
    const float calidad = interseca_rayos_par_residuos(p1, b.data(), dos.d + 3, p2, X, &suma);
    EXPECT_FLOAT_EQ(calidad, static_cast<float>(double(r) / (double(r) + 2)));
    EXPECT_NEAR(suma, 1, 1e-6);  // exact rays: nothing but the caller's 1
    suma = 1;
    interseca_rayos_par_mc(p1, b.data(), dos.d + 3, p2, X, &suma);
    EXPECT_LT((Vector3d(X[0], X[1], X[2]) - G).norm(), 1e-9);
    EXPECT_NEAR(suma, 1, 1e-6);  // added to

    // Noisy: the least-squares form against QR, the closed form's gap sum.
    for (double& p : p1) p += e.u(-1e-3, 1e-3);
    for (double& p : p2) p += e.u(-1e-3, 1e-3);
    Planos pl;
    pl.agrega(M3::Identity(), p1[0], p1[1], Vector3d::Zero());
    pl.agrega(dos.R(), p2[0], p2[1], b);
    suma = 2;
    const float q = interseca_rayos_par_mc(p1, b.data(), dos.d + 3, p2, X, &suma);
    const Vector3d ref = pl.solucion();
    EXPECT_LT((Vector3d(X[0], X[1], X[2]) - ref).norm(), 1e-9);
    EXPECT_NEAR(suma - 2, pl.suma(ref), 1e-6 + 1e-4 * pl.suma(ref));
    EXPECT_NEAR(q, pl.calidad(), 1e-5 * pl.calidad());

    suma = 0;
    interseca_rayos_par_residuos(p1, b.data(), dos.d + 3, p2, X, &suma);
    const double Z = X[2];
    const Vector3d s2 = dos.R().transpose() * Vector3d(p2[0], p2[1], -1);
    const double gX = -Z * p1[0] - ((Z - b[2]) * s2[0] / s2[2] + b[0]);
    const double gY = -Z * p1[1] - ((Z - b[2]) * s2[1] / s2[2] + b[1]);
    EXPECT_NEAR(suma, 0.5 * (gX * gX + gY * gY), 1e-6 * (gX * gX + gY * gY) + 1e-30);
  }
  for (int codigo = 0; codigo < 4; ++codigo) EXPECT_GT(vistos[codigo], 10) << codigo;
}

TEST(InterseccionRayos, ParallelRaysAreFloored) {
  const double R2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double b[3] = {1, 0, 0}, p[2] = {0.1, 0.2};
  double X[3];
  float suma = 0;
  EXPECT_EQ(interseca_rayos_par(p, b, R2, p, X), 1e-20f);
  EXPECT_NEAR(interseca_rayos_par_residuos(p, b, R2, p, X, &suma), 5e-21f, 1e-26f);
  EXPECT_TRUE(std::isfinite(X[0]) && std::isfinite(X[1]) && std::isfinite(X[2]));
  EXPECT_EQ(angulo2_rayos_par(p, R2, p), 0.0f);
}

}  // namespace
