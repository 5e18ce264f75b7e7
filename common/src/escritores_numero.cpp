// Number and angle writers (see escritores_numero.h). Integers are 64-bit and
// digit counts clamped, so many decimals or tiny values print fewer digits
// instead of wrong ones; non-finite values take the stream's own text.
#include "escritores_numero.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "BVcrt.h"

namespace {

constexpr float kPotencias[60] = {
    1e-30f, 1e-29f, 1e-28f, 1e-27f, 1e-26f, 1e-25f,
    1e-24f, 1e-23f, 1e-22f, 1e-21f, 1e-20f, 1e-19f,
    1e-18f, 1e-17f, 1e-16f, 1e-15f, 1e-14f, 1e-13f,
    1e-12f, 1e-11f, 1e-10f, 1e-9f, 1e-8f, 1e-7f,
    1e-6f, 1e-5f, 1e-4f, 1e-3f, 1e-2f, 1e-1f,
    1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
    1e6f, 1e7f, 1e8f, 1e9f, 1e10f, 1e11f,
    1e12f, 1e13f, 1e14f, 1e15f, 1e16f, 1e17f,
    1e18f, 1e19f, 1e20f, 1e21f, 1e22f, 1e23f,
    1e24f, 1e25f, 1e26f, 1e27f, 1e28f, 1e29f};

// More fraction digits than a double carries only repeat noise.
constexpr int kMaxDigitos = 15;

constexpr uint32_t kGrado = 0x00B0;

bool ausente(const FlujoSalida* s) { return flujo_ausente(s); }

uint32_t cifras_de(const FlujoSalida* s) { return s->cifras < 1 ? 1 : s->cifras; }

// A non-negative integer-valued double in decimal (exact for any size).
void escribe_entero(FlujoSalida* s, double v) {
  char texto[400];
  std::snprintf(texto, sizeof texto, "%.0f", v);
  towrite8_string(s, texto);
}

// f right-aligned in `ancho` characters filled with '0'; the stream's fill
// character is left as a blank afterwards.
void escribe_fraccion(FlujoSalida* s, uint64_t f, int ancho) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%0*llu", ancho, static_cast<unsigned long long>(f));
  towrite8_string(s, texto);
  s->relleno = ' ';
}

// v with a leading "0" when something was written before and v < 10.
void escribe_campo(FlujoSalida* s, double v, bool escrito, uint32_t marca) {
  if (escrito && v < 10) towrite8_string(s, "0");
  escribe_entero(s, v);
  toput_utf8char(s, marca);
}

void escribe_cero_cero(FlujoSalida* s, uint32_t marca) {
  towrite8_string(s, "00");
  toput_utf8char(s, marca);
}

// 10^k for 0 <= k <= kMaxDigitos, exact in double.
double diez_a(int k) {
  double p = 1;
  for (int i = 0; i < k; ++i) p *= 10;
  return p;
}

}  // namespace

extern "C" {

float potencia_diez(int n) {
  if (n < -30) return kPotencias[0];
  if (n >= 30) return kPotencias[59];
  return kPotencias[n + 30];
}

void escribe_angulo_sexagesimal(FlujoSalida* s, double a, uint16_t marca_minuto, uint16_t marca_segundo) {
  if (ausente(s)) return;
  if (a == 0 || std::isnan(a)) {
    towrite8_string(s, "0");
    return;
  }
  if (std::isinf(a)) {
    towrite8_double(s, a);
    return;
  }
  if (a < 0) {
    towrite8_string(s, "-");
    a = -a;
  }
  const bool recorta = (s->formato & kFormatoSinCerosFinales) != 0;
  const bool cifras = (s->formato & kFormatoCifras) != 0;
  const float p = cifras ? static_cast<float>(std::log10(a)) - static_cast<float>(cifras_de(s)) + 1.0f
                         : -static_cast<float>(s->decimales);
  if (p >= 0) {
    escribe_entero(s, std::trunc(a + 0.5));
    toput_utf8char(s, kGrado);
    return;
  }
  enum { kMinutos, kSegundos, kFraccion } nivel;
  int d = 0;
  if (p > -1.7781513f) {  // log10(60): a minute
    nivel = kMinutos;
    a += 0.00833333;
  } else if (p > -3.5563035f) {  // log10(3600): a second
    nivel = kSegundos;
    a += 0.0001388888;
  } else {
    nivel = kFraccion;
    // Clamped before the conversion: huge decimal or figure counts must not
    // overflow the integer.
    const float q = std::floor(p + 3.5563035f);
    const int n = q < -kMaxDigitos ? -kMaxDigitos : static_cast<int>(q);
    a += static_cast<double>(potencia_diez(n)) * 0.0001388888;
    d = -n;
  }
  const double g = std::trunc(a);
  bool escrito = false;
  if (!(cifras && g == 0)) {
    escribe_entero(s, g);
    toput_utf8char(s, kGrado);
    escrito = true;
  }
  const double en_minutos = (a - g) * 60;
  const double m = std::trunc(en_minutos);
  if (nivel == kMinutos) {
    if (m == 0 && recorta) return;
    escribe_campo(s, m, escrito, marca_minuto);
    return;
  }
  bool minutos_pendientes = false;
  if (m == 0 && !escrito) {
    // nothing before: the minutes are skipped
  } else if (m == 0 && recorta) {
    minutos_pendientes = true;
  } else {
    escribe_campo(s, m, escrito, marca_minuto);
    escrito = true;
  }
  const double en_segundos = (en_minutos - m) * 60;
  const double sg = std::trunc(en_segundos);
  if (nivel == kSegundos) {
    if (minutos_pendientes && sg != 0) escribe_cero_cero(s, marca_minuto);
    if (sg == 0 && recorta) return;
    escribe_campo(s, sg, escrito, marca_segundo);
    return;
  }
  bool segundos_pendientes = false;
  if (sg == 0 && !escrito) {
    towrite8_string(s, "0");
    toput_utf8char(s, marca_segundo);
  } else if (sg == 0 && recorta) {
    segundos_pendientes = true;
  } else {
    if (minutos_pendientes) escribe_cero_cero(s, marca_minuto);
    minutos_pendientes = false;
    escribe_campo(s, sg, escrito, marca_segundo);
  }
  uint64_t f = static_cast<uint64_t>((en_segundos - sg) * diez_a(d));
  if (f >= diez_a(d)) f = static_cast<uint64_t>(diez_a(d)) - 1;  // the product rounded up to 10^d
  if (recorta) {
    if (f == 0) return;
    while (f % 10 == 0) f /= 10, --d;
  }
  if (d > 0) {
    if (minutos_pendientes) escribe_cero_cero(s, marca_minuto);
    if (segundos_pendientes) escribe_cero_cero(s, marca_segundo);
    escribe_fraccion(s, f, d);
  }
}

void escribe_valor_cifras(FlujoSalida* s, float v, const char* marca, const char* unidad) {
  if (ausente(s)) return;
  if (!std::isfinite(v)) {
    towrite8_double(s, v);
    return;
  }
  const int S = static_cast<int>(cifras_de(s) > 40 ? 40 : cifras_de(s));
  const bool recorta = (s->formato & kFormatoSinCerosFinales) != 0;
  const double av = std::fabs(static_cast<double>(v));
  int e = 0;
  if (av != 0) {
    e = static_cast<int>(std::floor(std::log10(av)));
    if (av < std::pow(10.0, e)) --e;  // log10 rounding at exact powers
    else if (av >= std::pow(10.0, e + 1)) ++e;
  }
  if (e - S >= 4 || e < -3) {
    const uint32_t formato = s->formato, decimales = s->decimales;
    s->formato &= ~kFormatoCifras;
    s->decimales = static_cast<uint32_t>(S - 1);
    towrite8_double(s, static_cast<double>(v) * std::pow(10.0, -e));
    s->formato = formato;
    s->decimales = decimales;
    char exponente[16];
    std::snprintf(exponente, sizeof exponente, "E%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    towrite8_string(s, exponente);
    if (unidad != nullptr) {
      towrite8_string(s, " ");
      towrite8_string(s, unidad);
    }
    return;
  }
  int k = S - e - 1;
  if (k <= 0) {
    if (v < 0) towrite8_string(s, "-");
    escribe_entero(s, std::trunc(av + 0.5));
    towrite8_string(s, marca);
    return;
  }
  if (k > kMaxDigitos) k = kMaxDigitos;
  double x = av;
  double i = std::trunc(x);
  uint64_t f;
  if (k == 1 || x - i >= 0.9) {
    // Rounding up front carries into the integer part where it must.
    x += 0.5 / diez_a(k);
    i = std::trunc(x);
    f = static_cast<uint64_t>((x - i) * diez_a(k));
    if (f >= diez_a(k)) f = static_cast<uint64_t>(diez_a(k)) - 1;  // the product rounded up to 10^k
  } else {
    f = static_cast<uint64_t>((x - i) * diez_a(k) + 0.5);
  }
  if (recorta) {
    if (f == 0) k = 0;
    else while (f % 10 == 0) f /= 10, --k;
  }
  if (v < 0) towrite8_string(s, "-");
  escribe_entero(s, i);
  towrite8_string(s, marca);
  if (k > 0) escribe_fraccion(s, f, k);
}

void escribe_valor_angulo(FlujoSalida* s, float v, const char* marca, const char* unidad, EscritorAngulo escritor) {
  if (ausente(s)) return;
  if (marca != nullptr) {
    escribe_valor_cifras(s, v, marca, unidad);
  } else {
    towrite8_double(s, v);
    towrite8_string(s, " ");
    towrite8_string(s, unidad);
  }
  if (escritor != nullptr) {
    towrite8_string(s, " = ");
    escritor(s, v, 0x2019, 0x201D);
  }
}

}  // extern "C"
