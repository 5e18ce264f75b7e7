// UTF-16 strings of BVcrt: bounded builders that truncate at a code-point
// boundary and report it (ASan proves nothing is written past the capacity),
// UTF-16 <-> UTF-8 against glibc's iconv, malformed UTF-8, and vfdouble___str8.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BVcrt.h"

namespace {

// A heap buffer of exactly n units, so ASan catches a write past it.
template <typename C>
std::unique_ptr<C[]> exacto(size_t n) {
  return std::unique_ptr<C[]>(new C[n]);
}

TEST(Builders, Strbuild16FitsOrTruncatesAtCodePoint) {
  struct Caso {
    size_t capacidad;
    const char16_t* esperado;
    int truncado;
  } casos[] = {
      {20, u"ab\U0001F600cd", 0},
      {7, u"ab\U0001F600cd", 0},  // exactly fits: 6 units + terminator
      {6, u"ab\U0001F600c", 1},
      {5, u"ab\U0001F600", 1},
      {4, u"ab", 1},              // the pair does not fit whole: never split
      {3, u"ab", 1},
      {1, u"", 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.capacidad);
    auto dst = exacto<char16_t>(c.capacidad);
    int trunc = -1;
    char16_t* fin = strbuild16(dst.get(), c.capacidad, &trunc, u"a", u"b\U0001F600", u"", u"cd", nullptr);
    EXPECT_EQ(std::u16string(dst.get()), c.esperado);
    EXPECT_EQ(fin, dst.get() + std::char_traits<char16_t>::length(c.esperado));
    EXPECT_EQ(*fin, 0);
    EXPECT_EQ(trunc, c.truncado);
  }
  int trunc = 0;
  EXPECT_EQ(strbuild16(nullptr, 0, &trunc, u"a", nullptr), nullptr);
  EXPECT_EQ(trunc, 1);
  char16_t uno[1] = {u'x'};
  EXPECT_EQ(strbuild16(uno, 0, nullptr, u"a", nullptr), uno);
  EXPECT_EQ(uno[0], u'x');  // capacity 0: untouched
}

TEST(Builders, StrbuildMixedAndChaining) {
  auto dst = exacto<char16_t>(12);
  int trunc = -1;
  char16_t* p = strbuild_mixed(dst.get(), 12, &trunc, 'w', u"d\u00e9", 'c', "\xe9x", 0);
  EXPECT_EQ(std::u16string(dst.get()), u"d\u00e9\u00e9x");  // 8-bit bytes one unit each
  EXPECT_EQ(trunc, 0);
  // Going on from the terminator with the capacity that remains.
  p = strbuild_mixed(p, 12 - static_cast<size_t>(p - dst.get()), &trunc, 'c', "0123456789", 0);
  EXPECT_EQ(std::u16string(dst.get()), u"d\u00e9\u00e9x0123456");
  EXPECT_EQ(trunc, 1);
  EXPECT_EQ(p, dst.get() + 11);
  strbuild_mixed(dst.get(), 12, &trunc, 'w', u"a", '?', u"b", 0);
  EXPECT_EQ(std::u16string(dst.get()), u"a");
  EXPECT_EQ(trunc, 1);  // unknown code stops the list and shows
}

TEST(Builders, UnsignedNumbers) {
  struct Caso {
    uint32_t v;
    size_t capacidad;
    const char* esperado;
  } casos[] = {{0, 2, "0"}, {4294967295u, 11, "4294967295"}, {4294967295u, 10, ""}, {123, 3, ""}, {123, 4, "123"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.v);
    auto d16 = exacto<char16_t>(c.capacidad);
    auto d8 = exacto<char>(c.capacidad);
    char16_t* f16 = str16___uint(d16.get(), c.capacidad, c.v);
    char* f8 = str8___uint(d8.get(), c.capacidad, c.v);
    EXPECT_STREQ(d8.get(), c.esperado);
    EXPECT_EQ(f8, d8.get() + std::strlen(c.esperado));
    EXPECT_EQ(f16 - d16.get(), f8 - d8.get());
    for (size_t i = 0; i <= std::strlen(c.esperado); ++i) EXPECT_EQ(d16[i], static_cast<char16_t>(c.esperado[i]));
  }
}

// glibc's iconv as the independent reference for valid UTF-16.
std::string iconv_utf8(const std::u16string& s) {
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in(reinterpret_cast<const char*>(s.data()), s.size() * 2);
  std::string out(s.size() * 4 + 4, '\0');
  char* pi = in.data();
  char* po = out.data();
  size_t ni = in.size(), no = out.size();
  EXPECT_NE(iconv(cd, &pi, &ni, &po, &no), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - no);
  return out;
}

std::u16string aleatorio16(std::mt19937& rng, size_t n, bool surrogates_sueltos) {
  std::u16string s;
  while (s.size() < n) {
    const uint32_t k = rng() % 10;
    if (k < 3) s.push_back(static_cast<char16_t>(1 + rng() % 0x7F));
    else if (k < 5) s.push_back(static_cast<char16_t>(0x80 + rng() % 0x780));
    else if (k < 7) {
      char16_t c = static_cast<char16_t>(0x800 + rng() % (0xFFFE - 0x800));
      if (c >= 0xD800 && c <= 0xDFFF) c = 0x4E2D;
      s.push_back(c);
    } else if (k < 9) {
      const uint32_t cp = 0x10000 + rng() % 0x100000;
      s.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      s.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else if (surrogates_sueltos) {
      s.push_back(static_cast<char16_t>(0xD800 + rng() % 0x800));
    }
  }
  return s;
}

TEST(Utf, RoundTripMatchesIconv) {
  std::mt19937 rng(4242);
  for (int i = 0; i < 500; ++i) {
    const std::u16string s = aleatorio16(rng, 1 + rng() % 40, false);
    std::vector<char> u8(s.size() * 3 + 1);
    int trunc = -1;
    const size_t n = str8___str16(u8.data(), u8.size(), s.c_str(), &trunc);
    ASSERT_EQ(trunc, 0);
    ASSERT_EQ(std::string(u8.data(), n), iconv_utf8(s));
    std::vector<char16_t> back(n + 1);
    const size_t m = str16___str8(back.data(), back.size(), u8.data(), &trunc);
    ASSERT_EQ(trunc, 0);
    ASSERT_EQ(std::u16string(back.data(), m), s);
  }
}

TEST(Utf, UnpairedSurrogatesBecomeReplacement) {
  // Except U+DC80..U+DCFF alone: a byte of a file name that is not UTF-8, written back as that byte.
  std::mt19937 rng(99);
  for (int i = 0; i < 300; ++i) {
    std::u16string s = aleatorio16(rng, 1 + rng() % 30, true);
    // Reference, piece by piece: iconv of each code point, U+FFFD for an unpaired surrogate.
    std::string esperado;
    for (size_t k = 0; k < s.size(); ++k) {
      const char16_t c = s[k];
      if (c >= 0xD800 && c <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) {
        esperado += iconv_utf8(std::u16string{c, s[k + 1]});
        ++k;
      } else if (c >= 0xDC80 && c <= 0xDCFF) {
        esperado += static_cast<char>(c - 0xDC00);
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        esperado += iconv_utf8(u"\uFFFD");
      } else {
        esperado += iconv_utf8(std::u16string(1, c));
      }
    }
    std::vector<char> u8(s.size() * 3 + 1);
    const size_t n = str8___str16(u8.data(), u8.size(), s.c_str(), nullptr);
    ASSERT_EQ(std::string(u8.data(), n), esperado);
  }
}

TEST(Utf, FileNamesThatAreNotUtf8SurviveTheRoundTrip) {
  // Every byte string is a possible Linux file name: bytes -> UTF-16 -> bytes is the identity.
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::string nombre;
    const size_t n = 1 + rng() % 24;
    for (size_t k = 0; k < n; ++k) nombre += static_cast<char>(1 + rng() % 255);
    std::vector<char16_t> u16(nombre.size() + 1);
    ruta16___ruta8(u16.data(), u16.size(), nombre.c_str(), nullptr);
    std::vector<char> vuelta(3 * nombre.size() + 1);
    const size_t m = str8___str16(vuelta.data(), vuelta.size(), u16.data(), nullptr);
    ASSERT_EQ(std::string(vuelta.data(), m), nombre);
  }
  // Valid UTF-8 decodes as text, each stray byte as its own unit.
  char16_t u[8];
  ruta16___ruta8(u, 8, "a\xC3\xB1\xFF\xC3", nullptr);
  EXPECT_EQ(std::u16string(u), (std::u16string{u'a', 0x00F1, 0xDCFF, 0xDCC3}));
  // str16___str8 keeps U+FFFD for text.
  str16___str8(u, 8, "\xFF", nullptr);
  EXPECT_EQ(std::u16string(u), std::u16string(u"\uFFFD"));
}

TEST(Utf, MalformedUtf8AndTruncation) {
  struct Caso {
    const char* entrada;
    std::u16string esperado;
  } casos[] = {
      {"a\x80z", u"a\uFFFDz"},             // lone continuation byte
      {"\xc0\xaf", u"\uFFFD\uFFFD"},       // overlong '/'
      {"\xe0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xe2\x82", u"\uFFFD"},             // cut at the end
      {"\xe2\x82z", u"\uFFFDz"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    char16_t out[16];
    const size_t n = str16___str8(out, 16, c.entrada, nullptr);
    EXPECT_EQ(std::u16string(out, n), c.esperado);
  }
  // Bounded: a 4-byte character does not fit in 3 bytes + terminator.
  auto d = exacto<char>(4);
  int trunc = 0;
  EXPECT_EQ(str8___str16(d.get(), 4, u"ab\U0001F600", &trunc), 2u);
  EXPECT_STREQ(d.get(), "ab");
  EXPECT_EQ(trunc, 1);
  auto e = exacto<char16_t>(3);
  EXPECT_EQ(str16___str8(e.get(), 3, "a\xf0\x9f\x98\x80", &trunc), 1u);
  EXPECT_EQ(trunc, 1);
  EXPECT_EQ(strlen16(u"abc"), 3u);
  EXPECT_EQ(strlen16(nullptr), 0u);
}

TEST(ReadNumber, Table) {
  struct Caso {
    const char* texto;
    double valor;  // NaN: no number
    size_t avance;
  } casos[] = {
      {"12.5", 12.5, 4},
      {"  -3e2 rest", -300.0, 6},
      {"\t+.5", 0.5, 4},
      {"7.", 7.0, 2},
      {"1e", 1.0, 1},             // no exponent digits: the number ends before 'e'
      {"1e+x", 1.0, 1},
      {"2,5", 2.0, 1},            // ',' is never the point
      {"0.1", 0.1, 3},
      {"1e400", HUGE_VAL, 5},
      {"-1e400", -HUGE_VAL, 6},
      {"1e-400", 0.0, 6},
      {"0.000000000000000000001e-320", 0.0, 28},
      {"INF", HUGE_VAL, 3},
      {"-inf", -HUGE_VAL, 4},
      {"abc", NAN, 0},
      {"", NAN, 0},
      {"  .", NAN, 0},
      {"-", NAN, 0},
      {"nan", NAN, 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const char* p = c.texto;
    const double v = vfdouble___str8(&p);
    if (std::isnan(c.valor)) EXPECT_TRUE(std::isnan(v));
    else EXPECT_EQ(v, c.valor);
    EXPECT_EQ(static_cast<size_t>(p - c.texto), c.avance);
  }
  EXPECT_TRUE(std::isnan(vfdouble___str8(nullptr)));
  const char* nulo = nullptr;
  EXPECT_TRUE(std::isnan(vfdouble___str8(&nulo)));
}

// Random decimal texts read as the C library's strtod reads them in the C locale.
TEST(ReadNumber, MatchesStrtodOnRandomTexts) {
  std::mt19937 rng(31);
  const char* signos[] = {"", "-", "+"};
  for (int i = 0; i < 3000; ++i) {
    std::string t = signos[rng() % 3];
    const int enteros = static_cast<int>(rng() % 25), fraccion = static_cast<int>(rng() % 25);
    for (int k = 0; k < enteros; ++k) t += static_cast<char>('0' + rng() % 10);
    if (fraccion > 0 || enteros == 0) t += '.';
    for (int k = 0; k < fraccion || (enteros == 0 && k == 0); ++k) t += static_cast<char>('0' + rng() % 10);
    if (rng() % 2) t += "e" + std::string(signos[rng() % 3]) + std::to_string(rng() % 330);
    SCOPED_TRACE(t);
    char* fin_ref = nullptr;
    const double ref = std::strtod(t.c_str(), &fin_ref);
    const char* p = t.c_str();
    const double v = vfdouble___str8(&p);
    ASSERT_EQ(v, ref);
    ASSERT_EQ(p, fin_ref);
  }
}

// What the writers print, the reader reads back exactly at 17 significant figures.
TEST(ReadNumber, RoundTripWithTheFormatter) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 2000; ++i) {
    uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) continue;
    char t[kBvTextoNumeroMax];
    str8___double(t, sizeof t, v, kFormatoCifras, 0, 17, 0);
    const char* p = t;
    ASSERT_EQ(vfdouble___str8(&p), v) << t;
    ASSERT_EQ(*p, '\0');
  }
}

}  // namespace
