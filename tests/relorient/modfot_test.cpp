// modfot on synthetic strips with known truth: a strip grown photograph by
// photograph from a fotfot pair (whole-model and local adjustment), the
// failure paths that must leave the model as on entry, and allocation failure
// at every allocation.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cstring>

#include "BVcrt.h"
#include "escena.h"
#include "modelo_escena.h"
#include "relorient.h"
#include "tabla_hash.h"
#include "verifica_modelo.h"

namespace {

// Photographs of the test strip observe this many points each.
constexpr uint32_t kPuntosPorFoto = 60;

TEST(Modfot, GrowsAStripToTheTruth) {
  struct Caso {
    const char* nombre;
    uint32_t fotos;
    uint32_t limite;  // below it the whole model is adjusted
    double sigma;
  };
  const Caso casos[] = {{"global_exact", 5, 100, 1e-7}, {"local_exact", 8, 0, 1e-7}, {"global_noisy", 5, 100, 3e-6},
                        {"local_noisy", 8, 0, 3e-6}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Escena s = tira_escena(c.fotos, c.sigma, 31, kPuntosPorFoto);
    auto antes = copia_obs(s);
    Bloque b;
    EstadoAjuste e{};
    fotfot(&b.m, &e, s.foto(0), s.foto(1), 0, 5, 3e-6f, 0);
    ASSERT_EQ(e.codigo, 0);
    for (uint32_t f = 2; f < c.fotos; ++f) {
      SCOPED_TRACE(f);
      modfot(&e, &b.m, s.foto(f), c.limite, 0, nullptr, 3e-6f);
      ASSERT_TRUE(e.codigo == 0 || e.codigo == 13) << e.codigo;
      ASSERT_EQ(b.m.n_fotos, f + 1);
      ASSERT_EQ(verifica_modelo(b.m), "");
      EXPECT_LT(std::fabs(e.sigma0), c.sigma * 3 + 1e-7);
    }
    EXPECT_LT(error_bloque(s, b.m), c.sigma > 1e-6 ? 1e-3 : 2e-5);
    auto despues = copia_obs(s);
    EXPECT_EQ(std::memcmp(antes.data(), despues.data(), antes.size() * sizeof(ObservacionImagen)), 0);
  }
}

// One common model point and four shared ids (the point and three single
// rays): too few for any approximation.
TEST(Modfot, TooFewCommonPointsLeavesModelAsOnEntry) {
  Escena s = tira_escena(3, 0, 7, kPuntosPorFoto);
  Bloque b;
  EstadoAjuste e{};
  fotfot(&b.m, &e, s.foto(0), s.foto(1), 0, 5, 3e-6f, 0);
  ASSERT_EQ(e.codigo, 0);
  // Photograph 2 keeps one model point of the pair, four single rays of
  // photograph 1 and some new ids.
  auto& o2 = s.observaciones(2);
  std::vector<ObservacionImagen> pocas;
  uint32_t puntos = 0, rayos = 0;
  for (auto& o : s.observaciones(1)) {
    const EntradaIndice* en = relorient::busca_hash<EntradaIndice>(b.m.indice, o.punto);
    if (en == nullptr) continue;
    if (en->tipo == kTipoPunto && puntos < 1) {
      pocas.push_back(o);
      ++puntos;
    } else if (en->tipo == kTipoRayo && rayos < 3) {
      pocas.push_back(o);
      ++rayos;
    }
  }
  for (uint32_t i = 0; i < 5; ++i) pocas.push_back(ObservacionImagen{90000 + i, {}, 0.01 * i, 0.02, 3, {}});
  ASSERT_EQ(puntos, 1u);
  ASSERT_EQ(rayos, 3u);
  o2 = pocas;
  s.refresca();
  b.m.fotos[0].foto = s.foto(0);
  b.m.fotos[1].foto = s.foto(1);
  auto copia = copia_modelo(b.m);
  auto antes = copia_obs(s);
  modfot(&e, &b.m, s.foto(2), 100, 0, nullptr, 3e-6f);
  EXPECT_EQ(e.codigo, 1);
  EXPECT_STREQ(relorient_mensaje_estado(&e), "too few common points");
  EXPECT_EQ(compara_modelo(b.m, copia), "");
  auto despues = copia_obs(s);
  EXPECT_EQ(std::memcmp(antes.data(), despues.data(), antes.size() * sizeof(ObservacionImagen)), 0);
}

TEST(Modfot, PhotographAlreadyInTheModelIsRefused) {
  Escena s = tira_escena(3, 0, 7, kPuntosPorFoto);
  Bloque b;
  EstadoAjuste e{};
  fotfot(&b.m, &e, s.foto(0), s.foto(1), 0, 5, 3e-6f, 0);
  ASSERT_EQ(e.codigo, 0);
  auto copia = copia_modelo(b.m);
  modfot(&e, &b.m, s.foto(1), 100, 0, nullptr, 3e-6f);
  EXPECT_EQ(e.codigo, kRelEntradaInvalida);
  EXPECT_EQ(compara_modelo(b.m, copia), "");
}

// Five common model points and new ids only: no relative orientation, the
// approximation comes from a 2-D similarity with the best-sharing photograph.
TEST(Modfot, TwoDimensionalApproximationFromAPhotograph) {
  Escena s = tira_escena(4, 1e-7, 13, kPuntosPorFoto);
  Bloque b;
  EstadoAjuste e{};
  fotfot(&b.m, &e, s.foto(0), s.foto(1), 0, 5, 3e-6f, 0);
  ASSERT_EQ(e.codigo, 0);
  modfot(&e, &b.m, s.foto(2), 100, 1, nullptr, 3e-6f);  // modo 1 with a well-shared photograph
  ASSERT_EQ(e.codigo, 0);
  auto& o3 = s.observaciones(3);
  std::vector<ObservacionImagen> pocas;
  uint32_t comunes = 0;
  for (auto& o : o3) {
    const EntradaIndice* en = relorient::busca_hash<EntradaIndice>(b.m.indice, o.punto);
    if (en == nullptr && pocas.size() < 15) pocas.push_back(o);
    if (en != nullptr && en->tipo == kTipoPunto && comunes < 5) {
      pocas.push_back(o);
      ++comunes;
    }
  }
  ASSERT_EQ(comunes, 5u);
  o3 = pocas;
  s.refresca();
  for (uint32_t f = 0; f < b.m.n_fotos; ++f) b.m.fotos[f].foto = s.foto(f);
  modfot(&e, &b.m, s.foto(3), 100, 0, nullptr, 3e-6f);
  ASSERT_EQ(e.codigo, 0);
  EXPECT_EQ(b.m.n_fotos, 4u);
  EXPECT_EQ(verifica_modelo(b.m), "");
  EXPECT_LT(error_bloque(s, b.m), 1e-4);
}

TEST(Modfot, RefusesInvalidInput) {
  Escena s = tira_escena(3, 0, 7, kPuntosPorFoto);
  Bloque b;
  EstadoAjuste e{};
  fotfot(&b.m, &e, s.foto(0), s.foto(1), 0, 5, 3e-6f, 0);
  ASSERT_EQ(e.codigo, 0);
  s.observaciones(2)[0].punto = 0xFFFFFFFFu;
  auto copia = copia_modelo(b.m);
  modfot(&e, &b.m, s.foto(2), 100, 0, nullptr, 3e-6f);
  EXPECT_EQ(e.codigo, 5);
  EXPECT_EQ(compara_modelo(b.m, copia), "");
  modfot(&e, &b.m, nullptr, 100, 0, nullptr, 3e-6f);
  EXPECT_EQ(e.codigo, 5);
}

TEST(Modfot, EveryAllocationFailureLeavesModelAsOnEntry) {
  for (uint32_t limite : {100u, 0u}) {
    SCOPED_TRACE(limite);
    Escena s = tira_escena(6, 1e-7, 3, 30);
    Bloque b;
    EstadoAjuste e{};
    fotfot(&b.m, &e, s.foto(0), s.foto(1), 0, 5, 3e-6f, 0);
    ASSERT_EQ(e.codigo, 0);
    for (uint32_t f = 2; f < 5; ++f) {
      modfot(&e, &b.m, s.foto(f), 100, 0, nullptr, 3e-6f);
      ASSERT_EQ(e.codigo, 0);
    }
    auto copia = copia_modelo(b.m);
    auto antes = copia_obs(s);
    for (uint64_t k = 1;; ++k) {
      bvcrt_falla_asignacion(k, 0);
      modfot(&e, &b.m, s.foto(5), limite, 0, nullptr, 3e-6f);
      uint64_t hechas = bvcrt_cuenta_asignaciones();
      bvcrt_falla_asignacion(0, 0);
      if (hechas < k) {
        EXPECT_EQ(e.codigo, 0);
        EXPECT_EQ(verifica_modelo(b.m), "");
        break;
      }
      ASSERT_EQ(e.codigo, -2) << "allocation " << k;
      ASSERT_EQ(compara_modelo(b.m, copia), "") << "allocation " << k;
      auto despues = copia_obs(s);
      ASSERT_EQ(std::memcmp(antes.data(), despues.data(), antes.size() * sizeof(ObservacionImagen)), 0);
    }
  }
}

}  // namespace
