// Tests of setup_Sistema and cmp_Sistema: ellipsoid names, UTM fields, and a
// table of pairs of systems that are or are not the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "BVsistemas.h"

namespace {

// Fields other than kind, zone and hemisphere stay zero, the ellipsoid name included, so grid
// values found after setup_Sistema must come from the zone.
Sistema utm(uint8_t zona, bool sur = false) {
  Sistema s{};
  s.tipo = kSistemaUTM;
  s.zona = zona;
  s.hemisferio_sur = sur ? 1 : 0;
  return s;
}

// Base system of the comparison table. The ellipsoid is given by name alone, with a and e2 still
// zero, so comparing it with a system that carries the numbers means resolving the name first.
Sistema lambert(double lat) {
  Sistema s{};
  s.tipo = kSistemaLambert;
  std::strcpy(s.elipsoide, "GRS80");
  s.parametro.latitud = lat;
  s.meridiano_central = -3.0;
  s.factor_escala = 0.9988;
  s.falso_este = 600000;
  s.falso_norte = 2200000;
  return s;
}

TEST(SetupSistema, FillsTheEllipsoidFromItsName) {
  // The names vary in case and blanks: "WGS 84" and "grs80" have to be found just like the "WGS84"
  // and "GRS80" used further down.
  struct Caso {
    const char* nombre;
    double a, inv_f;
  } casos[] = {{"intl", 6378388.0, 297.0}, {"WGS 84", 6378137.0, 298.257223563}, {"grs80", 6378137.0, 298.257222101}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Sistema s{};
    s.tipo = kSistemaMercator;
    std::strcpy(s.elipsoide, c.nombre);
    setup_Sistema(&s);
    // The squared eccentricity follows from the flattening: for intl f = 1/297, so e2 = 2/297 -
    // 1/297^2, about 0.00672267.
    const double f = 1.0 / c.inv_f;
    EXPECT_DOUBLE_EQ(s.a, c.a);
    EXPECT_NEAR(s.e2, f * (2 - f), 1e-15);
    // The factor was zero on entry; setup has to turn that into a neutral 1.
    EXPECT_EQ(s.factor_escala, 1.0);
  }
}

TEST(SetupSistema, DefaultsAndLeavesAlone) {
  Sistema s{};
  s.tipo = kSistemaGeografico;
  setup_Sistema(&s);
  EXPECT_EQ(s.a, 6378137.0);  // no name: WGS84

  Sistema propio{};
  propio.tipo = kSistemaGeografico;
  propio.a = 6371000.0;  // a sphere given by its radius stays as given
  setup_Sistema(&propio);
  EXPECT_EQ(propio.a, 6371000.0);
  EXPECT_EQ(propio.e2, 0.0);

  Sistema desconocido{};
  desconocido.tipo = kSistemaMercator;
  std::strcpy(desconocido.elipsoide, "no such ellipsoid");
  setup_Sistema(&desconocido);
  EXPECT_EQ(desconocido.a, 0.0);
  double p[3] = {0, 0, 0};
  // An unknown name leaves a at 0, and the conversion must refuse such a system. The point held
  // zeros before, so the NaN shows that a refused call still overwrites its data. The stride of 24
  // bytes is three doubles.
  EXPECT_EQ(XYZlocal___proy(0, p, 24, 1, &desconocido), kSistemasNoValido);
  EXPECT_TRUE(std::isnan(p[0]));

  // A zeroed record is a local system, which gets no default ellipsoid, unlike the geographic one
  // above.
  Sistema local{};
  setup_Sistema(&local);
  EXPECT_EQ(local.a, 0.0);
  // Passes if the call returns at all: a null pointer has to be tolerated.
  setup_Sistema(nullptr);
}

TEST(SetupSistema, UtmZoneWritesItsGrid) {
  Sistema s = utm(30, true);
  setup_Sistema(&s);
  // Zones are 6 degrees wide, so the central meridian is 6 * 30 - 183 = -3.
  EXPECT_EQ(s.meridiano_central, -3.0);
  EXPECT_EQ(s.factor_escala, 0.9996);
  EXPECT_EQ(s.falso_este, 500000.0);
  EXPECT_EQ(s.falso_norte, 10000000.0);
}

TEST(CmpSistema, TableOfPairs) {
  struct Caso {
    const char* que;
    // Takes both systems by reference because some rows replace the pair entirely instead of
    // altering b.
    std::function<void(Sistema&, Sistema&)> prepara;
    int32_t esperado;
  };
  const Caso casos[] = {
      {"identical copies", [](Sistema&, Sistema&) {}, 0},
      {"only the local origin differs", [](Sistema&, Sistema& b) { b.X0 = 1234; b.Y0 = -5; }, 0},
      {"kind differs", [](Sistema&, Sistema& b) { b.tipo = kSistemaMercator; }, 1},
      {"latitude parameter differs by 1e-6 deg", [](Sistema&, Sistema& b) { b.parametro.latitud += 1e-6; }, 1},
      {"latitude parameter differs in its last bits",
       [](Sistema&, Sistema& b) { b.parametro.latitud = std::nextafter(b.parametro.latitud, 90.0); }, 0},
      {"false easting differs", [](Sistema&, Sistema& b) { b.falso_este += 0.01; }, 1},
      {"undulation differs", [](Sistema&, Sistema& b) { b.ondulacion = 50; }, 1},
      {"ellipsoid by name and by numbers",
       [](Sistema&, Sistema& b) {
         b.elipsoide[0] = 0;
         b.a = 6378137.0;
         // GRS80 and WGS84 share the same a, so only the flattening separates them, by about 3e-11
         // in e2. The comparison's tolerance has to stay below that, yet absorb the rounding of
         // this formula.
         const double f = 1 / 298.257222101;
         b.e2 = f * (2 - f);
       },
       0},
      {"GRS80 and WGS84 are not the same", [](Sistema&, Sistema& b) { std::strcpy(b.elipsoide, "WGS84"); }, 1},
      {"scale factor 0 reads as 1",
       [](Sistema& a, Sistema& b) {
         a.factor_escala = 0;
         b.factor_escala = 1;
       },
       0},
      {"two local systems, whatever their fields",
       [](Sistema& a, Sistema& b) {
         a = Sistema{};
         b = Sistema{};
         b.a = 1;
         b.X0 = 7;
       },
       0},
      {"UTM zones differ", [](Sistema& a, Sistema& b) { a = utm(30); b = utm(31); }, 1},
      {"UTM hemispheres differ", [](Sistema& a, Sistema& b) { a = utm(30); b = utm(30, true); }, 1},
      {"UTM zone and its set-up copy",
       [](Sistema& a, Sistema& b) {
         a = utm(30);
         b = utm(30);
         // Only b has its grid fields written; a still has zeros there, so equality requires the
         // comparison to derive them from the zone.
         setup_Sistema(&b);
       },
       0},
      {"geographic axis orders differ",
       [](Sistema& a, Sistema& b) {
         a = Sistema{};
         a.tipo = kSistemaGeografico;
         // Copied before the axis order is set, so that b differs from a in nothing else.
         b = a;
         a.parametro.orden_ejes = 1;
       },
       1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    // Each row starts from a fresh pair, so no change carries over to the next.
    Sistema a = lambert(40.0), b = lambert(40.0);
    c.prepara(a, b);
    EXPECT_EQ(cmp_Sistema(&a, &b), c.esperado);
    // The result must not depend on the order of the arguments.
    EXPECT_EQ(cmp_Sistema(&b, &a), c.esperado);
  }
  Sistema a = lambert(40.0);
  EXPECT_EQ(cmp_Sistema(nullptr, nullptr), 0);
  EXPECT_EQ(cmp_Sistema(&a, nullptr), 1);
}

}  // namespace
