// The reference itself against the simulator's truth: before it judges our
// adjustment, the Ceres model must recover simulated blocks within their
// propagated precisions, with sigma0 in its chi-square band, GPS/INS set
// parameters (a quarter-turn mounting included) and a planted image
// distortion. A fault in the simulator, the file reading or the reference's
// model shows here, independently of the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bloque_referencia.h"
#include "modelo_ceres.h"

namespace ajuste_ref {
namespace {

// z for a two-sided 1e-4 tail of the normal law: a single component beyond it
// in a few thousand is already suspicious, so tests use it for maxima.
constexpr double kZ = 4.5;

// Sum of squared normalised errors over k components: chi-square with k
// degrees of freedom when the precisions are right. The band is +-5 standard
// deviations of that law (sqrt(2k)).
void espera_chi2(double suma, int k, const char* que) {
  const double banda = 5.0 * std::sqrt(2.0 * k);
  EXPECT_NEAR(suma, k, banda) << que << ": sum of squared errors over precisions for " << k << " components";
}

using B = ModeloCeres::Bloque_;

struct Ajuste {
  Bloque b;
  std::unique_ptr<ModeloCeres> m;
  ceres::Solver::Summary s;
};

Ajuste ajusta(const std::string& nombre, const std::string& opciones, const EspecAutocal& autocal = {}) {
  Ajuste a{lee_bloque(simula_bloque(nombre, opciones)), nullptr, {}};
  OpcionesReferencia o;
  o.autocal = autocal;
  a.m = std::make_unique<ModeloCeres>(a.b, o);
  a.s = a.m->resuelve();
  return a;
}

// sigma0 of a block whose noise matches its a-priori sigmas: sigma0^2 r / sigma^2 ~ chi2(r).
void espera_sigma0(Ajuste& a) {
  const int r = a.m->observaciones() - a.m->incognitas();
  const double q = a.m->sigma0() / a.b.sigma_foto;
  const double banda = 5.0 * std::sqrt(2.0 / r);  // of q^2
  EXPECT_NEAR(q * q, 1.0, banda) << "sigma0 " << a.m->sigma0() << " against a-priori " << a.b.sigma_foto
                                 << ", redundancy " << r;
}

// Point and photograph errors against the truth over their propagated
// precisions (sigma_photo^2 times the cofactor, each component on its own).
void espera_errores_fotos_puntos(Ajuste& a) {
  ModeloCeres& m = *a.m;
  std::vector<std::pair<B, B>> pares;
  for (size_t i = 0; i < a.b.puntos.size(); ++i) pares.push_back({{ModeloCeres::kPunto, int(i)}, {ModeloCeres::kPunto, int(i)}});
  for (size_t i = 0; i < a.b.fotos.size(); ++i) {
    pares.push_back({{ModeloCeres::kCentro, int(i)}, {ModeloCeres::kCentro, int(i)}});
    pares.push_back({{ModeloCeres::kGiro, int(i)}, {ModeloCeres::kGiro, int(i)}});
  }
  ASSERT_TRUE(m.covarianza(pares));
  const double s2 = a.b.sigma_foto * a.b.sigma_foto;
  double suma_p = 0, suma_c = 0, suma_g = 0, peor = 0;
  int kp = 0, kc = 0, kg = 0;
  for (size_t i = 0; i < a.b.puntos.size(); ++i) {
    if (a.b.puntos[i].apoyo >= 0 && !a.b.trabajo.apoyo_ponderado) continue;  // fixed control
    auto C = m.bloque_covarianza({ModeloCeres::kPunto, int(i)}, {ModeloCeres::kPunto, int(i)});
    const Vec3& v = a.b.verdad.puntos.at(a.b.puntos[i].nombre);
    for (int k = 0; k < 3; ++k) {
      double z = (m.puntos[i][k] - v[k]) / std::sqrt(s2 * C[4 * k]);
      suma_p += z * z, ++kp, peor = std::max(peor, std::fabs(z));
    }
  }
  for (size_t i = 0; i < a.b.fotos.size(); ++i) {
    auto Cc = m.bloque_covarianza({ModeloCeres::kCentro, int(i)}, {ModeloCeres::kCentro, int(i)});
    auto Cg = m.bloque_covarianza({ModeloCeres::kGiro, int(i)}, {ModeloCeres::kGiro, int(i)});
    const auto& v = a.b.verdad.fotos.at(a.b.fotos[i].nombre);
    Vec3 dg = cayley_inverso(producto(m.giros[i], traspuesta(v.second)));  // R = cayley(d) R_true
    for (int k = 0; k < 3; ++k) {
      double zc = (m.centros[i][k] - v.first[k]) / std::sqrt(s2 * Cc[4 * k]);
      double zg = dg[k] / std::sqrt(s2 * Cg[4 * k]);
      suma_c += zc * zc, suma_g += zg * zg, kc++, kg++;
      peor = std::max({peor, std::fabs(zc), std::fabs(zg)});
    }
  }
  espera_chi2(suma_p, kp, "points");
  espera_chi2(suma_c, kc, "projection centres");
  espera_chi2(suma_g, kg, "rotations");
  EXPECT_LT(peor, kZ) << "largest normalised error";
}

std::string contenido(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(Simulador, SinOpcionesReproduceLaMuestraPublicada) {
  // Everything that reads examples/bloque/ today keeps reading the same bytes.
  const std::string d = simula_bloque("muestra_bytes", "");
  const std::string m = std::string(BELVANE_SOURCE_DIR) + "/examples/bloque/";
  for (const char* f : {"bloque.fot", "bloque.int", "bloque.apr", "bloque.apy", "bloque.gps", "verdad.txt", "bloque.ini"})
    EXPECT_EQ(contenido(d + "/" + f), contenido(m + f)) << f;
}

TEST(Simulador, RechazaOpcionesIncoherentes) {
  for (const char* o : {"--deriva-gps 0.01", "--deriva-ins 1e-5 --tipo-ins 1", "--montaje 100 --tipo-ins 0",
                        "--groseros 0.7", "--brazo 1,2", "--fotos 1"})
    EXPECT_THROW(simula_bloque("incoherente", o), std::runtime_error) << o;
}

TEST(ReferenciaVerdad, MuestraConApoyoFijoRecuperaLaVerdad) {
  // The committed sample's geometry with fixed control, GPS/INS type 1 (the
  // sample's own sets, its 0.3 px image noise matching sigma_foto).
  Ajuste a = ajusta("muestra", "");
  ASSERT_EQ(a.s.termination_type, ceres::CONVERGENCE) << a.s.FullReport();
  EXPECT_EQ(a.b.fotos.size(), 24u);
  espera_sigma0(a);
}

TEST(ReferenciaVerdad, BloquePonderadoConDerivaYMontajeEnCuartoDeVuelta) {
  Ajuste a = ajusta("deriva_montaje",
                    "--pasadas 4 --fotos 12 --tipo-gps 2 --deriva-gps 0.002 --tipo-ins 2 --montaje 100 "
                    "--deriva-ins 2e-5 --apoyo-ponderado --semilla 7");
  ASSERT_EQ(a.s.termination_type, ceres::CONVERGENCE) << a.s.FullReport();
  espera_sigma0(a);
  espera_errores_fotos_puntos(a);

  // Set parameters: shift, GPS drift, mounting and INS drift within their precisions.
  ModeloCeres& m = *a.m;
  std::vector<std::pair<B, B>> pares;
  for (int s = 0; s < int(a.b.conjuntos.size()); ++s)
    for (auto c : {ModeloCeres::kDesplazamiento, ModeloCeres::kDerivaGps, ModeloCeres::kMontaje, ModeloCeres::kDerivaIns})
      pares.push_back({{c, s}, {c, s}});
  ASSERT_TRUE(m.covarianza(pares));
  const double s2 = a.b.sigma_foto * a.b.sigma_foto;
  double suma = 0, peor = 0;
  int k = 0;
  for (int s = 0; s < int(a.b.conjuntos.size()); ++s) {
    const VerdadConjunto& v = a.b.verdad.conjuntos.at(a.b.conjuntos[s].nombre);
    EXPECT_NEAR(a.b.conjuntos[s].t_ref, v.t_ref, 1e-9);
    const ParametrosConjunto& q = m.conjuntos[s];
    Vec3 dm = cayley_inverso(producto(traspuesta(v.montaje), q.montaje));  // M = M_true cayley(D)
    const Vec3 err[4] = {{q.desplazamiento[0] - v.desplazamiento[0], q.desplazamiento[1] - v.desplazamiento[1],
                          q.desplazamiento[2] - v.desplazamiento[2]},
                         {q.deriva_gps[0] - v.deriva_gps[0], q.deriva_gps[1] - v.deriva_gps[1],
                          q.deriva_gps[2] - v.deriva_gps[2]},
                         dm,
                         {q.deriva_ins[0] - v.deriva_ins[0], q.deriva_ins[1] - v.deriva_ins[1],
                          q.deriva_ins[2] - v.deriva_ins[2]}};
    int j = 0;
    for (auto c : {ModeloCeres::kDesplazamiento, ModeloCeres::kDerivaGps, ModeloCeres::kMontaje, ModeloCeres::kDerivaIns}) {
      auto C = m.bloque_covarianza({c, s}, {c, s});
      for (int i = 0; i < 3; ++i) {
        double z = err[j][i] / std::sqrt(s2 * C[4 * i]);
        suma += z * z, ++k, peor = std::max(peor, std::fabs(z));
      }
      ++j;
    }
    // The mounting really is near a quarter turn: its kappa is about 100 gon.
    EXPECT_NEAR(std::atan2(q.montaje[3], q.montaje[0]), M_PI / 2, 0.02);
  }
  espera_chi2(suma, k, "GPS/INS set parameters");
  EXPECT_LT(peor, kZ);
}

TEST(ReferenciaVerdad, AutocalibracionRecuperaLaDistorsionEnUnaRejilla) {
  // Radial terms 1-3 of kind 1 and the general terms 1 and 2 of form 1 in both
  // fields span the planted radial (K1, K2) and decentering (P1, P2) terms;
  // GPS type 0 holds the centres so that the scale term is determined.
  EspecAutocal e;
  e.ppx = e.ppy = true;
  e.tipo_radial = 1, e.radial = 0b111, e.forma = 1, e.general_a = 0b11, e.general_b = 0b11;
  Ajuste a = ajusta("autocal", "--pasadas 4 --fotos 12 --tipo-gps 0 --tipo-ins 0 --autocal --milimetros "
                    "--sin-distorsion --apoyo-ponderado --semilla 11", e);
  ASSERT_EQ(a.s.termination_type, ceres::CONVERGENCE) << a.s.FullReport();
  ASSERT_TRUE(a.b.verdad.hay_autocal);
  espera_sigma0(a);
  ModeloCeres& m = *a.m;
  EXPECT_DOUBLE_EQ(m.espec_autocal().radio, 60.0);  // the camera's radius fits the extents
  ASSERT_TRUE(m.covarianza({{{ModeloCeres::kAutocal, 0}, {ModeloCeres::kAutocal, 0}}}));
  auto C = m.bloque_covarianza({ModeloCeres::kAutocal, 0}, {ModeloCeres::kAutocal, 0});
  const int p = e.parametros();
  const double s2 = a.b.sigma_foto * a.b.sigma_foto;
  double peor = 0, mayor = 0;
  for (const auto& g : a.b.verdad.rejilla_autocal) {
    double d[2];
    m.correccion(g[0], g[1], d);
    // precision of the correction: J C J^T with J the columns at the grid point
    std::vector<double> J[2] = {std::vector<double>(p), std::vector<double>(p)};
    for (int j = 0; j < p; ++j) {
      double col[2];
      columna_autocal(m.espec_autocal(), j, g[0] / 60.0, g[1] / 60.0, col);
      J[0][j] = col[0], J[1][j] = col[1];
    }
    for (int k = 0; k < 2; ++k) {
      double q = 0;
      for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) q += J[k][i] * C[i * p + j] * J[k][j];
      double z = (d[k] - g[2 + k]) / std::sqrt(s2 * q);
      peor = std::max(peor, std::fabs(z)), mayor = std::max(mayor, std::fabs(g[2 + k]));
    }
  }
  EXPECT_LT(peor, kZ) << "largest grid error over its precision";
  EXPECT_GT(mayor, 3 * a.b.sigma_foto) << "the planted distortion is well above the noise";
}

// The simulated blocks live under one folder per test process; removed at the end.
struct Limpieza : ::testing::Environment {
  void TearDown() override {
    std::error_code e;
    std::filesystem::remove_all(carpeta_simulaciones(), e);
  }
};
const auto* const kLimpieza = ::testing::AddGlobalTestEnvironment(new Limpieza);

}  // namespace
}  // namespace ajuste_ref
