// Small rules of the adjustment: the guard of the normalised photo residuals,
// sigma0 without redundancy, the split adjustment's convergence test and the
// joint-weight rules of the robust reweighting, and the components without
// redundancy that it leaves alone.
#include <gtest/gtest.h>

#include <cmath>

#include "alterno/ajuste_alterno.h"
#include "ecuaciones/reajuste_pesos.h"
#include "estado_ajuste.h"
#include "estimador_robusto.h"
#include "precisiones/precisiones_finales.h"

using namespace blockadj;

TEST(Reglas, NormalisedPhotoResidualGuard) {
  struct {
    float v, s0, r, u;
  } tabla[] = {{0.4f, 1, 0.1f, 1.0f},   {0.6f, 1, 0.1f, 6.0f},   {-0.4f, 1, 0.1f, -1.0f},
               {-0.6f, 1, 0.1f, -6.0f}, {0.2f, 1, 1.0f, 0.2f},   {1.0f, 0, 0.5f, 0.0f}};
  for (const auto& f : tabla) EXPECT_FLOAT_EQ(residuo_normalizado_foto(f.v, f.s0, f.r), f.u) << f.v << " " << f.s0;
}

TEST(Reglas, Sigma0WithoutRedundancyIsTheAprioriValue) {
  EXPECT_FLOAT_EQ(sigma0_final(8.0f, 2, 0.003f), 2.0f);
  EXPECT_EQ(sigma0_final(8.0f, 0, 0.003f), 0.003f);
  EXPECT_EQ(sigma0_final(8.0f, -5, 0.003f), 0.003f);  // fewer observations than unknowns
  EXPECT_EQ(sigma0_final(0.0f, 5, 0.003f), 0.0f);
}

TEST(Reglas, SplitConvergenceTest) {
  EXPECT_EQ(prueba_alterna(10.0f, 9.0f), 1u);     // rose: counts as converged
  EXPECT_EQ(prueba_alterna(10.0f, 10.05f), 1u);   // changed by less than 1 %
  EXPECT_EQ(prueba_alterna(10.0f, 10.2f), 0u);
}

TEST(Reglas, JointWeightRules) {
  // Two image observations and one weighted control point, unit weight function
  // times the a-priori factor: the joint rules decide which factor each gets.
  EstadoAjuste e{};
  DatosAjuste& a = e.ajuste;
  a.no = 1;
  a.nc = 1;
  float v_foto[2] = {0.1f, 0.2f}, w_foto[2], r_foto[2] = {1, 1}, f_foto[1] = {2.0f};
  float v_ap[3] = {1, 2, 3}, w_ap[3], r_ap[3] = {1, 1, 1}, f_ap[3] = {0.5f, 0.25f, 0.125f};
  a.v_foto = v_foto, a.w_foto = w_foto, a.r_foto = r_foto, a.f_foto = f_foto;
  a.v_apoyo = v_ap, a.w_apoyo = w_ap, a.r_apoyo = r_ap, a.f_apoyo = f_ap;
  for (auto& g : a.estimador.grupos) {
    GrupoEstimador* ge = reinterpret_cast<GrupoEstimador*>(g);
    ge->tipo_peso = 4;  // the robust weight: decreasing in u
    prepara_grupo_estimador(ge);
  }
  RegistroPunto apoyo{};
  apoyo.tipo = 7;
  e.apoyo.puntos.datos = &apoyo;
  e.apoyo.puntos.n = 1;
  EnlaceApoyo enlace{0, 7};
  e.modelo.datum.enlace_apoyo = &enlace;
  e.opciones = kOpcionApoyoPesado;
  GrupoEstimador* g = reinterpret_cast<GrupoEstimador*>(a.estimador.grupos[0]);
  auto psi = [&](float u) { return g->peso(u, g); };
  const float s0 = 0.1f;
  uint8_t ninguno[3] = {0, 0, 0}, todos[3] = {1, 1, 1}, xy[3] = {0, 1, 0};
  reajusta_pesos(e, s0, false, ninguno);
  EXPECT_FLOAT_EQ(w_foto[0], psi(0.1f * 2 / s0) * 2);
  EXPECT_FLOAT_EQ(w_foto[1], psi(0.2f * 2 / s0) * 2);
  EXPECT_FLOAT_EQ(w_ap[1], psi(2 * 0.25f / s0) * 0.25f);  // Y with its own factor
  reajusta_pesos(e, s0, false, xy);
  float w0 = psi(std::max(1 * 0.5f, 2 * 0.25f) / s0);
  EXPECT_FLOAT_EQ(w_ap[0], w0 * 0.5f);
  EXPECT_FLOAT_EQ(w_ap[1], w0 * 0.25f);
  EXPECT_FLOAT_EQ(w_ap[2], psi(3 * 0.125f / s0) * 0.125f);
  reajusta_pesos(e, s0, false, todos);
  EXPECT_EQ(w_foto[0], w_foto[1]);
  float w3 = psi(std::max({1 * 0.5f, 2 * 0.25f, 3 * 0.125f}) / s0);
  EXPECT_FLOAT_EQ(w_ap[2], w3 * 0.125f);
}

TEST(Reglas, ComponentsWithoutRedundancyKeepTheirWeightsWhileStudentising) {
  // One image observation and one weighted control point; a component whose
  // term is at most the root of 1e-3 cannot be tested and keeps its weight
  // (7 here), in the joint rules too; without studentising the term is not
  // used and every component is reweighted.
  EstadoAjuste e{};
  DatosAjuste& a = e.ajuste;
  a.no = 1;
  a.nc = 1;
  float v_foto[2] = {0.05f, 0.02f}, w_foto[2], r_foto[2], f_foto[1] = {1.0f};
  float v_ap[3] = {0.03f, 0.01f, 0.02f}, w_ap[3], r_ap[3], f_ap[3] = {1, 1, 1};
  a.v_foto = v_foto, a.w_foto = w_foto, a.r_foto = r_foto, a.f_foto = f_foto;
  a.v_apoyo = v_ap, a.w_apoyo = w_ap, a.r_apoyo = r_ap, a.f_apoyo = f_ap;
  for (auto& g : a.estimador.grupos) {
    GrupoEstimador* ge = reinterpret_cast<GrupoEstimador*>(g);
    ge->tipo_peso = 4;
    prepara_grupo_estimador(ge);
  }
  RegistroPunto apoyo{};
  apoyo.tipo = 7;
  e.apoyo.puntos.datos = &apoyo;
  e.apoyo.puntos.n = 1;
  EnlaceApoyo enlace{0, 7};
  e.modelo.datum.enlace_apoyo = &enlace;
  e.opciones = kOpcionApoyoPesado;
  GrupoEstimador* g = reinterpret_cast<GrupoEstimador*>(a.estimador.grupos[0]);
  auto psi = [&](float u) { return g->peso(u, g); };
  const float s0 = 0.01f, K = 7.0f;  // K: the weight an untestable component keeps
  const float suelo = 1e-5f, bajo = 0.03f, alto = 0.04f, bueno = 0.7f;
  uint8_t ninguno[3] = {0, 0, 0}, foto[3] = {1, 0, 0}, xy[3] = {0, 1, 0}, xyz[3] = {0, 1, 1};
  struct Caso {
    const char* nombre;
    bool estudentiza;
    const uint8_t* ligados;
    float rf[2], ra[3];
    float wf[2], wa[3];  // expected; K = kept
  } tabla[] = {
      {"floor term", true, ninguno, {suelo, bueno}, {suelo, bueno, bueno},
       {K, psi(0.02f / s0 / bueno)}, {K, psi(0.01f / s0 / bueno), psi(0.02f / s0 / bueno)}},
      {"below the limit", true, ninguno, {bajo, bueno}, {bueno, bajo, bajo},
       {K, psi(0.02f / s0 / bueno)}, {psi(0.03f / s0 / bueno), K, K}},
      {"above the limit", true, ninguno, {alto, alto}, {alto, alto, alto},
       {psi(0.05f / s0 / alto), psi(0.02f / s0 / alto)},
       {psi(0.03f / s0 / alto), psi(0.01f / s0 / alto), psi(0.02f / s0 / alto)}},
      {"not studentising", false, ninguno, {suelo, suelo}, {suelo, suelo, suelo},
       {psi(0.05f / s0), psi(0.02f / s0)}, {psi(0.03f / s0), psi(0.01f / s0), psi(0.02f / s0)}},
      {"joint photo, x untestable", true, foto, {suelo, bueno}, {bueno, bueno, bueno},
       {psi(0.02f / s0 / bueno), psi(0.02f / s0 / bueno)},
       {psi(0.03f / s0 / bueno), psi(0.01f / s0 / bueno), psi(0.02f / s0 / bueno)}},
      {"joint photo, none testable", true, foto, {suelo, bajo}, {bueno, bueno, bueno}, {K, K},
       {psi(0.03f / s0 / bueno), psi(0.01f / s0 / bueno), psi(0.02f / s0 / bueno)}},
      {"joint XY, X untestable", true, xy, {bueno, bueno}, {suelo, bueno, bueno},
       {psi(0.05f / s0 / bueno), psi(0.02f / s0 / bueno)},
       {psi(0.01f / s0 / bueno), psi(0.01f / s0 / bueno), psi(0.02f / s0 / bueno)}},
      {"joint XY, none testable", true, xy, {bueno, bueno}, {suelo, bajo, bueno},
       {psi(0.05f / s0 / bueno), psi(0.02f / s0 / bueno)}, {K, K, psi(0.02f / s0 / bueno)}},
      {"joint XYZ, Z only testable", true, xyz, {bueno, bueno}, {suelo, suelo, bueno},
       {psi(0.05f / s0 / bueno), psi(0.02f / s0 / bueno)},
       {psi(0.02f / s0 / bueno), psi(0.02f / s0 / bueno), psi(0.02f / s0 / bueno)}},
  };
  for (const Caso& c : tabla) {
    SCOPED_TRACE(c.nombre);
    std::fill(std::begin(w_foto), std::end(w_foto), K);
    std::fill(std::begin(w_ap), std::end(w_ap), K);
    std::copy(std::begin(c.rf), std::end(c.rf), r_foto);
    std::copy(std::begin(c.ra), std::end(c.ra), r_ap);
    reajusta_pesos(e, s0, c.estudentiza, c.ligados);
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(w_foto[i], c.wf[i]) << "photo " << i;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(w_ap[i], c.wa[i]) << "control " << i;
  }
}
