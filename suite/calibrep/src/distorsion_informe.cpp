// Distortion sections of the reports (calibrep.h).
#include "calibrep.h"

#include <cmath>

#include "BVcrt.h"
#include "escritura_informe.h"

namespace {

// Writes the table of self-calibration terms, one row for each bit set in the camera's four masks,
// as plain text or inside an HTML pre element. Both exports skip a null camera and otherwise share
// escribe, which walks masks and bits in the order of the unknowns to find each term's cofactor.
const char* const kFamilias[3][4] = {
    {"radial", "radial-rotacional", "general a", "general b"},
    {"radial", "radial-rotational", "general a", "general b"},
    {"radiale", "radiale-rotazionale", "generale a", "generale b"}};
// Each label ends where its column ends (the family names take up to 19 characters).
const char* const kCabecera[3] = {"               término        valor       desv.    importancia\n",
                                  "                  term        value   std. dev.     importance\n",
                                  "               termine       valore   dev. std.     importanza\n"};

// Any other language number falls back to 0, Spanish.
int lengua(int32_t idioma) { return idioma == 1 || idioma == 2 ? idioma : 0; }

void escribe(FlujoSalida* s, int32_t idioma, const Camara* camara, float sigma0, const float* cof, uint32_t n,
             uint32_t primero, uint32_t decimales, bool html) {
  int l = lengua(idioma);
  if (html) towrite8_string(s, "\t<pre class=margin>\n");
  towrite8_string(s, kCabecera[l]);
  // Index of the term's unknown, advanced for each set bit. With primero 10, mask 0 = 101 binary
  // and mask 1 = 1, the three rows use unknowns 10, 11 and 12.
  uint32_t k = primero;
  for (int m = 0; m < 4; ++m) {
    uint32_t mascara = camara->autocalibracion.mascaras[m];
    const float* valores = camara->terminos[m];
    for (uint32_t b = 0; b < 16; ++b) {
      if (!(mascara & (1u << b))) continue;
      float v = valores != nullptr ? valores[b] : 0.0f;
      towrite8_aligned_string(s, kFamilias[l][m], 19);
      towrite8_aligned_uint(s, b + 1, 3);
      pon_cifras(s, 4);
      towrite8_string(s, " ");
      towrite8_aligned_double(s, v, 12);
      // Without a cofactor for this unknown the row ends after the value.
      if (cof != nullptr && k < n) {
        // Diagonal element of the row-major matrix: for n = 20, k = 12 it is element 252. A
        // cofactor of 0.0004 with sigma0 2.5 gives 0.02 * 2.5 = 0.05, and a value of 0.3 then has
        // importance 6.0.
        float d = std::sqrt(cof[size_t{k} * n + k]) * sigma0;
        towrite8_string(s, " ");
        pon_cifras(s, 2);
        towrite8_aligned_double(s, d, 11);
        towrite8_string(s, " ");
        pon_decimales(s, 1);
        // The test also fails for NaN (root of a negative cofactor), so such a row shows a dash,
        // as does a zero deviation.
        if (d > 0) towrite8_aligned_double(s, std::fabs(v) / d, 14); else towrite8_aligned_string(s, "-", 14);
      }
      towrite8_string(s, "\n");
      ++k;
    }
  }
  // The rows changed the stream's number format; this sets it to the caller's decimals for what is
  // written next.
  pon_decimales(s, decimales);
  if (html) towrite8_string(s, "</pre>\n");
}

}  // namespace

extern "C" {

void escribe_todo_dist(FlujoSalida* s, int32_t idioma, const Camara* camara, float sigma0, const float* cofactores,
                       uint32_t n, uint32_t primero, int32_t cero, const char16_t* unidad, uint32_t decimales) {
  (void)cero;
  (void)unidad;
  if (camara != nullptr) escribe(s, idioma, camara, sigma0, cofactores, n, primero, decimales, false);
}

void escribe_todo_dist_html(FlujoSalida* s, int32_t idioma, const Camara* camara, float sigma0,
                            const float* cofactores, uint32_t n, uint32_t primero, int32_t cero,
                            const char16_t* unidad, uint32_t decimales) {
  (void)cero;
  (void)unidad;
  if (camara != nullptr) escribe(s, idioma, camara, sigma0, cofactores, n, primero, decimales, true);
}

}  // extern "C"
