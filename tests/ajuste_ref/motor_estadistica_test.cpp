// Our adjustment against the simulator's truth, statistically: over many
// simulated blocks (independent geometry and noise per seed) the errors of
// points, projection centres, rotations and GPS/INS set parameters over the
// precisions our run reports are standard normal (their coverage of 1 and 2
// sigmas, their mean square), and sigma0 follows its chi-square law; the
// self-calibration recovers a planted distortion as image corrections on a
// grid; the robust phases reject gross errors planted in 1 % of the
// measurements and keep sigma0 at the noise.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "blockadj.h"
#include "bloque_referencia.h"
#include "modelo_ceres.h"
#include "motor_referencia.h"

namespace ajuste_ref {
namespace {

// Normalised errors pooled by kind.
struct Muestra {
  std::vector<double> z;
  void agrega(double error, double var) { z.push_back(error / std::sqrt(var)); }
  double dentro(double k) const {
    size_t n = 0;
    for (double x : z) n += std::fabs(x) < k;
    return double(n) / double(z.size());
  }
  double media_cuadrados() const {
    double s = 0;
    for (double x : z) s += x * x;
    return s / double(z.size());
  }
  double mayor() const {
    double m = 0;
    for (double x : z) m = std::max(m, std::fabs(x));
    return m;
  }
};

// The errors of one run over its precisions (a-priori photo sigma times the
// cofactors: the noise is simulated at the a-priori sigmas).
void errores(const Bloque& b, const ResultadoMotor& n, Muestra& puntos, Muestra& centros, Muestra& giros,
             Muestra& conjuntos) {
  const double s2 = b.sigma_foto * b.sigma_foto;
  for (size_t p = 0; p < b.puntos.size(); ++p) {
    if (b.puntos[p].apoyo >= 0 && !b.trabajo.apoyo_ponderado) continue;
    const Vec3& v = b.verdad.puntos.at(b.puntos[p].nombre);
    for (int k = 0; k < 3; ++k) puntos.agrega(n.valores.puntos[p][k] - v[k], s2 * n.cof_puntos[p][4 * k]);
  }
  for (size_t i = 0; i < b.fotos.size(); ++i) {
    const auto& v = b.verdad.fotos.at(b.fotos[i].nombre);
    const Vec3 d = cayley_inverso(producto(n.valores.giros[i], traspuesta(v.second)));
    for (int k = 0; k < 3; ++k) {
      centros.agrega(n.valores.centros[i][k] - v.first[k], s2 * n.cof_fotos[i][7 * k]);
      giros.agrega(d[k], s2 * n.cof_fotos[i][7 * (3 + k)]);
    }
  }
  for (size_t s = 0; s < b.conjuntos.size(); ++s) {
    const VerdadConjunto& v = b.verdad.conjuntos.at(b.conjuntos[s].nombre);
    const ParametrosConjunto& q = n.valores.conjuntos[s];
    for (int k = 0; k < 3; ++k) {
      if (v.tipo_gps >= 1) conjuntos.agrega(q.desplazamiento[k] - v.desplazamiento[k], s2 * n.var_desplazamiento[s][k]);
      if (v.tipo_gps == 2) conjuntos.agrega(q.deriva_gps[k] - v.deriva_gps[k], s2 * n.var_deriva_gps[s][k]);
    }
    if (v.tipo_ins >= 1) {
      const size_t N = 3 * size_t(v.tipo_ins);
      const Vec3 dm = cayley_inverso(producto(traspuesta(v.montaje), q.montaje));
      for (size_t k = 0; k < 3; ++k) {
        conjuntos.agrega(dm[k], s2 * n.cof_ins[s][N * k + k]);
        if (v.tipo_ins == 2) conjuntos.agrega(q.deriva_ins[k] - v.deriva_ins[k], s2 * n.cof_ins[s][N * (3 + k) + 3 + k]);
      }
    }
  }
}

TEST(MotorVerdad, ErroresSobrePrecisionesSonNormalesEnMuchosBloques) {
  // Blocks of 3 x 8 photographs with weighted control, GPS drift, a
  // quarter-turn mounting and INS drift; a different seed each.
  constexpr int kBloques = 16;
  Muestra puntos, centros, giros, conjuntos;
  double suma_s0 = 0, suma_r = 0;
  int fuera_banda = 0;
  for (int k = 0; k < kBloques; ++k) {
    SCOPED_TRACE(k);
    const std::string d = simula_bloque("mc" + std::to_string(k),
                                        "--pasadas 3 --fotos 8 --tipo-gps 2 --deriva-gps 0.002 --tipo-ins 2 "
                                        "--montaje 100 --deriva-ins 2e-5 --apoyo-ponderado --semilla " +
                                            std::to_string(100 + k));
    const Bloque b = lee_bloque(d);
    ResultadoMotor n = ejecuta_motor(d, b, OpcionesMotor{});
    ASSERT_EQ(n.estado, kAjusteBien) << n.mensaje;
    ASSERT_TRUE(n.con_cofactores);
    errores(b, n, puntos, centros, giros, conjuntos);
    // sigma0^2 r / sigma^2 ~ chi2(r): each within 5 of its standard deviations, the pooled sum too.
    const double r = double(n.observaciones - n.incognitas), q = n.sigma0 * n.sigma0 / (b.sigma_foto * b.sigma_foto);
    fuera_banda += std::fabs(q - 1) > 3 * std::sqrt(2 / r);
    EXPECT_NEAR(q, 1, 5 * std::sqrt(2 / r));
    suma_s0 += q * r, suma_r += r;
  }
  EXPECT_LE(fuera_banda, 1) << "sigma0 outside 3 standard deviations of its law";
  EXPECT_NEAR(suma_s0 / suma_r, 1, 5 * std::sqrt(2 / suma_r));
  // Coverage of 1 and 2 sigmas (68.3 %, 95.4 %) and the mean square, per kind.
  // The errors within one block are correlated, so the bands are wider than
  // for independent draws; a precision wrong by 10 % moves the coverage of 1
  // sigma by about 6 points.
  const struct {
    const char* que;
    const Muestra& m;
    double banda;
  } tipos[] = {{"points", puntos, 0.03}, {"centres", centros, 0.05}, {"rotations", giros, 0.05},
               {"GPS/INS set parameters", conjuntos, 0.08}};
  for (const auto& t : tipos) {
    SCOPED_TRACE(t.que);
    ASSERT_GT(t.m.z.size(), 100u);
    EXPECT_NEAR(t.m.dentro(1), 0.6827, t.banda);
    EXPECT_NEAR(t.m.dentro(2), 0.9545, t.banda / 2);
    EXPECT_NEAR(t.m.media_cuadrados(), 1, 4 * t.banda);
    EXPECT_LT(t.m.mayor(), 5.5);
    std::printf("[ %s ] %zu errors: %.3f within 1 sigma, %.3f within 2, mean square %.3f, largest %.2f\n", t.que,
                t.m.z.size(), t.m.dentro(1), t.m.dentro(2), t.m.media_cuadrados(), t.m.mayor());
  }
}

TEST(MotorVerdad, AutocalibracionRecuperaLaDistorsionEnUnaRejilla) {
  // As the reference's own check: radial terms 1-3 and general terms 1-2 of
  // form 1 span the planted radial and decentering distortion; GPS type 0.
  EspecAutocal e;
  e.ppx = e.ppy = true;
  e.tipo_radial = 1, e.radial = 0b111, e.forma = 1, e.general_a = 0b11, e.general_b = 0b11;
  const std::string d = simula_bloque("autocal", "--pasadas 4 --fotos 12 --tipo-gps 0 --tipo-ins 0 --autocal "
                                                 "--milimetros --sin-distorsion --apoyo-ponderado --semilla 11");
  const Bloque b = lee_bloque(d);
  OpcionesMotor o;
  o.autocal = e;
  ResultadoMotor n = ejecuta_motor(d, b, o);
  ASSERT_EQ(n.estado, kAjusteBien) << n.mensaje;
  ASSERT_TRUE(b.verdad.hay_autocal);
  const int k = e.parametros();
  ASSERT_EQ(n.valores.autocal.size(), size_t(k));
  ASSERT_EQ(n.cof_autocal.size(), size_t(k * k));
  e.radio = radio_normalizacion(b);
  const double s2 = b.sigma_foto * b.sigma_foto;
  double peor = 0;
  for (const auto& g : b.verdad.rejilla_autocal) {
    std::vector<double> J[2] = {std::vector<double>(size_t(k)), std::vector<double>(size_t(k))};
    double c[2] = {0, 0};
    for (int j = 0; j < k; ++j) {
      double col[2];
      columna_autocal(e, j, g[0] / e.radio, g[1] / e.radio, col);
      J[0][size_t(j)] = col[0], J[1][size_t(j)] = col[1];
      c[0] += col[0] * n.valores.autocal[size_t(j)], c[1] += col[1] * n.valores.autocal[size_t(j)];
    }
    for (int a = 0; a < 2; ++a) {
      double q = 0;
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) q += J[a][size_t(i)] * n.cof_autocal[size_t(i * k + j)] * J[a][size_t(j)];
      peor = std::max(peor, std::fabs(c[a] - g[2 + a]) / std::sqrt(s2 * q));
    }
  }
  EXPECT_LT(peor, 4.5) << "largest grid error over its precision";
}

TEST(MotorVerdad, FasesRobustasRechazanUnPorCientoDeErroresGroseros) {
  // Gross errors of 15 to 40 times the noise in 1 % of the measurements, in a
  // random direction; the photo coordinates robust (x and y weighted apart),
  // the other groups least squares.
  const std::string d = simula_bloque("groseros", "--pasadas 4 --fotos 10 --sin-gps --groseros 0.01 --apoyo-ponderado "
                                                  "--semilla 21");
  const Bloque b = lee_bloque(d);
  ASSERT_GT(b.verdad.groseros.size(), 10u);
  // Per planted measurement, its error in each photo coordinate in noise units
  // (pixels: x follows the columns, y the rows against them).
  std::map<std::pair<std::string, std::string>, std::array<double, 2>> plantados;
  const double ruido = b.trabajo.sigma_foto;
  for (size_t k = 0; k < b.verdad.groseros.size(); ++k)
    plantados[b.verdad.groseros[k]] = {b.verdad.error_grosero[k][0] / ruido, b.verdad.error_grosero[k][1] / ruido};
  for (uint8_t tipo : {1, 3}) {
    SCOPED_TRACE(int(tipo));
    OpcionesMotor o;
    o.estimador = tipo;
    o.peso[1] = o.peso[2] = o.peso[3] = 1;  // unit weight: least squares for control, GPS, INS
    ResultadoMotor n = ejecuta_motor(d, b, o);
    ASSERT_EQ(n.estado, kAjusteBien) << n.mensaje;
    ASSERT_EQ(n.w_foto.size(), 2 * n.obs.size());
    // A gross component (beyond 5 noise) that the block can see must end below
    // 0.1; good measurements keep their weights (but for the normal tail).
    // What the block can see: the studentised chain (type 1) divides by the
    // redundancy number, so every component whose number is above 0.1 (a
    // two-ray point hides what lies along its epipolar line); type 3 weighs
    // the residual itself, about the error times its redundancy number, so
    // only where that stays beyond 5 noise.
    int detectables = 0, rechazados = 0, buenos_rebajados = 0, buenos = 0;
    for (size_t k = 0; k < n.obs.size(); ++k) {
      auto it = plantados.find({b.fotos[size_t(n.obs[k][0])].nombre, b.puntos[size_t(n.obs[k][1])].nombre});
      for (int c = 0; c < 2; ++c) {
        const float w = n.w_foto[2 * k + c], r = n.r_foto[2 * k + c] * n.r_foto[2 * k + c];
        if (it == plantados.end()) {
          buenos_rebajados += w < 0.5f, ++buenos;
        } else if (std::fabs(it->second[c]) > 5 && r > 0.1f && (tipo == 1 || std::fabs(it->second[c]) * r > 5)) {
          ++detectables;
          rechazados += w < 0.1f;
        }
      }
    }
    EXPECT_GE(detectables, int(plantados.size()));
    EXPECT_GE(rechazados, detectables - (tipo == 1 ? 0 : 1)) << "visible gross components with a weight below 0.1";
    EXPECT_LT(buenos_rebajados, buenos / 25) << "good components down-weighted below 0.5";
    // What type 3 cannot see stays in the residuals: sigma0 a little above the noise.
    EXPECT_NEAR(n.sigma0 / b.sigma_foto, 1.0, tipo == 1 ? 0.1 : 0.3);
    std::printf("[ estimator %d ] %d of %d visible gross components rejected, %d of %d good ones below 0.5, "
                "sigma0 %.3f a-priori\n", tipo, rechazados, detectables, buenos_rebajados, buenos, n.sigma0 / b.sigma_foto);
  }
}

struct Limpieza : ::testing::Environment {
  void TearDown() override {
    std::error_code e;
    std::filesystem::remove_all(carpeta_simulaciones(), e);
  }
};
const auto* const kLimpieza = ::testing::AddGlobalTestEnvironment(new Limpieza);

}  // namespace
}  // namespace ajuste_ref
