// Precision at particular positions (precision_transformados.h): the
// centroid, one point on each axis at a rounded distance D and four corners of
// a cube of half-side d, D and d from the ratio of the largest centroid
// variance to the scale variance; single precision as the report prints it.
#include <cmath>

#include "BVcrt.h"
#include "decimales.h"
#include "escritores_numero.h"
#include "precision_transformados.h"
#include "textos_informe.h"

namespace ptransform {
namespace {

// Propagates the centroid, scale and rotation variances to eight positions and prints the
// resulting sigmas. Both exported writers run the same two stages in a fixed order: the first
// chooses the distances, sets the stream's number format and prints the centroid and axis lines,
// and the second prints the corners with the half-side and label width it returns. Values travel
// as variances until the root is taken at printing. The writers differ in whether covariances
// between scale and rotations enter the corners.
constexpr float kUnoSobreRaiz3 = 0.57735f;
// Added before truncating, so a leading digit goes up from a fraction of about 0.2: 3.1 gives 3,
// 3.3 gives 4.
constexpr float kRedondeo = 0.8f;
constexpr uint32_t kAnchoValor = 8;
constexpr float kEnteroMaximo = 4294967040.0f;  // the largest float below 2^32

// NaN fails both comparisons and gets the all-ones value, as do negative and too large values;
// converting those directly would be undefined behaviour.
uint32_t a_entero(float v) { return v >= 0 && v <= kEnteroMaximo ? uint32_t(v) : 0xFFFFFFFFu; }

// Counts what has left the buffer plus what is still in it, so the difference of two calls stays a
// line length even if the buffer is emptied between them.
uint64_t bytes(const FlujoSalida* s) { return uint64_t(s->escritos) + uint64_t(s->posicion - s->inicio); }

// Blanks until the current line (begun at byte `inicio_linea`) holds w characters.
void rellena(FlujoSalida* s, uint64_t inicio_linea, uint32_t w) {
  for (uint64_t n = bytes(s) - inicio_linea; n < w; ++n) towrite8_string(s, " ");
}

void tres_sigmas(FlujoSalida* s, float a, float b, float c) {
  towrite8_aligned_double(s, std::sqrt(a), kAnchoValor);
  towrite8_aligned_double(s, std::sqrt(b), kAnchoValor);
  towrite8_aligned_double(s, std::sqrt(c), kAnchoValor);
  towrite8_string(s, "\n");
}

void escribe_distancia(FlujoSalida* s, const Redondeado& D) {
  if (D.decada < 0) towrite8_double(s, D.valor);
  else towrite8_uint(s, D.entero);
}

// One coordinate of a corner label: +-d.
void coordenada(FlujoSalida* s, const Redondeado& d, bool negativa) {
  if (d.decada < 0) {
    towrite8(s, 'f', double(negativa ? -d.valor : d.valor), 0);
  } else {
    // The integer is written unsigned, so the sign has to go out separately.
    if (negativa) towrite8_string(s, "-");
    towrite8(s, 'u', d.entero, 0);
  }
}

struct Casos {
  Redondeado d;
  float d2;
  uint32_t w;
};

Casos calcula_casos_particulares(FlujoSalida* s, int idioma, const float A[9], float f, bool escala,
                                 const float B[9]) {
  float Mx = A[0];
  if (A[4] > Mx) Mx = A[4];
  if (A[8] > Mx) Mx = A[8];
  // At this distance the scale alone contributes as much variance as the worst centroid axis: Mx =
  // 0.0009 and f = 1e-8 give 300.
  const float D0 = std::sqrt(Mx / f);
  // A cube corner lies at sqrt(3) times the half-side, so this puts the corners at D0 before
  // rounding: 300 gives 173.2, later rounded to 200.
  const float t = kUnoSobreRaiz3 * D0;
  const uint32_t w = ancho_etiqueta(D0);
  const Redondeado D = redondea_distancia(std::fabs(D0));
  const float D2 = D.valor * D.valor;
  towrite8_string(s, texto_informe(idioma, 67));
  // Set after the heading and not restored here, so the setting is still in place when the corners
  // are written.
  s->formato |= kFormatoCifras;
  s->cifras = 2;
  // Without an estimated scale, f still fixes the distances but adds nothing to the variances.
  const float fe = escala ? f : 0.0f;

  uint64_t linea;
  towrite8_string(s, "\n");
  linea = bytes(s);
  towrite8_string(s, "        (0,0,0)");
  rellena(s, linea, w);
  tres_sigmas(s, A[0], A[4], A[8]);

  towrite8_string(s, "\n");
  linea = bytes(s);
  towrite8_string(s, "        (");
  escribe_distancia(s, D);
  towrite8_string(s, ",0,0)");
  rellena(s, linea, w);
  // On the X axis the scale error acts along X, while the rotation about Z shifts Y and the one
  // about Y shifts Z. The other two axes follow the same pattern.
  tres_sigmas(s, A[0] + D2 * fe, A[4] + D2 * B[8], A[8] + D2 * B[4]);

  towrite8_string(s, "\n");
  linea = bytes(s);
  towrite8_string(s, "        (0,");
  escribe_distancia(s, D);
  towrite8_string(s, ",0)");
  rellena(s, linea, w);
  tres_sigmas(s, A[0] + D2 * B[8], A[4] + D2 * fe, A[8] + D2 * B[0]);

  towrite8_string(s, "\n");
  linea = bytes(s);
  towrite8_string(s, "        (0,0,");
  escribe_distancia(s, D);
  towrite8_string(s, ")");
  rellena(s, linea, w);
  tres_sigmas(s, A[0] + D2 * B[4], A[4] + D2 * B[0], A[8] + D2 * fe);

  Casos c;
  c.d = redondea_distancia(t);
  c.d2 = c.d.valor * c.d.valor;
  c.w = w;
  return c;
}

void escribe_casos_particulares(FlujoSalida* s, float vx, float vy, float vz, float a, float b, float c, float p,
                                float q, float r, const Casos& k) {
  struct Esquina {
    bool nx, ny;
    float v1, v2, v3;
  };
  // The signs come from expanding the square of each coordinate's error: a, b, c are the doubled
  // covariances between rotations, p, q, r those of scale with each rotation, all times d squared.
  // Reversing all three coordinates leaves every product unchanged, so the four corners with
  // positive Z stand for all eight.
  const Esquina esquinas[4] = {
      {false, false, vx - a + q - r, vy - b + r - p, vz - c + p - q},
      {true, false, vx - a - q + r, vy + b - r - p, vz + c + p + q},
      {true, true, vx + a - q - r, vy + b + r + p, vz - c - p + q},
      {false, true, vx + a + q + r, vy - b - r + p, vz + c - p - q},
  };
  for (const Esquina& e : esquinas) {
    towrite8_string(s, "\n");
    const uint64_t linea = bytes(s);
    towrite8_string(s, "        (");
    coordenada(s, k.d, e.nx);
    towrite8_string(s, ",");
    coordenada(s, k.d, e.ny);
    towrite8_string(s, ",");
    coordenada(s, k.d, false);
    towrite8_string(s, ")");
    rellena(s, linea, k.w);
    tres_sigmas(s, e.v1, e.v2, e.v3);
  }
}

}  // namespace

// Keeps one significant digit: 173.2 becomes 200. Zero and NaN return zero with the null decade;
// infinity passes through.
Redondeado redondea_distancia(float v) {
  const int k = decada(v);
  if (k == kDecadaNula) return {0.0f, kDecadaNula, 0};
  if (!std::isfinite(v)) return {v, k, 0xFFFFFFFFu};
  const float p = potencia_diez(k);
  const float m = std::trunc(v / p + kRedondeo);
  Redondeado r{m * p, k, a_entero(m)};
  // A carry moves to the next decade: 0.93 gives digit 10, hence value 1 in decade 0, which is
  // then printed as an integer.
  if (m == 10.0f) {
    r.decada = k + 1;
    r.valor = potencia_diez(k + 1);
  }
  // Until here `entero` holds just the leading digit; from decade 0 up it must be the whole number
  // to print.
  if (r.decada >= 0) r.entero = a_entero(std::trunc(r.valor));
  return r;
}

uint32_t ancho_etiqueta(float D0) {
  int k1 = decada(kUnoSobreRaiz3 * D0);
  const float m1 = std::trunc(D0 / potencia_diez(k1) + kRedondeo);
  if (m1 == 10.0f) ++k1;
  // Each decade adds one character to each of three coordinates. For half-side 200 the width is
  // 25, two more than the indented label (-200,-200,200).
  return k1 >= 0 ? uint32_t(19 + 3 * k1) : uint32_t(22 - 3 * k1);
}

void escribe_prec_casos_particulares(FlujoSalida* s, int idioma, const float A[9], float f, bool escala,
                                     const float B[9]) {
  const Casos k = calcula_casos_particulares(s, idioma, A, f, escala, B);
  const float fe = escala ? f : 0.0f, d2 = k.d2;
  escribe_casos_particulares(s, A[0] + d2 * (fe + B[4] + B[8]), A[4] + d2 * (fe + B[0] + B[8]),
                             A[8] + d2 * (fe + B[0] + B[4]), d2 * (B[5] + B[7]), d2 * (B[2] + B[6]),
                             d2 * (B[1] + B[3]), 0, 0, 0, k);
}

void escribe_prec_casos_giros_grandes(FlujoSalida* s, int idioma, const float A[9], const float C[16]) {
  float B[9];
  // Row and column 0 of C belong to the scale; the rotation block starts at C[5].
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) B[3 * i + j] = C[4 * (i + 1) + j + 1];
  const float f = C[0];
  const Casos k = calcula_casos_particulares(s, idioma, A, f, true, B);
  const float d2 = k.d2;
  escribe_casos_particulares(s, A[0] + d2 * (f + B[4] + B[8]), A[4] + d2 * (f + B[0] + B[8]),
                             A[8] + d2 * (f + B[0] + B[4]), d2 * (B[5] + B[7]), d2 * (B[2] + B[6]),
                             d2 * (B[1] + B[3]), 2 * d2 * C[1], 2 * d2 * C[2], 2 * d2 * C[3], k);
}

}  // namespace ptransform
