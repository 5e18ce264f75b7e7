// The numbering of the navigation border, on the example of its header.
#include <gtest/gtest.h>

#include "estado_modelo.h"
#include "preparacion/borde_navegacion.h"

using namespace blockadj;

TEST(BordeNavegacion, GroupsAreNumberedFromTheEndInOrderOfFirstAppearance) {
  // Photographs 0, 1 in strip A (GPS group 0 type 2, INS group 0 type 1), 2, 3 in
  // strip B (GPS group 1 type 1, no INS); photograph 4 has no GPS/INS observation.
  const uint32_t ins[5] = {0, 0, kNinguno, kNinguno, kNinguno}, gps[5] = {0, 0, 1, 1, kNinguno};
  const uint8_t tipo_ins[1] = {1}, tipo_gps[2] = {2, 1};
  uint32_t p_ins[1], p_gps[2], enlaces[6];
  numera_borde_navegacion(5, ins, gps, tipo_ins, 1, tipo_gps, 2, 4, p_ins, p_gps, enlaces);
  EXPECT_EQ(p_ins[0], 3u);
  EXPECT_EQ(p_gps[0], 1u);
  EXPECT_EQ(p_gps[1], 0u);
  const uint32_t esperado[6] = {0, 3, 6, 10, 14, 18};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(enlaces[i], esperado[i]) << i;
}
