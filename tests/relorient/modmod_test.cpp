// modmod on two models built from overlapping parts of a synthetic strip:
// the joined model equals the truth up to a similarity and keeps the model
// invariants; models that share nothing, and allocation failure at every
// allocation, leave both models as on entry.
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
constexpr uint32_t kPuntosPorFoto = 50;

// Model of photographs [desde, hasta) of the strip.
void construye(Escena& s, uint32_t desde, uint32_t hasta, Modelo* m) {
  EstadoAjuste e{};
  fotfot(m, &e, s.foto(desde), s.foto(desde + 1), 0, 5, 3e-6f, 0);
  ASSERT_EQ(e.codigo, 0);
  for (uint32_t f = desde + 2; f < hasta; ++f) {
    modfot(&e, m, s.foto(f), 100, 0, nullptr, 3e-6f);
    ASSERT_EQ(e.codigo, 0);
  }
}

// Model b carried into another frame: scale k, turn about the vertical.
void mueve(Modelo& m, double k, double kappa) {
  Eigen::Matrix3d Rz = rotacion_opk(0, 0, kappa);
  for (uint32_t f = 0; f < m.n_fotos; ++f) {
    FotoDeModelo& fm = m.fotos[f];
    Eigen::Vector3d C = k * (Rz * Eigen::Vector3d(fm.X, fm.Y, fm.Z));
    fm.X = C.x();
    fm.Y = C.y();
    fm.Z = C.z();
    Eigen::Matrix3d R;
    for (int i = 0; i < 9; ++i) R(i / 3, i % 3) = fm.R[i];
    R = R * Rz.transpose();
    for (int i = 0; i < 9; ++i) fm.R[i] = R(i / 3, i % 3);
  }
  for (uint32_t i = 0; i < m.n_puntos; ++i) {
    Eigen::Vector3d X = k * (Rz * Eigen::Vector3d(m.puntos[i].X, m.puntos[i].Y, m.puntos[i].Z));
    m.puntos[i].X = X.x();
    m.puntos[i].Y = X.y();
    m.puntos[i].Z = X.z();
  }
}

TEST(Modmod, JoinsTwoStripModelsToTheTruth) {
  struct Caso {
    double sigma, escala, kappa;
  };
  for (Caso c : {Caso{1e-7, 1, 0}, Caso{3e-6, 1, 0}, Caso{1e-7, 2.7, 0.8}, Caso{3e-6, 0.4, -2.5}}) {
    const double sigma = c.sigma;
    SCOPED_TRACE(std::to_string(sigma) + " " + std::to_string(c.escala));
    Escena s = tira_escena(7, sigma, 41, kPuntosPorFoto);
    Bloque a, b;
    construye(s, 0, 4, &a.m);
    construye(s, 4, 7, &b.m);
    mueve(b.m, c.escala, c.kappa);
    auto antes = copia_obs(s);
    EstadoAjuste e{};
    modmod(&e, &a.m, &b.m, 7, 0, nullptr, 3e-6f);
    ASSERT_TRUE(e.codigo == 0 || e.codigo == 13) << e.codigo;
    EXPECT_EQ(a.m.n_fotos, 7u);
    EXPECT_EQ(verifica_modelo(a.m), "");
    EXPECT_LT(error_bloque(s, a.m), sigma > 1e-6 ? 1e-3 : 2e-5);
    EXPECT_LT(e.sigma0, 3 * sigma + 1e-7);
    auto despues = copia_obs(s);
    EXPECT_EQ(std::memcmp(antes.data(), despues.data(), antes.size() * sizeof(ObservacionImagen)), 0);
    // Every photograph of the strip is in the joined model once.
    for (uint32_t g = 0; g < 7; ++g) {
      int veces = 0;
      for (uint32_t f = 0; f < a.m.n_fotos; ++f) veces += a.m.fotos[f].foto == s.foto(g) ? 1 : 0;
      EXPECT_EQ(veces, 1) << g;
    }
  }
}

// A small n makes model a "large": only the junction is adjusted (join
// classes 1.5, and 2.0 when model b is large too).
TEST(Modmod, JunctionAdjustmentOfLargeModels) {
  struct Caso {
    uint32_t fotos, corte;
    double sigma;
  };
  // 8 photographs: class 1.5; 10: class 2.0 (b's photographs away from a move
  // as one body with b's new points).
  for (Caso c : {Caso{8, 5, 1e-7}, Caso{10, 5, 1e-7}, Caso{8, 5, 3e-6}, Caso{10, 5, 3e-6}}) {
    SCOPED_TRACE(std::to_string(c.fotos) + " " + std::to_string(c.sigma));
    Escena s = tira_escena(c.fotos, c.sigma, 53, kPuntosPorFoto);
    Bloque a, b;
    construye(s, 0, c.corte, &a.m);
    construye(s, c.corte, c.fotos, &b.m);
    mueve(b.m, 1.7, 0.4);
    EstadoAjuste e{};
    modmod(&e, &a.m, &b.m, 2, 0, nullptr, 3e-6f);
    ASSERT_TRUE(e.codigo == 0 || e.codigo == 13) << e.codigo;
    EXPECT_EQ(a.m.n_fotos, c.fotos);
    EXPECT_EQ(verifica_modelo(a.m), "");
    EXPECT_LT(error_bloque(s, a.m), c.sigma > 1e-6 ? 1e-3 : 2e-5);
    EXPECT_LT(e.sigma0, 3 * c.sigma + 1e-7);
  }
}

TEST(Modmod, ModelsSharingNothingAreLeftAsOnEntry) {
  Escena s = tira_escena(7, 1e-7, 43, kPuntosPorFoto);
  Bloque a, b;
  construye(s, 0, 2, &a.m);
  construye(s, 5, 7, &b.m);
  auto ca = copia_modelo(a.m), cb = copia_modelo(b.m);
  EstadoAjuste e{};
  modmod(&e, &a.m, &b.m, 4, 0, nullptr, 3e-6f);
  EXPECT_EQ(e.codigo, 1);
  EXPECT_STREQ(relorient_mensaje_estado(&e), "not connected by common points");
  EXPECT_EQ(compara_modelo(a.m, ca), "");
  EXPECT_EQ(compara_modelo(b.m, cb), "");
  modmod(&e, &a.m, &a.m, 4, 0, nullptr, 3e-6f);
  EXPECT_EQ(e.codigo, 5);
}

TEST(Modmod, EveryAllocationFailureLeavesBothModelsAsOnEntry) {
  Escena s = tira_escena(5, 1e-7, 47, kPuntosPorFoto);
  Bloque a, b;
  construye(s, 0, 3, &a.m);
  construye(s, 3, 5, &b.m);
  auto ca = copia_modelo(a.m), cb = copia_modelo(b.m);
  auto antes = copia_obs(s);
  for (uint64_t k = 1;; ++k) {
    EstadoAjuste e{};
    bvcrt_falla_asignacion(k, 0);
    modmod(&e, &a.m, &b.m, 5, 0, nullptr, 3e-6f);
    uint64_t hechas = bvcrt_cuenta_asignaciones();
    bvcrt_falla_asignacion(0, 0);
    if (hechas < k) {
      EXPECT_TRUE(e.codigo == 0 || e.codigo == 13) << e.codigo;
      EXPECT_EQ(verifica_modelo(a.m), "");
      break;
    }
    ASSERT_EQ(e.codigo, -2) << "allocation " << k;
    ASSERT_EQ(compara_modelo(a.m, ca), "") << "allocation " << k;
    ASSERT_EQ(compara_modelo(b.m, cb), "") << "allocation " << k;
    auto despues = copia_obs(s);
    ASSERT_EQ(std::memcmp(antes.data(), despues.data(), antes.size() * sizeof(ObservacionImagen)), 0);
  }
}

}  // namespace
