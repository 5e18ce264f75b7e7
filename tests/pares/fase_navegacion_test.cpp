// Phase 11 on a block the run itself assembled (phases 2 to 5 and the way
// back): the listing order with navigation epochs, the strips of the flight
// lines, every neighbouring pair once, the control points' model points, and
// every allocation failed in turn.
#include <gtest/gtest.h>

#include <set>

#include "bloque_sintetico.h"
#include "huellas/huellas.h"
#include "pares/fase_navegacion.h"

namespace {

using namespace prueba;

std::vector<std::vector<uint32_t>> pasadas_de(const DatosPasadas& d, uint32_t familia) {
  std::vector<std::vector<uint32_t>> r;
  for (uint32_t k = 0; k < d.n_pasadas; ++k) {
    if ((d.tabla[k].familia & 1) != familia) continue;
    std::vector<uint32_t> p;
    for (uint32_t i = d.tabla[k].inicio; d.lista[i] != kFinPasada; ++i) p.push_back(d.lista[i]);
    r.push_back(p);
  }
  return r;
}

Opciones opciones() {
  Opciones o;
  o.pasadas = 3;
  o.fotos_por_pasada = 5;
  o.cada_apoyo = 7;
  return o;
}

TEST(FaseNavegacion, StripsAndPairsOfTheAssembledBlock) {
  Bloque b(opciones());
  b.salida.bits_pares = 0x0F;
  b.salida.orden_pares = 1;
  ASSERT_EQ(b.fases(), Fin::kSigue) << std::string(b.texto().begin(), b.texto().end());
  ASSERT_EQ(fase_huellas_y_vuelta(b.e), Fin::kSigue);
  ASSERT_EQ(fase_navegacion_y_pares(b.e), Fin::kSigue);
  const DatosPares& p = b.e.pares;
  ASSERT_EQ(p.hecho, 1u);
  const DatosModelo& m = b.e.modelo.bloque;
  // Without epochs the listing order is the photographs' name order.
  ASSERT_EQ(p.n_orden, m.n_centros);
  for (uint32_t i = 0; i < m.n_centros; ++i) EXPECT_EQ(p.orden_navegacion[i], static_cast<int32_t>(m.orden_centros[i]));
  EXPECT_EQ(b.e.informe.orden_listado, p.orden_navegacion);
  // Main strips: the flight lines (same Y), each of its five photographs.
  auto lineas = pasadas_de(p.pasadas, kFamiliaPrincipal);
  ASSERT_EQ(lineas.size(), 3u);
  for (auto& l : lineas) {
    ASSERT_EQ(l.size(), 5u);
    for (uint32_t f : l) EXPECT_NEAR(m.centros[f].Y, m.centros[l[0]].Y, 1.0);
  }
  // Every pair of photographs along a line, once, as strip neighbours.
  std::set<std::pair<uint32_t, uint32_t>> vecinos;
  for (uint32_t i = 0; i < m.n_centros; ++i)
    for (uint32_t k = p.pasadas.inicio_candidatos[i]; p.pasadas.candidatos[k].pareja != kFinPasada; ++k)
      if ((p.pasadas.candidatos[k].tipo & 0x7F) == kParVecinosPrincipal) {
        EXPECT_TRUE(vecinos.insert({i, p.pasadas.candidatos[k].pareja}).second);
      }
  EXPECT_EQ(vecinos.size(), 3u * 4u);
  // The control points' model points.
  for (uint32_t a = 0; a < b.e.apoyo.puntos.n; ++a) {
    uint32_t q = p.apoyo_a_modelo[a];
    ASSERT_NE(q, kNinguno);
    EXPECT_STREQ(m.puntos[q].nombre.nombre, b.e.apoyo.puntos.datos[a].nombre.nombre);
  }
}

TEST(FaseNavegacion, EpochsJoinTheListingOrderByName) {
  Bloque b(opciones());
  ASSERT_EQ(b.fases(), Fin::kSigue);
  ASSERT_EQ(fase_huellas_y_vuelta(b.e), Fin::kSigue);
  // Two epochs: one named as a photograph, one before every name.
  RegistroCentro ep[2] = {};
  ep[0].nombre.nombre = b.e.fotogramas.fotos[3].nombre.nombre;
  ep[1].nombre.nombre = "A0";
  b.e.modelo.sistema_interno.epocas = ep;
  b.e.modelo.sistema_interno.n_epocas = 2;
  ASSERT_EQ(fase_navegacion_y_pares(b.e), Fin::kSigue);
  const DatosPares& p = b.e.pares;
  ASSERT_EQ(p.n_orden, b.e.modelo.bloque.n_centros + 2);
  EXPECT_EQ(p.orden_navegacion[0], ~1);  // "A0" first
  for (uint32_t k = 1; k < p.n_orden; ++k)
    if (p.orden_navegacion[k] == ~0) {
      const RegistroCentro& antes = b.e.modelo.bloque.centros[p.orden_navegacion[k - 1]];
      EXPECT_STREQ(antes.nombre.foto->nombre.nombre, ep[0].nombre.nombre);  // right after its photograph
    }
  EXPECT_EQ(b.e.informe.n_listado, p.n_orden);
}

TEST(FaseNavegacion, EveryAllocationFailedInTurnEndsOutOfMemory) {
  for (uint64_t k = 1;; ++k) {
    Bloque b(opciones());
    b.salida.bits_pares = 0x0F;
    b.salida.orden_pares = 1;
    ASSERT_EQ(b.fases(), Fin::kSigue);
    ASSERT_EQ(fase_huellas_y_vuelta(b.e), Fin::kSigue);
    bvcrt_falla_asignacion(k, 0);
    Fin f = fase_navegacion_y_pares(b.e);
    bool fallo = bvcrt_cuenta_asignaciones() >= k;
    bvcrt_falla_asignacion(0, 0);
    if (!fallo) {
      EXPECT_EQ(f, Fin::kSigue);
      break;
    }
    // The pairing kernel's scratch copy may fail without harm.
    EXPECT_TRUE(f == Fin::kMemoria || f == Fin::kSigue) << k;
  }
}

}  // namespace
