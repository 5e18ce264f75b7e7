// Round trips: a plain file, its marked copy, the copy read back: the same records.
#include <gtest/gtest.h>

#include <cmath>

#include "lectores_comun.h"

using namespace prueba;

namespace {
// Angles pass through text in another unit and back: a few ulps of the matrix.
constexpr double kToleranciaMatriz = 1e-14;
}  // namespace

// The centres and points read from gon text are written out in each of three angle units, and
// every copy is read again. The copy reuses one path, so each round replaces the previous file.
TEST(Copias, ApproximateValuesReadBackIdentical) {
  Carpeta d("prm");
  Globales g;
  // The 0 is the format handed to the reader, which overwrites formato with the one it found; the
  // copies below must come back as kFormatoMarcado.
  Aproximados a(u16(d.escribe("a.txt", "-uni gon\nF1 512345.678 4123456.789 1523.456 0.1234 -0.4567 100.1234\n"
                                       "F2 1 2 3 399.9999 0 200\nP1 1.5 2.25 -3.125\nP2 0 0 0\n")),
                0, 0x06);
  ASSERT_EQ(a.r, 0) << g.texto();
  // The reader leaves each name as an offset into its pool. The writer is given no pool, so the
  // offsets must become pointers before the records are passed on.
  for (uint32_t i = 0; i < a.c.n; ++i) a.c.datos[i].nombre.resolve(a.pc);
  for (uint32_t i = 0; i < a.p.n; ++i) a.p.datos[i].nombre.resolve(a.pp);
  a.c.datos[1].marcas = 0;  // a centre not given, and a point not usable, keep their codes
  a.p.datos[1].tipo = 0;
  std::u16string copia = u16(d.ruta("a.prm"));
  for (int32_t unidad : {0, 1, 2}) {
    SCOPED_TRACE(unidad);
    ASSERT_EQ(escribe_prm(copia.c_str(), a.c.datos, a.c.n, a.p.datos, a.p.n, unidad, a.d1, a.d2, 1), 0);
    Aproximados b(copia, 0, 0x06);
    ASSERT_EQ(b.r, 0) << g.texto();
    EXPECT_EQ(b.formato, kFormatoMarcado);
    ASSERT_EQ(b.c.n, a.c.n);
    for (uint32_t i = 0; i < a.c.n; ++i) {
      // The records of b were never resolved, so the name is reached as pool plus offset, while a
      // already holds a pointer.
      EXPECT_STREQ(b.pc + b.c.datos[i].nombre.offset(), a.c.datos[i].nombre.nombre);
      // Coordinates do not depend on the angle unit and must match exactly; just the matrix,
      // rebuilt from converted angles, gets a tolerance.
      EXPECT_EQ(b.c.datos[i].X, a.c.datos[i].X);
      EXPECT_EQ(b.c.datos[i].Z, a.c.datos[i].Z);
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(b.c.datos[i].R[k], a.c.datos[i].R[k], kToleranciaMatriz);
      EXPECT_EQ(b.c.datos[i].marcas, a.c.datos[i].marcas);
    }
    ASSERT_EQ(b.p.n, a.p.n);
    for (uint32_t i = 0; i < a.p.n; ++i) {
      EXPECT_EQ(b.p.datos[i].Y, a.p.datos[i].Y);
      EXPECT_EQ(b.p.datos[i].tipo, a.p.datos[i].tipo);
    }
  }
}

TEST(Copias, ControlReadsBackIdentical) {
  Carpeta d("pym");
  Globales g;
  Apoyo a(u16(d.escribe("c.txt", "A 1.001 2.02 3.3\nB 1 2 3 XY 0.015 0.02 0.5\nC 1 2 3 xyZ\nD 1 2 3 z\n")));
  ASSERT_EQ(a.r, 0) << g.texto();
  for (uint32_t i = 0; i < a.p.n; ++i) a.p.datos[i].nombre.resolve(a.pool);
  std::u16string copia = u16(d.ruta("c.pym"));
  // The 0.01 and 0.02 equal the values Apoyo hands to both reads; change them together, or the
  // precisions compared below may differ.
  ASSERT_EQ(escribe_prmpym(copia.c_str(), nullptr, 0, nullptr, a.p.datos, a.p.n, a.t.datos, 0, 3, a.d2, 0, 2, 0, -1,
                           -1, 0.01f, 0.02f, -1, -1),
            0);
  Apoyo b(copia);
  ASSERT_EQ(b.r, 0) << g.texto();
  EXPECT_EQ(b.formato, kFormatoMarcado);
  ASSERT_EQ(b.p.n, a.p.n);
  for (uint32_t i = 0; i < a.p.n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.p.datos[i].X, a.p.datos[i].X);
    EXPECT_EQ(b.p.datos[i].Y, a.p.datos[i].Y);
    EXPECT_EQ(b.p.datos[i].tipo, a.p.datos[i].tipo);
    EXPECT_EQ(b.p.datos[i].precision, a.p.datos[i].precision);
  }
  // The precision index of a point means something only together with its table, so the tables are
  // compared too, three floats per entry.
  ASSERT_EQ(b.t.n, a.t.n);
  for (uint32_t k = 0; k < 3 * a.t.n; ++k) EXPECT_EQ(b.t.datos[k], a.t.datos[k]) << k;
}

TEST(Copias, GpsReadsBackIdentical) {
  Carpeta d("gpn");
  Globales g;
  // F1 has position and angles, F2 has asterisks for the angles and F3 for the position, so
  // con_gps and con_ins are tested in each combination a row can use here.
  GPS a(u16(d.escribe("g.txt", "-uni gon\nF1 10.5 512345.678 4123456.789 1523.456 0.1234 -0.4567 100.1234\n"
                               "F2 11 1 2 3 * * *\nF3 12 * * * 1 2 3\n")));
  ASSERT_EQ(a.r, 0) << g.texto();
  // Sets and observations keep their names in the same pool.
  for (uint32_t i = 0; i < a.o.n; ++i) a.o.datos[i].nombre.resolve(a.pool);
  for (uint32_t i = 0; i < a.g.n; ++i) a.g.datos[i].nombre.resolve(a.pool);
  std::u16string copia = u16(d.ruta("g.gpn"));
  ASSERT_EQ(escribe_gpm(copia.c_str(), a.g.datos, a.g.n, a.o.datos, a.o.n, a.prec.datos, a.d2, 2, 0.05f, 0.1f,
                        0.001f, 0.002f),
            0);
  GPS b(copia);
  ASSERT_EQ(b.r, 0) << g.texto();
  EXPECT_EQ(b.formato, kFormatoMarcado);
  // The three rows form a single set, which bears the name of the first row.
  ASSERT_EQ(b.g.n, 1u);
  EXPECT_STREQ(b.pool + b.g.datos[0].nombre.offset(), "F1");
  EXPECT_EQ(b.g.datos[0].tipo_gps, a.g.datos[0].tipo_gps);
  EXPECT_EQ(b.g.datos[0].tipo_ins, a.g.datos[0].tipo_ins);
  ASSERT_EQ(b.o.n, a.o.n);
  for (uint32_t i = 0; i < a.o.n; ++i) {
    SCOPED_TRACE(i);
    const ObservacionGPS &x = a.o.datos[i], &y = b.o.datos[i];
    EXPECT_EQ(y.tiempo, x.tiempo);
    EXPECT_EQ(y.con_gps, x.con_gps);
    EXPECT_EQ(y.con_ins, x.con_ins);
    // Parts given as asterisks are compared as well, so they must hold equal values after both
    // reads; a NaN would fail here.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(y.posicion[k], x.posicion[k]);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(y.actitud[k], x.actitud[k], kToleranciaMatriz);
  }
}

// The parent folders are never created, so opening the file fails even with empty lists. The
// writer returns 1 and leaves its message in the buffer of g, which must therefore exist before
// the call.
TEST(Copias, UnwritableCopyReportsItsPath) {
  Carpeta d("nocopia");
  Globales g;
  std::u16string ruta = u16(d.ruta("no/existe/x.prm"));
  EXPECT_EQ(escribe_prm(ruta.c_str(), nullptr, 0, nullptr, 0, 1, 0, 0, 1), 1);
  EXPECT_EQ(g.texto(), "The file '" + d.ruta("no/existe/x.prm") + "' cannot be written");
}
