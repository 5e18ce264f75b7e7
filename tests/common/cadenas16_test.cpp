// UTF-16 helpers: the documented cases, and every writer held to its capacity
// with heap buffers of exactly that size (ASan reports any unit past the end).
#include "cadenas16.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using std::u16string;

// A heap buffer of exactly `n` units holding `texto` (cut when longer).
std::unique_ptr<char16_t[]> buffer(size_t n, const u16string& texto) {
  auto b = std::make_unique<char16_t[]>(n);
  if (n > 0) copia_cadena16(b.get(), n, texto.c_str());
  return b;
}

TEST(Cadenas16, Prefixes) {
  struct Caso { u16string a, b, texto; size_t capacidad; u16string esperado; };
  const Caso casos[] = {
      {u"ab", u"", u"cd", 16, u"abcd"},
      {u"", u"", u"cd", 16, u"cd"},
      {u"ab", u"", u"", 16, u"ab"},
      {u"ab", u"", u"cd", 5, u"abcd"},      // exact fit
      {u"ab", u"", u"cd", 4, u"abc"},       // the text is cut
      {u"abcdef", u"", u"xy", 4, u"abc"},   // the prefix itself is cut
      {u"ab", u"", u"\U0001F600", 4, u"ab"},  // a pair is never split
      {u"ab", u"", u"c", 1, u""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "capacidad " << c.capacidad);
    auto b = buffer(c.capacidad, c.texto);
    antepone_cadena16(c.a.c_str(), b.get(), c.capacidad);
    EXPECT_EQ(u16string(b.get()), c.esperado);
  }
  const Caso dos[] = {
      {u"x", u"\n\n", u"y", 8, u"x\n\ny"},
      {u"x", u"", u"y", 8, u"xy"},
      {u"x", u"\n\n", u"yz", 4, u"x\n\n"},
      {u"x", u"\n\n", u"yz", 5, u"x\n\ny"},
  };
  for (const Caso& c : dos) {
    SCOPED_TRACE(testing::Message() << "dos, capacidad " << c.capacidad);
    auto b = buffer(c.capacidad, c.texto);
    antepone_dos_cadenas16(c.a.c_str(), c.b.c_str(), b.get(), c.capacidad);
    EXPECT_EQ(u16string(b.get()), c.esperado);
  }
  char16_t nada[1] = {u'q'};
  antepone_cadena16(u"ab", nada, 0);  // capacity 0: nothing written
  EXPECT_EQ(nada[0], u'q');
}

TEST(Cadenas16, CompareAndLength) {
  struct Caso { u16string a, b; int32_t esperado; };
  const Caso casos[] = {{u"ab", u"abc", -99}, {u"b", u"a", 1}, {u"abc", u"abc", 0}, {u"abc", u"ab", 99},
                        {u"", u"", 0},        {u"\xFFFF", u"a", 0xFFFF - 'a'}};  // units unsigned
  for (const Caso& c : casos) EXPECT_EQ(compara_cadena16(c.a.c_str(), c.b.c_str()), c.esperado);
  EXPECT_EQ(longitud_cadena16(u""), 0u);
  EXPECT_EQ(longitud_cadena16(u"ab\U0001F600"), 4u);
}

TEST(Cadenas16, BoundedCopies) {
  struct Caso { u16string origen; size_t capacidad; u16string esperado; };
  const Caso casos[] = {{u"", 1, u""}, {u"abc", 4, u"abc"}, {u"abc", 3, u"ab"}, {u"a\U0001F600", 3, u"a"},
                        {u"a\U0001F600", 4, u"a\U0001F600"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "capacidad " << c.capacidad);
    auto d = std::make_unique<char16_t[]>(c.capacidad);
    char16_t* fin = copia_cadena16(d.get(), c.capacidad, c.origen.c_str());
    EXPECT_EQ(u16string(d.get()), c.esperado);
    EXPECT_EQ(fin, d.get() + c.esperado.size());
    EXPECT_EQ(*fin, 0);
  }
  char16_t d0[1] = {u'q'};
  EXPECT_EQ(copia_cadena16(d0, 0, u"abc"), d0);
  EXPECT_EQ(d0[0], u'q');

  auto d8 = std::make_unique<char[]>(3);
  char* fin8 = copia_cadena8(d8.get(), 3, "abcd");
  EXPECT_STREQ(d8.get(), "ab");
  EXPECT_EQ(fin8, d8.get() + 2);
  EXPECT_EQ(copia_cadena8(d8.get(), 3, ""), d8.get());
}

}  // namespace
