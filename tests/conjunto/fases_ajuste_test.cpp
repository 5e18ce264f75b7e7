// Phase chains and iteration maxima of the joint adjustment.
#include <gtest/gtest.h>

#include <cfloat>

#include "conjunto/fases_ajuste.h"

using namespace blockadj;

// Sets up the phase chain for estimator types 0, 2 and 3 and compares it slot by slot with a
// table, then checks the iteration limit of phases built by hand. In each row the first phase has
// no robust estimator and the later ones have one.
TEST(FasesAjuste, ChainsByEstimatorType) {
  struct {
    uint8_t tipo;
    int n;
    float umbral[4];
    uint8_t est[4], periodo[4], prueba[4];
    bool robusta[4];
  } tabla[] = {
      {0, 1, {0.002f}, {0}, {1}, {1}, {false}},
      {2, 3, {FLT_MAX, 0.00036f, 0.00036f}, {1, 1, 1}, {0, 0, 0}, {1, 2, 2}, {false, true, true}},
      {3, 4, {FLT_MAX, 0.015f, 0.0005f, 0.0009f}, {0, 0, 0, 0}, {1, 1, 0, 1}, {1, 1, 2, 2}, {false, true, true, true}},
  };
  for (const auto& f : tabla) {
    SCOPED_TRACE(int(f.tipo));
    OpcionesEstimador o{};
    o.tipo = f.tipo;
    FaseAjuste fases[4];
    inicializa_fases_ajuste(fases, &o);
    for (int i = 0; i < 4; ++i) {
      if (i >= f.n) {
        EXPECT_EQ(fases[i].umbral, 0.0f);
        EXPECT_EQ(fases[i].estimador, nullptr);
        continue;
      }
      EXPECT_EQ(fases[i].umbral, f.umbral[i]);
      EXPECT_EQ(fases[i].estudentiza, f.est[i]);
      EXPECT_EQ(fases[i].periodo, f.periodo[i]);
      EXPECT_EQ(fases[i].prueba, f.prueba[i]);
      EXPECT_EQ(fases[i].estimador != nullptr, f.robusta[i]);
      // The links point into the caller's own array, so a chain holds only while that array stays
      // alive and in place.
      EXPECT_EQ(fases[i].siguiente, i + 1 < f.n ? &fases[i + 1] : nullptr);
    }
  }
}

TEST(FasesAjuste, IterationMaxima) {
  OpcionesEstimador o{};
  FaseAjuste mc{0.002f, 0, 1, 1, nullptr, nullptr}, r1{0.015f, 0, 1, 1, &o, nullptr}, r0{0.0005f, 0, 0, 2, &o, nullptr};
  EXPECT_EQ(maximo_iteraciones(mc, 7, 1000, 10), 27u);
  EXPECT_EQ(maximo_iteraciones(r0, 7, 1000, 10), 87u);
  // r = observations per photograph: m = 10 (25), 11 (36), 25 (199), 26 (200).
  struct {
    uint32_t obs, m;
  } tabla[] = {{250, 10}, {360, 11}, {1990, 25}, {2000, 26}, {50000, 26}};
  // The limit rises with the observations per photograph and then levels off: 250 over 10
  // photographs gives 7 + 5 + 10 = 22, while 2000 and 50000 both give 38.
  for (const auto& f : tabla) EXPECT_EQ(maximo_iteraciones(r1, 7, f.obs, 10), 7 + 5 + f.m) << f.obs;
}
