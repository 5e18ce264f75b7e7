// Photo footprints against their analytic form (a vertical photograph over a
// flat ground; an oblique one whose corners lie on the ray and on the plane
// normal to the viewing axis), and the kinds of the block graphic's points.
#include "huellas/huellas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bloque_sintetico.h"

namespace {

using namespace prueba;

constexpr double kMm = 1e-6;  // corner positions, m

struct Foto {
  ObservacionImagen obs[4] = {};
  Fotograma f{};
  uint32_t nombres[4] = {0, 1, 2, 3};
  uint32_t mapa[4] = {0, 1, 2, 3};
  RegistroPunto puntos[4] = {};
  Foto() {
    double xy[4][2] = {{-0.1, -0.1}, {0.1, -0.1}, {0.1, 0.1}, {-0.1, 0.1}};
    for (int i = 0; i < 4; ++i) {
      obs[i].punto = i, obs[i].x = xy[i][0], obs[i].y = xy[i][1], obs[i].tipo = 3;
      puntos[i].X = 1000 * xy[i][0] / kC;
      puntos[i].Y = 1000 * xy[i][1] / kC;
    }
    f.observaciones = obs;
    f.n_observaciones = 4;
    f.distancia_principal = kC;
  }
};

TEST(Huellas, VerticalPhotographOverFlatGround) {
  Foto p;
  RegistroCentro c{};
  c.nombre.foto = &p.f;
  c.X = 0, c.Y = 0, c.Z = 1000;
  double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(c.R, R, sizeof R);
  c.marcas = 1;
  uint32_t inicio = 0;
  float ventana[4] = {-0.1f, 0.1f, -0.1f, 0.1f};
  double h[36];
  calcula_huellas_fotogramas(&c, 1, &p.f, h, p.puntos, p.nombres, &inicio, p.mapa, ventana);
  // Corner k = C + H (x/c, y/c, -1) with the window's grid points.
  double x0 = -0.1f, x1 = 0.1f;
  double d = static_cast<float>((0.1f - -0.1f) / 3.0f);
  EXPECT_NEAR(h[0], 1000 * x0 / kC, kMm);
  EXPECT_NEAR(h[1], 1000 * x0 / kC, kMm);
  EXPECT_NEAR(h[2], 0.0, kMm);
  EXPECT_NEAR(h[3 * 1 + 1], 1000 * (x0 + d) / kC, kMm);  // (xmin, ymin + d)
  EXPECT_NEAR(h[3 * 6], 1000 * x1 / kC, kMm);           // (xmax, ymax)
  EXPECT_NEAR(h[3 * 6 + 1], 1000 * x1 / kC, kMm);
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(h[3 * k + 2], 0.0, kMm);
}

TEST(Huellas, ObliquePhotographProjectsOntoThePlaneNormalToTheViewingAxis) {
  Foto p;
  for (auto& q : p.puntos) q.Z = 50;
  double centro[12] = {10, 20, 1000};
  double w = 0.8, sw = std::sin(w), cw = std::cos(w);
  double R[9] = {1, 0, 0, 0, cw, -sw, 0, sw, cw};  // |R[6..8]| all below 0.9
  std::memcpy(centro + 3, R, sizeof R);
  double pv[24], rayos[36], esq[36];
  for (int k = 0; k < 12; ++k) {
    pv[2 * k] = 0.01 * (k - 6), pv[2 * k + 1] = 0.008 * (k % 5);
    rayos[3 * k] = pv[2 * k] / kC, rayos[3 * k + 1] = pv[2 * k + 1] / kC, rayos[3 * k + 2] = -1;
  }
  interseca_huella(centro, &p.f, esq, pv, rayos, p.nombres, p.mapa, p.puntos);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    // The nearest measurement to the window point anchors the plane.
    int cerca = pv[2 * k] < 0 ? (pv[2 * k + 1] < 0 ? 0 : 3) : (pv[2 * k + 1] < 0 ? 1 : 2);
    if (pv[2 * k + 1] == 0) cerca = pv[2 * k] < 0 ? 0 : 1;
    const RegistroPunto& P = p.puntos[cerca];
    double v[3] = {esq[3 * k] - centro[0], esq[3 * k + 1] - centro[1], esq[3 * k + 2] - centro[2]};
    double q[3] = {esq[3 * k] - P.X, esq[3 * k + 1] - P.Y, esq[3 * k + 2] - P.Z};
    EXPECT_NEAR(q[0] * R[6] + q[1] * R[7] + q[2] * R[8], 0.0, kMm);
    // On the ray: R v is parallel to (x/c, y/c, -1).
    double u[3] = {R[0] * v[0] + R[1] * v[1] + R[2] * v[2], R[3] * v[0] + R[4] * v[1] + R[5] * v[2],
                   R[6] * v[0] + R[7] * v[1] + R[8] * v[2]};
    EXPECT_NEAR(-u[0] / u[2], rayos[3 * k], 1e-9);
    EXPECT_NEAR(-u[1] / u[2], rayos[3 * k + 1], 1e-9);
  }
}

TEST(Huellas, PointKindsOfControlAndCheckPoints) {
  Opciones o;
  o.cada_apoyo = 5;
  Bloque b(o);
  // The first control point is also a check point (X, Z checked: bits 0 and 2).
  b.e.apoyo.control = b.bloque<RegistroPunto>(1);
  b.e.apoyo.control[0] = b.e.apoyo.puntos.datos[0];
  b.e.apoyo.control[0].tipo = 5;
  b.e.apoyo.n_control = 1;
  ASSERT_EQ(b.fases(4), Fin::kSigue);
  const DatosGrafico& g = b.e.modelo.grafico;
  ASSERT_TRUE(g.listo);
  EXPECT_EQ(g.n_fotos, 8u);
  uint32_t apoyo = 0, enlace = 0, doble = 0;
  for (uint32_t i = 0; i < g.n_puntos; ++i) {
    uint32_t t = g.puntos[i].tipo;
    if (t == 0x1000) ++enlace;
    else if (t == (((7u | 0x400u) << 3))) ++apoyo;
    else if (t == ((((7u | 0x400u) << 3) & 0xFFF) | 5u | 0x2000u)) ++doble;
    else ADD_FAILURE() << std::hex << t;
  }
  EXPECT_EQ(doble, 1u);
  EXPECT_GT(apoyo, 0u);
  EXPECT_GT(enlace, 0u);
  const FinElementos* fin = reinterpret_cast<const FinElementos*>(g.puntos + g.n_puntos);
  EXPECT_EQ(fin->a, 0xFFFFFFFFu);
  // The footprints of the block lie on the ground (heights within the terrain's +-20 m).
  huellas_del_bloque(b.e);
  for (uint32_t k = 0; k < 12 * g.n_fotos; ++k) EXPECT_LT(std::fabs(g.huellas[3 * k + 2]), 25.0);
}

}  // namespace
