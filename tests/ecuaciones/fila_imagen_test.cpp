// The collinearity rows against central differences of the projection they
// linearise (recomputed here), for every column: centre, rotation increment
// (R := MatrizRot_26(d) R), point, principal distance and each
// self-calibration parameter, upright and half-turned photographs; and a
// point on its ray gives a zero misclosure.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "BV2D3D.h"
#include "autocalibracion/modelo_autocalibracion.h"
#include "ecuaciones/fila_imagen.h"

using namespace blockadj;

namespace {

using M3 = std::array<double, 9>;

// Both the attitudes and the small increments of the tests come from here, so the differences are
// taken in the same rotation parameters the rows use. The matrix is stored by rows.
M3 cayley(double a, double b, double c) {
  double g[3] = {a, b, c};
  M3 R;
  MatrizRot_26(g, R.data());
  return R;
}
// Product A B of matrices stored by rows. C has to start at zero because the loop accumulates into
// it.
M3 mul(const M3& A, const M3& B) {
  M3 C{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) C[3 * i + j] += A[3 * i + k] * B[3 * k + j];
  return C;
}

// The projection with self-calibration, as the rows model it.
std::array<double, 2> proyecta(const M3& R, const double X0[3], double c, const double P[3],
                               const ModeloAutocalibracion* m, const float* valores, bool girada) {
  double d[3] = {P[0] - X0[0], P[1] - X0[1], P[2] - X0[2]};
  // (u, v, w) is the point in the camera frame, with w negative for a point in front. For R the
  // identity, d = (300, 0, -800) and c = 0.153, x = -0.153 * 300 / -800 = 0.057375.
  double u = R[0] * d[0] + R[1] * d[1] + R[2] * d[2], v = R[3] * d[0] + R[4] * d[1] + R[5] * d[2],
         w = R[6] * d[0] + R[7] * d[1] + R[8] * d[2];
  std::array<double, 2> xy = {-c * u / w, -c * v / w};
  if (m != nullptr) {
    // Only corr is used; the columns are dropped, so the differences stay independent of the
    // derivatives under test. The correction is evaluated at the uncorrected image point and then
    // added.
    float fx[40], fy[40], corr[2];
    columnas_autocalibracion(*m, valores, xy[0], xy[1], u / w, v / w, girada, fx, fy, corr);
    xy[0] += corr[0];
    xy[1] += corr[1];
  }
  return xy;
}

}  // namespace

TEST(FilaImagen, EveryColumnMatchesCentralDifferences) {
  // A fixed seed makes a failing case repeatable.
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int caso = 0; caso < 20; ++caso) {
    SCOPED_TRACE(caso);
    // Two small tilts and a free third angle, with the point at least 650 m below the centre: w
    // stays far from zero, where the projection would blow up.
    M3 R = cayley(0.1 * u(rng), 0.1 * u(rng), 2 * u(rng));
    double X0[3] = {100 * u(rng), 100 * u(rng), 800 + 100 * u(rng)};
    double P[3] = {X0[0] + 300 * u(rng), X0[1] + 300 * u(rng), 50 * u(rng)};
    double c = 0.153;
    float v[2], eo[12], pt[6];
    GeometriaImagen g;
    fila_imagen(R.data(), X0, c, P, 0.01, -0.02, v, eo, pt, &g);
    std::array<double, 2> xy = proyecta(R, X0, c, P, nullptr, nullptr, false);
    EXPECT_NEAR(g.x, xy[0], 1e-15);
    // The misclosure is measured minus computed. It is returned in float, hence 1e-8 here against
    // 1e-15 for g.x, which is double.
    EXPECT_NEAR(v[0], 0.01 - xy[0], 1e-8);
    EXPECT_NEAR(v[1], -0.02 - xy[1], 1e-8);
    for (int j = 0; j < 3; ++j) {
      const double h = 1e-4;  // metres
      double Pm[3] = {P[0], P[1], P[2]}, Pn[3] = {P[0], P[1], P[2]};
      Pm[j] += h, Pn[j] -= h;
      auto a = proyecta(R, X0, c, Pm, nullptr, nullptr, false), b = proyecta(R, X0, c, Pn, nullptr, nullptr, false);
      for (int r = 0; r < 2; ++r) {
        double fd = (a[r] - b[r]) / (2 * h);
        // Relative tolerance for the float columns, plus a small floor for entries close to zero.
        EXPECT_NEAR(pt[3 * r + j], fd, 1e-6 * std::fabs(fd) + 1e-12) << "point " << r << j;
        // The projection depends on the point and the centre only through P - X0, so the centre
        // columns are the point columns with the sign changed, exactly. Each row of eo holds three
        // centre columns, then three rotation columns.
        EXPECT_EQ(eo[6 * r + j], -pt[3 * r + j]);
      }
      double hr = 1e-7;  // radians
      double dm[3] = {0, 0, 0}, dn[3] = {0, 0, 0};
      dm[j] = hr, dn[j] = -hr;
      // The increment multiplies R from the left; on the right it would be another parametrisation
      // with other columns.
      a = proyecta(mul(cayley(dm[0], dm[1], dm[2]), R), X0, c, P, nullptr, nullptr, false);
      b = proyecta(mul(cayley(dn[0], dn[1], dn[2]), R), X0, c, P, nullptr, nullptr, false);
      for (int r = 0; r < 2; ++r) {
        double fd = (a[r] - b[r]) / (2 * hr);
        // Dividing by 2e-7 magnifies the rounding of the projections, so the floor is wider than
        // for the points.
        EXPECT_NEAR(eo[6 * r + 3 + j], fd, 1e-6 * std::fabs(fd) + 1e-9) << "rotation " << r << j;
      }
    }
  }
}

TEST(FilaImagen, SelfCalibrationColumnsMatchCentralDifferencesUprightAndTurned) {
  OpcionesAutocalibracion o{};
  o.focal = o.punto_principal_x = o.punto_principal_y = 1;
  o.tipo_radial = 1;
  o.forma_general = 2;
  o.mascaras[0] = 0x1E;
  o.mascaras[1] = 0x03;
  o.mascaras[2] = 0xFFF;
  o.mascaras[3] = 0x0F5;
  ModeloAutocalibracion m;
  prepara_autocalibracion(1, &o, ExtensionFotocoordenadas{-0.11, 0.115, -0.11, 0.112}, nullptr, &m);
  // The masks hold 4 + 2 + 12 + 6 = 24 bits besides the three interior parameters. The check keeps
  // the loop below from passing over just a few columns; m.p must also fit the arrays of 40.
  ASSERT_GT(m.p, 20u);
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> u(-1, 1);
  float valores[40];
  for (uint32_t j = 0; j < m.p; ++j) valores[j] = static_cast<float>(1e-5 * u(rng));
  for (bool girada : {false, true}) {
    SCOPED_TRACE(girada);
    M3 R = cayley(0.05, -0.03, 0.4);
    double X0[3] = {10, 20, 900}, P[3] = {150, -220, 35}, c = 0.12;
    float v[2], eo[12], pt[6], fx[40], fy[40], corr[2];
    GeometriaImagen g;
    fila_imagen(R.data(), X0, c, P, 0, 0, v, eo, pt, &g);
    // Needs g from fila_imagen: the image point without correction and the ratios u/w and v/w.
    columnas_autocalibracion(m, valores, g.x, g.y, g.u_w, g.v_w, girada, fx, fy, corr);
    // The focal length acts through the principal distance.
    double h = 1e-6;
    // Parameter 0 is therefore varied through c and not through valores, and the loop over the
    // others starts at 1.
    auto a = proyecta(R, X0, c + h, P, &m, valores, girada), b = proyecta(R, X0, c - h, P, &m, valores, girada);
    EXPECT_NEAR(fx[0], (a[0] - b[0]) / (2 * h), 1e-5);
    EXPECT_NEAR(fy[0], (a[1] - b[1]) / (2 * h), 1e-5);
    for (uint32_t j = 1; j < m.p; ++j) {
      float mas[40], menos[40];
      std::memcpy(mas, valores, sizeof valores);
      std::memcpy(menos, valores, sizeof valores);
      const float hv = 1e-3f;
      mas[j] += hv, menos[j] -= hv;
      a = proyecta(R, X0, c, P, &m, mas, girada);
      b = proyecta(R, X0, c, P, &m, menos, girada);
      // The step really taken: adding 1e-3 to a float rounds, so 2 * hv would not be exact.
      double dv = double{mas[j]} - double{menos[j]};
      EXPECT_NEAR(fx[j], (a[0] - b[0]) / dv, 1e-4 * (std::fabs(fx[j]) + 1e-3)) << "parameter " << j;
      EXPECT_NEAR(fy[j], (a[1] - b[1]) / dv, 1e-4 * (std::fabs(fy[j]) + 1e-3)) << "parameter " << j;
    }
  }
}

TEST(FilaImagen, APointOnItsRayHasNoMisclosure) {
  M3 R = cayley(0.02, -0.01, 1.2);
  double X0[3] = {1000, 2000, 1500}, c = 0.1;
  // A point on the ray of image point (0.03, -0.04): X0 + s R^T (x, y, -c).
  double r[3] = {0.03, -0.04, -c}, s = 12000, P[3];
  // The indices i, 3 + i, 6 + i run down a column of R, which applies the transpose. In the camera
  // frame the point is then s (0.03, -0.04, -0.1), and -c u / w gives back 0.03 whatever s is.
  for (int i = 0; i < 3; ++i) P[i] = X0[i] + s * (R[i] * r[0] + R[3 + i] * r[1] + R[6 + i] * r[2]);
  float v[2], eo[12], pt[6];
  // The geometry output is optional: null is passed when only the rows are wanted.
  fila_imagen(R.data(), X0, c, P, 0.03, -0.04, v, eo, pt, nullptr);
  EXPECT_NEAR(v[0], 0.0f, 1e-9f);
  EXPECT_NEAR(v[1], 0.0f, 1e-9f);
}
