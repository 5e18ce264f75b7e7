// The camera layer: camera files broken one way each, the record a valid file
// gives, and the conversion checked against the forward model (a point
// distorted by the model and converted back lands where it started).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "buffer_mensaje.h"
#include "distorsion.h"
#include "ficheros_prueba.h"

using namespace prueba;

namespace {

// Reads a file on construction and keeps the outcome, the record and the message together for the
// checks. The destructor releases the area and the term arrays the reader allocated, so an early
// return from a failed ASSERT leaks nothing. A copy would hold the same pointers and free them
// twice: keep each one as a single local.
struct Lectura {
  Camara cam{};
  int32_t r = 0;
  char16_t buffer[kCapacidadMensaje] = {};
  // With idioma 1 the message is in English, as the tables below expect; with 0 it is in Spanish.
  Lectura(const std::u16string& ruta, int32_t tipo = 0, int32_t idioma = 1) {
    r = lee_ficheroint_bfpp(ruta.c_str(), tipo, &cam, 1, 0, buffer, idioma);
  }
  ~Lectura() {
    bv_free(cam.area);
    for (float* t : cam.terminos) bv_free(t);
  }
  std::string texto() const { return u8(buffer); }
};

// Corrections are float: their rounding bounds the round trip (mm).
constexpr double kToleranciaFoto = 1e-6;

}  // namespace

TEST(CamaraFichero, BrokenFiles) {
  struct Caso {
    const char* contenido;
    int32_t tipo, resultado;
    const char* texto;
  };
  // Outcome 3 is for faulty content and names the line, 2 for a kind the reader does not take,
  // where the file itself is good and no line is named. The singular relation has 1 * 4 - 2 * 2 =
  // 0. Both medida and pixel define the relation, so pixel after medida counts as a repetition.
  // The area is wrong because its first pair runs from 5 down to 1.
  const Caso casos[] = {
      {"pp 0 0\n", 0, 3, "c.int, line 1: the principal distance is missing"},
      {"c 100\nc 101\n", 0, 3, "c.int, line 2: repeated key 'c'"},
      {"c 100\nmedida 0 0 1 2 2 4\n", 0, 3,
       "c.int, line 2: the relation between measurements and photo coordinates is singular"},
      {"c 100\nmedida 0 0 1 0 0 1\npixel 0.01 100 100\n", 0, 3, "c.int, line 3: repeated key 'pixel'"},
      {"c 100\nk 1e-4\n", 0, 3, "c.int, line 2: distortion terms need the normalising radius (radio)"},
      {"c 100\narea 5 1 0 1\n", 0, 3, "c.int, line 2: invalid calibrated area"},
      {"c 100\nk 1 2 3 4\n", 0, 3, "c.int, line 2: too many values '4'"},
      {"c 100\nfoco 3\n", 0, 3, "c.int, line 2: unknown key 'foco'"},
      {"c 0\n", 0, 3, "c.int, line 1: invalid value '0'"},
      {"c 100\n", 1, 2, "c.int: format code, kind or option not available (1)"},
  };
  Carpeta d("rotos");
  for (const Caso& c : casos) {
    Lectura l(u16(d.escribe("c.int", c.contenido)), c.tipo);
    EXPECT_EQ(l.r, c.resultado) << c.contenido;
    EXPECT_EQ(l.texto(), c.texto);
    // A refused file hands back no arrays, also when good lines came before the faulty one.
    EXPECT_EQ(l.cam.area, nullptr);
    EXPECT_EQ(l.cam.terminos[0], nullptr);
  }
  // A file that cannot be opened gives outcome 1, and its message carries the whole path instead
  // of the bare name.
  Lectura falta(u16(d.ruta("no.int")), 0, 0);
  EXPECT_EQ(falta.r, 1);
  EXPECT_EQ(falta.texto(), "No se puede abrir o leer el fichero '" + d.ruta("no.int") + "'");
}

TEST(CamaraFichero, ValidFileGivesTheRecord) {
  Carpeta d("valida");
  Lectura l(u16(d.escribe("c.int", "-camara\nc 100.5\npp 0.004 -0.006\npixel 0.009 11000 7500\n"
                                   "area 0 11000 0 7500\nradio 60\nk -2e-4 5e-5\np 3e-6 -2e-6\n")));
  ASSERT_EQ(l.r, 0) << l.texto();
  const Camara& c = l.cam;
  EXPECT_EQ(c.c, 100.5);
  EXPECT_EQ(c.xp, 0.004);
  EXPECT_EQ(c.marcas, kCamaraMedida | kCamaraArea | kCamaraRadial | kCamaraDescentrado);
  EXPECT_EQ(c.escala1, 0.0);     // b
  EXPECT_EQ(c.escala2, -0.009);  // d: the measurement unit is |d| = 0.009 mm
  // pixel puts the origin at the image centre: x0 = -0.009 * 11000 / 2 = -49.5 and y0 = 0.009 *
  // 7500 / 2 = 33.75, positive because d is negative. The principal point stays out of the
  // relation.
  RelacionMedida r = relacion_medida(c);
  EXPECT_DOUBLE_EQ(r.x0, -49.5);
  EXPECT_DOUBLE_EQ(r.y0, 33.75);
  ASSERT_NE(c.area, nullptr);
  // The area is a list of keyed limits in measurement units, closed by key 0; key 2 holds the
  // upper x limit.
  EXPECT_EQ(c.area[1].clave, 2u);
  EXPECT_EQ(c.area[1].valor, 11000.0f);
  EXPECT_EQ(c.area[4].clave, 0u);
  EXPECT_EQ(c.autocalibracion.radio, 60.0f);
  // One bit per term given: two k values set bits 0 and 1, hence 3.
  EXPECT_EQ(c.autocalibracion.mascaras[0], 3u);
  EXPECT_EQ(c.terminos[0][1], 5e-5f);
  EXPECT_EQ(c.terminos[1][0], 3e-6f);
}

TEST(Distorsion, ZeroAtThePrincipalPointAndRadialAlongTheRadius) {
  Carpeta d("radial");
  Lectura l(u16(d.escribe("c.int", "c 100\nradio 50\nk 1e-3 -2e-4 1e-5\n")));
  ASSERT_EQ(l.r, 0);
  const double cero[2] = {0, 0};
  CorreccionDistorsion z = calcula_distorsion(cero, &l.cam);
  EXPECT_EQ(z.dx, 0.0f);
  EXPECT_EQ(z.dy, 0.0f);
  const double p[2] = {30, -40};  // r = 50 = the radius: r2 = 1, correction = R (K1 + K2 + K3) (u, v)
  CorreccionDistorsion c = calcula_distorsion(p, &l.cam);
  // k = 8.1e-4, so the expected correction is (0.0243, -0.0324).
  double k = 1e-3 - 2e-4 + 1e-5;
  EXPECT_NEAR(c.dx, 50 * k * 0.6, 1e-7);
  EXPECT_NEAR(c.dy, 50 * k * -0.8, 1e-7);
  // A shallow copy: it shares the term arrays with l, which alone frees them.
  Camara sin = l.cam;
  sin.marcas &= ~kCamaraTerminos;  // terms switched off by the camera check
  CorreccionDistorsion n = calcula_distorsion(p, &sin);
  EXPECT_EQ(n.dx, 0.0f);
}

TEST(Distorsion, ConversionUndoesTheForwardModel) {
  Carpeta d("ida");
  Lectura l(u16(d.escribe("c.int", "c 100\npp 0.01 -0.02\npixel 0.009 11000 7500\nradio 60\n"
                                   "k -2e-4 5e-5 1e-6\np 3e-6 -2e-6\n")));
  ASSERT_EQ(l.r, 0);
  RelacionMedida r = relacion_medida(l.cam);
  const double verdad[][2] = {{0, 0}, {10, 5}, {-40, 30}, {45, -30}, {-20, -33}};
  ObservacionImagen obs[5] = {};
  for (int i = 0; i < 5; ++i) {
    // Forward: measured photo coordinate m = truth + correction(m) (fixed point), then pixels.
    double m[2] = {verdad[i][0], verdad[i][1]};
    // The correction is a function of the distorted point, which is what is being sought, so it is
    // iterated from the true point. The corrections are tiny against the coordinates and 30 rounds
    // are ample.
    for (int it = 0; it < 30; ++it) {
      CorreccionDistorsion c = calcula_distorsion(m, &l.cam);
      m[0] = verdad[i][0] + c.dx;
      m[1] = verdad[i][1] + c.dy;
    }
    // The relation yields coordinates before the principal point is taken off, so it is added back
    // here.
    double x = m[0] + l.cam.xp, y = m[1] + l.cam.yp;
    obs[i].x = (x - r.x0) / r.a;  // pixel relation: b = c = 0
    obs[i].y = (y - r.y0) / r.d;
    obs[i].tipo = 3;
  }
  Fotograma f{};
  f.observaciones = obs;
  f.n_observaciones = 5;
  // Converts in place: the pixels in obs are overwritten with photo coordinates.
  medida_a_fotocoord_Foto(&f, &l.cam);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(obs[i].x, verdad[i][0], kToleranciaFoto) << i;
    EXPECT_NEAR(obs[i].y, verdad[i][1], kToleranciaFoto) << i;
  }
}
