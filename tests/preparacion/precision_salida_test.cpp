// Output precision codes and decimal counts.
#include <gtest/gtest.h>

#include "preparacion/precision_salida.h"

using namespace blockadj;

namespace {

// The result refers to b through e.bytes, so the array must outlive it. Negative sigmas are
// automatic ones, used by magnitude.
EntradaPrecision entrada(const int8_t* b) {
  EntradaPrecision e{};
  e.bytes = b;
  e.sigmas = SigmasApriori{0.005f, -0.09f, -0.09f, -0.09f, -0.09f, -0.000349066f, -0.000593412f};
  e.sigma_foto = 0.005f;
  e.octil = 8000;
  e.factor_angular = 63.6619772368;
  e.con_apoyo = e.obs_gps = e.obs_ins = e.fichero_gps = true;
  return e;
}

}  // namespace

TEST(PrecisionSalida, BytesGiveCodesAndCounts) {
  // A negative byte b gives code b + 1 and -(b + 1) decimals, so -3 gives -2 and 2; the positive
  // byte 4 is itself the code.
  struct {
    int8_t byte;
    int32_t codigo, decimales;
  } tabla[] = {{-1, 0, 0}, {-3, -2, 2}, {4, 4, 4}};
  for (const auto& f : tabla) {
    int8_t b[9];
    for (int8_t& x : b) x = f.byte;
    PrecisionSalida p;
    precision_salida(entrada(b), &p);
    EXPECT_EQ(p.residuos_foto, f.codigo);
    EXPECT_EQ(p.residuos_apoyo, f.codigo);
    EXPECT_EQ(p.residuos_ins, f.codigo);
    if (f.byte < 0) {
      EXPECT_EQ(p.fotocoordenadas, f.decimales);
      EXPECT_EQ(p.puntos, f.decimales);
      EXPECT_EQ(p.matriz, f.decimales);
    }
  }
}

TEST(PrecisionSalida, AutomaticValues) {
  // Zero bytes leave the codes and counts to be computed from the sigmas.
  int8_t b[9] = {};
  EntradaPrecision e = entrada(b);
  PrecisionSalida p;
  precision_salida(e, &p);
  EXPECT_EQ(p.residuos_foto, -4);  // exponente_decimal(0.005 / 7) = -4
  EXPECT_EQ(p.residuos_ins, -4);   // gon
  EXPECT_EQ(p.angulos, 4);
  EXPECT_EQ(p.matriz, 6);
  // g = 8000 * 0.7 * 0.005 = 28, lowered to the control sigma 0.09: 0.09 / 7 -> 2 decimals.
  EXPECT_EQ(p.coordenadas, 2);
  EXPECT_EQ(p.puntos, 2);
  EXPECT_EQ(p.puntos_grados, 2);
  e.sigmas.foto = 70;
  // Radians instead of gon: the same angle is a number about 64 times smaller, so it needs 6
  // decimals, not 4.
  e.factor_angular = 1.0;
  precision_salida(e, &p);
  EXPECT_EQ(p.residuos_foto, 0);
  EXPECT_EQ(p.angulos, 6);
  EXPECT_EQ(p.residuos_ins, -6);
  // A code that is not computed keeps its value.
  e.con_apoyo = false;
  // 77 is a marker: it survives only if the call leaves the field unwritten.
  p.residuos_apoyo = 77;
  precision_salida(e, &p);
  EXPECT_EQ(p.residuos_apoyo, 77);
}

TEST(PrecisionSalida, CountsStayWithinTheWritersRange) {
  int8_t b[9] = {};
  EntradaPrecision e = entrada(b);
  // With these off, the 0.09 sigma no longer lowers g, so the huge octil values take effect.
  e.con_apoyo = e.fichero_gps = false;
  e.octil = 3e38f;  // g overflows to infinity
  e.geografico = true;
  e.radio = 0;  // k infinite
  PrecisionSalida p;
  precision_salida(e, &p);
  for (int32_t d : {p.coordenadas, p.puntos, p.centros, p.puntos_grados, p.centros_grados}) {
    EXPECT_GE(d, 0);
    EXPECT_LE(d, 15);
  }
  e.octil = 1e9f;  // g = 3.5e6 m: no negative decimal count
  e.geografico = false;
  precision_salida(e, &p);
  // 3.5e6 / 7 = 5e5 has decimal exponent 5, which would mean -5 decimals; the count stops at 0.
  EXPECT_EQ(p.coordenadas, 0);
}
