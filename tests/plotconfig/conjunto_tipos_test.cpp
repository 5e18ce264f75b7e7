// The element-type sets against std::set on random toggle sequences, the
// sequences that broke a coalesced table whose removal did not re-insert its
// chain, and a failed growth.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "BVcrt.h"
#include "plotconfig.h"

namespace {

void compara(const ConjuntoTipos& c, const std::set<uint32_t>& m) {
  ASSERT_EQ(c.n, m.size());
  uint32_t i = 0;
  for (uint32_t k : m) ASSERT_EQ(c.claves[i++], k);
}

TEST(ConjuntoTipos, TogglesAleatoriosComoStdSet) {
  std::mt19937 azar(20240615);
  for (uint32_t universo : {1u, 2u, 3u, 5u, 8u, 40u, 1000u}) {
    for (int secuencia = 0; secuencia < 200; ++secuencia) {
      ConjuntoTipos c{};
      std::set<uint32_t> m;
      std::uniform_int_distribution<uint32_t> clave(0, universo - 1);
      for (int paso = 0; paso < 120; ++paso) {
        uint32_t t = clave(azar);
        // The key space reaches the extremes too.
        if (universo == 1000 && paso % 17 == 0) t = 0xFFFFFFFFu - t;
        if (m.count(t)) {
          ASSERT_EQ(conjunto_quita(&c, t), 1);
          m.erase(t);
        } else {
          ASSERT_EQ(conjunto_inserta(&c, t), 1);
          m.insert(t);
        }
        ASSERT_EQ(conjunto_contiene(&c, t), m.count(t) ? 1 : 0);
        ASSERT_NO_FATAL_FAILURE(compara(c, m));
      }
      for (uint32_t t = 0; t < universo; ++t) ASSERT_EQ(conjunto_contiene(&c, t), m.count(t) ? 1 : 0);
      conjunto_libera(&c);
    }
  }
}

// Sequences on which the table of the original design lost a key after a
// removal (keys 3 and 4 of a modulus-4 table) or wrote below its first slot.
TEST(ConjuntoTipos, SecuenciasQueRompianLaTablaEncadenada) {
  struct Caso {
    const char* nombre;
    std::vector<int64_t> pasos;  // >= 0 insert, < 0 remove -(k+1)
  };
  const Caso casos[] = {
      {"removal moves a chained key out of its home", {0, 4, 8, -9, 3, -5}},
      {"insert after a hole above the free cursor", {0, 4, 8, 12, -5, 1, 5}},
      {"one key, removed and put back", {7, -8, 7}},
      {"empty set removals", {-1, -2, 0, -1, -1}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    ConjuntoTipos c{};
    std::set<uint32_t> m;
    for (int64_t p : caso.pasos) {
      if (p >= 0) {
        conjunto_inserta(&c, static_cast<uint32_t>(p));
        m.insert(static_cast<uint32_t>(p));
      } else {
        uint32_t t = static_cast<uint32_t>(-p - 1);
        EXPECT_EQ(conjunto_quita(&c, t), m.erase(t) ? 1 : 0);
      }
      compara(c, m);
    }
    for (uint32_t t = 0; t < 20; ++t) EXPECT_EQ(conjunto_contiene(&c, t), m.count(t) ? 1 : 0) << t;
    conjunto_libera(&c);
  }
}

TEST(ConjuntoTipos, CrecimientoFallidoDejaElConjuntoIgual) {
  ConjuntoTipos c{};
  for (uint32_t t = 0; t < 3; ++t) conjunto_inserta(&c, t * 10);
  ASSERT_EQ(c.n, c.capacidad);  // the next insertion must grow
  bvcrt_falla_asignacion(1, 0);
  EXPECT_EQ(conjunto_inserta(&c, 5), -2);
  bvcrt_falla_asignacion(0, 0);
  std::set<uint32_t> m{0, 10, 20};
  compara(c, m);
  EXPECT_EQ(conjunto_inserta(&c, 5), 1);
  EXPECT_EQ(conjunto_contiene(&c, 5), 1);
  conjunto_libera(&c);
  conjunto_libera(&c);  // twice, and on null
  conjunto_libera(nullptr);
  EXPECT_EQ(conjunto_contiene(nullptr, 0), 0);
}

}  // namespace
