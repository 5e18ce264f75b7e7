// The compact camera: K0..K4 against the two distortion models it condenses
// (evaluated independently: the camera layer's Brown terms, the
// self-calibration's radial sum), the cases it cannot hold, the "[CAMERA_1]"
// file for each orientation code of the inertial unit, and the compact files
// read back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>

#include "BVcrt.h"
#include "autocalibracion/coeficientes_autocalibracion.h"
#include "bloque_sintetico.h"
#include "distorsion.h"
#include "ejecucion.h"
#include "resultados/camara_compacta.h"

using namespace blockadj;
namespace fs = std::filesystem;

namespace {

// Sums k[i] * r^(2i + 1) by multiplying the power by r squared at each step: for r = 2 the factors
// are 2, 8, 32, 128 and 512.
double dr_compacta(const CamaraCompacta& k, double r) {
  double s = 0, p = r;
  for (int i = 0; i < 5; ++i, p *= r * r) s += k.k[i] * p;
  return s;
}

TEST(CamaraCompacta, BrownTermsBecomeOddPowers) {
  Camara c{};
  c.marcas = kCamaraRadial;
  c.autocalibracion.radio = 60;
  // Three bits for three terms; the mask and the coefficients in k have to agree.
  c.autocalibracion.mascaras[0] = 7;
  float k[16] = {-2.0e-4f, 5.0e-5f, -1.0e-6f};
  c.terminos[0] = k;
  CamaraCompacta out;
  ASSERT_EQ(interna_kpb___Belvane(&c, &out, 0), 0);
  // 80 lies outside the radius of 60, so the agreement is also checked where the polynomial
  // extrapolates.
  for (double r : {5.0, 30.0, 59.0, 80.0}) {
    // On the x axis the radial correction is dx itself, which allows a direct comparison with the
    // compact sum.
    const double xy[2] = {r, 0};
    CorreccionDistorsion d = calcula_distorsion(xy, &c);  // the camera layer's own evaluation
    EXPECT_NEAR(dr_compacta(out, r), d.dx, 1e-6 * std::fabs(d.dx) + 1e-12) << r;
  }
  // Decentering has no compact form.
  c.marcas |= kCamaraDescentrado;
  float p[16] = {1e-6f, 0};
  c.terminos[1] = p;
  EXPECT_EQ(interna_kpb___Belvane(&c, &out, 0), kSinCompacta);
}

TEST(CamaraCompacta, SelfCalibrationRadialBasisBecomesOddPowers) {
  Camara c{};
  c.marcas = 0x08;
  c.autocalibracion.radio = 57.5f;
  c.autocalibracion.tipo_radial = 1;
  // Bits 1 to 4 select t[1] to t[4]; the unselected t[0] is zero.
  c.autocalibracion.mascaras[0] = 0b11110;
  float t[16] = {0, -3.0e-4f, 2.0e-5f, 4.0e-6f, -1.0e-6f};
  c.terminos[0] = t;
  CamaraCompacta out;
  ASSERT_EQ(interna_kpb___Belvane(&c, &out, 0), 0);
  for (double r : {3.0, 20.0, 45.0, 57.5}) {
    // Evaluates from left to right as (r / 57.5) squared: for r = 57.5 it is 1, and for r = 20
    // about 0.121.
    double rho2 = r / 57.5 * r / 57.5;
    // The self-calibration's correction along the radius: (r / R) sum of the basis terms at rho^2.
    double esperado = r / 57.5 * suma_correccion_radial(1, 0b11110, t, static_cast<float>(rho2));
    EXPECT_NEAR(dr_compacta(out, r), esperado, 1e-5 * std::fabs(esperado) + 1e-10) << r;
  }
  // A basis in r, radial-rotational or general terms: no compact form.
  c.autocalibracion.tipo_radial = 2;
  EXPECT_EQ(interna_kpb___Belvane(&c, &out, 0), kSinCompacta);
  // Goes back to the basis accepted above, so that the next refusal is due to flag 0x10 alone.
  c.autocalibracion.tipo_radial = 1;
  c.marcas |= 0x10;
  EXPECT_EQ(interna_kpb___Belvane(&c, &out, 0), kSinCompacta);
}

// Temporary folder that lives as long as the object. The process number keeps parallel test runs
// apart, and the destructor also clears the folder when an ASSERT leaves the test early.
struct Carpeta {
  fs::path p = fs::temp_directory_path() / ("compacta_" + std::to_string(::getpid()));
  Carpeta() { fs::create_directories(p); }
  ~Carpeta() { fs::remove_all(p); }
};

std::string lee(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Widens character by character, which is correct for ASCII paths but does not decode UTF-8.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(CamaraCompacta, CameraBlockFileForEachOrientationCode) {
  Carpeta d;
  CamaraCompacta k{};
  k.c = 153.124;
  k.xp = 0.012;
  k.yp = -0.034;
  k.semi_ancho = 3800;
  k.semi_alto = 2850;
  k.inc = 0.009;
  k.k[1] = -2.5e-8f;
  const double angulos[3] = {0.01, -0.02, 0.03};
  struct Caso { int32_t codigo; const char* xpp; const char* ypp; const char* orientacion; };
  // The principal point turns with the code. From (0.012, -0.034), code -1 gives (y, -x) =
  // (-0.034, -0.012), code 1 gives (-y, x) = (0.034, 0.012), and code 2 changes both signs. Code
  // 16 leaves the point as it is and writes neither angles nor orientation.
  const Caso casos[] = {
      {16, "+0.012", "-0.034", nullptr}, {0, "+0.012", "-0.034", "+0"},  {-1, "-0.034", "-0.012", "-90"},
      {2, "-0.012", "+0.034", "+180"},   {1, "+0.034", "+0.012", "+90"},
  };
  for (const Caso& c : casos) {
    std::u16string ruta = u16((d.p / "b_int.ini").string());
    ASSERT_EQ(escribe_int_ini(ruta.c_str(), k, kCamaraMedida, c.codigo, angulos), 0);
    std::string t = lee(d.p / "b_int.ini");
    SCOPED_TRACE(t);
    // rfind with position 0 can match at the start alone, so this tests the head of the file. The
    // pixel counts are twice the half sizes: 2 * 3800 = 7600.
    EXPECT_EQ(t.rfind("[CAMERA_1]                 ; offset values IMU => Camera | Camera parameter\n"
                      "INC         = 0.009\nXPIX        = 7600\nYPIX        = 5700\nFOC          = 153.124\n",
                      0),
              0u);
    EXPECT_NE(t.find(std::string("XPP          = ") + c.xpp + "\nYPP          = " + c.ypp + "\n"), std::string::npos);
    // k[0] and k[4] are zero here and get no line, while K2 and K3 are written as +0 although they
    // are zero too.
    EXPECT_EQ(t.find("K0 "), std::string::npos);
    EXPECT_EQ(t.find("K4 "), std::string::npos);
    EXPECT_NE(t.find("K1          = -2.5e-08\nK2          = +0\nK3          = +0\n"), std::string::npos);
    if (c.orientacion == nullptr) {
      EXPECT_EQ(t.find("ROLL"), std::string::npos);
    } else {
      // The angles are exchanged and converted to degrees: ROLL comes from angulos[1] (-0.02 rad
      // is -1.14592), PITCH from angulos[0], and HEAD from angulos[2] with its sign changed.
      EXPECT_NE(t.find("ROLL        = -1.14592 \t;degrees\nPITCH       = +0.572958\nHEAD      = -1.71887\n"),
                std::string::npos);
      EXPECT_NE(t.find(std::string("ORIENTATION = ") + c.orientacion + "\n"), std::string::npos);
    }
  }
}

TEST(CamaraCompacta, OrientationCodeFromTheMounting) {
  // A mounting of a quarter turn about the image z axis gives code -1 (ORIENTATION -90).
  EstadoAjuste& e = estado_modulo();
  // The state is shared by the whole module, so it is reset before use to drop what an earlier
  // test left in it.
  e = EstadoAjuste{};
  prueba::BloqueSintetico b;
  // Copies pointers and not the block, so b must outlive the calls; in return, the mountings
  // written into b.sets below are seen without another assignment.
  e.informe = b.v;
  e.argumentos.ins_unico = 1;
  double a[3];
  for (const auto& [kappa, esperado] : {std::pair{0.0, 0}, std::pair{std::numbers::pi / 2, -1},
                                        std::pair{std::numbers::pi, 2}, std::pair{-std::numbers::pi / 2, 1}}) {
    // The extra 0.01 rad must survive as the remainder: for pi / 2 + 0.01 the code takes the
    // quarter turn and a[2] keeps 0.01.
    prueba::rotacion(0.002, -0.001, kappa + 0.01, b.sets[0].montaje);
    EXPECT_EQ(codigo_orientacion_ins(e, a), esperado) << kappa;
    // The remainder: kappa less the removed turn (omega and phi of 2e-3 rad couple into it
    // by their product, about 2e-6 rad, once the axes are exchanged).
    constexpr double kAcoplamiento = 1e-5;
    EXPECT_NEAR(a[2], 0.01, kAcoplamiento);
  }
  // Without a single INS set there is no common mounting to classify, and the result is 16, the
  // code for which the camera block omits the orientation.
  e.argumentos.ins_unico = 0;
  EXPECT_EQ(codigo_orientacion_ins(e, a), 16);
}

TEST(CamaraCompacta, CompactFilesReadBack) {
  Carpeta d;
  CamaraCompacta k{};
  k.c = 153.1234567;
  k.xp = 0.0123;
  k.yp = -0.0456;
  k.semi_ancho = 3800.5;
  k.semi_alto = 2850.25;
  k.inc = 0.0045;
  const float ks[5] = {1.5e-5f, -2.5e-8f, 3.25e-12f, 0, -1e-18f};
  std::copy(ks, ks + 5, k.k);
  for (bool estereo : {false, true}) {
    fs::path f = d.p / (estereo ? "b_int.cam" : "b_int.cmr");
    std::u16string ruta = u16(f.string());
    ASSERT_EQ(estereo ? escribe_ficheroint_Vexo(ruta.c_str(), &k, 0, 0) : escribe_ficheroint_cmr(ruta.c_str(), &k, 0, 0),
              0);
    // An independent reader: key, then numbers.
    std::map<std::string, std::vector<double>> v;
    std::istringstream in(lee(f));
    std::string linea;
    while (std::getline(in, linea)) {
      std::istringstream l(linea);
      std::string clave;
      l >> clave;
      double x;
      while (l >> x) v[clave].push_back(x);
    }
    const auto& c = v[estereo ? "FOCAL_LENGTH" : "c"];
    const auto& pp = v[estereo ? "PRINCIPAL_POINT" : "pp"];
    const auto& kk = v[estereo ? "RADIAL" : "k"];
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(pp.size(), 2u);
    ASSERT_EQ(kk.size(), 5u);
    EXPECT_NEAR(c[0], k.c, 1e-6);
    EXPECT_NEAR(pp[0], k.xp, 1e-12);
    EXPECT_NEAR(pp[1], k.yp, 1e-12);
    // Exact equality after the cast to float requires the files to carry enough digits to restore
    // each coefficient, down to -1e-18.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<float>(kk[i]), k.k[i]) << i;
    if (estereo) {
      ASSERT_EQ(v["SENSOR"].size(), 3u);
      // The stereo file holds the full width, 2 * 3800.5 = 7601, whereas the other one keeps the
      // half size.
      EXPECT_EQ(v["SENSOR"][0], 7601.0);
    } else {
      EXPECT_EQ(v["semi"][1], 2850.25);
      EXPECT_EQ(v["inc"][0], 0.0045);
    }
  }
}

}  // namespace
