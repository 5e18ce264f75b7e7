// Datum elements: the cases of a free and a partially free datum.
#include <gtest/gtest.h>

#include <vector>

#include "preparacion/elementos_datum.h"

using namespace blockadj;

namespace {

struct Bloque {
  std::vector<uint8_t> computada, libre, punto;
  CandidatosDatum k() const {
    return {static_cast<uint32_t>(computada.size()), computada.data(), libre.data(), !libre.empty() && libre[0] != 9,
            static_cast<uint32_t>(punto.size()), punto.data()};
  }
};

}  // namespace

TEST(ElementosDatum, FreeNetworkFixesSevenComponents) {
  Bloque b{{1, 1, 1, 1}, {9, 9, 9, 9}, {0, 1, 1, 1}};  // no sets; point 0 a control point
  ConteoDatum c;
  ElementoDatum e[3];
  uint32_t ff = 0, fp = 0;
  elige_elementos_datum(c, b.k(), e, &ff, &fp);
  EXPECT_EQ(e[0].elemento, 0);
  EXPECT_EQ(e[0].mascara, 7u);
  EXPECT_EQ(e[1].elemento, 3);
  EXPECT_EQ(e[1].mascara, 7u);
  EXPECT_EQ(e[2].elemento, ~1);
  EXPECT_EQ(e[2].mascara, 4u);
  EXPECT_EQ(ff, 6u);
  EXPECT_EQ(fp, 1u);
  EXPECT_EQ(c.total, 6u);
}

TEST(ElementosDatum, PartialDefectsAndSearchesThatFindNothing) {
  {  // X = Y = Z = 2: Z only, and the datum is complete.
    Bloque b{{1, 1}, {9, 9}, {1}};
    ConteoDatum c{2, 2, 2, 6};
    ElementoDatum e[3];
    uint32_t ff = 0, fp = 0;
    elige_elementos_datum(c, b.k(), e, &ff, &fp);
    EXPECT_EQ(e[0].mascara, 4u);
    EXPECT_EQ(c.Z, 3u);
    EXPECT_TRUE(datum_completo(c));
    EXPECT_EQ(e[1].mascara, 0u);
    EXPECT_EQ(e[2].mascara, 0u);
    EXPECT_EQ(ff, 1u);
  }
  {  // With sets: the photographs with a GPS position of type 0 are skipped; the
     // first element is photograph 2, the second none after it, so the last point.
    Bloque b{{1, 1, 1}, {0, 0, 1}, {1, 1, 0}};
    ConteoDatum c{0, 0, 0, 0};
    ElementoDatum e[3];
    uint32_t ff = 0, fp = 0;
    elige_elementos_datum(c, b.k(), e, &ff, &fp);
    EXPECT_EQ(e[0].elemento, 2);
    EXPECT_EQ(e[1].elemento, ~1);
    EXPECT_EQ(e[2].elemento, ~0);
  }
  {  // No photograph and no point qualifies: no element, nothing fixed.
    Bloque b{{0, 0}, {9, 9}, {0, 0}};
    ConteoDatum c{1, 0, 0, 1};
    ElementoDatum e[3];
    uint32_t ff = 0, fp = 0;
    elige_elementos_datum(c, b.k(), e, &ff, &fp);
    for (const ElementoDatum& x : e) EXPECT_EQ(x.mascara, 0u);
    EXPECT_EQ(ff + fp, 0u);
  }
}
