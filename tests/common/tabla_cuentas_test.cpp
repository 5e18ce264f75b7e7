// Count tables: the exact slot placement (the photograph order depends on it),
// the growth sequence, and a model check against std::map on random streams.
#include "tabla_cuentas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

// A table with one fresh head node per owner and room for `capacidad` nodes.
struct Tabla {
  TablaCuentas t{};
  Tabla(uint32_t propietarios, uint32_t capacidad) {
    t.nodos = static_cast<NodoCuentas*>(std::malloc(capacidad * sizeof(NodoCuentas)));
    t.capacidad = capacidad;
    t.usados = propietarios;
    for (uint32_t i = 0; i < propietarios; ++i) inicia_nodo_cuentas(&t.nodos[i]);
  }
  ~Tabla() { std::free(t.nodos); }
  const ParCuenta& par(uint32_t nodo, int slot) const { return t.nodos[nodo].pares[slot]; }
};

bool vacio(const ParCuenta& p) { return p.clave == -1 && p.cuenta == 0xFFFFFFFFu; }

TEST(TablaCuentas, SlotPlacementAndAppendedNode) {
  Tabla tb(1, 4);
  struct Caso { int32_t clave; uint32_t nodo; int slot; };
  // Key 11: slot 11 holds 19 and slot 11 ^ 8 = 3 holds 3, node 1 is full at both
  // (51, 35), so it lands in node 2's slot 11 next to 67.
  const Caso casos[] = {{3, 0, 3}, {19, 0, 11}, {35, 1, 3}, {51, 1, 11}, {67, 2, 3}, {11, 2, 11}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.clave);
    ParCuenta* p = incrementa_contador_clave(&tb.t, 0, c.clave);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, &tb.t.nodos[c.nodo].pares[c.slot]);
    EXPECT_EQ(p->clave, c.clave);
    EXPECT_EQ(p->cuenta, 1u);
  }
  EXPECT_EQ(tb.t.usados, 3u);
  EXPECT_EQ(tb.t.nodos[0].enlace, 1u);
  EXPECT_EQ(tb.t.nodos[1].enlace, 1u);
  EXPECT_EQ(tb.t.nodos[2].enlace, 0u);
  // Every other pair of the appended node is still untouched.
  for (int s = 0; s < 16; ++s)
    if (s != 3 && s != 11) {
      EXPECT_TRUE(vacio(tb.par(2, s))) << s;
    }
  EXPECT_EQ(incrementa_contador_clave(&tb.t, 0, 35)->cuenta, 2u);
  EXPECT_EQ(busca_contador_clave(tb.t.nodos, 0, 35), &tb.t.nodos[1].pares[3]);
  EXPECT_EQ(busca_contador_clave(tb.t.nodos, 0, 83), nullptr);  // low bits 3, absent
  EXPECT_EQ(busca_contador_clave(tb.t.nodos, 0, 4), nullptr);   // empty slot 4
}

TEST(TablaCuentas, OwnersNeverShareNodesAndLinksAreRelative) {
  Tabla tb(3, 6);
  incrementa_contador_clave(&tb.t, 0, 5);
  incrementa_contador_clave(&tb.t, 0, 5);
  incrementa_contador_clave(&tb.t, 1, 5);
  EXPECT_EQ(tb.par(0, 5).cuenta, 2u);
  EXPECT_EQ(tb.par(1, 5).cuenta, 1u);
  EXPECT_TRUE(vacio(tb.par(2, 5)));
  // Owner 2 fills slots 0 and 8, then appends node 3; owner 0 then appends node 4.
  for (int32_t k : {0, 16, 32}) incrementa_contador_clave(&tb.t, 2, k);
  for (int32_t k : {-11, 21, 37}) incrementa_contador_clave(&tb.t, 0, k);  // -11 & 15 = 5 -> slot 13
  EXPECT_EQ(tb.par(0, 13).clave, -11);
  EXPECT_EQ(tb.t.nodos[2].enlace, 1u);  // 2 -> 3
  EXPECT_EQ(tb.t.nodos[0].enlace, 4u);  // 0 -> 4
  EXPECT_EQ(tb.par(3, 0).clave, 32);
  EXPECT_EQ(tb.par(4, 5).clave, 21);
  EXPECT_EQ(tb.par(4, 13).clave, 37);
}

TEST(TablaCuentas, GrowsByHalfFromCapacityOne) {
  Tabla tb(1, 1);
  std::vector<uint32_t> capacidades{tb.t.capacidad};
  for (int32_t k = 0; k < 18; ++k) {  // keys 3 + 16k: two per node
    ASSERT_NE(incrementa_contador_clave(&tb.t, 0, 3 + 16 * k), nullptr);
    if (capacidades.back() != tb.t.capacidad) capacidades.push_back(tb.t.capacidad);
  }
  EXPECT_EQ(tb.t.usados, 9u);
  EXPECT_EQ(capacidades, (std::vector<uint32_t>{1, 2, 3, 4, 6, 9}));
  for (int32_t k = 0; k < 18; ++k) EXPECT_EQ(busca_contador_clave(tb.t.nodos, 0, 3 + 16 * k)->cuenta, 1u);
}

// Walks every chain and gathers what it holds; checks the chain structure on the way.
std::map<std::pair<uint32_t, int32_t>, uint32_t> contenido(const TablaCuentas& t, uint32_t propietarios) {
  std::map<std::pair<uint32_t, int32_t>, uint32_t> m;
  std::vector<bool> visto(t.usados, false);
  for (uint32_t o = 0; o < propietarios; ++o) {
    uint32_t i = o;
    for (;;) {
      EXPECT_LT(i, t.usados);
      EXPECT_FALSE(visto[i]) << "node " << i << " in two chains";
      visto[i] = true;
      for (const ParCuenta& p : t.nodos[i].pares)
        if (p.clave != -1) {
          EXPECT_TRUE(m.emplace(std::pair{o, p.clave}, p.cuenta).second);
        }
      if (t.nodos[i].enlace == 0) break;
      i += t.nodos[i].enlace;
    }
  }
  return m;
}

TEST(TablaCuentas, MatchesMapOnRandomStreams) {
  std::mt19937 rng(20261227);
  for (int ronda = 0; ronda < 20; ++ronda) {
    SCOPED_TRACE(ronda);
    const uint32_t propietarios = 1 + rng() % 12;
    Tabla tb(propietarios, propietarios);  // full from the start: every append grows
    std::map<std::pair<uint32_t, int32_t>, uint32_t> modelo;
    const int32_t rango = 1 + static_cast<int32_t>(rng() % 300);
    for (int n = 0; n < 3000; ++n) {
      const uint32_t o = rng() % propietarios;
      int32_t k = static_cast<int32_t>(rng() % rango) - rango / 4;
      if (k == -1) k = INT32_MIN;  // extreme key in place of the empty marker
      ParCuenta* p = incrementa_contador_clave(&tb.t, o, k);
      ASSERT_NE(p, nullptr);
      const uint32_t esperado = ++modelo[{o, k}];
      ASSERT_EQ(p->clave, k);
      ASSERT_EQ(p->cuenta, esperado);
    }
    EXPECT_EQ(contenido(tb.t, propietarios), modelo);
    for (const auto& [clave, cuenta] : modelo) {
      const ParCuenta* p = busca_contador_clave(tb.t.nodos, clave.first, clave.second);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->cuenta, cuenta);
    }
    for (int32_t k = rango; k < rango + 40; ++k) EXPECT_EQ(busca_contador_clave(tb.t.nodos, 0, k), nullptr);
  }
}

}  // namespace
