// The adjustment's job keys reach the adjustment with the meaning and the
// units docs/formats/trabajo.md gives them, seen through the summary
// `belvane adjust` prints after the run (sigma0, redundancy, iterations):
// self-calibration terms and weighted control change the unknowns and the
// observations by exactly their count, the a-priori sigmas are read in their
// documented units (photo sigma in measurement units, GPS in terrain units,
// INS in the job's angle unit), the estimator and the run mode change the
// iterations; and values outside what a key accepts are refused naming it.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "programa_prueba.h"

using namespace prueba_programa;

namespace {

struct Resumen {
  bool hay = false;
  double sigma0 = 0, relativa = 0;
  long redundancia = 0, observaciones = 0, incognitas = 0, iteraciones = -1;
  std::string linea;
};

// The sample job in `c` with `lineas` in place of the job's lines of the same
// keys (or added).
void escribe_trabajo(const Carpeta& c, std::vector<std::string> lineas) {
  c.copia_bloque_de_ejemplo();
  std::string job = lee(c.de("bloque.ini"));
  for (const std::string& l : lineas) {
    const std::string clave = l.substr(0, l.find(' '));
    if (size_t p = job.find("\n" + clave + " ="); p != std::string::npos) job.erase(p + 1, job.find('\n', p + 1) - p);
    job += l + "\n";
  }
  c.escribe("bloque.ini", job);
}

// Runs the sample job so changed and reads the summary line.
Resumen corre(std::vector<std::string> lineas, Salida* salida = nullptr) {
  Carpeta c("claves_ajuste");
  lineas.push_back("ficheros = none");  // the summary is all these tests read
  escribe_trabajo(c, lineas);
  Salida s = ejecuta({"--lang", "en", "adjust", c.de("bloque.ini")});
  if (salida != nullptr) *salida = s;
  Resumen r;
  std::smatch m;
  static const std::regex kLinea(
      "Adjustment: sigma0 ([0-9.e+-]+) mm \\(([0-9.]+) of the a-priori photo sigma\\), redundancy (-?[0-9]+) "
      "\\(([0-9]+) observations - ([0-9]+) unknowns\\), (one solution, not applied|([0-9]+) iterations?)");
  if (std::regex_search(s.out, m, kLinea)) {
    r.hay = true;
    r.linea = m[0];
    r.sigma0 = std::stod(m[1]), r.relativa = std::stod(m[2]);
    r.redundancia = std::stol(m[3]), r.observaciones = std::stol(m[4]), r.incognitas = std::stol(m[5]);
    r.iteraciones = m[7].matched ? std::stol(m[7]) : 1;
  }
  EXPECT_EQ(s.estado, 0) << s.out << s.err;
  return r;
}

}  // namespace

TEST(ClavesAjuste, TheSummaryStatesTheAdjustment) {
  const Resumen r = corre({});
  ASSERT_TRUE(r.hay);
  // The sample block: noise of 0.3 pixels, a-priori 0.3 pixels of 9 um; every
  // group's noise matches its a-priori sigma in the documented unit (control
  // 1/2 cm, GPS 5 cm, INS 0.003/0.005 gon), so sigma0 is about the a-priori
  // photo sigma only when each sigma is read in its unit.
  EXPECT_NEAR(r.relativa, r.sigma0 / 0.0027, 0.002);
  EXPECT_GT(r.relativa, 0.85);
  EXPECT_LT(r.relativa, 1.2);
  EXPECT_EQ(r.redundancia, r.observaciones - r.incognitas);
  EXPECT_GT(r.redundancia, 0);
  EXPECT_GE(r.iteraciones, 1);
  EXPECT_LT(r.iteraciones, 20);  // converged, not stopped at the maximum
}

TEST(ClavesAjuste, SelfCalibrationTermsAndWeightedControlChangeTheCounts) {
  const Resumen base = corre({});
  ASSERT_TRUE(base.hay);
  struct Caso {
    std::vector<std::string> lineas;
    long observaciones, incognitas;  // more than the base run
  };
  const Caso casos[] = {
      {{"autocalibracion = si", "autocal_punto_principal = xy"}, 0, 2},
      {{"autocalibracion = si", "autocal_radial = r2", "autocal_terminos_radiales = 2, 3"}, 0, 2},
      {{"autocalibracion = si", "autocal_radial = r", "autocal_terminos_radiales = 2",
        "autocal_terminos_rotacionales = 2,3"}, 0, 3},
      {{"autocalibracion = si", "autocal_radial = r2", "autocal_forma_general = 1", "autocal_terminos_a = 1,12",
        "autocal_terminos_b = 5"}, 0, 3},
      // The sample's 8 control points, XYZ each: 24 observations and their 24 unknowns.
      {{"apoyo_ponderado = si"}, 24, 24},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.lineas.back());
    const Resumen r = corre(c.lineas);
    ASSERT_TRUE(r.hay);
    EXPECT_EQ(r.observaciones - base.observaciones, c.observaciones);
    EXPECT_EQ(r.incognitas - base.incognitas, c.incognitas);
    EXPECT_NEAR(r.relativa, base.relativa, 0.1 * base.relativa);  // the same block, much the same fit
  }
}

TEST(ClavesAjuste, SigmasAreReadInTheirUnits) {
  const Resumen base = corre({});
  ASSERT_TRUE(base.hay);
  // The photo sigma is in pixels (the camera's measurement unit): twice the
  // pixels, half the ratio; sigma0 itself is in photo millimetres either way.
  const Resumen foto = corre({"sigma_foto = 0.6"});
  ASSERT_TRUE(foto.hay);
  // (Not exactly half: the other groups' weights are relative to the photo sigma.)
  EXPECT_GT(foto.relativa, 0.45 * base.relativa);
  EXPECT_LT(foto.relativa, 0.7 * base.relativa);
  // GPS in metres: a tenth of the simulated 5 cm pins the centres to noisy
  // antennas, and the photo residuals grow (by about an eighth here).
  const Resumen gps = corre({"sigma_gps_planimetrico = 0.005", "sigma_gps_altimetrico = 0.005"});
  ASSERT_TRUE(gps.hay);
  EXPECT_GT(gps.relativa, 1.06 * base.relativa);
  // INS in the job's angle unit: the same sigmas in radians give the same adjustment.
  const Resumen rad = corre({"unidad_angular = rad", "sigma_ins_omega_phi = " + std::to_string(0.003 * M_PI / 200),
                             "sigma_ins_kappa = " + std::to_string(0.005 * M_PI / 200)});
  ASSERT_TRUE(rad.hay);
  EXPECT_NEAR(rad.sigma0, base.sigma0, 1e-3 * base.sigma0);
  const Resumen ins = corre({"sigma_ins_omega_phi = 0.0003", "sigma_ins_kappa = 0.0005"});
  ASSERT_TRUE(ins.hay);
  EXPECT_GT(ins.relativa, 1.06 * base.relativa);
  // Automatic sigmas are accepted and give an adjustment.
  const Resumen aut = corre({"sigma_apoyo_planimetrico = auto", "sigma_gps_altimetrico = auto", "sigma_ins_kappa = auto"});
  EXPECT_TRUE(aut.hay);
}

TEST(ClavesAjuste, EstimatorRunModeAndCaps) {
  const Resumen base = corre({});
  ASSERT_TRUE(base.hay);
  // A robust estimator adds its phases.
  const Resumen robusto = corre({"estimador = 3"});
  ASSERT_TRUE(robusto.hay);
  EXPECT_GT(robusto.iteraciones, base.iteraciones);
  // The fill-level caps reach the solver: capped or not, the sample block has the same optimum.
  const Resumen topes = corre({"tope_niveles_estructura = 0", "tope_niveles_factorizacion = 0", "tope_niveles_inversa = 0"});
  ASSERT_TRUE(topes.hay);
  EXPECT_NEAR(topes.sigma0, base.sigma0, 1e-3 * base.sigma0);
  // Run modes: 2 no adjustment, 3 the statistics of one solution, 4 one solution kept aside.
  Salida s;
  const Resumen m2 = corre({"modo = 2"}, &s);
  EXPECT_FALSE(m2.hay);
  EXPECT_NE(s.out.find("Adjustment: none (run mode 2), so no statistics"), std::string::npos) << s.out;
  const Resumen m3 = corre({"modo = 3"});
  ASSERT_TRUE(m3.hay);
  EXPECT_EQ(m3.iteraciones, 1);
  const Resumen m4 = corre({"modo = 4"}, &s);
  ASSERT_TRUE(m4.hay);
  EXPECT_NE(s.out.find("one solution, not applied"), std::string::npos) << s.out;
  EXPECT_GT(m4.sigma0, base.sigma0);  // the residuals of the split adjustment's values
}

TEST(ClavesAjuste, ValuesOutsideWhatAKeyAcceptsAreRefused) {
  const struct {
    std::vector<std::string> lineas;
    const char* en_error;
  } casos[] = {
      {{"tope_niveles_inversa = 255"}, "tope_niveles_inversa = 255"},
      {{"tope_niveles_estructura = -1"}, "tope_niveles_estructura = -1"},
      {{"estimador = robusto"}, "estimador = robusto"},
      {{"peso_gps = fuerte"}, "peso_gps = fuerte"},
      {{"densidad_foto = t"}, "densidad_foto = t"},
      {{"autocalibracion = si", "autocal_radial = r2", "autocal_terminos_radiales = 6"}, "autocal_terminos_radiales = 6"},
      {{"autocalibracion = si", "autocal_radial = r2", "autocal_terminos_radiales = 1,1"}, "autocal_terminos_radiales = 1,1"},
      {{"autocalibracion = si", "autocal_terminos_radiales = 1"}, "autocal_radial"},   // terms without their kind
      {{"autocal_punto_principal = xy"}, "autocalibracion"},                          // parameters without self-calibration
      {{"autocalibracion = si", "autocal_radial = r2", "autocal_terminos_a = 13"}, "autocal_terminos_a = 13"},
      {{"autocalibracion = si", "autocal_radial = r2", "autocal_terminos_a = 2"}, "autocal_forma_general"},
      {{"epocas_navegacion = algunas"}, "epocas_navegacion = algunas"},
      {{"niveles_residuos = 2, 1"}, "niveles_residuos = 2, 1"},
      {{"sigma_ins_kappa = 0"}, "sigma_ins_kappa = 0"},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.en_error);
    Carpeta c("claves_malas");
    escribe_trabajo(c, k.lineas);
    const Salida s = ejecuta({"adjust", c.de("bloque.ini")});
    EXPECT_EQ(s.estado, 64);
    EXPECT_NE(s.err.find(k.en_error), std::string::npos) << s.err;
    EXPECT_EQ(s.out, "");  // no run, no summary
  }
}
