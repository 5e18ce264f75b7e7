// Key, float and thresholded index sorts, the float sort and the median (see
// ordenaciones.h). NaN-free float keys are strictly weakly ordered, so a stable
// merge sort reproduces the binary insertion exactly; with a NaN among the keys
// the insertion is replayed (insercion_binaria.h), since its NaN placement
// depends on the probes of the bisection.
#include "ordenaciones.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>

#include "insercion_binaria.h"
#include "memoria_comun.h"

namespace {

bool hay_nan(const float* v, uint32_t n) {
  return std::any_of(v, v + n, [](float x) { return std::isnan(x); });
}

// Puts the accepted positions (in input order) at the front and the rejected
// ones at the back in reverse input order, then sorts the front descending.
// Accepted values are never NaN, so the merge sort is exact there.
template <class Valor>
uint32_t umbral_por(uint32_t* indices, uint32_t n, float umbral, Valor valor) {
  uint32_t k = 0, atras = n;
  for (uint32_t i = 0; i < n; ++i) {
    if (valor(i) >= umbral) indices[k++] = i;
    else indices[--atras] = i;
  }
  std::stable_sort(indices, indices + k, [&](uint32_t i, uint32_t j) { return valor(i) > valor(j); });
  return k;
}

float maxabs(const float t[3]) {
  const float x = std::fabs(t[0]), y = std::fabs(t[1]), z = std::fabs(t[2]);
  if (std::isnan(x) || std::isnan(y) || std::isnan(z)) return NAN;
  return std::max({x, y, z});
}

}  // namespace

extern "C" {

void ordena_indices_clave(const void* registros, uint32_t n, uint32_t paso, uint32_t* indices) {
  auto clave = [&](uint32_t i) {
    uint32_t k;
    std::memcpy(&k, static_cast<const char*>(registros) + uint64_t{paso} * i, sizeof k);
    return k;
  };
  std::iota(indices, indices + n, 0u);
  std::stable_sort(indices, indices + n, [&](uint32_t i, uint32_t j) { return clave(i) < clave(j); });
}

void ordena_indices_float(const float* valores, uint32_t* indices, uint32_t n) {
  auto antes = [&](uint32_t i, uint32_t j) { return valores[i] < valores[j]; };
  if (hay_nan(valores, n)) {
    bv_comun::replica_insercion(indices, n, [](uint32_t i) { return i; }, antes);
    return;
  }
  std::iota(indices, indices + n, 0u);
  std::stable_sort(indices, indices + n, antes);
}

uint32_t ordena_indices_umbral(const float* valores, uint32_t* indices, uint32_t n, float umbral) {
  return umbral_por(indices, n, umbral, [&](uint32_t i) { return valores[i]; });
}

uint32_t ordena_indices_maxabs(const float (*valores)[3], uint32_t* indices, uint32_t n, const float umbral[3]) {
  return umbral_por(indices, n, maxabs(umbral), [&](uint32_t i) { return maxabs(valores[i]); });
}

void ordena_float(const float* entrada, float* salida, uint32_t n) {
  if (!hay_nan(entrada, n)) {
    std::copy(entrada, entrada + n, salida);
    std::stable_sort(salida, salida + n);
    return;
  }
  bv_comun::replica_insercion(salida, n, [&](uint32_t i) { return entrada[i]; },
                              [](float a, float b) { return a < b; });
}

float mediana_float(const float* valores, uint32_t n) {
  if (n == 0) return 0.0f;  // an empty list has no element to read
  auto* indices = static_cast<uint32_t*>(bv_comun::reserva(size_t{n} * sizeof(uint32_t)));
  if (indices == nullptr) return std::bit_cast<float>(0xFFFFFFFFu);
  ordena_indices_float(valores, indices, n);
  const float m = valores[indices[n / 2]];
  bv_comun::libera(indices);
  return m;
}

}  // extern "C"
