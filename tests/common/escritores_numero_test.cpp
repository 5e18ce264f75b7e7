// Number and angle writers through a memory stream: exact texts for the
// documented cases and the hardened edges, and round trips that parse the
// printed text back and compare it with the input within half a unit of the
// last printed digit.
#include "escritores_numero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "BVcrt.h"

namespace {

// A memory stream with a given number format.
struct Flujo {
  FlujoSalida s{};
  // The format fields are set after SetupFormatter, so the case's own values are the ones in force
  // when a writer runs.
  Flujo(uint32_t formato, uint32_t decimales, uint32_t cifras) {
    SetupFormatter(&s);
    s.formato = formato;
    s.decimales = decimales;
    s.cifras = cifras;
  }
  ~Flujo() { toclose_generic(&s); }
  std::string texto() { return formatter_text(&s, nullptr); }
};

constexpr uint32_t kRecorta = kFormatoSinCerosFinales;
constexpr uint32_t kCifras = kFormatoCifras;
constexpr uint16_t kMin = 0x2019, kSeg = 0x201D;  // the reports' marks

// The stream's own text of a double (what non-finite values must look like).
std::string como_double(double v, uint32_t formato, uint32_t decimales, uint32_t cifras) {
  // The expected text comes from the same stream code with the same settings, so the tests don't
  // hard-code how the runtime spells an infinity or a NaN.
  Flujo f(formato, decimales, cifras);
  towrite8_double(&f.s, v);
  return f.texto();
}

TEST(EscritoresNumero, PowersOfTen) {
  // Exponents outside -30..29 are clamped to the nearest end: 30 gives 1e29 and -31 gives 1e-30.
  // INT32_MIN matters because its negation overflows.
  EXPECT_EQ(potencia_diez(0), 1.0f);
  EXPECT_EQ(potencia_diez(-30), 1e-30f);
  EXPECT_EQ(potencia_diez(29), 1e29f);
  EXPECT_EQ(potencia_diez(30), 1e29f);
  EXPECT_EQ(potencia_diez(-31), 1e-30f);
  EXPECT_EQ(potencia_diez(INT32_MIN), 1e-30f);
  for (int n = -30; n < 30; ++n) EXPECT_EQ(potencia_diez(n), static_cast<float>(std::pow(10.0, n))) << n;
}

TEST(EscritoresNumero, SexagesimalTexts) {
  struct Caso { double a; uint32_t formato, decimales, cifras; std::string esperado; };
  // With kCifras unset, D sets the last level: 0 stops at degrees, 1 at minutes, 2 and 3 at
  // seconds, and from 4 on decimals of a second follow, so D = 4 prints one and D = 5 two.
  // Rounding must carry through every level: 10°59’59.996” at two decimals becomes 11°00’00”00.
  // With kCifras the precision follows the size of the angle, and leading zero levels are dropped:
  // 0.5 starts at the minutes.
  const Caso casos[] = {
      {12.4, 0, 0, 6, "12°"},
      {12.4, 0, 1, 6, "12°24’"},
      {12.4, 0, 2, 6, "12°24’00”"},
      {12.4, 0, 3, 6, "12°24’00”"},
      {12.4, 0, 4, 6, "12°24’00”0"},
      {-12.4, 0, 1, 6, "-12°24’"},
      {30.0, kRecorta, 3, 6, "30°"},
      {0.5, kCifras | kRecorta, 0, 3, "30’"},
      {0.5, kCifras, 0, 3, "30’00”"},
      {10 + 59 / 60.0 + 59.996 / 3600, 0, 5, 6, "11°00’00”00"},
      {12.5 + 1.5 / 3600, kRecorta, 5, 6, "12°30’01”5"},
      {30 + 0.25 / 3600, kRecorta, 5, 6, "30°00’00”25"},
      {30 + 5 / 3600.0, kRecorta, 2, 6, "30°00’05”"},
      {30 + 5 / 3600.0, kRecorta, 1, 6, "30°"},
      {0.001, kCifras, 0, 1, "4”"},
      {0.0001, kCifras | kRecorta, 0, 2, "0”36"},
      {0, 0, 3, 6, "0"},
      {NAN, 0, 3, 6, "0"},
      {1.5, 0, 20, 6, "1°30’00”000000000000000"},  // 17 second digits asked, 15 printed
      {1.5, 0, 4000000000u, 6, "1°30’00”000000000000000"},
      {1.5, kCifras, 0, 4000000000u, "1°30’00”000000000000000"},
      {359.9999999, 0, 0, 0, "360°"},                 // S = 0 acts as 1 (unused in decimals mode)
      {1.5, kCifras, 0, 0, "2°"},                     // S = 0 acts as 1: whole degrees
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.a << " formato " << c.formato << " D " << c.decimales << " S " << c.cifras);
    Flujo f(c.formato, c.decimales, c.cifras);
    escribe_angulo_sexagesimal(&f.s, c.a, kMin, kSeg);
    EXPECT_EQ(f.texto(), c.esperado);
  }
  // Infinities bypass the degree layout and print as a plain double, with no marks, whereas the
  // table above expects NaN to print as 0.
  for (double inf : {INFINITY, -INFINITY}) {
    Flujo f(0, 3, 6);
    escribe_angulo_sexagesimal(&f.s, inf, kMin, kSeg);
    EXPECT_EQ(f.texto(), como_double(inf, 0, 3, 6));
  }
  Flujo f(0, 4, 6);
  // A fill other than blank is set first, otherwise the check on the reset below would prove
  // nothing.
  f.s.relleno = '*';
  escribe_angulo_sexagesimal(&f.s, 1.25, '\'', 0x11);  // the TeX marks
  // The literal is split because a hex escape takes all the hex digits that follow: joined, it
  // would read as \x110.
  EXPECT_EQ(f.texto(), "1°15'00\x11" "0");
  EXPECT_EQ(f.s.relleno, ' ');  // the fraction leaves a blank fill
}

// Reads back D°M'S"f (ASCII marks); returns the angle in degrees.
double lee_sexagesimal(const std::string& t) {
  size_t i = 0;
  double signo = 1, valor = 0;
  // The sign is kept apart and applied at the end, so it covers minutes and seconds too: -12°24'
  // adds up to 12.4 and then returns -12.4.
  if (t[i] == '-') signo = -1, ++i;
  while (i < t.size()) {
    size_t j = i;
    while (j < t.size() && isdigit(static_cast<unsigned char>(t[j]))) ++j;
    const std::string digitos = t.substr(i, j - i);
    const double n = digitos.empty() ? 0 : std::stod(digitos);
    // Digits that run to the end of the text have no mark of their own. After 0" the digits 36
    // mean 36/100 of a second, or 0.0001 degrees; a bare 0 also lands here and adds nothing.
    if (j == t.size()) {  // fraction of a second after the second mark
      valor += n / std::pow(10.0, static_cast<double>(digitos.size())) / 3600;
      break;
    }
    // The degree sign takes two bytes in UTF-8, hence the two-byte comparison and step; the ASCII
    // marks take one.
    if (t.compare(j, 2, "°") == 0) valor += n, j += 2;
    else if (t[j] == '\'') valor += n / 60, ++j;
    else if (t[j] == '"') valor += n / 3600, ++j;
    else ADD_FAILURE() << "unexpected text " << t;
    i = j;
  }
  return signo * valor;
}

TEST(EscritoresNumero, SexagesimalRoundTrip) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> grados(-400, 400);
  for (int n = 0; n < 4000; ++n) {
    // One angle in five is shrunk to at most 0.04 degrees (144 seconds), which exercises texts
    // with no whole degrees.
    const double a = n % 5 == 0 ? grados(rng) * 1e-4 : grados(rng);
    const bool cifras = n % 2;
    const uint32_t D = rng() % 12, S = 1 + rng() % 8;
    const uint32_t formato = (cifras ? kCifras : 0) | (rng() % 2 ? kRecorta : 0);
    Flujo f(formato, D, S);
    escribe_angulo_sexagesimal(&f.s, a, '\'', '"');
    const std::string t = f.texto();
    SCOPED_TRACE(testing::Message() << a << " D " << D << " S " << S << " formato " << formato << " -> " << t);
    // The unit of the last printed level, from the precision exponent.
    const double p = cifras ? std::log10(std::fabs(a)) - S + 1 : -double(D);
    double unidad = 1;
    // The limits are log10(1/60) and log10(1/3600). Below the second one the unit is a decimal of
    // a second: D = 5 gives floor(-1.44) = -2, so 0.01 seconds.
    if (p < 0) unidad = p > -1.7781513 ? 1 / 60.0 : p > -3.5563035 ? 1 / 3600.0
                        : std::pow(10.0, std::floor(p + 3.5563035)) / 3600;
    // The relative term covers double rounding and dominates at fine precision: with D = 11 half a
    // unit is about 1.4e-12 degrees, while 400 degrees allow 4e-10.
    ASSERT_NEAR(lee_sexagesimal(t), a, 0.5 * unidad * (1 + 1e-5) + 1e-12 * std::fabs(a));
  }
}

TEST(EscritoresNumero, SignificantFigureTexts) {
  struct Caso { float v; uint32_t formato, cifras; std::string esperado; };
  // The separator text stands where the decimal point would be, followed by S - 1 - e decimals, e
  // being the decimal exponent before rounding. For 12.3456 with S = 3, e is 1 and one decimal is
  // left; 9.9999 keeps its two decimals and so rounds to 10g00, with four figures.
  const Caso casos[] = {
      {12.3456f, 0, 3, "12g3"},
      {123456.0f, 0, 3, "123456g"},
      {-2.5f, 0, 3, "-2g50"},
      {-2.5f, kRecorta, 3, "-2g5"},
      {0.0f, 0, 3, "0g00"},
      {0.0f, kRecorta, 3, "0g"},
      {0.999f, 0, 3, "0g999"},
      {9.9999f, 0, 3, "10g00"},
      {123456.7f, 0, 10, "123456g7031"},
      {1234567.0f, 0, 3, "1234567g"},  // e - S = 3: still fixed
      {0.001f, 0, 2, "0g0010"},
      {5e9f, 0, 7, "5000000000g"},     // beyond 32 bits
      {0.1f, 0, 30, "0g100000001490116"},  // 30 figures asked, 15 decimals printed
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.v << " S " << c.cifras);
    Flujo f(c.formato, 3, c.cifras);
    escribe_valor_cifras(&f.s, c.v, "g", "m");
    EXPECT_EQ(f.texto(), c.esperado);
  }
  // These values leave the fixed layout, either because e is below -3 or because e - S reaches 4:
  // 12e6 with S = 3 gives 7 - 3 = 4.
  struct Exp { float v; uint32_t cifras; double mantisa; const char* cola; };
  const Exp exps[] = {{0.00012345f, 3, 1.2345, "E-04 m"}, {12e6f, 3, 1.2, "E+07 m"}, {-3e-20f, 2, -3.0, "E-20 m"},
                      {7e12f, 0, 7.0, "E+12 m"}};
  for (const Exp& c : exps) {
    SCOPED_TRACE(c.v);
    Flujo f(kCifras, 3, c.cifras);
    escribe_valor_cifras(&f.s, c.v, "g", "m");
    const uint32_t S = c.cifras < 1 ? 1 : c.cifras;
    // The mantissa is expected as a plain number with S - 1 decimals although the stream is in
    // kCifras mode, so the writer has to change the format for it; the next two checks make sure
    // the caller's settings come back.
    EXPECT_EQ(f.texto(), como_double(c.mantisa, 0, S - 1, 6) + c.cola);
    EXPECT_EQ(f.s.formato, kCifras);  // restored
    EXPECT_EQ(f.s.decimales, 3u);
  }
  // Non-finite values appear without separator or unit.
  for (float v : {NAN, INFINITY, -INFINITY}) {
    Flujo f(0, 3, 3);
    escribe_valor_cifras(&f.s, v, "g", "m");
    EXPECT_EQ(f.texto(), como_double(v, 0, 3, 3));
  }
}

TEST(EscritoresNumero, SignificantFigureRoundTrip) {
  std::mt19937 rng(23);
  for (int n = 0; n < 4000; ++n) {
    // Magnitudes are spread evenly in the exponent from 1e-6 to 1e9, so both layouts come up
    // often.
    const float v = static_cast<float>((rng() % 2 ? 1 : -1) * std::pow(10.0, std::uniform_real_distribution<double>(-6, 9)(rng)));
    const uint32_t S = 1 + rng() % 8;
    Flujo f(rng() % 2 ? kRecorta : 0, 3, S);
    escribe_valor_cifras(&f.s, v, "g", "m");
    std::string t = f.texto();
    SCOPED_TRACE(testing::Message() << v << " S " << S << " -> " << t);
    const double av = std::fabs(double(v));
    const int e = static_cast<int>(std::floor(std::log10(av)));
    double leido;
    // The cast keeps the difference signed; with an unsigned S, e = 1 and S = 3 would wrap to a
    // huge number and choose the wrong branch.
    if (e - int(S) >= 4 || e < -3) {
      ASSERT_EQ(t.substr(t.size() - 2), " m");
      leido = std::stod(t);  // "1.23E-04 m" parses as a double up to the blank
    } else {
      const size_t g = t.find('g');
      ASSERT_NE(g, std::string::npos);
      t[g] = '.';
      leido = std::stod(t);
    }
    // Half a unit of the S-th figure: for 12.3456 with S = 3 that is 0.05.
    ASSERT_NEAR(leido, v, 0.5 * std::pow(10.0, e - int(S) + 1) * (1 + 1e-6));
  }
}

TEST(EscritoresNumero, ValueWithUnitAndAngle) {
  Flujo f(0, 2, 6);
  // Without a separator the value prints as a plain double followed by the unit, and the function
  // passed last appends the angle. With a separator and no such function only the
  // significant-figure text remains.
  escribe_valor_angulo(&f.s, 1.5f, nullptr, "gon", escribe_angulo_sexagesimal);
  EXPECT_EQ(f.texto(), como_double(1.5, 0, 2, 6) + " gon = 1°30’00”");
  Flujo g(0, 2, 4);
  escribe_valor_angulo(&g.s, 12.3456f, "g", "gon", nullptr);
  EXPECT_EQ(g.texto(), "12g35");
  FlujoSalida ausente{};
  ausente.manejador = kFlujoAusente;
  escribe_valor_angulo(&ausente, 1.0f, nullptr, "gon", escribe_angulo_sexagesimal);  // touches nothing
  escribe_angulo_sexagesimal(nullptr, 1.0, kMin, kSeg);
}

}  // namespace
