// The centre and point blocks of the adjusted-values layout read back by the
// approximate-values reader: names, coordinates to the printed decimals, the
// attitude through its angles, and every code the rows carry.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "BV2D3D.h"
#include "escritores_bloques.h"
#include "lectores_comun.h"

using namespace prueba;

namespace {

// Half a unit of the last printed decimal, plus the rounding of the value itself.
double medio_decimal(uint32_t d, double v) { return 0.5 * std::pow(10.0, -double(d)) + 1e-15 * std::fabs(v); }

void matriz(double w, double f, double k, double R[9]) {
  const double sc[6] = {std::sin(w), std::cos(w), std::sin(f), std::cos(f), std::sin(k), std::cos(k)};
  MatrizRotGT_ωφκ(sc, R);
}

RegistroCentro centro(const char* nombre, double x, double y, double z, double w, double f, double k, uint8_t mascara,
                      uint8_t estado) {
  RegistroCentro c{};
  c.nombre.nombre = nombre;
  c.X = x;
  c.Y = y;
  c.Z = z;
  matriz(w, f, k, c.R);
  c.del_lector0 = mascara;
  c.estado = estado;
  return c;
}

RegistroPunto punto(const char* nombre, double x, double y, double z, uint8_t tipo) {
  RegistroPunto p{};
  p.nombre.nombre = nombre;
  p.X = x;
  p.Y = y;
  p.Z = z;
  p.tipo = tipo;
  return p;
}

std::string escribe(const std::string& ruta, const std::function<void(FlujoSalida*)>& cuerpo) {
  FlujoSalida s{};
  EXPECT_EQ(toopen_mixed(&s, u16(ruta).c_str()), 0);
  cuerpo(&s);
  EXPECT_EQ(toclose_generic(&s), 0);
  return lee(ruta);
}

TEST(EscritoresBloques, CentresAndPointsReadBackInEveryAngleUnit) {
  Carpeta dir("bloques");
  std::vector<RegistroCentro> c = {
      centro("1001", 512345.6789, 4123456.7891, 1523.4567, 0.01, -0.02, 1.3, 7, 0),
      centro("1002", -12.5, 0.0, 3000.25, -3.0, 1.5, -2.9, 3, 0),      // known X, Y only
      centro("1003", 1e6, -2e6, -45.125, 0.3, -1.2, 3.1, 0, 0),        // not given
      centro("nombre_muy_largo_de_foto_1004", 1, 2, 3, 0, 0, 0, 7, 7),  // excluded
      centro("1005", 7, 8, 9, 0.5, 0.4, 0.3, 4, 0),                     // Z only
  };
  std::vector<RegistroPunto> p = {
      punto("101", 512300.1234, 4123400.4567, 312.345, 7), punto("102", 1, 2, 3, 0),
      punto("103", 1, 2, 3, 3),    punto("104", 1, 2, 3, 0x38),
      punto("105", 1, 2, 3, 0x1b), punto("106", 1, 2, 3, 0xC7),  // bits 6-7 are not written
  };
  const uint8_t tipo_leido[] = {7, 0, 3, 0x38, 0x1b, 7};
  struct Unidad {
    double factor;
    const char* nombre;
  };
  for (Unidad u : {Unidad{180 / std::numbers::pi, "sex"}, Unidad{200 / std::numbers::pi, "gon"}, Unidad{1.0, "rad"},
                   Unidad{3.0, "rad"}}) {
    SCOPED_TRACE(u.factor);
    const uint32_t dxy = 3, dz = 2, dang = u.factor == 1.0 || u.factor == 3.0 ? 7 : 5;
    std::string texto = escribe(dir.ruta("f.ajs"), [&](FlujoSalida* s) {
      escribe_par_centros(s, "    ", c.data(), uint32_t(c.size()), nullptr, 0, dxy, dz, u.factor, dang, 1);
      towrite8_string(s, "\n");
      escribe_par_puntos(s, 1, "    ", p.data(), uint32_t(p.size()), nullptr, dxy, dz, 1);
    });
    EXPECT_NE(texto.find(std::string("    -uni ") + u.nombre + "\n    -ccpp\n"), std::string::npos) << texto;
    Aproximados a(u16(dir.ruta("f.ajs")));
    ASSERT_EQ(a.r, 0) << texto;
    ASSERT_EQ(a.c.n, c.size());
    ASSERT_EQ(a.p.n, p.size());
    // A factor that no unit names is not applied: the angles stay in radians.
    const double tol_ang = medio_decimal(dang, 0) / (u.factor == 3.0 ? 1.0 : u.factor);
    for (size_t i = 0; i < c.size(); ++i) {
      const RegistroCentro& l = a.c.datos[i];
      EXPECT_STREQ(a.pc + l.nombre.offset(), c[i].nombre.nombre);
      EXPECT_NEAR(l.X, c[i].X, medio_decimal(dxy, c[i].X));
      EXPECT_NEAR(l.Y, c[i].Y, medio_decimal(dxy, c[i].Y));
      EXPECT_NEAR(l.Z, c[i].Z, medio_decimal(dz, c[i].Z));
      // Each element moves by at most the three angle errors.
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(l.R[k], c[i].R[k], 3 * tol_ang) << i << " " << k;
    }
    EXPECT_EQ(a.c.datos[0].del_lector0, 7);
    EXPECT_EQ(a.c.datos[1].del_lector0, 3);
    EXPECT_EQ(a.c.datos[2].del_lector0, 0);
    EXPECT_EQ(a.c.datos[3].estado, 7);
    EXPECT_EQ(a.c.datos[4].del_lector0, 4);
    for (size_t i = 0; i < p.size(); ++i) {
      const RegistroPunto& l = a.p.datos[i];
      EXPECT_STREQ(a.pp + l.nombre.offset(), p[i].nombre.nombre);
      EXPECT_NEAR(l.X, p[i].X, medio_decimal(dxy, p[i].X));
      EXPECT_NEAR(l.Z, p[i].Z, medio_decimal(dz, p[i].Z));
      EXPECT_EQ(l.tipo, tipo_leido[i]) << i;
    }
  }
}

TEST(EscritoresBloques, OrderRowsOnlyAndNoCodes) {
  Carpeta dir("orden");
  std::vector<RegistroPunto> p = {punto("A", 1, 2, 3, 0), punto("B", 4, 5, 6, 3), punto("C", 7, 8, 9, 7)};
  const uint32_t orden[] = {2, 0};
  std::string texto = escribe(dir.ruta("p.txt"), [&](FlujoSalida* s) {
    towrite8_string(s, "-pp\n");
    escribe_par_puntos(s, 0, "", p.data(), 2, orden, 1, 0, 0);
  });
  EXPECT_EQ(texto,
            "-pp\n"
            "C                    7.0           8.0             9\n"
            "A                    1.0           2.0             3\n");
  Aproximados a(u16(dir.ruta("p.txt")));
  ASSERT_EQ(a.r, 0);
  ASSERT_EQ(a.p.n, 2u);
  EXPECT_EQ(a.p.datos[1].tipo, 7);  // no code column: type 7 whatever the record held

  // No rows and no marker: nothing at all; a null stream is left alone.
  EXPECT_EQ(escribe(dir.ruta("vacio.txt"), [&](FlujoSalida* s) {
              escribe_par_puntos(s, 0, "    ", p.data(), 0, nullptr, 3, 3, 1);
              escribe_par_centros(s, "    ", nullptr, 0, nullptr, 0, 3, 3, 1.0, 4, 0);
            }),
            "");
  escribe_par_puntos(nullptr, 1, "    ", p.data(), 3, nullptr, 3, 3, 1);
}

}  // namespace
