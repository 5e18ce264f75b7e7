// Multiplicity threshold, initial fill levels and the effective caps.
#include <gtest/gtest.h>

#include "BVcrt.h"
#include "conjunto/estructura_solver.h"

using namespace blockadj;

TEST(EstructuraSolver, ThresholdFromHandBuiltTables) {
  {  // Few linked pairs, or fewer than 3 photographs: max(q, 6).
    uint32_t S[3] = {10, 5, 0};
    EXPECT_EQ(umbral_de_tabla(S, 2, 10, 150), 10u);  // q = trunc(15 * 0.667 + 0.5)
    EXPECT_EQ(umbral_de_tabla(S, 2, 2, 2), 6u);
  }
  {  // A plateau shift whose old start is the first entry: b stays 0 (no S[-1]).
    uint32_t S[4] = {100, 40, 10, 0};
    EXPECT_EQ(umbral_de_tabla(S, 3, 50, 1000), 6u);
  }
  {  // A long plateau then a sharp drop: the drop decides (n = 20, L = 19).
    uint32_t S[13] = {60, 60, 58, 50, 45, 40, 38, 36, 35, 34, 5, 4, 0};
    uint32_t T = umbral_de_tabla(S, 12, 20, 400);
    EXPECT_GE(T, 6u);
    EXPECT_LE(T, 13u);  // q = trunc(20 * 0.667 + 0.5) = 13
  }
}

TEST(EstructuraSolver, ThresholdOfACountTableAndItsAllocationFailure) {
  // Three photographs in a row sharing 10 and 20 points; first and final order alike.
  TablaCuentas t{};
  t.capacidad = 6;
  t.nodos = static_cast<NodoCuentas*>(bv_malloc(6 * sizeof(NodoCuentas)));
  t.usados = 3;
  for (uint32_t i = 0; i < 6; ++i) inicia_nodo_cuentas(&t.nodos[i]);
  for (int k = 0; k < 10; ++k) incrementa_contador_clave(&t, 0, 1), incrementa_contador_clave(&t, 1, 0);
  for (int k = 0; k < 20; ++k) incrementa_contador_clave(&t, 1, 2), incrementa_contador_clave(&t, 2, 1);
  uint32_t orden[3] = {0, 1, 2};
  EXPECT_EQ(umbral_multiplicidad(t, orden, orden, 3, 3), 6u);
  bvcrt_falla_asignacion(1, 0);
  EXPECT_EQ(umbral_multiplicidad(t, orden, orden, 3, 3), 0u);
  bvcrt_falla_asignacion(0, 0);
  bv_free(t.nodos);
}

TEST(EstructuraSolver, InitialLevels) {
  // T = 18: T8 = 16, Th = 8, T3 = 6.
  struct {
    uint32_t c;
    uint8_t nivel;
  } tabla[] = {{0, 0}, {20, 1}, {16, 1}, {15, 2}, {8, 2}, {7, 3}, {6, 3}, {5, 4}, {1, 4}, {70000, 1}};
  for (const auto& f : tabla) EXPECT_EQ(nivel_inicial(f.c, 18), f.nivel) << f.c;
  // T = 12: Th = T / 2 = 6 (not 9T/19 = 5), T8 = 10, T3 = 4.
  EXPECT_EQ(nivel_inicial(6, 12), 2);
  EXPECT_EQ(nivel_inicial(5, 12), 3);
}

TEST(EstructuraSolver, CapsAndTheirRoundTrip) {
  struct {
    uint8_t e, f, i;
    bool nav;
    TopesNiveles t;
  } tabla[] = {{0xFF, 0xFF, 0xFF, true, {24, 24, 24}},  {0xFF, 0xFF, 0xFF, false, {60, 72, 72}},
               {0, 0xFF, 0xFF, false, {255, 255, 255}}, {30, 10, 5, false, {30, 30, 30}},
               {30, 40, 50, false, {30, 40, 50}}};
  for (const auto& f : tabla) {
    OpcionesNiveles o{};
    o.niveles[0] = f.e, o.niveles[3] = f.f, o.niveles[6] = f.i;
    TopesNiveles t = topes_efectivos(o, f.nav);
    EXPECT_EQ(t.estructura, f.t.estructura);
    EXPECT_EQ(t.factorizacion, f.t.factorizacion);
    EXPECT_EQ(t.inversa, f.t.inversa);
    // Written back, the record means the same on the next run.
    devuelve_topes(t, &o);
    TopesNiveles otra = topes_efectivos(o, f.nav);
    EXPECT_EQ(otra.estructura, t.estructura);
    EXPECT_EQ(otra.factorizacion, t.factorizacion);
    EXPECT_EQ(otra.inversa, t.inversa);
  }
}
