// Out-of-memory paths of the helpers that allocate, driven by the runtime's
// k-th-allocation failure hook: each fails cleanly (null, -2 or the NaN bit
// pattern) with its outputs and tables untouched, and succeeds once the
// injection is off.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "BVcrt.h"
#include "coincidencia_nombres.h"
#include "ordenaciones.h"
#include "tabla_cuentas.h"

namespace {

struct SinFallos {
  ~SinFallos() { bvcrt_falla_asignacion(0, 0); }
};

TEST(FallosMemoria, CountTableGrowthFailureLeavesTableUnchanged) {
  SinFallos guarda;
  TablaCuentas t{static_cast<NodoCuentas*>(bv_malloc(sizeof(NodoCuentas))), 1, 1};
  inicia_nodo_cuentas(&t.nodos[0]);
  ASSERT_NE(incrementa_contador_clave(&t, 0, 3), nullptr);
  ASSERT_NE(incrementa_contador_clave(&t, 0, 19), nullptr);
  NodoCuentas antes;
  std::memcpy(&antes, t.nodos, sizeof antes);
  bvcrt_falla_asignacion(1, 1);
  EXPECT_EQ(incrementa_contador_clave(&t, 0, 35), nullptr);  // needs a second node
  EXPECT_EQ(t.usados, 1u);
  EXPECT_EQ(t.capacidad, 1u);
  EXPECT_EQ(std::memcmp(&antes, t.nodos, sizeof antes), 0);
  EXPECT_NE(incrementa_contador_clave(&t, 0, 3), nullptr);  // no growth needed: still works
  bvcrt_falla_asignacion(0, 0);
  ParCuenta* p = incrementa_contador_clave(&t, 0, 35);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, &t.nodos[1].pares[3]);
  EXPECT_EQ(t.nodos[0].pares[3].cuenta, 2u);
  bv_free(t.nodos);
}

TEST(FallosMemoria, NameMatchingAndMedian) {
  SinFallos guarda;
  const char* nombres[] = {"a", "b", "a"};
  const char* repetido = "sin tocar";
  uint32_t salida[3] = {7, 7, 7};
  const float v[] = {3, 1, 2};
  for (int persistente : {0, 1}) {
    SCOPED_TRACE(persistente);
    bvcrt_falla_asignacion(1, persistente);
    EXPECT_EQ(busca_nombre_repetido(&repetido, nombres, sizeof(char*), 3), -2);
    EXPECT_STREQ(repetido, "sin tocar");
    bvcrt_falla_asignacion(1, persistente);
    EXPECT_EQ(empareja_nombres(nombres, sizeof(char*), 0, 3, nombres, sizeof(char*), 0, 3, salida), -2);
    EXPECT_EQ(salida[0], 7u);
    bvcrt_falla_asignacion(1, persistente);
    EXPECT_EQ(std::bit_cast<uint32_t>(mediana_float(v, 3)), 0xFFFFFFFFu);
  }
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(busca_nombre_repetido(&repetido, nombres, sizeof(char*), 3), 0);
  EXPECT_EQ(repetido, nombres[2]);
  EXPECT_EQ(empareja_nombres(nombres, sizeof(char*), 0, 3, nombres, sizeof(char*), 0, 3, salida), 0);
  EXPECT_EQ(std::vector<uint32_t>(salida, salida + 3), (std::vector<uint32_t>{0, 1, 0}));
  EXPECT_EQ(mediana_float(v, 3), 2.0f);
  EXPECT_EQ(bvcrt_cuenta_asignaciones(), 3u);  // one table or index array per call
}

TEST(FallosMemoria, FloatSortsWithNaNDoNotDependOnMemory) {
  SinFallos guarda;
  std::vector<float> v;
  for (int i = 0; i < 200; ++i) v.push_back(i % 7 == 0 ? NAN : float((i * 37) % 23));
  const uint32_t n = static_cast<uint32_t>(v.size());
  std::vector<uint32_t> con(n), sin(n);
  std::vector<float> fcon(n), fsin(n);
  ordena_indices_float(v.data(), con.data(), n);
  ordena_float(v.data(), fcon.data(), n);
  bvcrt_falla_asignacion(1, 1);  // the indexed replay cannot be allocated: insertion in place
  ordena_indices_float(v.data(), sin.data(), n);
  ordena_float(v.data(), fsin.data(), n);
  EXPECT_EQ(con, sin);
  EXPECT_EQ(std::memcmp(fcon.data(), fsin.data(), n * sizeof(float)), 0);
}

}  // namespace
