// The internal frame on synthetic blocks with known truth: approximations in a
// rotated, scaled, shifted frame come onto the control by a 3-D or a 2-D
// similarity (positions and orientations alike), the way back returns every
// coordinate, and the checks (first datum test, non-finite coordinates,
// suspicion levels, collinear height points) give their codes and texts.
#include "sistema_interno/sistema_interno.h"

#include <gtest/gtest.h>

#include <cmath>

#include "BVsistemas.h"
#include "bloque_sintetico.h"

namespace {

using namespace prueba;

constexpr double kMetro = 1e-6;   // positions after an exact similarity, m
constexpr double kGiro = 1e-9;    // rotation-matrix elements

Opciones girado(uint8_t tipo_apoyo, uint32_t cada) {
  Opciones o;
  o.aprox = Similitud{1.2, 0.4, 150, -80, 30};
  o.cada_apoyo = cada;
  o.tipo_apoyo = tipo_apoyo;
  return o;
}

// Model points and centres equal the truth, orientations included.
void espera_verdad(const Bloque& b, double tol_pos) {
  const DatosModelo& m = b.e.modelo.bloque;
  for (uint32_t p = 0; p < m.n_puntos; ++p) {
    int i = std::atoi(m.puntos[p].nombre.nombre + 1) - 100;
    EXPECT_NEAR(m.puntos[p].X, b.puntos[i][0], tol_pos) << p;
    EXPECT_NEAR(m.puntos[p].Y, b.puntos[i][1], tol_pos) << p;
    EXPECT_NEAR(m.puntos[p].Z, b.puntos[i][2], tol_pos) << p;
  }
  for (uint32_t c = 0; c < m.n_centros; ++c) {
    size_t i = static_cast<size_t>(m.centros[c].nombre.foto - b.e.fotogramas.fotos);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR((&m.centros[c].X)[k], b.centros[i][k], tol_pos);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(m.centros[c].R[k], b.centros[i][3 + k], kGiro) << c << " " << k;
  }
}

TEST(SistemaInterno, LocalJobWithFullControlTakesTheSimilarityAndComesBack) {
  Bloque b(girado(7, 3));
  ASSERT_EQ(b.fases(3), Fin::kSigue);
  EXPECT_EQ(b.e.modelo.sistema_interno.cambio.tres_d, 1u);
  espera_verdad(b, kMetro);
  // Kind 0: the way back is the identity.
  ASSERT_EQ(transforma_a_sistema_usuario(b.e), Fin::kSigue);
  espera_verdad(b, kMetro);
}

TEST(SistemaInterno, PlanimetricControlWithTwoHeightsTurnsTheOrientationsToo) {
  // No full point: the 2-D method; two height points: no tilt, yet the photographs' kappa turns.
  Bloque b(girado(3, 2));
  for (uint32_t i : {1u, 3u}) b.e.apoyo.puntos.datos[i].tipo |= 4;
  for (uint32_t i = 0; i < b.e.apoyo.puntos.n; ++i)
    if (i != 1 && i != 3) b.e.apoyo.puntos.datos[i].tipo = 3;
  // A full point would make F = 2 < 3 (still 2-D); keep none.
  b.e.apoyo.puntos.datos[1].tipo = 4;
  b.e.apoyo.puntos.datos[3].tipo = 4;
  ASSERT_EQ(b.fases(3), Fin::kSigue);
  EXPECT_EQ(b.e.modelo.sistema_interno.cambio.tres_d, 0u);
  EXPECT_EQ(b.e.modelo.sistema_interno.H, 2u);
  espera_verdad(b, kMetro);
}

TEST(SistemaInterno, TwoDimensionalWithTiltOnThreeOrMoreHeights) {
  Bloque b(girado(3, 2));
  for (uint32_t i = 0; i < b.e.apoyo.puntos.n; i += 3) b.e.apoyo.puntos.datos[i].tipo = 4;
  ASSERT_EQ(b.fases(3), Fin::kSigue);
  EXPECT_EQ(b.e.modelo.sistema_interno.cambio.tres_d, 0u);
  EXPECT_GE(b.e.modelo.sistema_interno.H, 3u);
  espera_verdad(b, kMetro);
}

TEST(SistemaInterno, CollinearHeightPointsFallBackToNoTilt) {
  // Three height points on the line y = 0 with a slope along it: the plane is not determined.
  double m[3][3] = {{0, 0, 10}, {100, 0, 20}, {200, 0, 30}};
  double r[3][3] = {{0, 0, 11}, {100, 0, 22}, {200, 0, 33}};
  double* alt[6] = {m[0], r[0], m[1], r[1], m[2], r[2]};
  Plano2D p;
  estima_plano_2d(ParesPlano{nullptr, 0, alt, 3}, &p);
  EXPECT_FALSE(p.inclinado);
  EXPECT_EQ(p.a, 0.0);
  EXPECT_EQ(p.b, 0.0);
  EXPECT_DOUBLE_EQ(p.dZ, 2.0);
  double q[12] = {50, 0, 15, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  aplica_plano_2d(p, q, sizeof q, 1, true);
  for (double v : q) EXPECT_TRUE(std::isfinite(v));
  EXPECT_DOUBLE_EQ(q[2], 17.0);
}

TEST(SistemaInterno, FirstDatumCheckCountsPlanimetricTwice) {
  struct Caso {
    uint32_t P, H;
    bool libre;
    Fin fin;
  };
  for (Caso c : {Caso{1, 4, false, Fin::kError}, Caso{1, 5, false, Fin::kSigue}, Caso{0, 6, false, Fin::kError},
                 Caso{1, 4, true, Fin::kSigue}}) {
    SCOPED_TRACE(c.P * 10 + c.H);
    Opciones o;
    o.cada_apoyo = 3;
    o.tipo_apoyo = 0;
    if (c.libre) o.opciones |= kOpcionDatumLibre;
    Bloque b(o);
    uint32_t n = 0;
    for (uint32_t i = 0; i < c.P; ++i) b.e.apoyo.puntos.datos[n++].tipo = 3;
    for (uint32_t i = 0; i < c.H; ++i) b.e.apoyo.puntos.datos[n++].tipo = 4;
    b.e.apoyo.puntos.n = n;
    EXPECT_EQ(b.fases(3), c.fin);
    if (c.fin == Fin::kError) {
      EXPECT_EQ(b.e.estado, kAjusteDatum);
      EXPECT_EQ(b.texto(), std::u16string(mensaje(1, 14)));
    }
  }
}

TEST(SistemaInterno, FreeDatumWithoutPlanimetryTurnsTheJobLocalAndDropsCheckPoints) {
  Opciones o;
  o.opciones |= kOpcionDatumLibre;
  Bloque b(o);
  b.job.tipo = kSistemaUTM;
  b.job.zona = 30;
  setup_Sistema(&b.job);
  b.e.apoyo.n_control = 3;
  ASSERT_EQ(b.fases(3), Fin::kSigue);
  EXPECT_EQ(b.job.tipo, kSistemaLocal);
  EXPECT_EQ(b.e.modelo.sistema_interno.tipo_guardado, kSistemaUTM);
  EXPECT_EQ(b.e.apoyo.n_control, 0u);
  // No control at all: nothing to shift by, results stay in the approximations' system.
  EXPECT_EQ(b.e.modelo.sistema_interno.sistema_en_uso, &b.e.aproximados.sistema);
}

TEST(SistemaInterno, NonFiniteCoordinateEndsWithStatusTenAndTheName) {
  Bloque b(girado(7, 3));
  b.e.apoyo.puntos.datos[2].X = INFINITY;
  EXPECT_EQ(b.fases(3), Fin::kError);
  EXPECT_EQ(b.e.estado, kAjusteFueraDeLaTierra);
  std::u16string esperado = std::u16string(mensaje(1, 15)) + u"P106" + mensaje(1, 16);
  EXPECT_EQ(b.texto(), esperado);
}

TEST(SistemaInterno, ProjectedJobRoundTripAndFailedWayBack) {
  // Truth in UTM zone 30 coordinates; approximations in a local frame of their own.
  Opciones o = girado(7, 2);
  Bloque b(o);
  b.job.tipo = kSistemaUTM;
  b.job.zona = 30;
  setup_Sistema(&b.job);
  const double E = 440000, N = 4474000;
  std::vector<std::array<double, 3>> apoyo;
  for (uint32_t i = 0; i < b.e.apoyo.puntos.n; ++i) {
    b.e.apoyo.puntos.datos[i].X += E;
    b.e.apoyo.puntos.datos[i].Y += N;
    apoyo.push_back({b.e.apoyo.puntos.datos[i].X, b.e.apoyo.puntos.datos[i].Y, b.e.apoyo.puntos.datos[i].Z});
  }
  ASSERT_EQ(b.fases(3), Fin::kSigue);
  // The control went into the local frame and comes back exactly.
  Sistema s = b.job;
  ASSERT_EQ(proy___XYZlocal(0, &b.e.apoyo.puntos.datos[0].X, sizeof(RegistroPunto), b.e.apoyo.puntos.n, &s), 0);
  for (uint32_t i = 0; i < b.e.apoyo.puntos.n; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR((&b.e.apoyo.puntos.datos[i].X)[k], apoyo[i][k], kMetro);
  // The model comes back onto the truth up to what a plane similarity leaves of
  // the Earth's curvature over 2 km (a few centimetres).
  ASSERT_EQ(transforma_a_sistema_usuario(b.e), Fin::kSigue);
  const DatosModelo& m = b.e.modelo.bloque;
  for (uint32_t p = 0; p < m.n_puntos; ++p) {
    int i = std::atoi(m.puntos[p].nombre.nombre + 1) - 100;
    EXPECT_NEAR(m.puntos[p].X, b.puntos[i][0] + E, 0.1);
    EXPECT_NEAR(m.puntos[p].Y, b.puntos[i][1] + N, 0.1);
    EXPECT_NEAR(m.puntos[p].Z, b.puntos[i][2], 0.2);
  }
  // A point off the Earth cannot come back: status 10, message 26.
  m.puntos[0].X = 1e12;
  EXPECT_EQ(transforma_a_sistema_usuario(b.e), Fin::kError);
  EXPECT_EQ(b.e.estado, kAjusteFueraDeLaTierra);
  EXPECT_EQ(b.texto(), std::u16string(mensaje(1, 26)));
}

TEST(SistemaInterno, PlanimetricControlPointInAProjectionGetsItsHeightFromTheApproximations) {
  Bloque b(girado(7, 2));
  b.job.tipo = kSistemaUTM;
  b.job.zona = 30;
  setup_Sistema(&b.job);
  const double E = 440000, N = 4474000;
  ListaPuntos& ap = b.e.apoyo.puntos;
  for (uint32_t i = 0; i < ap.n; ++i) ap.datos[i].X += E, ap.datos[i].Y += N;
  RegistroPunto& plan = ap.datos[4];
  double z_verdad = plan.Z;
  plan.Z = -999;  // not given: the approximation must fill it
  plan.tipo = 3;
  ASSERT_EQ(b.fases(3), Fin::kSigue);
  Sistema s = b.job;
  ASSERT_EQ(proy___XYZlocal(0, &plan.X, sizeof(RegistroPunto), 1, &s), 0);
  EXPECT_NEAR(plan.Z, z_verdad, kMetro);
}

TEST(SistemaInterno, SuspicionLevelsAndMethod) {
  struct Caso {
    std::vector<float> e;
    std::vector<uint32_t> niveles;
  };
  for (const Caso& c : {Caso{{0, 0, 0.5f, 0}, {0, 0, 255, 0}}, Caso{{0, 0, 0}, {0, 0, 0}},
                        Caso{{0.2f, 0.2f}, {4, 4}}, Caso{{1, 1, 1, 1}, {3, 3, 3, 3}}}) {
    std::vector<uint32_t> n(c.e.size());
    niveles_sospecha(c.e.data(), static_cast<uint32_t>(c.e.size()), n.data());
    EXPECT_EQ(n, c.niveles);
  }
  // Two equal height discrepancies share their level.
  float dos[2] = {0.3f, 0.3f};
  uint32_t nd[2];
  niveles_sospecha(dos, 2, nd);
  EXPECT_EQ(nd[0], nd[1]);
  EXPECT_EQ(metodo_3d(kSistemaLocal, 3, true), 1u);
  EXPECT_EQ(metodo_3d(kSistemaLocal, 2, false), 0u);
  EXPECT_EQ(metodo_3d(kSistemaUTM, 4, false), 0u);
  EXPECT_EQ(metodo_3d(kSistemaUTM, 5, false), 1u);
  EXPECT_EQ(metodo_3d(kSistemaUTM, 5, true), 0u);
}

}  // namespace
