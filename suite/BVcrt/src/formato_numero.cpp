// The system's one text of a double (docs/number-format.md): fixed decimals or
// significant figures, trimmed zeros, sign character, exponent form (plain or
// TeX). Exact digits from std::to_chars; no locale is ever consulted.
#include <charconv>
#include <cmath>
#include <cstring>

#include "flujo_salida.h"
#include "formato_numero_interno.h"

namespace bvcrt {
namespace {

// Significant mode writes a value in exponent form when its decimal exponent,
// after rounding to the requested figures, lies outside [kExpMin, kExpMax]:
// there the plain layout would be all leading or trailing zeros.
constexpr int kExpMin = -5;
constexpr int kExpMax = 14;

void recorta_ceros(char* t, size_t& n) {
  if (std::memchr(t, '.', n) == nullptr) return;
  while (n > 0 && t[n - 1] == '0') --n;
  if (n > 0 && t[n - 1] == '.') --n;
}

// Lays out `digitos` (S digits d0 d1 ... of the value, decimal exponent e of
// d0) in plain positional form with exactly max(0, S-1-e) decimals.
size_t posicional(char* t, const char* digitos, int S, int e) {
  size_t n = 0;
  if (e < 0) {
    t[n++] = '0';
    t[n++] = '.';
    for (int i = 0; i < -e - 1; ++i) t[n++] = '0';
    for (int i = 0; i < S; ++i) t[n++] = digitos[i];
    return n;
  }
  for (int i = 0; i <= e; ++i) t[n++] = i < S ? digitos[i] : '0';
  if (S - 1 - e > 0) {
    t[n++] = '.';
    for (int i = e + 1; i < S; ++i) t[n++] = digitos[i];
  }
  return n;
}

}  // namespace

size_t formatea_double(char* t, double v, uint32_t formato, uint32_t decimales, uint32_t cifras,
                       uint8_t signo) {
  size_t n = 0;
  if (std::isnan(v)) {
    std::memcpy(t, "nan", 3);
    return 3;
  }
  const bool negativo = std::signbit(v);
  char cuerpo[kBvTextoNumeroMax];
  size_t m = 0;
  const double a = std::fabs(v);
  if (std::isinf(a)) {
    std::memcpy(cuerpo, "inf", 3);
    m = 3;
  } else if ((formato & kFormatoCifras) == 0) {
    const int d = static_cast<int>(decimales > kBvMaxDecimales ? kBvMaxDecimales : decimales);
    const auto r = std::to_chars(cuerpo, cuerpo + sizeof cuerpo, a, std::chars_format::fixed, d);
    m = static_cast<size_t>(r.ptr - cuerpo);
    if (formato & kFormatoSinCerosFinales) recorta_ceros(cuerpo, m);
  } else {
    const int S = static_cast<int>(cifras == 0 ? 1 : (cifras > kBvMaxCifras ? kBvMaxCifras : cifras));
    char digitos[kBvMaxCifras + 1];
    int e = 0;
    if (a == 0.0) {
      std::memset(digitos, '0', static_cast<size_t>(S));
    } else {
      // "d.ddde+XX": the correctly rounded S digits and the exponent after rounding.
      char sci[80];
      const auto r = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, S - 1);
      const char* p = sci;
      int k = 0;
      for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.') digitos[k++] = *p;
      std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, e);
    }
    if (e < kExpMin || e > kExpMax) {
      m = posicional(cuerpo, digitos, S, 0);
      if (formato & kFormatoSinCerosFinales) recorta_ceros(cuerpo, m);
      const char* apertura = (formato & kFormatoTeX) ? "\\cdot10^{" : "e";
      const size_t la = std::strlen(apertura);
      std::memcpy(cuerpo + m, apertura, la);
      m += la;
      if (e < 0) cuerpo[m++] = '-';
      else if ((formato & kFormatoTeX) == 0) cuerpo[m++] = '+';
      const unsigned ue = static_cast<unsigned>(e < 0 ? -e : e);
      if (ue < 10 && (formato & kFormatoTeX) == 0) cuerpo[m++] = '0';
      if (ue >= 100) cuerpo[m++] = static_cast<char>('0' + ue / 100);  // a double's exponent has 3 digits at most
      if (ue >= 10) cuerpo[m++] = static_cast<char>('0' + ue / 10 % 10);
      cuerpo[m++] = static_cast<char>('0' + ue % 10);
      if (formato & kFormatoTeX) cuerpo[m++] = '}';
    } else {
      m = posicional(cuerpo, digitos, S, e);
      if (formato & kFormatoSinCerosFinales) recorta_ceros(cuerpo, m);
    }
  }
  // A text whose digits are all zero is written without a minus: -0 and a
  // tiny negative value rounded away read as 0 in every report.
  bool todo_cero = !std::isinf(a);
  for (size_t i = 0; i < m && todo_cero; ++i) {
    if (cuerpo[i] == 'e' || cuerpo[i] == '\\') break;
    if (cuerpo[i] != '0' && cuerpo[i] != '.') todo_cero = false;
  }
  if (negativo && !todo_cero) t[n++] = '-';
  else if (signo != 0) t[n++] = static_cast<char>(signo);
  std::memcpy(t + n, cuerpo, m);
  return n + m;
}

}  // namespace bvcrt

BV_EXPORT size_t str8___double(char* dst, size_t capacidad, double v, uint32_t formato, uint32_t decimales,
                               uint32_t cifras, uint8_t signo) {
  char t[kBvTextoNumeroMax];
  const size_t n = bvcrt::formatea_double(t, v, formato, decimales, cifras, signo);
  if (dst != nullptr && capacidad > 0) {
    const size_t c = n < capacidad ? n : capacidad - 1;
    std::memcpy(dst, t, c);
    dst[c] = '\0';
  }
  return n;
}
