// Coalesced hash tables of relorient: exact slot layout on small cases, growth
// rules, and a randomised comparison with std::unordered_multimap.
#include "tabla_hash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "BVcrt.h"

namespace {

// Pins down how the coalesced tables place, chain, find and move their entries. A key's home is
// its remainder by modulo; when that slot is taken, the entry goes to a free slot found from the
// top down and is linked to the end of the chain. The fixture owns one table of index entries and
// frees it at the end, so small cases can check slots directly. The random case uses the smaller
// position entries and compares chain contents only, since growth moves entries.
struct Tabla16 {
  TablaHash t{};
  explicit Tabla16(uint32_t k) { EXPECT_TRUE(relorient::crea_hash(&t, k, sizeof(EntradaIndice))); }
  ~Tabla16() { bv_free(t.entradas); }
  EntradaIndice* e() { return static_cast<EntradaIndice*>(t.entradas); }
  void pon(uint32_t clave, uint32_t pos) {
    EntradaIndice en{clave, 0, pos, 0};
    inserta_hash16(&t, &en);
  }
};

// The modulus is the request but at least 4, and a quarter of it, rounded down, is added as
// cellar: 7 gives 7 + 1 = 8 slots, 100 gives 125. The free cursor starts one past the last slot.
TEST(TablaHash, CreationSizes) {
  struct Caso {
    uint32_t k, modulo, libre, capacidad;
  };
  for (Caso c : {Caso{0, 4, 5, 5}, Caso{1, 4, 5, 5}, Caso{4, 4, 5, 5}, Caso{7, 7, 8, 8}, Caso{8, 8, 10, 10},
                 Caso{100, 100, 125, 125}}) {
    SCOPED_TRACE(c.k);
    Tabla16 t(c.k);
    EXPECT_EQ(t.t.modulo, c.modulo);
    EXPECT_EQ(t.t.libre, c.libre);
    EXPECT_EQ(t.t.capacidad, c.capacidad);
    EXPECT_EQ(t.t.n, 0u);
    for (uint32_t s = 0; s < t.t.capacidad; ++s) {
      EXPECT_EQ(t.e()[s].clave, kSinIndice);
      EXPECT_EQ(t.e()[s].siguiente, kSinIndice);
    }
  }
}

// Colliding keys chain through the cellar from the top down; a key whose home
// slot holds another chain is appended to that chain.
TEST(TablaHash, CollisionLayout) {
  // With modulus 4, key 1 takes slot 1. Key 5 also belongs there and gets slot 4, then 9 gets slot
  // 3, linked behind 5. Key 3 finds its home held by 9 and goes to slot 2, so the chain is 1, 4,
  // 3, 2.
  Tabla16 t(4);
  for (uint32_t k : {1u, 5u, 9u, 3u}) t.pon(k, k * 10);
  struct Slot {
    uint32_t clave, siguiente;
  };
  const Slot esperado[5] = {{kSinIndice, kSinIndice}, {1, 4}, {3, kSinIndice}, {9, 2}, {5, 3}};
  for (uint32_t s = 0; s < 5; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(t.e()[s].clave, esperado[s].clave);
    EXPECT_EQ(t.e()[s].siguiente, esperado[s].siguiente);
  }
  EXPECT_EQ(t.t.libre, 2u);
  EXPECT_EQ(t.t.n, 4u);
  for (uint32_t k : {1u, 5u, 9u, 3u}) {
    EntradaIndice* en = relorient::busca_hash<EntradaIndice>(t.t, k);
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->posicion, k * 10);
  }
  // Key 13 walks the whole chain from slot 1 without a match, while key 0 meets an empty home
  // slot.
  EXPECT_EQ(relorient::busca_hash<EntradaIndice>(t.t, 13), nullptr);
  EXPECT_EQ(relorient::busca_hash<EntradaIndice>(t.t, 0), nullptr);
}

TEST(TablaHash, DuplicateKeyKeepsBothAndFindsTheNearer) {
  Tabla16 t(4);
  t.pon(6, 1);
  t.pon(6, 2);
  EXPECT_EQ(t.t.n, 2u);
  EXPECT_EQ(relorient::busca_hash<EntradaIndice>(t.t, 6)->posicion, 1u);
  EXPECT_EQ(t.e()[2].siguiente, 4u);
  EXPECT_EQ(t.e()[4].posicion, 2u);
}

TEST(TablaHash, GrowthUsesCountWhenRequestIsSmaller) {
  Tabla16 t(4);
  // Keys 0, 3, 6 and 9 fill homes 0, 3, 2 and 1; key 12 collides with 0 and takes the cellar slot,
  // so the table is full.
  for (uint32_t k = 0; k < 5; ++k) t.pon(k * 3, k);
  ASSERT_EQ(t.t.n, t.t.capacidad);
  ASSERT_EQ(agranda_hash16(&t.t, 2), 0);
  EXPECT_EQ(t.t.modulo, 5u);
  EXPECT_EQ(t.t.capacidad, 6u);  // no minimum after growth: 5 + 5/4
  EXPECT_EQ(t.t.n, 5u);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(relorient::busca_hash<EntradaIndice>(t.t, k * 3)->posicion, k);
  ASSERT_EQ(agranda_hash16(&t.t, relorient::tam_crecimiento(t.t)), 0);
  EXPECT_EQ(t.t.modulo, 7u);  // n + modulo/2
}

TEST(TablaHash, FailedGrowthLeavesTableUnchanged) {
  Tabla16 t(4);
  for (uint32_t k = 0; k < 5; ++k) t.pon(k * 7, k);
  // This copy shares the entries pointer with the live table, so the slots need their own copy
  // below. The pointer then shows whether the old block was kept.
  TablaHash antes = t.t;
  std::vector<EntradaIndice> copia(t.e(), t.e() + t.t.capacidad);
  bvcrt_falla_asignacion(1, 0);
  EXPECT_EQ(agranda_hash16(&t.t, 20), -2);
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(t.t.entradas, antes.entradas);
  EXPECT_EQ(t.t.capacidad, antes.capacidad);
  EXPECT_EQ(t.t.modulo, antes.modulo);
  EXPECT_EQ(t.t.libre, antes.libre);
  for (uint32_t s = 0; s < t.t.capacidad; ++s) EXPECT_EQ(t.e()[s].clave, copia[s].clave);
}

// Every entry of key K lies on the chain through K's home slot; collect them.
template <typename E>
std::multiset<uint32_t> en_cadena(const TablaHash& t, uint32_t k) {
  // Chains of different homes can merge, so foreign keys are filtered out; a multiset keeps
  // duplicates and ignores their order.
  std::multiset<uint32_t> r;
  const E* e = static_cast<const E*>(t.entradas);
  for (uint32_t s = k % t.modulo; s != kSinIndice; s = e[s].siguiente)
    if (e[s].clave == k) r.insert(e[s].posicion);
  return r;
}

TEST(TablaHash, RandomInsertsAndGrowsMatchMultimap) {
  std::mt19937 rng(12345);
  // A range of 8 gives nine keys for 700 inserts, hence long runs of duplicates; 5000 gives mostly
  // distinct keys.
  for (uint32_t rango : {8u, 60u, 5000u}) {
    SCOPED_TRACE(rango);
    TablaHash t{};
    ASSERT_TRUE(relorient::crea_hash(&t, 3, sizeof(EntradaPosicion)));
    std::unordered_multimap<uint32_t, uint32_t> modelo;
    for (uint32_t i = 0; i < 700; ++i) {
      uint32_t k = std::uniform_int_distribution<uint32_t>(0, rango)(rng);
      ASSERT_TRUE(relorient::inserta_creciendo12(&t, EntradaPosicion{k, 0, i}));
      modelo.emplace(k, i);
      ASSERT_LE(t.n, t.capacidad);
    }
    EXPECT_EQ(t.n, 700u);
    for (uint32_t k = 0; k <= rango; ++k) {
      auto [a, b] = modelo.equal_range(k);
      std::multiset<uint32_t> esperado;
      for (auto it = a; it != b; ++it) esperado.insert(it->second);
      ASSERT_EQ(en_cadena<EntradaPosicion>(t, k), esperado) << "key " << k;
    }
    bv_free(t.entradas);
  }
}

}  // namespace
