// Natural name order: the documented cases, agreement with an independent
// tokenising key, strict-total-order laws on random triples, and the name
// sorts against a literal binary insertion.
#include "orden_natural.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "insercion_literal.h"

namespace {

// Cases not marked exact fix only the sign of the comparison, so results are reduced to -1, 0 or 1
// before they are compared.
int signo(int v) { return (v > 0) - (v < 0); }

TEST(OrdenNatural, DocumentedCases) {
  struct Caso { const char* a; const char* b; int esperado; bool exacto; };
  // Digit runs compare by length first and leading zeros count, so "A007" comes after "A7" though
  // the values are equal. Runs of equal length differ by their digits: "P3" against "P1" must
  // return exactly 2, the difference of the two characters.
  const Caso casos[] = {
      {"P9", "P10", -1, false}, {"P10", "P9", 1, false}, {"A007", "A7", 1, false}, {"1A", "A1", -1, false},
      {"AB1", "A1", 1, false},  {"P", "P1", -1, false},  {"P1", "P", 1, false},    {"P1", "P1", 0, true},
      {"", "A", -1, true},      {"A", "", 1, true},      {"", "", 0, true},        {"P3", "P1", 2, true},
      {"P1", "P3", -2, true},   {"7", "007", -1, true},  {"a1b2", "a1b10", -1, false},
      {"\xC3\xA9", "z", 1, false},  // high bytes are unsigned: after every ASCII letter
      {"x9", "x\xE9", -1, false},   // a numeral sorts before any other byte
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << '"' << c.a << "\" vs \"" << c.b << '"');
    const int r = compara_nombres_natural(c.a, c.b);
    if (c.exacto) EXPECT_EQ(r, c.esperado);
    else EXPECT_EQ(signo(r), c.esperado);
  }
}

// Independent key: a numeral run becomes (0, length, numerals), any other byte
// (1, byte); names compare as token lists, a shorter prefix first.
using Token = std::tuple<int, size_t, std::string>;
// Example: "a1b10" gives (1,97), (0,1,"1"), (1,98), (0,2,"10"). Against "a1b2" the last tokens
// have lengths 2 and 1, so "a1b2" comes first. The leading 0 or 1 puts a digit run before any
// other byte.
std::vector<Token> clave(const std::string& s) {
  std::vector<Token> t;
  for (size_t i = 0; i < s.size();) {
    // The cast is needed because isdigit is undefined for negative values, which bytes such as
    // 0xE9 have where char is signed.
    if (isdigit(static_cast<unsigned char>(s[i]))) {
      size_t j = i;
      while (j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) ++j;
      t.emplace_back(0, j - i, s.substr(i, j - i));
      i = j;
    } else {
      t.emplace_back(1, static_cast<unsigned char>(s[i]), "");
      ++i;
    }
  }
  return t;
}

// Names have 0 to 6 bytes. Zero is listed twice to make leading zeros frequent, and the alphabet
// has no null byte, so c_str() carries the whole name. The brace list adds no terminator, so
// sizeof counts just the listed characters.
std::string nombre_aleatorio(std::mt19937& rng) {
  static const char alfabeto[] = {'0', '1', '9', '0', 'A', 'P', 'a', '_', '\xE9', '\xC3', '\x7F'};
  std::string s;
  const int n = rng() % 7;
  for (int i = 0; i < n; ++i) s += alfabeto[rng() % sizeof alfabeto];
  return s;
}

TEST(OrdenNatural, AgreesWithTokenKeyAndIsAStrictTotalOrder) {
  std::mt19937 rng(7);
  for (int n = 0; n < 20000; ++n) {
    const std::string a = nombre_aleatorio(rng), b = nombre_aleatorio(rng), c = nombre_aleatorio(rng);
    SCOPED_TRACE(testing::Message() << '"' << a << "\" \"" << b << "\" \"" << c << '"');
    const int ab = signo(compara_nombres_natural(a.c_str(), b.c_str()));
    const int ba = signo(compara_nombres_natural(b.c_str(), a.c_str()));
    const int bc = signo(compara_nombres_natural(b.c_str(), c.c_str()));
    const int ac = signo(compara_nombres_natural(a.c_str(), c.c_str()));
    const auto ka = clave(a), kb = clave(b);
    ASSERT_EQ(ab, ka < kb ? -1 : (kb < ka ? 1 : 0));
    ASSERT_EQ(ab, -ba);
    // Zero is allowed only for identical names: "7" and "007" must still be ordered, or their
    // place in a sort would depend on the input order.
    ASSERT_EQ(ab == 0, a == b);
    // Transitivity is tested in both directions, and only for triples whose two neighbouring pairs
    // are strictly ordered the same way.
    if (ab < 0 && bc < 0) {
      ASSERT_LT(ac, 0);
    }
    if (ab > 0 && bc > 0) {
      ASSERT_GT(ac, 0);
    }
  }
}

// The extra words make the record larger than its pointer, so the sort must step by the record
// size it is given.
struct RegistroNombre {
  const char* nombre;
  uint32_t relleno[3];
};

TEST(OrdenNatural, SortsEqualLiteralInsertion) {
  std::mt19937 rng(11);
  for (uint32_t n : {0u, 1u, 2u, 5u, 64u, 700u}) {
    SCOPED_TRACE(n);
    std::vector<std::string> nombres(n);
    for (auto& s : nombres) s = nombre_aleatorio(rng);  // many duplicates: stability matters
    std::vector<RegistroNombre> regs(n);
    // The vectors get their final size before addresses are taken. Growing one later could leave
    // the name and photograph pointers dangling.
    std::vector<Fotograma> fotos(n);
    std::vector<RegistroCentro> centros(n);
    for (uint32_t i = 0; i < n; ++i) {
      regs[i].nombre = nombres[i].c_str();
      fotos[i].nombre.nombre = nombres[i].c_str();
      centros[i].nombre.foto = &fotos[i];
    }
    const auto esperado = prueba::insercion(n, [&](uint32_t i, uint32_t j) {
      return compara_nombres_natural(nombres[i].c_str(), nombres[j].c_str()) < 0;
    });
    // The extra last element is a sentinel that must survive the sort, showing that no more than n
    // indices are written, also for n = 0.
    std::vector<uint32_t> idx(n + 1, 0xDEADBEEF);
    ordena_indices_nombre(regs.data(), n, sizeof(RegistroNombre), idx.data());
    EXPECT_EQ(std::vector<uint32_t>(idx.begin(), idx.begin() + n), esperado);
    EXPECT_EQ(idx[n], 0xDEADBEEF);
    // Refilling keeps the second sort from passing on the indices left by the first. That sort
    // reaches each name through the photograph pointer of the centre.
    std::fill(idx.begin(), idx.end(), 0xDEADBEEF);
    ordena_indices_nombre_centros(centros.data(), n, idx.data());
    EXPECT_EQ(std::vector<uint32_t>(idx.begin(), idx.begin() + n), esperado);
  }
}

}  // namespace
