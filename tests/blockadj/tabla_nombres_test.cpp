// TablaNombres against std::unordered_map on random names (bytes above 0x7F,
// few buckets, many collisions, absent names), and its documented layout.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tabla_nombres.h"

using namespace blockadj;

// Checks the name table first through its own fields after one forced collision, then by comparing
// its lookups with a standard map at several sizes, zero included. Both tests create the table for
// a given number of names, insert, look up and free.
TEST(TablaNombres, SmallTableLayout) {
  TablaNombres t;
  ASSERT_TRUE(crea_tabla_nombres(&t, 2));
  EXPECT_EQ(t.modulo, 4u);
  EXPECT_EQ(t.n_entradas, 5u);
  // Starts one past the last index, 4; the first collision below lands there, outside the home
  // buckets 0 to 3.
  EXPECT_EQ(t.cursor, 5u);
  inserta_nombre_tabla(&t, {"a", kFinCadena, 1});  // 'a' = 97, 97 mod 4 = 1
  inserta_nombre_tabla(&t, {"e", kFinCadena, 2});  // 101 mod 4 = 1: collides, takes the cellar entry 4
  EXPECT_STREQ(t.entradas[1].nombre, "a");
  EXPECT_EQ(t.entradas[1].siguiente, 4u);
  EXPECT_STREQ(t.entradas[4].nombre, "e");
  EXPECT_EQ(t.en_uso, 2u);
  ASSERT_NE(busca_valor_tabla(&t, "e"), nullptr);
  EXPECT_EQ(*busca_valor_tabla(&t, "e"), 2u);
  EXPECT_EQ(busca_nombre_tabla(&t, "A"), nullptr);  // letter case matters
  libera_tabla_nombres(&t);
  libera_tabla_nombres(&t);  // twice is harmless
  libera_tabla_nombres(nullptr);
}

TEST(TablaNombres, AgreesWithAStandardMap) {
  std::mt19937 rnd(12345);
  for (uint32_t n : {0u, 1u, 3u, 4u, 17u, 200u}) {
    SCOPED_TRACE(n);
    std::vector<std::string> nombres;
    std::unordered_map<std::string, uint32_t> ref;
    while (nombres.size() < n) {
      std::string s;
      size_t largo = 1 + rnd() % 3;
      // Seven possible bytes give 7 + 49 + 343 = 399 names, so 200 distinct ones can be reached.
      for (size_t i = 0; i < largo; ++i) s.push_back(static_cast<char>(rnd() % 2 ? 'a' + rnd() % 3 : 0x80 + rnd() % 4));
      if (ref.count(s)) continue;
      ref[s] = static_cast<uint32_t>(nombres.size());
      nombres.push_back(s);
    }
    TablaNombres t;
    ASSERT_TRUE(crea_tabla_nombres(&t, n));
    // Runs once the vector is complete, since growing it could move short strings and invalidate
    // their c_str() pointers.
    for (uint32_t i = 0; i < n; ++i) inserta_nombre_tabla(&t, {nombres[i].c_str(), kFinCadena, i});
    for (const auto& [s, v] : ref) {
      // The map's key is a separate buffer, so only a comparison by content finds it.
      uint32_t* p = busca_valor_tabla(&t, s.c_str());
      ASSERT_NE(p, nullptr) << s;
      EXPECT_EQ(*p, v);
    }
    // Never generated: 'z' and 0xFF are outside the alphabet, and "aaaa" exceeds three bytes.
    for (const char* ausente : {"zz", "\xff", "aaaa"}) EXPECT_EQ(busca_nombre_tabla(&t, ausente), nullptr);
    libera_tabla_nombres(&t);
  }
}
