// Index sorts, float sort and median: documented cases and a randomized
// differential test against a literal binary insertion (ties, signed zeros and
// NaN included, where the insertion's own NaN placement must be kept).
#include "ordenaciones.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "insercion_literal.h"

namespace {

using V = std::vector<uint32_t>;

TEST(Ordenaciones, DocumentedCases) {
  const float v[] = {2, 1, 2, 0};
  uint32_t idx[4];
  ordena_indices_float(v, idx, 4);
  // The two values 2 keep their input order, index 0 before index 2.
  EXPECT_EQ(V(idx, idx + 4), (V{3, 1, 0, 2}));

  const float u[] = {0.5f, 3, 1, 3};
  // Values at or above the threshold go to the front in descending order, and their count is
  // returned. The 1 equals the threshold and is counted; 0.5 goes to the back.
  EXPECT_EQ(ordena_indices_umbral(u, idx, 4, 1.0f), 3u);
  EXPECT_EQ(V(idx, idx + 4), (V{1, 3, 2, 0}));

  // The limit is the largest absolute threshold, here 1. Rows 1, 3 and 2 reach it with 3, 3 and 1.
  // The others are written from the end as they are met, 0, 4, 5, so they read 5, 4, 0. A NaN
  // component sends its row to the back.
  const float t[][3] = {{0, 0, 0.5f}, {0, -3, 0}, {1, 0, 0}, {3, 0, 0}, {NAN, 9, 9}, {0.1f, 0, 0}};
  const float umbral[3] = {0, -1, 0.5f};
  uint32_t idx6[6];
  EXPECT_EQ(ordena_indices_maxabs(t, idx6, 6, umbral), 3u);
  EXPECT_EQ(V(idx6, idx6 + 6), (V{1, 3, 2, 5, 4, 0}));

  const float m4[] = {4, 1, 3, 2}, m1[] = {5};
  // For an even count the result is the element at n / 2 of the sorted values, index 2 of 1, 2, 3,
  // 4, not the mean of the middle two.
  EXPECT_EQ(mediana_float(m4, 4), 3.0f);
  EXPECT_EQ(mediana_float(m1, 1), 5.0f);
  EXPECT_EQ(mediana_float(nullptr, 0), 0.0f);  // nothing is read

  struct R { uint32_t clave; float x; };
  const R regs[] = {{7, 0}, {0xFFFFFFFF, 0}, {7, 0}, {2, 0}};
  ordena_indices_clave(regs, 4, sizeof(R), idx);
  EXPECT_EQ(V(idx, idx + 4), (V{3, 0, 2, 1}));  // unsigned keys

  ordena_indices_float(nullptr, nullptr, 0);  // n = 0 touches nothing
  EXPECT_EQ(ordena_indices_umbral(nullptr, nullptr, 0, 0), 0u);
}

// Two draws in three come from eight fixed values, which makes ties, signed zeros and NaN common.
float aleatorio(std::mt19937& rng) {
  static const float pocos[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, NAN, 1e30f, -INFINITY};
  return rng() % 3 ? pocos[rng() % 8] : std::uniform_real_distribution<float>(-3, 3)(rng);
}

TEST(Ordenaciones, EqualLiteralInsertionOnRandomData) {
  std::mt19937 rng(3);
  for (int ronda = 0; ronda < 300; ++ronda) {
    const uint32_t n = ronda == 299 ? 3000 : rng() % 80;  // one long run for deep sequences
    // Odd rounds admit NaN and even ones redraw it. The long round 299 is odd, so it has them too.
    const bool con_nan = ronda % 2;
    std::vector<float> v(n);
    std::vector<float> t(3 * n);
    for (auto& x : v) do x = aleatorio(rng); while (!con_nan && std::isnan(x));
    for (auto& x : t) do x = aleatorio(rng); while (!con_nan && std::isnan(x));
    const float umbral = rng() % 5 ? aleatorio(rng) : NAN;
    SCOPED_TRACE(testing::Message() << "ronda " << ronda << " n " << n);

    V idx(n);
    ordena_indices_float(v.data(), idx.data(), n);
    ASSERT_EQ(idx, prueba::insercion(n, [&](uint32_t i, uint32_t j) { return v[i] < v[j]; }));

    // Thresholded: the literal walk, front by insertion, back from the end.
    auto umbral_literal = [&](auto valor, float u, uint32_t& k) {
      V e(n);
      k = 0;
      uint32_t atras = n;
      for (uint32_t i = 0; i < n; ++i) {
        // The test is written as >= so that a NaN value, or any value against a NaN threshold,
        // fails it and goes to the back. The back part ends up in reverse index order.
        if (valor(i) >= u) prueba::inserta(e, k++, i, [&](uint32_t a, uint32_t b) { return valor(a) > valor(b); });
        else e[--atras] = i;
      }
      return e;
    };
    uint32_t k;
    auto e = umbral_literal([&](uint32_t i) { return v[i]; }, umbral, k);
    ASSERT_EQ(ordena_indices_umbral(v.data(), idx.data(), n, umbral), k);
    ASSERT_EQ(idx, e);

    auto m = [&](uint32_t i) {
      const float* p = &t[3 * i];
      // NaN is handled explicitly because std::max compares with <, so its result would depend on
      // the position of the NaN.
      if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) return NAN;
      return std::max({std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
    };
    // The largest magnitude is that of umbral, but never below 0.25. It sits in the negated
    // component, so the sign has to be dropped.
    const float u3[3] = {umbral * 0.5f, -umbral, 0.25f};
    const float mu = std::max({std::fabs(u3[0]), std::fabs(u3[1]), std::fabs(u3[2])});
    e = umbral_literal(m, std::isnan(umbral) ? NAN : mu, k);
    ASSERT_EQ(ordena_indices_maxabs(reinterpret_cast<const float(*)[3]>(t.data()), idx.data(), n, u3), k);
    ASSERT_EQ(idx, e);

    std::vector<float> salida(n), esperado(n);
    for (uint32_t i = 0; i < n; ++i) prueba::inserta(esperado, i, v[i], [](float a, float b) { return a < b; });
    ordena_float(v.data(), salida.data(), n);
    for (uint32_t i = 0; i < n; ++i)  // bitwise: NaN places and the sign of zeros
      ASSERT_EQ(std::bit_cast<uint32_t>(salida[i]), std::bit_cast<uint32_t>(esperado[i])) << i;

    if (n > 0) {
      const V ref = prueba::insercion(n, [&](uint32_t i, uint32_t j) { return v[i] < v[j]; });
      // The bits are compared because a NaN median would fail ==, and 0 and -0 would pass as
      // equal.
      ASSERT_EQ(std::bit_cast<uint32_t>(mediana_float(v.data(), n)), std::bit_cast<uint32_t>(v[ref[n / 2]]));
    }
  }
}

}  // namespace
