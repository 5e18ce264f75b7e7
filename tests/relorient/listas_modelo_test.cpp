// List moves of a model: a single ray becomes a model point, a rejected point
// becomes a model point again; the moved record's index entry is re-pointed,
// and a move of the last record needs no re-link.
#include "listas_modelo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "BVcrt.h"
#include "tabla_hash.h"
#include "verifica_modelo.h"

namespace {

// Two photographs; ids 10..13 single rays of photograph 0; ids 20..22 rejected
// points (slots 0..2) seen by both photographs.
struct ModeloPequeno {
  // The photograph records point into these vectors and the model points to f0 and f1, so all of
  // them must stay in place while the model is in use.
  std::vector<ObservacionImagen> obs0, obs1;
  Fotograma f0{}, f1{};
  Modelo m{};

  ModeloPequeno() {
    // The order fixes the observation indices used below: rays 10..13 are 0..3 and points 20..22
    // are 4..6 here, but 0..2 in obs1.
    for (uint32_t id : {10u, 11u, 12u, 13u, 20u, 21u, 22u}) obs0.push_back(ObservacionImagen{id, {}, 0.1 * id, 0.2, 3, {}});
    for (uint32_t id : {20u, 21u, 22u}) obs1.push_back(ObservacionImagen{id, {}, 0.1 * id, 0.3, 3, {}});
    f0.distancia_principal = f1.distancia_principal = 1.0;
    f0.observaciones = obs0.data();
    f0.n_observaciones = static_cast<uint32_t>(obs0.size());
    f1.observaciones = obs1.data();
    f1.n_observaciones = static_cast<uint32_t>(obs1.size());
    // The four lists are C heap blocks because the destructor hands the model to libera_modelo.
    // Each has room for four records, so one append to the three points fits without growth.
    m.fotos = static_cast<FotoDeModelo*>(std::calloc(4, sizeof(FotoDeModelo)));
    m.cap_fotos = 4;
    m.n_fotos = 2;
    m.fotos[0].foto = &f0;
    m.fotos[1].foto = &f1;
    m.puntos = static_cast<PuntoDeModelo*>(std::calloc(4, sizeof(PuntoDeModelo)));
    m.cap_puntos = 4;
    m.rayos_simples = static_cast<RayoSimple*>(std::calloc(4, sizeof(RayoSimple)));
    m.cap_rayos_simples = 4;
    m.rechazados = static_cast<PuntoRechazado*>(std::calloc(4, sizeof(PuntoRechazado)));
    m.cap_rechazados = 4;
    EXPECT_TRUE(relorient::crea_hash(&m.indice, 7, sizeof(EntradaIndice)));
    for (uint32_t i = 0; i < 4; ++i) {
      m.rayos_simples[m.n_rayos_simples] = {10 + i, 0, i};
      // The increment comes after the value is taken: the entry stores the position just filled,
      // then the count rises.
      EntradaIndice e{10 + i, 0, m.n_rayos_simples++, kTipoRayo};
      EXPECT_TRUE(relorient::inserta_creciendo16(&m.indice, e));
    }
    for (uint32_t i = 0; i < 3; ++i) {
      m.puntos[m.n_puntos] = PuntoDeModelo{20 + i, 0, 1.0 * i, 2.0, -1.0, 0.5f, 0.f};
      // A rejected point keeps its record in puntos and the rejected record refers to that slot.
      // Id 21 has slot 1, observation 5 of photograph 0 and observation 1 of photograph 1.
      m.rechazados[m.n_rechazados] = {20 + i, m.n_puntos++, 0, 4 + i, 1, i};
      EntradaIndice e{20 + i, 0, m.n_rechazados++, kTipoRechazado};
      EXPECT_TRUE(relorient::inserta_creciendo16(&m.indice, e));
    }
  }
  ~ModeloPequeno() { libera_modelo(m); }
  EntradaIndice* entrada(uint32_t id) { return relorient::busca_hash<EntradaIndice>(m.indice, id); }
};

TEST(ListasModelo, StartsConsistent) {
  ModeloPequeno s;
  EXPECT_EQ(verifica_modelo(s.m), "");
}

TEST(ListasModelo, SingleRayBecomesModelPoint) {
  struct Caso {
    uint32_t id;        // ray to turn into a point
    uint32_t movido;    // id that moves into its place (kSinIndice: it was the last)
  };
  // The rays lie in the order 10, 11, 12, 13, and the last one fills the gap: removing 10 puts 13
  // at position 0, removing 11 puts it at 1, and removing 13 moves nothing.
  for (Caso c : {Caso{13, kSinIndice}, Caso{10, 13}, Caso{11, 13}}) {
    SCOPED_TRACE(c.id);
    ModeloPequeno s;
    PuntoDeModelo p{c.id, 0, 1, 2, 3, 0.25f, 0.f};
    // Read before the call, which rewrites this entry to point into the point list.
    uint32_t pos = s.entrada(c.id)->posicion;
    ASSERT_EQ(elimina_punto_modelo(&s.m, s.entrada(c.id), &p), 0);
    EXPECT_EQ(s.m.n_rayos_simples, 3u);
    // The three rejected points still occupy slots 0..2, so the new point is the fourth record, at
    // position 3.
    EXPECT_EQ(s.m.n_puntos, 4u);
    EXPECT_EQ(s.entrada(c.id)->tipo, kTipoPunto);
    EXPECT_EQ(s.entrada(c.id)->posicion, 3u);
    EXPECT_EQ(s.m.puntos[3].id, c.id);
    if (c.movido != kSinIndice) {
      EXPECT_EQ(s.m.rayos_simples[pos].id, c.movido);
      EXPECT_EQ(s.entrada(c.movido)->posicion, pos);
    }
    EXPECT_EQ(verifica_modelo(s.m), "");
  }
}

TEST(ListasModelo, SingleRayGrowthFailureChangesNothing) {
  ModeloPequeno s;
  // The block really holds four records; lowering the stated capacity to the count is what forces
  // the allocation that is then made to fail.
  s.m.cap_puntos = s.m.n_puntos = 3;  // full: the append must grow
  PuntoDeModelo p{10, 0, 1, 2, 3, 0.25f, 0.f};
  bvcrt_falla_asignacion(1, 1);
  EXPECT_EQ(elimina_punto_modelo(&s.m, s.entrada(10), &p), -2);
  // Ends the injected failures before the checks, so that nothing after this point inherits them.
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(s.m.n_rayos_simples, 4u);
  EXPECT_EQ(s.m.n_puntos, 3u);
  EXPECT_EQ(s.entrada(10)->tipo, kTipoRayo);
  EXPECT_EQ(verifica_modelo(s.m), "");
}

TEST(ListasModelo, RejectedPointBecomesModelPointAgain) {
  struct Caso {
    uint32_t id, slot, movido;
  };
  // Two lists are involved: the point stays at its slot in puntos, while the last rejected record,
  // 22, fills the gap in rechazados. For id 20, the entry of 20 goes to slot 0 and that of 22 to
  // rejected position 0.
  for (Caso c : {Caso{22, 2, kSinIndice}, Caso{20, 0, 22}, Caso{21, 1, 22}}) {
    SCOPED_TRACE(c.id);
    ModeloPequeno s;
    // Kept from before the call, because afterwards the entry's position refers to puntos instead
    // of rechazados.
    uint32_t pos = s.entrada(c.id)->posicion;
    elimina_entrada_modelo(&s.m, s.entrada(c.id));
    EXPECT_EQ(s.m.n_rechazados, 2u);
    EXPECT_EQ(s.entrada(c.id)->tipo, kTipoPunto);
    EXPECT_EQ(s.entrada(c.id)->posicion, c.slot);
    if (c.movido != kSinIndice) {
      EXPECT_EQ(s.m.rechazados[pos].id, c.movido);
      EXPECT_EQ(s.entrada(c.movido)->posicion, pos);
    }
    EXPECT_EQ(verifica_modelo(s.m), "");
  }
}

}  // namespace
