// The number format of BVcrt (docs/number-format.md): a table of cases for
// every rule, fixed decimals against printf("%.*f") in the C locale on random
// values, and the bounded str8___double.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "BVcrt.h"

namespace {

std::string formatea(double v, uint32_t formato, uint32_t decimales, uint32_t cifras, uint8_t signo = 0) {
  char t[kBvTextoNumeroMax];
  const size_t n = str8___double(t, sizeof t, v, formato, decimales, cifras, signo);
  EXPECT_LT(n, sizeof t);
  EXPECT_EQ(std::strlen(t), n);
  return t;
}

constexpr uint32_t F = 0;
constexpr uint32_t T = kFormatoSinCerosFinales;
constexpr uint32_t S = kFormatoCifras;
constexpr uint32_t X = kFormatoTeX;
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Caso {
  double v;
  uint32_t formato, decimales, cifras;
  uint8_t signo;
  const char* esperado;
};

TEST(NumberFormat, Table) {
  const Caso casos[] = {
      // fixed decimals
      {1.5, F, 3, 6, 0, "1.500"},
      {-1.5, F, 3, 6, 0, "-1.500"},
      {2.5, F, 0, 6, 0, "2"},            // exact tie: to even, as printf
      {3.5, F, 0, 6, 0, "4"},
      {0.125, F, 2, 6, 0, "0.12"},       // exact tie
      {0.1, F, 1, 6, 0, "0.1"},
      {1234567.891, F, 2, 6, 0, "1234567.89"},
      {0.1, F, 45, 6, 0, "0.1000000000000000055511151231257827021182"},  // clamped to 40
      // trimmed trailing zeros; the point goes when every decimal goes
      {1.5, T, 3, 6, 0, "1.5"},
      {2.0, T, 3, 6, 0, "2"},
      {100.0, T, 2, 6, 0, "100"},
      {0.0001, T, 3, 6, 0, "0"},
      {10.25, T, 0, 6, 0, "10"},
      // significant figures
      {123.456, S, 0, 4, 0, "123.5"},
      {0.000123456, S, 0, 3, 0, "0.000123"},
      {0.0000123456, S, 0, 3, 0, "0.0000123"},
      {1.23456e-6, S, 0, 3, 0, "1.23e-06"},
      {123456.0, S, 0, 3, 0, "123000"},
      {9.996, S, 0, 3, 0, "10.0"},       // rounding moves the decade
      {99949999999999.0, S, 0, 3, 0, "99900000000000"},
      {1e15, S, 0, 3, 0, "1.00e+15"},
      {-2.5e-300, S, 0, 2, 0, "-2.5e-300"},
      {0.0, S, 0, 3, 0, "0.00"},
      {0.0, S, 0, 1, 0, "0"},
      {123.0, S, 0, 0, 0, "100"},        // 0 figures act as 1
      {1.5, S | T, 0, 6, 0, "1.5"},
      {1e15, S | T, 0, 3, 0, "1e+15"},
      {1.0 / 3.0, S, 0, 50, 0, "0.3333333333333333148296162562473909929395"},  // clamped to 40
      // TeX exponent form
      {1.23456e-6, S | X, 0, 3, 0, "1.23\\cdot10^{-6}"},
      {1e15, S | X, 0, 3, 0, "1.00\\cdot10^{15}"},
      {-4.5e120, S | X | T, 0, 4, 0, "-4.5\\cdot10^{120}"},
      {12.5, F | X, 2, 3, 0, "12.50"},   // fixed decimals never use the exponent form
      {12.5, S | X, 0, 3, 0, "12.5"},
      // sign character
      {1.5, F, 1, 6, '+', "+1.5"},
      {-1.5, F, 1, 6, '+', "-1.5"},
      {0.0, F, 1, 6, ' ', " 0.0"},
      // negative zero and negatives rounded to zero read as 0
      {-0.0, F, 3, 6, 0, "0.000"},
      {-0.0, F, 3, 6, '+', "+0.000"},
      {-0.0004, F, 3, 6, 0, "0.000"},
      {-0.0004, T, 3, 6, 0, "0"},
      {-0.0, S, 0, 3, 0, "0.00"},
      {-0.0005, F, 3, 6, 0, "-0.001"},   // 0.0005 as a double is above the tie
      // very large and very small
      {1e20, F, 2, 6, 0, "100000000000000000000.00"},
      {5e-324, F, 3, 6, 0, "0.000"},
      {5e-324, S, 0, 3, 0, "4.94e-324"},
      {DBL_MAX, S, 0, 6, 0, "1.79769e+308"},
      // non-finite
      {kNan, F, 3, 6, 0, "nan"},
      {-kNan, S, 0, 3, '+', "nan"},
      {kInf, F, 3, 6, 0, "inf"},
      {-kInf, F, 3, 6, 0, "-inf"},
      {kInf, S | X, 0, 3, '+', "+inf"},
  };
  for (const Caso& c : casos) {
    if (c.esperado == nullptr) continue;
    SCOPED_TRACE(testing::Message() << c.esperado << " flags=" << c.formato);
    EXPECT_EQ(formatea(c.v, c.formato, c.decimales, c.cifras, c.signo), c.esperado);
  }
}

TEST(NumberFormat, HugeFixedValuesKeepEveryDigit) {
  const std::string t = formatea(DBL_MAX, F, 40, 6);
  EXPECT_EQ(t.size(), 309u + 1 + 40);
  EXPECT_EQ(t.substr(0, 6), "179769");
  EXPECT_EQ(formatea(-DBL_MAX, F, 40, 6, '+').size(), 351u);
  EXPECT_LT(351u, kBvTextoNumeroMax);
}

// Fixed decimals must equal the C library's exact "%.*f" in the C locale
// (with the one documented difference: no minus on an all-zero text).
TEST(NumberFormat, FixedMatchesPrintfInCLocale) {
  ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> exponente(-12.0, 22.0);
  char ref[512];
  for (int i = 0; i < 20000; ++i) {
    const double mag = std::pow(10.0, exponente(rng));
    const double v = (rng() & 1) ? -mag : mag;
    const int d = static_cast<int>(rng() % 16);
    std::snprintf(ref, sizeof ref, "%.*f", d, v);
    std::string esperado = ref;
    if (esperado[0] == '-' && esperado.find_first_not_of("-0.") == std::string::npos) esperado.erase(0, 1);
    ASSERT_EQ(formatea(v, F, static_cast<uint32_t>(d), 6), esperado) << "v=" << v << " d=" << d;
  }
}

// Significant figures give the digits of printf's "%.*e" (independent rounding).
TEST(NumberFormat, SignificantDigitsMatchPrintfE) {
  std::mt19937_64 rng(777);
  std::uniform_real_distribution<double> exponente(-4.0, 14.0);
  char ref[128];
  for (int i = 0; i < 5000; ++i) {
    const double v = std::pow(10.0, exponente(rng));
    const int s = 1 + static_cast<int>(rng() % 9);
    std::snprintf(ref, sizeof ref, "%.*e", s - 1, v);
    std::string digitos_ref;
    for (const char* p = ref; *p != 'e'; ++p)
      if (*p != '.') digitos_ref += *p;
    const std::string t = formatea(v, S, 0, static_cast<uint32_t>(s));
    std::string digitos;
    for (char c : t)
      if (c != '.') digitos += c;
    digitos.erase(0, digitos.find_first_not_of('0'));
    ASSERT_EQ(digitos.substr(0, static_cast<size_t>(s)), digitos_ref) << "v=" << v << " s=" << s << " t=" << t;
    // Nothing but zeros after the significant digits.
    ASSERT_EQ(digitos.find_first_not_of('0', static_cast<size_t>(s)), std::string::npos) << t;
    // The value read back is within half a unit of the last figure.
    const double leido = std::strtod(t.c_str(), nullptr);
    const double e = std::floor(std::log10(std::strtod(ref, nullptr)));
    ASSERT_LE(std::fabs(leido - v), 0.5 * std::pow(10.0, e - (s - 1)) * (1 + 1e-12)) << t;
  }
}

TEST(NumberFormat, BoundedBufferCutsAndReportsFullLength) {
  char t[6];
  std::memset(t, 'x', sizeof t);
  EXPECT_EQ(str8___double(t, 4, 1234.5678, F, 2, 6, 0), 7u);
  EXPECT_STREQ(t, "123");
  EXPECT_EQ(t[4], 'x');  // nothing past the capacity
  EXPECT_EQ(str8___double(t, 0, 1.0, F, 2, 6, 0), 4u);
  EXPECT_EQ(str8___double(nullptr, 0, 1.0, F, 2, 6, 0), 4u);
}

TEST(NumberFormat, StreamFieldsDriveTheWriters) {
  FlujoSalida s{};
  ASSERT_EQ(SetupFormatter(&s), 0);
  EXPECT_EQ(s.decimales, 3u);
  EXPECT_EQ(s.cifras, 6u);
  towrite8_double(&s, 3.14159265);
  s.formato = kFormatoCifras;
  s.cifras = 2;
  towrite8(&s, ' ', 'f', 3.14159265, 0);
  s.formato = 0;
  s.decimales = 1;
  s.relleno = '.';
  s.signo = '+';
  towrite8_aligned_double(&s, 2.25, 7);
  EXPECT_STREQ(formatter_text(&s, nullptr), "3.142 3.1...+2.2");
  toclose_generic(&s);
}

}  // namespace
