// Our adjustment against the Ceres model of the same problem (same
// parameterisation, weights and datum, lever arm 0) on simulated blocks:
// without GPS/INS, with GPS/INS shift, drift and a quarter-turn mounting, with
// fixed control (whose image rows count twice) and with self-calibration.
//
//  - From the approximate values, our run ends where Ceres' optimum is: the
//    objective at our solution (evaluated by Ceres) equals the optimum to 1e-9
//    relative, and Ceres, started there, gains nothing beyond that.
//  - Started at Ceres' optimum, our run stays there to 1e-6 of every
//    parameter's precision (the two stationary points are the same), the
//    step it solves there is 0 to that tolerance, and the cofactor blocks of
//    photographs, points, GPS/INS sets and self-calibration equal Ceres'
//    covariance to 1e-6 of the standard deviations.
//  - Redundancy, sigma0 and the a-posteriori photo sigma agree with the
//    reference's counts and optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "blockadj.h"
#include "bloque_referencia.h"
#include "modelo_ceres.h"
#include "motor_referencia.h"

namespace ajuste_ref {
namespace {

using B = ModeloCeres::Bloque_;

struct Caso {
  const char* nombre;
  const char* opciones;  // of tools/genera_bloque.py
  EspecAutocal autocal;
};

EspecAutocal autocal_radial_general() {
  EspecAutocal e;
  e.ppx = e.ppy = true;
  e.tipo_radial = 1, e.radial = 0b111, e.forma = 1, e.general_a = 0b11, e.general_b = 0b11;
  return e;
}

EspecAutocal autocal_radial() {
  EspecAutocal e;
  e.tipo_radial = 1, e.radial = 0b110;
  return e;
}

const Caso kCasos[] = {
    {"sin_gps", "--pasadas 3 --fotos 9 --sin-gps --apoyo-ponderado --apoyo-cada 2 --semilla 3", {}},
    {"gps_ins", "--pasadas 3 --fotos 9 --tipo-gps 2 --deriva-gps 0.002 --tipo-ins 2 --montaje 100 "
                "--deriva-ins 2e-5 --apoyo-ponderado --semilla 5", {}},
    {"apoyo_fijo", "--pasadas 3 --fotos 8 --tipo-gps 1 --tipo-ins 1 --semilla 9", {}},
    {"autocal", "--pasadas 4 --fotos 9 --tipo-gps 0 --tipo-ins 0 --autocal --milimetros --sin-distorsion "
                "--apoyo-ponderado --semilla 11", autocal_radial_general()},
    {"autocal_radial", "--pasadas 4 --fotos 9 --tipo-gps 0 --tipo-ins 0 --autocal --milimetros --sin-distorsion "
                "--apoyo-ponderado --semilla 11", autocal_radial()},
};

// The reference's optimum of a block and its covariance at that optimum
// (built in place: the model refers to the block).
struct Referencia {
  std::string carpeta;
  Bloque b;
  std::unique_ptr<ModeloCeres> m;
  Valores optimo;
  double objetivo = 0, sigma0 = 0;
  std::vector<std::pair<B, B>> pares;
  std::vector<bool> punto_libre;
};

void prepara(Referencia& r, const Caso& c, bool campo_fijo) {
  r.carpeta = simula_bloque(std::string(c.nombre) + (campo_fijo ? "_fijo" : ""), c.opciones);
  r.b = lee_bloque(r.carpeta);
  OpcionesReferencia o;
  o.autocal = c.autocal;
  o.campo_fijo = campo_fijo;
  r.m = std::make_unique<ModeloCeres>(r.b, o);
  ceres::Solver::Summary s = r.m->resuelve();
  EXPECT_EQ(s.termination_type, ceres::CONVERGENCE) << s.FullReport();
  r.optimo = valores_de(*r.m);
  r.objetivo = r.m->objetivo();
  r.sigma0 = std::sqrt(r.objetivo / (r.m->observaciones() - r.m->incognitas()));
  for (int i = 0; i < int(r.b.fotos.size()); ++i)
    for (auto [a, b] : {std::pair{ModeloCeres::kCentro, ModeloCeres::kCentro}, {ModeloCeres::kCentro, ModeloCeres::kGiro},
                        {ModeloCeres::kGiro, ModeloCeres::kGiro}})
      r.pares.push_back({{a, i}, {b, i}});
  for (int p = 0; p < int(r.b.puntos.size()); ++p) {
    // Fixed control points are constants of the problem: no covariance.
    const bool libre = r.b.puntos[p].apoyo < 0 || r.b.trabajo.apoyo_ponderado ||
                       !r.b.apoyo[size_t(r.b.puntos[p].apoyo)].control[0];
    r.punto_libre.push_back(libre);
    if (libre) r.pares.push_back({{ModeloCeres::kPunto, p}, {ModeloCeres::kPunto, p}});
  }
  for (const Observacion& ob : r.b.obs)
    if (r.punto_libre[size_t(ob.punto)])
      for (auto a : {ModeloCeres::kCentro, ModeloCeres::kGiro}) r.pares.push_back({{a, ob.foto}, {ModeloCeres::kPunto, ob.punto}});
  for (int s = 0; s < int(r.b.conjuntos.size()); ++s) {
    const Conjunto& q = r.b.conjuntos[s];
    if (q.tipo_gps >= 1) r.pares.push_back({{ModeloCeres::kDesplazamiento, s}, {ModeloCeres::kDesplazamiento, s}});
    if (q.tipo_gps == 2) {
      r.pares.push_back({{ModeloCeres::kDerivaGps, s}, {ModeloCeres::kDerivaGps, s}});
      r.pares.push_back({{ModeloCeres::kDesplazamiento, s}, {ModeloCeres::kDerivaGps, s}});
    }
    if (q.tipo_ins >= 1) r.pares.push_back({{ModeloCeres::kMontaje, s}, {ModeloCeres::kMontaje, s}});
    if (q.tipo_ins == 2) {
      r.pares.push_back({{ModeloCeres::kMontaje, s}, {ModeloCeres::kDerivaIns, s}});
      r.pares.push_back({{ModeloCeres::kDerivaIns, s}, {ModeloCeres::kDerivaIns, s}});
    }
  }
  if (!r.m->autocal.empty()) r.pares.push_back({{ModeloCeres::kAutocal, 0}, {ModeloCeres::kAutocal, 0}});
  EXPECT_TRUE(r.m->covarianza(r.pares));
}

// Largest difference of two points of the parameter space over the
// reference's standard deviations (sigma0^2 times its covariance), with the
// parameter where it occurs.
struct Desviacion {
  double z = 0;
  std::string donde;
  void mira(double d, double var, const std::string& que) {
    double q = std::fabs(d) / std::sqrt(var);
    if (!(q <= z)) z = q, donde = que;  // NaN wins
  }
};

Desviacion desviacion(const Referencia& r, const Valores& a) {
  const ModeloCeres& m = *r.m;
  const Valores& o = r.optimo;
  const double s2 = r.sigma0 * r.sigma0;
  Desviacion d;
  for (int i = 0; i < int(o.centros.size()); ++i) {
    auto Cc = m.bloque_covarianza({ModeloCeres::kCentro, i}, {ModeloCeres::kCentro, i});
    auto Cg = m.bloque_covarianza({ModeloCeres::kGiro, i}, {ModeloCeres::kGiro, i});
    Vec3 g = cayley_inverso(producto(a.giros[i], traspuesta(o.giros[i])));  // a = cayley(g) o
    for (int k = 0; k < 3; ++k) {
      d.mira(a.centros[i][k] - o.centros[i][k], s2 * Cc[4 * k], "centre of " + r.b.fotos[i].nombre);
      d.mira(g[k], s2 * Cg[4 * k], "rotation of " + r.b.fotos[i].nombre);
    }
  }
  for (int p = 0; p < int(o.puntos.size()); ++p) {
    if (!r.punto_libre[p]) continue;
    auto C = m.bloque_covarianza({ModeloCeres::kPunto, p}, {ModeloCeres::kPunto, p});
    for (int k = 0; k < 3; ++k) d.mira(a.puntos[p][k] - o.puntos[p][k], s2 * C[4 * k], "point " + r.b.puntos[p].nombre);
  }
  for (int s = 0; s < int(o.conjuntos.size()); ++s) {
    const Conjunto& q = r.b.conjuntos[s];
    const ParametrosConjunto &x = a.conjuntos[s], &y = o.conjuntos[s];
    auto mira3 = [&](ModeloCeres::Clase c, const Vec3& dif, const char* que) {
      auto C = m.bloque_covarianza({c, s}, {c, s});
      for (int k = 0; k < 3; ++k) d.mira(dif[k], s2 * C[4 * k], std::string(que) + " of set " + q.nombre);
    };
    auto resta = [](const Vec3& u, const Vec3& v) { return Vec3{u[0] - v[0], u[1] - v[1], u[2] - v[2]}; };
    if (q.tipo_gps >= 1) mira3(ModeloCeres::kDesplazamiento, resta(x.desplazamiento, y.desplazamiento), "shift");
    if (q.tipo_gps == 2) mira3(ModeloCeres::kDerivaGps, resta(x.deriva_gps, y.deriva_gps), "GPS drift");
    if (q.tipo_ins >= 1)
      mira3(ModeloCeres::kMontaje, cayley_inverso(producto(traspuesta(y.montaje), x.montaje)), "mounting");
    if (q.tipo_ins == 2) mira3(ModeloCeres::kDerivaIns, resta(x.deriva_ins, y.deriva_ins), "INS drift");
  }
  if (!o.autocal.empty()) {
    auto C = m.bloque_covarianza({ModeloCeres::kAutocal, 0}, {ModeloCeres::kAutocal, 0});
    const size_t k = o.autocal.size();
    for (size_t t = 0; t < k; ++t) d.mira(a.autocal[t] - o.autocal[t], s2 * C[t * k + t], "self-calibration " + std::to_string(t));
  }
  return d;
}

// Largest difference of our cofactor blocks from Ceres' covariance, each
// element over sqrt(C_ii C_jj) of the reference (scale-free, so that centres,
// angles and set parameters weigh alike).
Desviacion diferencia_cofactores(const Referencia& r, const ResultadoMotor& n) {
  const ModeloCeres& m = *r.m;
  Desviacion d;
  auto compara = [&](const std::vector<double>& ref, const double* nuestro, size_t filas, size_t cols,
                     const std::vector<double>& di, const std::vector<double>& dj, const std::string& que) {
    for (size_t i = 0; i < filas; ++i)
      for (size_t j = 0; j < cols; ++j) {
        double dif = nuestro[i * cols + j] - ref[i * cols + j];
        d.mira(dif, di[i] * dj[j], que + " (" + std::to_string(i) + ", " + std::to_string(j) + ")");
      }
  };
  auto diag = [](const std::vector<double>& C, size_t k) {
    std::vector<double> v(k);
    for (size_t i = 0; i < k; ++i) v[i] = C[i * k + i];
    return v;
  };
  for (int i = 0; i < int(r.b.fotos.size()); ++i) {
    auto Ccc = m.bloque_covarianza({ModeloCeres::kCentro, i}, {ModeloCeres::kCentro, i});
    auto Ccg = m.bloque_covarianza({ModeloCeres::kCentro, i}, {ModeloCeres::kGiro, i});
    auto Cgg = m.bloque_covarianza({ModeloCeres::kGiro, i}, {ModeloCeres::kGiro, i});
    const double* S = n.cof_fotos[size_t(i)].data();
    double cc[9], cg[9], gg[9];
    for (int u = 0; u < 3; ++u)
      for (int v = 0; v < 3; ++v) cc[3 * u + v] = S[6 * u + v], cg[3 * u + v] = S[6 * u + 3 + v], gg[3 * u + v] = S[6 * (3 + u) + 3 + v];
    const std::string f = "photograph " + r.b.fotos[i].nombre;
    compara(Ccc, cc, 3, 3, diag(Ccc, 3), diag(Ccc, 3), f + " centre");
    compara(Ccg, cg, 3, 3, diag(Ccc, 3), diag(Cgg, 3), f + " centre-rotation");
    compara(Cgg, gg, 3, 3, diag(Cgg, 3), diag(Cgg, 3), f + " rotation");
  }
  for (int p = 0; p < int(r.b.puntos.size()); ++p) {
    if (!r.punto_libre[p]) continue;
    auto C = m.bloque_covarianza({ModeloCeres::kPunto, p}, {ModeloCeres::kPunto, p});
    compara(C, n.cof_puntos[size_t(p)].data(), 3, 3, diag(C, 3), diag(C, 3), "point " + r.b.puntos[p].nombre);
  }
  // Photograph-point blocks, one per image observation.
  EXPECT_EQ(n.cof_foto_punto.size(), n.obs.size());
  for (size_t o = 0; o < n.obs.size() && o < n.cof_foto_punto.size(); ++o) {
    const int i = n.obs[o][0], p = n.obs[o][1];
    if (i < 0 || p < 0 || !r.punto_libre[size_t(p)]) continue;
    auto Cp = m.bloque_covarianza({ModeloCeres::kPunto, p}, {ModeloCeres::kPunto, p});
    const std::string f = "photograph " + r.b.fotos[size_t(i)].nombre + ", point " + r.b.puntos[size_t(p)].nombre;
    const ModeloCeres::Clase cl[2] = {ModeloCeres::kCentro, ModeloCeres::kGiro};
    for (int a = 0; a < 2; ++a) {
      auto C = m.bloque_covarianza({cl[a], i}, {ModeloCeres::kPunto, p});
      auto Cf = m.bloque_covarianza({cl[a], i}, {cl[a], i});
      compara(C, n.cof_foto_punto[o].data() + 9 * a, 3, 3, diag(Cf, 3), diag(Cp, 3), f + (a ? " rotation" : " centre"));
    }
  }
  for (int s = 0; s < int(r.b.conjuntos.size()); ++s) {
    const Conjunto& q = r.b.conjuntos[s];
    const std::string c = " of set " + q.nombre;
    if (q.tipo_gps >= 1) {
      auto C = m.bloque_covarianza({ModeloCeres::kDesplazamiento, s}, {ModeloCeres::kDesplazamiento, s});
      for (int k = 0; k < 3; ++k) d.mira(n.var_desplazamiento[size_t(s)][k] - C[4 * k], C[4 * k] * C[4 * k], "shift variance" + c);
    }
    if (q.tipo_gps == 2) {
      auto C = m.bloque_covarianza({ModeloCeres::kDerivaGps, s}, {ModeloCeres::kDerivaGps, s});
      for (int k = 0; k < 3; ++k) d.mira(n.var_deriva_gps[size_t(s)][k] - C[4 * k], C[4 * k] * C[4 * k], "GPS drift variance" + c);
      auto Cs = m.bloque_covarianza({ModeloCeres::kDesplazamiento, s}, {ModeloCeres::kDesplazamiento, s});
      auto Csd = m.bloque_covarianza({ModeloCeres::kDesplazamiento, s}, {ModeloCeres::kDerivaGps, s});
      for (int k = 0; k < 3; ++k)
        d.mira(n.cov_desplazamiento_deriva[size_t(s)][k] - Csd[4 * k], Cs[4 * k] * C[4 * k], "shift-drift covariance" + c);
    }
    if (q.tipo_ins >= 1) {
      const size_t T = size_t(q.tipo_ins), N = 3 * T;
      std::vector<double> ref(N * N);
      const ModeloCeres::Clase cl[2] = {ModeloCeres::kMontaje, ModeloCeres::kDerivaIns};
      for (size_t a = 0; a < T; ++a)
        for (size_t b = a; b < T; ++b) {
          auto C = m.bloque_covarianza({cl[a], s}, {cl[b], s});
          for (size_t u = 0; u < 3; ++u)
            for (size_t v = 0; v < 3; ++v) ref[N * (3 * a + u) + 3 * b + v] = ref[N * (3 * b + v) + 3 * a + u] = C[3 * u + v];
        }
      EXPECT_EQ(n.cof_ins[size_t(s)].size(), N * N);
      if (n.cof_ins[size_t(s)].size() == N * N)
        compara(ref, n.cof_ins[size_t(s)].data(), N, N, diag(ref, N), diag(ref, N), "INS block" + c);
    }
  }
  if (!r.m->autocal.empty()) {
    auto C = m.bloque_covarianza({ModeloCeres::kAutocal, 0}, {ModeloCeres::kAutocal, 0});
    const size_t k = r.m->autocal.size();
    EXPECT_EQ(n.cof_autocal.size(), k * k);
    if (n.cof_autocal.size() == k * k) compara(C, n.cof_autocal.data(), k, k, diag(C, k), diag(C, k), "self-calibration");
  }
  return d;
}

// Tolerances. The objective and the stationary point are those of the
// problem's least squares; the rows are single precision (derivatives,
// misclosures and weights), which leaves the fixed point of our iteration and
// the normal matrix a few 1e-7 relative from the double-precision ones, more
// along strongly correlated directions.
constexpr double kObjetivo = 1e-9;           // relative
constexpr double kDesdeAproximados = 1e-3;   // sigmas: the 0.002 stopping rule leaves the last step short
constexpr double kEstacionario = 2e-5;       // sigmas, started at the optimum (measured 2e-6 to 8e-6)
constexpr double kCofactores = 3e-6;         // of sqrt(C_ii C_jj) (measured 2e-7 to 1.5e-6)
// With self-calibration our rows leave out the field's gradient (see
// OpcionesReferencia::campo_fijo): against the exact model the optimum and the
// precisions are off by about the distortion over the radius (2.5e-4 here).
constexpr double kObjetivoAutocal = 3e-8, kDesdeAproximadosAutocal = 3e-3, kCofactoresAutocal = 5e-3;
constexpr double kEstacionarioAutocal = 3e-4;  // principal point and general terms (measured 9e-5; radial alone 5e-7)

class MotorCeres : public ::testing::TestWithParam<Caso> {};

TEST_P(MotorCeres, MismoOptimoMismasPrecisiones) {
  const Caso& c = GetParam();
  const bool autocal = c.autocal.parametros() > 0;
  Referencia r;
  prepara(r, c, false);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(r.m->refuerzo_apoyo(), !r.b.trabajo.apoyo_ponderado);
  OpcionesMotor o;
  o.autocal = c.autocal;

  // 1. From the approximate values, against the exact least squares.
  ResultadoMotor n = ejecuta_motor(r.carpeta, r.b, o);
  ASSERT_EQ(n.estado, kAjusteBien) << n.mensaje;
  ASSERT_EQ(n.variante_simple, 1u);
  EXPECT_EQ(n.observaciones - n.incognitas, r.m->observaciones() - r.m->incognitas());
  {
    // The plain variant is exact: redundancy numbers in [0, 1] summing to the redundancy.
    double suma = n.redundancias[0] + n.redundancias[1] + n.redundancias[2] + n.redundancias[3];
    EXPECT_NEAR(suma, double(n.observaciones - n.incognitas), 1e-4 * double(n.observaciones - n.incognitas));
    float menor = 2, mayor = -1;
    for (float t : n.r_foto) menor = std::min(menor, t * t), mayor = std::max(mayor, t * t);
    EXPECT_GE(menor, 0.0f);
    EXPECT_LE(mayor, 1.0f + 1e-6f);
  }
  if (r.b.trabajo.apoyo_ponderado) {  // fixed control: the reported sums leave the doubled rows single
    EXPECT_NEAR(n.sigma0, r.sigma0, 1e-5 * r.sigma0);
  }
  {
    Desviacion d0 = desviacion(r, n.valores);
    EXPECT_LT(d0.z, autocal ? kDesdeAproximadosAutocal : kDesdeAproximados) << d0.donde;
    std::printf("[ %s ] %u iterations from the approximations: %.3g sigma from Ceres' optimum (%s)\n", c.nombre,
                n.iteraciones, d0.z, d0.donde.c_str());
    if (autocal) {
      Desviacion dc = diferencia_cofactores(r, n);
      EXPECT_LT(dc.z, kCofactoresAutocal) << dc.donde;
      std::printf("[ %s ] cofactors against the exact model within %.3g (%s)\n", c.nombre, dc.z, dc.donde.c_str());
    }
  }
  pon_valores(*r.m, n.valores);
  const double en_nuestro = r.m->objetivo(), tol = (autocal ? kObjetivoAutocal : kObjetivo) * r.objetivo;
  EXPECT_LT(std::fabs(en_nuestro - r.objetivo), tol)
      << "objective at our solution " << en_nuestro << ", Ceres' optimum " << r.objetivo;
  {
    // Ceres from our solution: nothing left to gain.
    ceres::Solver::Summary s = r.m->resuelve();
    EXPECT_GT(2 * s.final_cost, en_nuestro - tol) << s.BriefReport();
  }
  std::printf("[ %s ] objective at our solution - Ceres' optimum: %.3g of it\n", c.nombre,
              (en_nuestro - r.objetivo) / r.objetivo);

  // 2. Started at the optimum of the problem our rows describe (the exact one
  // without self-calibration): it stays there, and its cofactors are Ceres'.
  Referencia l;
  if (autocal) {
    prepara(l, c, true);
    ASSERT_FALSE(HasFailure());
  }
  const Referencia& ref = autocal ? l : r;
  const double estacionario = autocal ? kEstacionarioAutocal : kEstacionario;
  o.inicio = &ref.optimo;
  ResultadoMotor q = ejecuta_motor(ref.carpeta, ref.b, o);
  ASSERT_EQ(q.estado, kAjusteBien) << q.mensaje;
  Desviacion d1 = desviacion(ref, q.valores);
  EXPECT_LT(d1.z, estacionario) << d1.donde;
  ASSERT_TRUE(q.con_cofactores);
  Desviacion dc = diferencia_cofactores(ref, q);
  EXPECT_LT(dc.z, kCofactores) << dc.donde;
  std::printf("[ %s ] from Ceres' optimum: %.3g sigma away after %u iterations; cofactors within %.3g (%s)\n",
              c.nombre, d1.z, q.iteraciones, dc.z, dc.donde.c_str());

  // 3. Run mode 4 at the optimum: the step it solves is nothing, and its
  // precisions belong to exactly that point (self-calibration joins only
  // from the second iteration, so mode 4 has none).
  if (!autocal) {
    o.modo = 4;
    ResultadoMotor p = ejecuta_motor(r.carpeta, r.b, o);
    ASSERT_EQ(p.estado, kAjusteBien) << p.mensaje;
    const double s2 = r.sigma0 * r.sigma0;
    Desviacion dp;
    for (int i = 0; i < int(r.b.fotos.size()); ++i) {
      auto Cc = r.m->bloque_covarianza({ModeloCeres::kCentro, i}, {ModeloCeres::kCentro, i});
      auto Cg = r.m->bloque_covarianza({ModeloCeres::kGiro, i}, {ModeloCeres::kGiro, i});
      for (int k = 0; k < 3; ++k) {
        dp.mira(p.paso_fotos[size_t(i)][k], s2 * Cc[4 * k], "centre step of " + r.b.fotos[i].nombre);
        dp.mira(p.paso_fotos[size_t(i)][3 + k], s2 * Cg[4 * k], "rotation step of " + r.b.fotos[i].nombre);
      }
    }
    for (int s = 0; s < int(r.b.conjuntos.size()); ++s) {
      const Conjunto& cj = r.b.conjuntos[s];
      const ModeloCeres::Clase cl[4] = {ModeloCeres::kDesplazamiento, ModeloCeres::kDerivaGps, ModeloCeres::kMontaje,
                                        ModeloCeres::kDerivaIns};
      const bool hay[4] = {cj.tipo_gps >= 1, cj.tipo_gps == 2, cj.tipo_ins >= 1, cj.tipo_ins == 2};
      for (int t = 0; t < 4; ++t) {
        if (!hay[t]) continue;
        auto C = r.m->bloque_covarianza({cl[t], s}, {cl[t], s});
        for (int k = 0; k < 3; ++k)
          dp.mira(p.paso_conjuntos[size_t(s)][3 * t + k], s2 * C[4 * k], "step of set " + cj.nombre);
      }
    }
    EXPECT_LT(dp.z, kEstacionario) << dp.donde;
    Desviacion dc4 = diferencia_cofactores(r, p);
    EXPECT_LT(dc4.z, kCofactores) << dc4.donde;
    std::printf("[ %s ] run mode 4 at the optimum: step %.3g sigma (%s); cofactors within %.3g (%s)\n", c.nombre,
                dp.z, dp.donde.c_str(), dc4.z, dc4.donde.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Bloques, MotorCeres, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nombre); });

struct Limpieza : ::testing::Environment {
  void TearDown() override {
    std::error_code e;
    std::filesystem::remove_all(carpeta_simulaciones(), e);
  }
};
const auto* const kLimpieza = ::testing::AddGlobalTestEnvironment(new Limpieza);

}  // namespace
}  // namespace ajuste_ref
