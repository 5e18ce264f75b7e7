// Automatic a-priori sigmas, the scaling of the precision tables and the
// relative weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "preparacion/pesos_apriori.h"

using namespace blockadj;

// A sigma of -1 counts as not given. sigmas_automaticos replaces it with a computed value that
// stays negative, which tells it apart from a given one: 0.0075 * 12000 = 90 is stored as -90.
TEST(PesosApriori, AutomaticValuesFollowEachOther) {
  SigmasApriori s{0.005f, -1, -1, -1, -1, -1, -1};
  const float Q = 12000.0f;
  sigmas_automaticos(&s, 0.005f, Q);
  EXPECT_FLOAT_EQ(s.apoyo_planimetrico, -0.0075f * Q);
  EXPECT_FLOAT_EQ(s.apoyo_altimetrico, -0.0075f * Q);
  EXPECT_FLOAT_EQ(s.gps_planimetrico, -0.0075f * Q);
  EXPECT_FLOAT_EQ(s.gps_altimetrico, -0.0075f * Q);
  // The bit pattern pins sign and rounding exactly, at about -0.000349; kappa below is 1.7 times
  // that.
  uint32_t bits;
  std::memcpy(&bits, &s.ins_omega_phi, 4);
  EXPECT_EQ(bits, 0xB9B702D3u);
  EXPECT_FLOAT_EQ(s.ins_kappa, -0.000593412f);
  // Given values stay, and later rules read them.
  SigmasApriori t{0.005f, 0.2f, -1, -1, 0.3f, 0.001f, -1};
  sigmas_automaticos(&t, 0.005f, Q);
  EXPECT_EQ(t.apoyo_planimetrico, 0.2f);
  EXPECT_EQ(t.apoyo_altimetrico, -0.2f);
  EXPECT_EQ(t.gps_planimetrico, -0.2f);
  EXPECT_EQ(t.gps_altimetrico, 0.3f);
  // 1.7 * 0.001, negative because kappa is derived even though omega/phi was given.
  EXPECT_FLOAT_EQ(t.ins_kappa, -0.0017f);
}

TEST(PesosApriori, TablesScaleByTheAbsoluteAutomaticValueOnly) {
  SigmasApriori s{0.005f, -2.0f, 0.5f, -4.0f, -8.0f, 0.01f, -0.5f};
  // Control triples: the first is the "none given" entry 1, 1, 1.
  float apoyo[6] = {1, 1, 1, 0.5f, 0.25f, 2.0f};
  float gps[12] = {1, 1, 1, 1, 1, 1, 0.5f, 0.5f, 1.0f, 2.0f, 2.0f, 4.0f};
  escala_tablas_precision(s, apoyo, 2, gps, 2);
  const float apoyo_esperado[6] = {1, 1, 1, 1.0f, 0.5f, 2.0f};  // altimetry given: not scaled
  // GPS plan gives 0.5 * |-4| = 2 and kappa 4 * |-0.5| = 2; omega and phi keep 2 because their
  // 0.01 was given.
  const float gps_esperado[12] = {1, 1, 1, 1, 1, 1, 2.0f, 2.0f, 1.0f, 2.0f, 2.0f, 2.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(apoyo[i], apoyo_esperado[i]) << i;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(gps[i], gps_esperado[i]) << i;
  for (float v : gps) EXPECT_GT(v, 0.0f);
  // Each weight checked is the photo sigma over the absolute group sigma: 0.005 / |-2| = 0.0025.
  PesosRelativos p = pesos_relativos(s, 0.005f);
  EXPECT_FLOAT_EQ(p.apoyo_plani, 0.0025f);
  EXPECT_FLOAT_EQ(p.apoyo_alti, 0.01f);
  EXPECT_FLOAT_EQ(p.ins_kappa, 0.01f);
}
