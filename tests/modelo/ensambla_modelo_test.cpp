// The pre-steps of a run on a synthetic block: matching by name, centres set
// aside, the model points in first-observation order, the path-length time
// variable, the name orders, and every allocation of phases 2 to 5 failing in
// turn (the run's memory list frees everything; ASan checks for leaks).
#include "modelo/ensambla_modelo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bloque_sintetico.h"
#include "orden_natural.h"

namespace {

using namespace prueba;

TEST(EnsamblaModelo, ModelPointsFollowTheFirstObservationsAndKeepTheirNames) {
  Bloque b(Opciones{});
  ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
  const DatosModelo& m = b.e.mod.m;
  EXPECT_EQ(m.n_centros, 8u);
  // Walking the photographs in their final order meets the model points in index order.
  uint32_t siguiente = 0;
  for (uint32_t c = 0; c < m.n_centros; ++c) {
    const Fotograma& f = *m.centros[c].nombre.foto;
    for (uint32_t k = 0; k < f.n_observaciones; ++k) {
      uint32_t p = m.puntosf_a_PuntosM[f.observaciones[k].punto];
      ASSERT_NE(p, kNinguno);
      EXPECT_LE(p, siguiente);
      if (p == siguiente) ++siguiente;
      // Same name, and the name lives in the photographs file's pool.
      const char* n = b.e.f.pool_puntos + b.e.f.offsets_puntos[f.observaciones[k].punto];
      EXPECT_EQ(m.puntos[p].nombre.nombre, n);
    }
  }
  EXPECT_EQ(siguiente, m.n_puntos);
  // The model keeps the approximations' coordinates (identity similarity here).
  for (uint32_t p = 0; p < m.n_puntos; ++p) {
    int i = std::atoi(m.puntos[p].nombre.nombre + 1) - 100;
    EXPECT_DOUBLE_EQ(m.puntos[p].X, b.puntos[i][0]);
  }
}

TEST(EnsamblaModelo, CentresWithoutPhotographAreSetAsideAndKeptLastWithTheOption) {
  for (bool guardar : {false, true}) {
    SCOPED_TRACE(guardar);
    Opciones o;
    if (guardar) o.opciones |= kOpcionCentrosSinFoto;
    Bloque b(o);
    b.e.apr.centros.datos[0].marcas = 0;                 // not given
    b.e.apr.centros.datos[3].nombre.nombre = "ZZ";       // no photograph of that name
    ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
    EXPECT_EQ(b.e.mod.m.n_centros, 6u);
    EXPECT_EQ(b.e.mod.m.centros_apartados, 2u);
    if (guardar) {
      const RegistroCentro* ac = b.e.apr.centros.datos;
      EXPECT_STREQ(ac[6].nombre.nombre, "F10");
      EXPECT_STREQ(ac[7].nombre.nombre, "ZZ");
      EXPECT_EQ(ac[7].marcas & 0x80, 0);
    }
  }
}

TEST(EnsamblaModelo, NoCentreMatchingAPhotographEndsWithStatusOne) {
  Bloque b(Opciones{});
  for (uint32_t i = 0; i < b.e.apr.centros.n; ++i) b.e.apr.centros.datos[i].marcas = 0;
  EXPECT_EQ(fase_pasos_previos(b.e), Fin::kError);
  EXPECT_EQ(b.e.estado, kAjusteSinCentros);
  EXPECT_EQ(b.texto(), std::u16string(mensaje(1, 13)));
}

TEST(EnsamblaModelo, ControlCompletesPointsMissingFromTheApproximations) {
  Opciones o;
  o.cada_apoyo = 1;
  Bloque b(o);
  // Drop three approximate points; the full control points stand in for them.
  for (uint32_t i : {0u, 5u, 9u}) b.e.apr.puntos.datos[i].tipo = 0;
  ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
  const DatosModelo& m = b.e.mod.m;
  for (uint32_t i : {0u, 5u, 9u}) {
    uint32_t p = m.puntosf_a_PuntosM[i];
    ASSERT_NE(p, kNinguno) << i;
    EXPECT_DOUBLE_EQ(m.puntos[p].Y, b.puntos[i][1]);
  }
}

TEST(EnsamblaModelo, EqualFirstTimesTurnTheTimeIntoPathLength) {
  Opciones o;
  o.gps = true;
  o.tipo_gps = 1;
  Bloque b(o);
  b.e.gps.observaciones.datos[1].tiempo = b.e.gps.observaciones.datos[0].tiempo;
  ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
  const DatosNavegacion& v = b.e.mod.nav;
  ASSERT_EQ(v.n_grupos, 1u);
  EXPECT_EQ(v.grupos[0].longitud_camino, 1);
  double esperado = 0;
  for (uint32_t k = 0; k < v.n_gpss; ++k) {
    if (k > 0) {
      const double* a = b.centros[k - 1].data();
      const double* c = b.centros[k].data();
      esperado += std::sqrt((a[0] - c[0]) * (a[0] - c[0]) + (a[1] - c[1]) * (a[1] - c[1]) + (a[2] - c[2]) * (a[2] - c[2]));
    }
    EXPECT_NEAR(v.gpss[k].tiempo, esperado, 1e-9) << k;
  }
}

TEST(EnsamblaModelo, ReferenceTimeIsTheMeanAndNameOrdersAreNatural) {
  Opciones o;
  o.gps = true;
  o.tipo_gps = 0;
  o.cada_apoyo = 3;
  Bloque b(o);
  ASSERT_EQ(b.fases(), Fin::kSigue);
  const DatosNavegacion& v = b.e.mod.nav;
  // Times 0, 10, ..., 70: the mean 35 is taken off.
  EXPECT_DOUBLE_EQ(v.grupos[0].t0, 35.0);
  EXPECT_DOUBLE_EQ(v.gpss[0].tiempo, -35.0);
  const DatosModelo& m = b.e.mod.m;
  for (uint32_t i = 1; i < m.n_puntos; ++i)
    EXPECT_LT(compara_nombres_natural(m.puntos[m.orden_puntos[i - 1]].nombre.nombre,
                                      m.puntos[m.orden_puntos[i]].nombre.nombre), 0);
  for (uint32_t i = 1; i < m.n_centros; ++i)
    EXPECT_LT(compara_nombres_natural(m.centros[m.orden_centros[i - 1]].nombre.foto->nombre.nombre,
                                      m.centros[m.orden_centros[i]].nombre.foto->nombre.nombre), 0);
}

TEST(EnsamblaModelo, EveryAllocationOfPhasesTwoToFiveMayFail) {
  Opciones o;
  o.gps = true;
  o.cada_apoyo = 4;
  uint32_t k = 1;
  for (; k < 2000; ++k) {
    Bloque b(o);
    bvcrt_falla_asignacion(k, 1);
    Fin r = b.fases();
    bvcrt_falla_asignacion(0, 0);
    if (r == Fin::kSigue) break;
    ASSERT_EQ(r, Fin::kMemoria) << "allocation " << k;
  }
  EXPECT_GT(k, 20u);
  EXPECT_LT(k, 2000u);
}

}  // namespace
