// The fixed polynomials of the self-calibration model (see the header): one
// table per family in increasing powers, evaluated by Horner's rule in single
// precision from the highest power down.
#include "polinomios_autocalibracion.h"

#include <cmath>

namespace {

// Radial basis b_k, coefficients of t^0..t^5. The r table holds a sixth
// polynomial that no operation reaches; it is kept with the others.
constexpr float kRadialR2[5][6] = {
    {1.0f},
    {-1.0f, 2.0f},
    {0.9f, -4.7f, 4.8f},
    {-0.9f, 8.2f, -19.1f, 12.8f},
    {0.9f, -12.6f, 50.5f, -76.2f, 38.4f},
};
constexpr float kRadialR[6][6] = {
    {1.0f},
    {-2.0f, 3.0f},
    {3.4f, -11.4f, 9.0f},
    {-5.2f, 30.1f, -53.1f, 29.2f},
    {7.4f, -63.9f, 187.1f, -225.4f, 95.8f},
    {-9.9f, 119.2f, -511.4f, 1004.9f, -922.1f, 320.3f},
};

// General P_n, n = 1..9, degree floor((n - 1) / 2), coefficients of t^0..t^4.
constexpr float kGeneralR2[9][5] = {
    {1.0f},
    {1.0f},
    {-1.0f, 2.0f},
    {-1.5f, 2.5f},
    {0.9f, -4.7f, 4.8f},
    {1.8f, -7.2f, 6.4f},
    {-0.9f, 8.2f, -19.1f, 12.8f},
    {-2.2f, 15.7f, -31.6f, 19.1f},
    {0.9f, -12.6f, 50.5f, -76.2f, 38.4f},
};
constexpr float kGeneralR[9][5] = {
    {1.0f},
    {1.0f},
    {-2.0f, 3.0f},
    {-3.0f, 4.0f},
    {3.4f, -11.4f, 9.0f},
    {6.8f, -20.3f, 14.5f},
    {-5.2f, 30.1f, -53.1f, 29.2f},
    {-14.2f, 69.5f, -107.8f, 53.5f},
    {7.4f, -63.9f, 187.1f, -225.4f, 95.8f},
};

float horner(const float* c, uint32_t grado, float t) {
  float v = c[grado];
  for (uint32_t i = grado; i-- > 0;) v = v * t + c[i];
  return v;
}

}  // namespace

float polinomio_radial_r2(uint32_t k, float t) {
  if (k < 1 || k > 5) return 0.0f;
  return horner(kRadialR2[k - 1], k - 1, t);
}

float polinomio_radial_r(uint32_t k, float t) {
  if (k < 1 || k > 5) return 0.0f;
  return horner(kRadialR[k - 1], k - 1, std::sqrt(t));
}

float polinomio_general_r2(uint32_t n, float t) {
  if (n < 1 || n > 9) return 0.0f;
  return horner(kGeneralR2[n - 1], (n - 1) / 2, t);
}

float polinomio_general_r(uint32_t n, float t) {
  if (n < 1 || n > 9) return 0.0f;
  return horner(kGeneralR[n - 1], (n - 1) / 2, std::sqrt(t));
}

float coeficiente_base_radial(uint8_t tipo, uint32_t k, uint32_t i) {
  if (k < 1 || k > 5 || i > k - 1) return 0.0f;
  if (tipo == 1) return kRadialR2[k - 1][i];
  if (tipo == 2) return kRadialR[k - 1][i];
  return 0.0f;
}
