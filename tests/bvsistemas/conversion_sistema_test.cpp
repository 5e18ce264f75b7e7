// Tests of the conversions into a system's local frame and back: round trips
// for every kind, the frame checked against PROJ's own topocentric pipeline
// and against PROJ's geodesics, rotations carried consistently with the
// points they look at, kind 0 as the identity, and the failures.
#include <gtest/gtest.h>
#include <geodesic.h>
#include <proj.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BVsistemas.h"
#include "registro_prueba.h"

namespace {

constexpr double kGrado = std::numbers::pi / 180.0;

// Round trip into the frame and back: PROJ's inverses are exact to about a
// nanometre; a micrometre leaves room for the geocentric step's rounding.
constexpr double kTolIdaVuelta = 1e-6;         // m
// Rotation elements after a round trip: the axis rotation comes from central
// differences whose rounding is about 1e-10.
constexpr double kTolGiroIdaVuelta = 1e-9;
// Our frame against PROJ's topocentric pipeline: both exact, rounding only.
constexpr double kTolTopocentrico = 1e-6;      // m
// Chord in the local frame against the geodesic's chord 2R sin(s / 2R) with
// R = a: the arc-to-chord term s^3 / 24R^2 is under 0.9 mm for the 9.5 km
// diagonal of the test block, and R off by 1 % changes it by under 2e-5 m.
constexpr double kTolCuerda = 1e-4;           // m
// Direction of an image vector, system frame against local frame, for a
// camera 1.3 km above points up to 850 m aside on a grid of scale 1: what
// remains is the Earth's curvature between them (850 m / 2R is 7e-5 rad).
constexpr double kTolVectorImagen = 1e-4;     // rad

struct Caso {
  std::string nombre;
  Sistema s;
  // The way from the system's numbers to longitude and latitude in radians,
  // as PROJ pipeline steps written here (test side), and the ellipsoid.
  std::string pasos, elipsoide;
  double a, f;                                      // the ellipsoid for the geodesics
  double metros_por_unidad_x, metros_por_unidad_y;  // near the origin
};

Sistema con_rejilla(TipoSistema t, const char* elipsoide, double lat, double lon, double k, double fe, double fn,
                    double x0, double y0) {
  Sistema s{};
  s.tipo = t;
  std::strcpy(s.elipsoide, elipsoide);
  s.parametro.latitud = lat;
  s.meridiano_central = lon;
  s.factor_escala = k;
  s.falso_este = fe;
  s.falso_norte = fn;
  s.X0 = x0;
  s.Y0 = y0;
  return s;
}

constexpr double kFWgs84 = 1 / 298.257223563, kFGrs80 = 1 / 298.257222101;

std::vector<Caso> casos() {
  std::vector<Caso> c;
  Sistema utm30{};
  utm30.tipo = kSistemaUTM;
  utm30.zona = 30;
  utm30.X0 = 440000;
  utm30.Y0 = 4474000;
  c.push_back({"utm30n", utm30, "+step +inv +proj=utm +zone=30 +ellps=WGS84", "+ellps=WGS84", 6378137, kFWgs84, 1, 1});
  Sistema utm33s = utm30;
  utm33s.zona = 33;
  utm33s.hemisferio_sur = 1;
  utm33s.X0 = 520000;
  utm33s.Y0 = 6200000;
  c.push_back({"utm33s", utm33s, "+step +inv +proj=utm +zone=33 +south +ellps=WGS84", "+ellps=WGS84", 6378137,
               kFWgs84, 1, 1});
  c.push_back({"tmerc", con_rejilla(kSistemaUTM, "GRS80", 0, 9, 0.9996, 500000, 0, 487000, 5300000),
               "+step +inv +proj=tmerc +lat_0=0 +lon_0=9 +k_0=0.9996 +x_0=500000 +y_0=0 +ellps=GRS80",
               "+ellps=GRS80", 6378137, kFGrs80, 1, 1});
  c.push_back({"lambert", con_rejilla(kSistemaLambert, "GRS80", 40, -3, 0.9988, 600000, 2200000, 612000, 2180000),
               "+step +inv +proj=lcc +lat_1=40 +lat_0=40 +lon_0=-3 +k_0=0.9988 +x_0=600000 +y_0=2200000 +ellps=GRS80",
               "+ellps=GRS80", 6378137, kFGrs80, 1, 1});
  c.push_back({"mercator", con_rejilla(kSistemaMercator, "WGS84", 0.01, 0, 1, 0, 0, 100000, 500000),
               "+step +inv +proj=merc +lon_0=0 +k_0=1 +ellps=WGS84", "+ellps=WGS84", 6378137, kFWgs84, 1, 1});
  c.push_back({"stereographic",
               con_rejilla(kSistemaEstereografica, "bessel", 52.15616055555555, 5.38763888888889, 0.9999079, 155000,
                           463000, 150000, 470000),
               "+step +inv +proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k_0=0.9999079 +x_0=155000 "
               "+y_0=463000 +ellps=bessel",
               "+ellps=bessel", 6377397.155, 1 / 299.1528128, 1, 1});
  c.push_back({"polar", con_rejilla(kSistemaPolar, "WGS84", 89.99, 0, 0.994, 2000000, 2000000, 2000000, 1000000),
               "+step +inv +proj=stere +lat_0=90 +lon_0=0 +k_0=0.994 +x_0=2000000 +y_0=2000000 +ellps=WGS84",
               "+ellps=WGS84", 6378137, kFWgs84, 1, 1});
  Sistema conforme{};
  conforme.tipo = kSistemaConforme;
  conforme.N = 6388000;
  conforme.rho = 6367000;
  conforme.parametro.convergencia = 1.5;
  conforme.factor_escala = 1;
  conforme.falso_este = 100000;
  conforme.falso_norte = 200000;
  conforme.X0 = 103000;
  conforme.Y0 = 198000;
  {
    // A stereographic map of the Gaussian sphere, turned by the convergence.
    const double R = std::sqrt(6388000.0 * 6367000.0), cg = std::cos(1.5 * kGrado), sg = std::sin(1.5 * kGrado);
    char p[512], e[64];
    std::snprintf(p, sizeof p,
                  "+step +proj=affine +xoff=-100000 +yoff=-200000 +step +proj=affine +s11=%.17g +s12=%.17g "
                  "+s21=%.17g +s22=%.17g +step +inv +proj=stere +lat_0=0 +lon_0=0 +k_0=1 +R=%.17g",
                  cg, sg, -sg, cg, R);
    std::snprintf(e, sizeof e, "+R=%.17g", R);
    c.push_back({"conformal", conforme, p, e, R, 0, 1, 1});
  }
  Sistema geo_yx{};
  geo_yx.tipo = kSistemaGeografico;
  geo_yx.parametro.orden_ejes = 1;
  geo_yx.X0 = -3.70;
  geo_yx.Y0 = 40.42;
  const double mg = 6378137.0 * kGrado;
  c.push_back({"geographic_lon_lat", geo_yx, "+step +proj=unitconvert +xy_in=deg +xy_out=rad", "+ellps=WGS84",
               6378137, kFWgs84, mg * std::cos(40.42 * kGrado), mg});
  Sistema geo_xy{};
  geo_xy.tipo = kSistemaGeografico;
  geo_xy.X0 = 40.42;
  geo_xy.Y0 = -3.70;
  geo_xy.ondulacion = 52.0;
  c.push_back({"geographic_lat_lon", geo_xy,
               "+step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg +xy_out=rad", "+ellps=WGS84",
               6378137, kFWgs84, mg, mg * std::cos(40.42 * kGrado)});
  return c;
}

// PROJ objects of the test side, released at the end of a test.
struct ProjPrueba {
  PJ_CONTEXT* ctx = proj_context_create();
  std::vector<PJ*> pj;
  ProjPrueba() { proj_log_level(ctx, PJ_LOG_NONE); }
  ~ProjPrueba() {
    for (PJ* p : pj) proj_destroy(p);
    proj_context_destroy(ctx);
  }
  PJ* crea(const std::string& def) {
    PJ* p = proj_create(ctx, def.c_str());
    if (p) pj.push_back(p);
    return p;
  }
};

// Record of a centre as the engine holds it: X, Y, Z, rotation, and 16 bytes of
// something else, so that the stride is not the record's own size.
using prueba_sistemas::Registro;
using prueba_sistemas::rotacion;

// Points of a block around the origin: offsets of a few km, heights to 2.5 km.
std::vector<Registro> bloque(const Caso& c) {
  std::vector<Registro> r;
  int i = 0;
  for (double dx : {-4000.0, 0.0, 3000.0})
    for (double dy : {-2500.0, 0.0, 4000.0})
      for (double z : {0.0, 800.0, 2500.0}) {
        Registro g{};
        g.xyz[0] = c.s.X0 + dx / c.metros_por_unidad_x;
        g.xyz[1] = c.s.Y0 + dy / c.metros_por_unidad_y;
        g.xyz[2] = z;
        rotacion(0.02 * i + 0.01, -0.03 * i + 0.2, 0.4 * i + 0.1, g.R);
        g.otro[0] = i++;
        r.push_back(g);
      }
  return r;
}

class ConversionSistema : public ::testing::TestWithParam<Caso> {};

TEST_P(ConversionSistema, RoundTripOfPointsAndRotations) {
  const Caso& c = GetParam();
  auto r = bloque(c);
  const auto original = r;
  ASSERT_EQ(XYZlocal___proy(1, r[0].xyz, sizeof(Registro), r.size(), &c.s), kSistemasBien);
  for (std::size_t i = 0; i < r.size(); ++i) {
    // The origin at the undulation's height is the frame's origin.
    if (original[i].xyz[0] == c.s.X0 && original[i].xyz[1] == c.s.Y0 && original[i].xyz[2] == 0) {
      EXPECT_NEAR(r[i].xyz[0], 0, 1e-9);
      EXPECT_NEAR(r[i].xyz[1], 0, 1e-9);
      EXPECT_NEAR(r[i].xyz[2], 0, 1e-9);
    }
    // A rotation stays a rotation.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        double s = 0;
        for (int k = 0; k < 3; ++k) s += r[i].R[3 * a + k] * r[i].R[3 * b + k];
        EXPECT_NEAR(s, a == b ? 1 : 0, 1e-12);
      }
    EXPECT_EQ(r[i].otro[0], original[i].otro[0]);
  }
  ASSERT_EQ(proy___XYZlocal(1, r[0].xyz, sizeof(Registro), r.size(), &c.s), kSistemasBien);
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR((r[i].xyz[0] - original[i].xyz[0]) * c.metros_por_unidad_x, 0, kTolIdaVuelta);
    EXPECT_NEAR((r[i].xyz[1] - original[i].xyz[1]) * c.metros_por_unidad_y, 0, kTolIdaVuelta);
    EXPECT_NEAR(r[i].xyz[2] - original[i].xyz[2], 0, kTolIdaVuelta);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(r[i].R[k], original[i].R[k], kTolGiroIdaVuelta);
  }
}

TEST_P(ConversionSistema, PositionsDoNotDependOnTheModeOrTheCallForm) {
  const Caso& c = GetParam();
  auto con_giro = bloque(c), sin_giro = bloque(c), por_punteros = bloque(c), adaptador = bloque(c);
  ASSERT_EQ(XYZlocal___proy(1, con_giro[0].xyz, sizeof(Registro), con_giro.size(), &c.s), 0);
  ASSERT_EQ(XYZlocal___proy(0, sin_giro[0].xyz, sizeof(Registro), sin_giro.size(), &c.s), 0);
  ASSERT_EQ(XYZlocal_a_proy_1(adaptador[0].xyz, sizeof(Registro), adaptador.size(), &c.s), 0);
  std::vector<double*> p;
  for (auto& g : por_punteros) p.push_back(g.xyz);
  ASSERT_EQ(XYZlocal___proy_p(1, p.data(), p.size(), &c.s), 0);
  for (std::size_t i = 0; i < con_giro.size(); ++i) {
    EXPECT_EQ(0, std::memcmp(con_giro[i].xyz, sin_giro[i].xyz, sizeof con_giro[i].xyz));
    EXPECT_EQ(0, std::memcmp(&con_giro[i], &por_punteros[i], sizeof(Registro)));
    EXPECT_EQ(0, std::memcmp(&con_giro[i], &adaptador[i], sizeof(Registro)));
  }
  ASSERT_EQ(proy___XYZlocal_p(1, p.data(), p.size(), &c.s), 0);
  ASSERT_EQ(proy_a_XYZlocal_1(adaptador[0].xyz, sizeof(Registro), adaptador.size(), &c.s), 0);
  ASSERT_EQ(proy_a_XYZlocal_0(sin_giro[0].xyz, sizeof(Registro), sin_giro.size(), &c.s), 0);
  for (std::size_t i = 0; i < con_giro.size(); ++i) {
    EXPECT_EQ(0, std::memcmp(&por_punteros[i], &adaptador[i], sizeof(Registro)));
    EXPECT_EQ(0, std::memcmp(por_punteros[i].xyz, sin_giro[i].xyz, sizeof sin_giro[i].xyz));
  }
}

// Our east-north-up frame against PROJ's own pipeline ending in
// +proj=topocentric at the same origin.
TEST_P(ConversionSistema, AgreesWithProjTopocentricPipeline) {
  const Caso& c = GetParam();
  ProjPrueba proj;
  PJ* geo = proj.crea("+proj=pipeline " + c.pasos);
  ASSERT_NE(geo, nullptr);
  PJ_COORD o = proj_trans(geo, PJ_FWD, proj_coord(c.s.X0, c.s.Y0, 0, 0));
  char origen[160];
  std::snprintf(origen, sizeof origen, " +lon_0=%.17g +lat_0=%.17g +h_0=%.17g", o.lp.lam / kGrado,
                o.lp.phi / kGrado, c.s.ondulacion);
  PJ* tubo = proj.crea("+proj=pipeline " + c.pasos + " +step +proj=cart " + c.elipsoide +
                       " +step +proj=topocentric " + c.elipsoide + origen);
  ASSERT_NE(tubo, nullptr);
  auto r = bloque(c);
  const auto original = r;
  ASSERT_EQ(XYZlocal___proy(0, r[0].xyz, sizeof(Registro), r.size(), &c.s), 0);
  for (std::size_t i = 0; i < r.size(); ++i) {
    PJ_COORD e = proj_coord(original[i].xyz[0], original[i].xyz[1], original[i].xyz[2] + c.s.ondulacion, 0);
    PJ_COORD l = proj_trans(tubo, PJ_FWD, e);
    EXPECT_NEAR(r[i].xyz[0], l.xyz.x, kTolTopocentrico);
    EXPECT_NEAR(r[i].xyz[1], l.xyz.y, kTolTopocentrico);
    EXPECT_NEAR(r[i].xyz[2], l.xyz.z, kTolTopocentrico);
  }
}

// The local frame is metric: the distance of two points on the ellipsoid is
// the chord of their geodesic (PROJ's geodesic routines).
TEST_P(ConversionSistema, LocalDistancesAreGeodesicChords) {
  const Caso& c = GetParam();
  ProjPrueba proj;
  PJ* geo = proj.crea("+proj=pipeline " + c.pasos);
  ASSERT_NE(geo, nullptr);
  std::vector<Registro> suelo;
  for (auto g : bloque(c))
    if (g.xyz[2] == 0) {
      g.xyz[2] = -c.s.ondulacion;  // on the ellipsoid
      suelo.push_back(g);
    }
  auto local = suelo;
  ASSERT_EQ(XYZlocal___proy(0, local[0].xyz, sizeof(Registro), local.size(), &c.s), 0);
  geod_geodesic g;
  geod_init(&g, c.a, c.f);
  for (std::size_t i = 0; i < suelo.size(); ++i)
    for (std::size_t j = i + 1; j < suelo.size(); ++j) {
      PJ_COORD p = proj_trans(geo, PJ_FWD, proj_coord(suelo[i].xyz[0], suelo[i].xyz[1], 0, 0));
      PJ_COORD q = proj_trans(geo, PJ_FWD, proj_coord(suelo[j].xyz[0], suelo[j].xyz[1], 0, 0));
      double s, az1, az2;
      geod_inverse(&g, p.lp.phi / kGrado, p.lp.lam / kGrado, q.lp.phi / kGrado, q.lp.lam / kGrado, &s, &az1, &az2);
      const double cuerda = 2 * c.a * std::sin(s / (2 * c.a));
      double d = std::hypot(local[i].xyz[0] - local[j].xyz[0], local[i].xyz[1] - local[j].xyz[1],
                            local[i].xyz[2] - local[j].xyz[2]);
      EXPECT_NEAR(d, cuerda, kTolCuerda) << i << "-" << j << " s=" << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Tipos, ConversionSistema, ::testing::ValuesIn(casos()),
                         [](const auto& info) { return info.param.nombre; });

// A camera and the ground points it sees: the image vectors R (P - C) in the
// system and in the local frame agree up to the Earth's curvature, on a conic
// grid of scale 1 where the meridians converge by 0.75 degrees and the frame's
// origin is 20 km away (so the tilt of the vertical matters too).
TEST(ConversionSistema, CameraAndPointsStayConsistent) {
  Sistema s = con_rejilla(kSistemaLambert, "GRS80", 40, -3, 1, 600000, 2200000, 680000, 2215000);
  Registro camara{};
  camara.xyz[0] = 700000;
  camara.xyz[1] = 2200700;
  camara.xyz[2] = 1500;
  rotacion(0.02, -0.03, 1.2, camara.R);
  std::vector<std::array<double, 3>> puntos;
  for (double dx : {-600.0, 0.0, 600.0})
    for (double dy : {-600.0, 0.0, 600.0}) puntos.push_back({camara.xyz[0] + dx, camara.xyz[1] + dy, 200.0});
  auto vector_imagen = [](const double R[9], const double* c, const double* p, double v[3]) {
    double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    for (int i = 0; i < 3; ++i) v[i] = R[3 * i] * d[0] + R[3 * i + 1] * d[1] + R[3 * i + 2] * d[2];
    double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= n;
  };
  std::vector<std::array<double, 3>> antes(puntos.size());
  for (std::size_t i = 0; i < puntos.size(); ++i) vector_imagen(camara.R, camara.xyz, puntos[i].data(), antes[i].data());
  Registro camara_local = camara;
  auto puntos_local = puntos;
  ASSERT_EQ(XYZlocal___proy(1, camara_local.xyz, sizeof(Registro), 1, &s), 0);
  ASSERT_EQ(XYZlocal___proy(0, puntos_local[0].data(), sizeof puntos_local[0], puntos_local.size(), &s), 0);
  for (std::size_t i = 0; i < puntos.size(); ++i) {
    double v[3];
    vector_imagen(camara_local.R, camara_local.xyz, puntos_local[i].data(), v);
    double cruz = std::hypot(v[1] * antes[i][2] - v[2] * antes[i][1], v[2] * antes[i][0] - v[0] * antes[i][2],
                             v[0] * antes[i][1] - v[1] * antes[i][0]);
    EXPECT_LT(cruz, kTolVectorImagen) << "point " << i;
  }
}

TEST(ConversionSistema, LocalKindIsTheIdentity) {
  Sistema s{};
  s.X0 = 1000;
  s.Y0 = -2000;  // a stale origin must not shift anything
  Caso c{"local", s, "", "", 0, 0, 1, 1};
  auto r = bloque(c);
  r[3].xyz[0] = std::nan("");
  const auto original = r;
  EXPECT_EQ(XYZlocal___proy(1, r[0].xyz, sizeof(Registro), r.size(), &s), 0);
  EXPECT_EQ(0, std::memcmp(r.data(), original.data(), r.size() * sizeof(Registro)));
  EXPECT_EQ(proy___XYZlocal(1, r[0].xyz, sizeof(Registro), r.size(), &s), 0);
  EXPECT_EQ(0, std::memcmp(r.data(), original.data(), r.size() * sizeof(Registro)));
}

TEST(ConversionSistema, SameGridStatedTwoWaysGivesTheSameFrame) {
  Sistema zona{};
  zona.tipo = kSistemaUTM;
  zona.zona = 30;
  zona.X0 = 440000;
  zona.Y0 = 4474000;
  Sistema general = con_rejilla(kSistemaUTM, "WGS84", 0, -3, 0.9996, 500000, 0, 440000, 4474000);
  EXPECT_EQ(cmp_Sistema(&zona, &general), 1);  // not the same description, though the same grid
  Caso c{"utm", zona, "", "", 0, 0, 1, 1};
  auto a = bloque(c), b = bloque(c);
  ASSERT_EQ(XYZlocal___proy(1, a[0].xyz, sizeof(Registro), a.size(), &zona), 0);
  ASSERT_EQ(XYZlocal___proy(1, b[0].xyz, sizeof(Registro), b.size(), &general), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[i].xyz[k], b[i].xyz[k], 1e-9);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(a[i].R[k], b[i].R[k], kTolGiroIdaVuelta);
  }
}

TEST(ConversionSistema, PointsThatCannotBeConverted) {
  Sistema geo{};
  geo.tipo = kSistemaGeografico;
  geo.parametro.orden_ejes = 1;
  geo.X0 = 10;
  geo.Y0 = 45;
  // Going in: a latitude beyond the pole, and a height far off the Earth.
  double p[3][3] = {{10.01, 45.01, 100}, {10, 95, 0}, {10, 45, 1e8}};
  EXPECT_EQ(XYZlocal___proy(0, p[0], sizeof p[0], 3, &geo), kSistemasPuntoFuera);
  EXPECT_TRUE(std::isfinite(p[0][0]));
  EXPECT_TRUE(std::isnan(p[1][0]) && std::isnan(p[1][1]) && std::isnan(p[1][2]));
  EXPECT_TRUE(std::isnan(p[2][0]));
  // Coming back: a point off the Earth, a non-finite one, and a good one.
  double q[3][3] = {{0, 0, 5e7}, {std::nan(""), 0, 0}, {100, 200, 300}};
  EXPECT_EQ(proy___XYZlocal(0, q[0], sizeof q[0], 3, &geo), kSistemasPuntoFuera);
  EXPECT_TRUE(std::isnan(q[0][0]));
  EXPECT_TRUE(std::isnan(q[1][1]));
  EXPECT_NEAR(q[2][2], 300, 0.1);
  EXPECT_EQ(proy_a_XYZlocal_0(q[2], 24, 1, &geo), 0);
  // A transverse Mercator point a quarter of the Earth east of its meridian.
  Sistema utm{};
  utm.tipo = kSistemaUTM;
  utm.zona = 31;
  utm.X0 = 500000;
  utm.Y0 = 5000000;
  double lejos[3] = {1e7, 0, 0};
  EXPECT_NE(proy___XYZlocal(0, lejos, 24, 1, &utm), kSistemasBien);
  EXPECT_TRUE(std::isnan(lejos[0]));
}

TEST(ConversionSistema, SystemsAndArgumentsThatAreNotUsable) {
  struct Caso {
    const char* que;
    void (*cambia)(Sistema&);
  } casos[] = {
      {"unknown kind", [](Sistema& s) { s.tipo = 7; }},
      {"UTM zone 61", [](Sistema& s) { s.zona = 61; }},
      {"eccentricity above 1", [](Sistema& s) { s.a = 6378137; s.e2 = 1.5; }},
      {"negative semi-major axis", [](Sistema& s) { s.a = -6378137; }},
      {"origin not finite", [](Sistema& s) { s.X0 = std::nan(""); }},
      {"origin off the grid", [](Sistema& s) { s.Y0 = 1e9; }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    Sistema s{};
    s.tipo = kSistemaUTM;
    s.zona = 30;
    s.X0 = 440000;
    s.Y0 = 4474000;
    c.cambia(s);
    double p[2][3] = {{440000, 4474000, 0}, {441000, 4475000, 0}};
    EXPECT_EQ(XYZlocal___proy(0, p[0], sizeof p[0], 2, &s), kSistemasNoValido);
    EXPECT_TRUE(std::isnan(p[0][0]) && std::isnan(p[1][2]));
  }
  Sistema s{};
  s.tipo = kSistemaUTM;
  s.zona = 30;
  double p[2][12] = {{440000, 4474000, 0}, {441000, 4475000, 0}};
  double copia[2][12];
  std::memcpy(copia, p, sizeof p);
  EXPECT_EQ(XYZlocal___proy(1, p[0], 24, 2, &s), kSistemasArgumentos);  // stride below a record with rotation
  EXPECT_EQ(XYZlocal___proy(2, p[0], 96, 2, &s), kSistemasArgumentos);  // unknown mode
  EXPECT_EQ(XYZlocal___proy(0, p[0], 28, 2, &s), kSistemasArgumentos);  // second record not aligned
  EXPECT_EQ(XYZlocal___proy(0, p[0], 96, 2, nullptr), kSistemasArgumentos);
  EXPECT_EQ(XYZlocal___proy(0, nullptr, 96, 2, &s), kSistemasArgumentos);
  double* nulos[2] = {p[0], nullptr};
  EXPECT_EQ(XYZlocal___proy_p(0, nulos, 2, &s), kSistemasArgumentos);
  EXPECT_EQ(0, std::memcmp(copia, p, sizeof p));
  EXPECT_EQ(XYZlocal___proy(0, nullptr, 0, 0, nullptr), kSistemasBien);
}

// Records of random bytes, as a damaged file could give: every call returns
// one of the layer's codes and touches nothing outside the records.
TEST(ConversionSistema, RandomRecordsNeverCrash) {
  std::mt19937_64 g(2026);
  std::uniform_int_distribution<int> byte(0, 255), tipo(0, 11);
  for (int caso = 0; caso < 300; ++caso) {
    Sistema s;
    auto* b = reinterpret_cast<unsigned char*>(&s);
    for (std::size_t i = 0; i < sizeof s; ++i) b[i] = static_cast<unsigned char>(byte(g));
    s.tipo = static_cast<uint8_t>(tipo(g));
    if (caso % 2) {
      // Half of them with sensible numbers in the fields that matter.
      s.a = 0;
      s.e2 = 0;
      s.elipsoide[0] = 0;
      s.ondulacion = 0;
      s.factor_escala = 1;
      s.zona = static_cast<uint8_t>(caso % 62);
      s.parametro.latitud = (caso % 180) - 89.5;
      s.meridiano_central = caso % 360 - 180.0;
      s.falso_este = s.falso_norte = 0;
      s.N = s.rho = 6.4e6;
      s.X0 = s.tipo == kSistemaGeografico ? 10 : 1000.0 * caso;
      s.Y0 = s.tipo == kSistemaGeografico ? 40 : 5000.0 * caso;
    }
    setup_Sistema(&s);
    double r[3][12];
    for (auto& f : r)
      for (double& v : f) v = std::ldexp(static_cast<double>(byte(g)) - 128, byte(g) % 40);
    for (uint32_t modo : {0u, 1u}) {
      int32_t ida = XYZlocal___proy(modo, r[0], sizeof r[0], 3, &s);
      int32_t vuelta = proy___XYZlocal(modo, r[0], sizeof r[0], 3, &s);
      EXPECT_TRUE(ida >= 0 && ida <= 2) << ida;
      EXPECT_TRUE(vuelta >= 0 && vuelta <= 2) << vuelta;
    }
    Sistema t = s;
    EXPECT_EQ(cmp_Sistema(&s, &t), 0);
  }
}

// Each thread keeps its own PROJ objects: conversions on several threads at
// once, over more systems than the cache holds, give the single-thread result.
TEST(ConversionSistema, ThreadsAndCacheTurnover) {
  auto todos = casos();
  std::vector<std::vector<Registro>> esperado;
  for (const auto& c : todos) {
    auto r = bloque(c);
    XYZlocal___proy(1, r[0].xyz, sizeof(Registro), r.size(), &c.s);
    esperado.push_back(r);
  }
  std::vector<int> fallos(4, 0);
  std::vector<std::thread> hilos;
  for (int t = 0; t < 4; ++t)
    hilos.emplace_back([&, t] {
      for (int vuelta = 0; vuelta < 2; ++vuelta)
        for (std::size_t k = 0; k < todos.size(); ++k) {
          const auto& c = todos[(k + t) % todos.size()];
          auto r = bloque(c);
          XYZlocal___proy(1, r[0].xyz, sizeof(Registro), r.size(), &c.s);
          if (std::memcmp(r.data(), esperado[(k + t) % todos.size()].data(), r.size() * sizeof(Registro)) != 0)
            ++fallos[t];
        }
    });
  for (auto& h : hilos) h.join();
  for (int f : fallos) EXPECT_EQ(f, 0);
}

}  // namespace
