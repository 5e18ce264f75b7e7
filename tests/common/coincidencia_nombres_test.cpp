// Name matching: the documented cases, and both routines against
// std::unordered_map on random lists full of colliding, repeated and
// high-byte names.
#include "coincidencia_nombres.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Records with the name address at a given offset.
struct RegA { const char* nombre; double x; };
struct RegB { uint32_t id; uint32_t pad; double y; const char* nombre; };

TEST(CoincidenciaNombres, DocumentedCases) {
  const char* p[] = {"P1", "P2", "P1", "P2"};
  const char* out = "x";
  EXPECT_EQ(busca_nombre_repetido(&out, p, sizeof(char*), 4), 0);
  EXPECT_EQ(out, p[2]);  // the third record, not the fourth
  out = "x";
  EXPECT_EQ(busca_nombre_repetido(&out, nullptr, sizeof(char*), 0), 0);
  EXPECT_EQ(out, nullptr);
  const char* casos[] = {"abc", "ABC", "Abc"};
  EXPECT_EQ(busca_nombre_repetido(&out, casos, sizeof(char*), 3), 0);
  EXPECT_EQ(out, nullptr);  // case-sensitive

  const RegA a[] = {{"X", 0}, {"Y", 0}, {"X", 0}};
  const RegB b[] = {{0, 0, 0, "X"}, {0, 0, 0, "Z"}};
  uint32_t sal[2] = {7, 7};
  EXPECT_EQ(empareja_nombres(a, sizeof(RegA), 0, 3, b, sizeof(RegB), offsetof(RegB, nombre), 2, sal), 0);
  EXPECT_EQ(sal[0], 0u);
  EXPECT_EQ(sal[1], 0xFFFFFFFFu);
  EXPECT_EQ(empareja_nombres(a, sizeof(RegA), 0, 3, b, sizeof(RegB), offsetof(RegB, nombre), 0, nullptr), 0);
  EXPECT_EQ(empareja_nombres(nullptr, sizeof(RegA), 0, 0, b, sizeof(RegB), offsetof(RegB, nombre), 2, sal), 0);
  EXPECT_EQ(sal[0], 0xFFFFFFFFu);
}

// "AE" and "BA" share the hash for every modulus (4*'A' + 'E' = 4*'B' + 'A'),
// so names built from these pieces collide heavily; high bytes would index
// outside the table if taken as signed.
std::string nombre(std::mt19937& rng) {
  static const char* piezas[] = {"AE", "BA", "\xC3\xA9", "\xFF", "1", "e"};
  std::string s;
  const int n = 1 + rng() % 3;
  for (int i = 0; i < n; ++i) s += piezas[rng() % 6];
  return s;
}

TEST(CoincidenciaNombres, MatchesUnorderedMap) {
  std::mt19937 rng(5);
  for (int ronda = 0; ronda < 200; ++ronda) {
    SCOPED_TRACE(ronda);
    const uint32_t na = rng() % 60, nb = rng() % 60;
    std::vector<std::string> sa(na), sb(nb);
    for (auto& s : sa) s = nombre(rng);
    for (auto& s : sb) s = nombre(rng);
    std::vector<RegA> a(na);
    std::vector<RegB> b(nb);
    for (uint32_t i = 0; i < na; ++i) a[i].nombre = sa[i].c_str();
    for (uint32_t i = 0; i < nb; ++i) b[i].nombre = sb[i].c_str();

    std::unordered_map<std::string, uint32_t> primero;
    const char* repetido_esperado = nullptr;
    for (uint32_t i = 0; i < na; ++i)
      if (!primero.emplace(sa[i], i).second && repetido_esperado == nullptr) repetido_esperado = a[i].nombre;

    const char* repetido = "x";
    ASSERT_EQ(busca_nombre_repetido(&repetido, a.data(), sizeof(RegA), na), 0);
    EXPECT_EQ(repetido, repetido_esperado);

    std::vector<uint32_t> sal(nb + 1, 0xABCDEF);
    ASSERT_EQ(empareja_nombres(a.data(), sizeof(RegA), 0, na, b.data(), sizeof(RegB), offsetof(RegB, nombre), nb,
                               sal.data()),
              0);
    for (uint32_t i = 0; i < nb; ++i) {
      auto it = primero.find(sb[i]);
      EXPECT_EQ(sal[i], it == primero.end() ? 0xFFFFFFFFu : it->second) << sb[i];
    }
    EXPECT_EQ(sal[nb], 0xABCDEFu);
  }
}

}  // namespace
