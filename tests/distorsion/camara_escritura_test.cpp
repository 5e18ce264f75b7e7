// The camera file writer against the camera reader: a camera file's camera
// (relation, area, K and P terms) and a self-calibration's increment camera
// (its own model) are written and read back to the same record; the reader
// refuses a file that mixes the two models; a failed write reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BVcrt.h"
#include "buffer_mensaje.h"
#include "distorsion.h"

namespace fs = std::filesystem;

namespace {

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Carpeta {
  fs::path p = fs::temp_directory_path() / ("camara_escritura_" + std::to_string(::getpid()));
  Carpeta() { fs::create_directories(p); }
  ~Carpeta() { fs::remove_all(p); }
};

void pon(Camara& c, size_t off, double v) { std::memcpy(reinterpret_cast<uint8_t*>(&c) + off, &v, 8); }

void libera(Camara& c) {
  bv_free(c.area);
  for (float* t : c.terminos) bv_free(t);
}

// Fields that must come back: the relation and the terms exactly, c and pp to the written decimals.
void compara(const Camara& a, const Camara& b, double tol_c, double tol_pp) {
  EXPECT_EQ(a.marcas, b.marcas);
  EXPECT_NEAR(a.c, b.c, tol_c);
  EXPECT_NEAR(a.xp, b.xp, tol_pp);
  EXPECT_NEAR(a.yp, b.yp, tol_pp);
  if (a.marcas & kCamaraMedida) {
    RelacionMedida ra = relacion_medida(a), rb = relacion_medida(b);
    EXPECT_EQ(ra.x0, rb.x0);
    EXPECT_EQ(ra.y0, rb.y0);
    EXPECT_EQ(ra.a, rb.a);
    EXPECT_EQ(ra.b, rb.b);
    EXPECT_EQ(ra.c, rb.c);
    EXPECT_EQ(ra.d, rb.d);
  }
  if (a.marcas & kCamaraArea) {
    ASSERT_NE(b.area, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.area[i].valor, b.area[i].valor) << i;
    EXPECT_EQ(b.area[4].clave, 0u);
  }
  EXPECT_EQ(a.autocalibracion.radio, b.autocalibracion.radio);
  EXPECT_EQ(a.autocalibracion.tipo_radial, b.autocalibracion.tipo_radial);
  EXPECT_EQ(a.autocalibracion.forma_general, b.autocalibracion.forma_general);
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(a.autocalibracion.mascaras[m], b.autocalibracion.mascaras[m]) << m;
    if (a.terminos[m] == nullptr) {
      EXPECT_EQ(b.terminos[m], nullptr);
      continue;
    }
    ASSERT_NE(b.terminos[m], nullptr);
    for (uint32_t k = 0; k < kTerminosPorArray; ++k) EXPECT_EQ(a.terminos[m][k], b.terminos[m][k]) << m << " " << k;
  }
}

TEST(EscribeFicheroint, CameraFileCameraRoundTrip) {
  Carpeta d;
  Camara c{};
  c.marcas = kCamaraMedida | kCamaraArea | kCamaraRadial | kCamaraDescentrado;
  c.c = 153.12345678;
  c.xp = 0.0021;
  c.yp = -0.0043;
  pon(c, 0x10, -34.2);
  pon(c, 0x18, 25.65);
  pon(c, 0x20, 0.009);
  c.escala1 = 1.0 / 3.0;
  pon(c, 0x30, 0);
  c.escala2 = -0.009;
  EntradaAreaCamara area[5] = {{1, 0.125f, {}}, {2, 7600.5f, {}}, {3, 1.0f / 3, {}}, {4, 5700.25f, {}}, {0, 0, {}}};
  c.area = area;
  c.autocalibracion.radio = 61.75f;
  c.autocalibracion.mascaras[0] = 3;
  c.autocalibracion.mascaras[1] = 3;
  float k[16] = {-2.0e-4f, 5.0e-5f}, p[16] = {3.0e-6f, -2.123456e-6f};
  c.terminos[0] = k;
  c.terminos[1] = p;
  std::u16string ruta = u16((d.p / "camara_ajs.int").string());
  ASSERT_EQ(escribe_ficheroint(ruta.c_str(), &c, 6, 4, nullptr, 0), 0);
  Camara leida{};
  char16_t buffer[kCapacidadMensaje] = {};
  ASSERT_EQ(lee_ficheroint_bfpp(ruta.c_str(), kTipoCamaraTexto, &leida, 1, 0, buffer, 1), 0) << (char*)buffer;
  compara(c, leida, 0.5e-4, 0.5e-6);
  libera(leida);
}

// A radius given without any term is still part of the camera (fuzzer find):
// the copy must carry it, or it reads back as a different camera.
TEST(EscribeFicheroint, RadiusWithoutTermsRoundTrips) {
  Carpeta d;
  Camara c{};
  c.c = 100.0;
  c.autocalibracion.radio = 6.0f;
  std::u16string ruta = u16((d.p / "camara_radio.int").string());
  ASSERT_EQ(escribe_ficheroint(ruta.c_str(), &c, 6, 4, nullptr, 0), 0);
  Camara leida{};
  char16_t buffer[kCapacidadMensaje] = {};
  ASSERT_EQ(lee_ficheroint_bfpp(ruta.c_str(), kTipoCamaraTexto, &leida, 1, 0, buffer, 1), 0) << (char*)buffer;
  compara(c, leida, 0.5e-4, 0.5e-6);
  libera(leida);
}

TEST(EscribeFicheroint, SelfCalibrationCameraRoundTrip) {
  Carpeta d;
  Camara c{};
  c.marcas = kCamaraArea | kCamaraPuntoAjustado | 0x08u | 0x20u | 0x40u;
  c.c = 152.9876;
  c.xp = -0.0041;
  EntradaAreaCamara area[5] = {{1, -90.25f, {}}, {2, 90.5f, {}}, {3, -60.0f, {}}, {4, 61.0f, {}}, {0, 0, {}}};
  c.area = area;
  c.autocalibracion.radio = 57.5f;
  c.autocalibracion.tipo_radial = 1;
  c.autocalibracion.forma_general = 2;
  c.autocalibracion.mascaras[0] = 0b1010;
  c.autocalibracion.mascaras[2] = 0b100000000001;
  c.autocalibracion.mascaras[3] = 0b10;
  float t0[16] = {0, -2.5e-5f, 0, 3.0e-7f}, t2[16] = {1.5e-6f}, t3[16] = {0, 0.0f};
  t2[11] = -7.25e-9f;
  c.terminos[0] = t0;
  c.terminos[2] = t2;
  c.terminos[3] = t3;  // a set bit whose coefficient came out 0 keeps its bit
  std::u16string ruta = u16((d.p / "bloque_dif.int").string());
  ASSERT_EQ(escribe_ficheroint(ruta.c_str(), &c, 5, 5, nullptr, 0), 0);
  Camara leida{};
  char16_t buffer[kCapacidadMensaje] = {};
  ASSERT_EQ(lee_ficheroint_bfpp(ruta.c_str(), kTipoCamaraTexto, &leida, 1, 0, buffer, 1), 0);
  compara(c, leida, 0.5e-5, 0.5e-5);
  libera(leida);
}

TEST(EscribeFicheroint, OneModelPerCameraAndAFailedWrite) {
  Carpeta d;
  const struct { const char* texto; } malos[] = {
      {"c 150\nradio 50\nk 1e-4\nautocal 50 1 0\nt0 1 1e-5\n"},  // both models
      {"c 150\nt0 1 1e-5\n"},                                    // terms without their model
      {"c 150\nautocal 50 3 0\n"},                               // unknown radial kind
      {"c 150\nautocal 50 1 0\nt0 3 1e-5\n"},                    // two bits, one value
      {"c 150\nautocal 50 1 0\nt1 0 \n"},                        // an empty mask
      {"c 150\nradio 60\nk -2e-4 5e114\n"},                      // a term beyond single precision
      {"c 150\narea 0 1e39 0 10\n"},                             // an area beyond single precision
  };
  for (const auto& m : malos) {
    fs::path f = d.p / "malo.int";
    std::ofstream(f) << m.texto;
    std::u16string ruta = u16(f.string());
    Camara c{};
    char16_t buffer[kCapacidadMensaje] = {};
    EXPECT_EQ(lee_ficheroint_bfpp(ruta.c_str(), kTipoCamaraTexto, &c, 1, 0, buffer, 1), 3) << m.texto;
    EXPECT_NE(buffer[0], 0);
  }
  // A folder where the file should go: a non-zero outcome and a text about the file.
  fs::create_directory(d.p / "carpeta.int");
  std::u16string ruta = u16((d.p / "carpeta.int").string());
  Camara c{};
  c.c = 150;
  char16_t buffer[kCapacidadMensaje] = {};
  EXPECT_NE(escribe_ficheroint(ruta.c_str(), &c, 3, 3, buffer, 1), 0);
  EXPECT_NE(buffer[0], 0);
}

}  // namespace

namespace {

TEST(CombinaInternas, OneModelAndThePrincipalPointMoved) {
  float k[16] = {-2e-4f}, b[16] = {0, 3e-5f};
  EntradaAreaCamara area[5] = {{1, 0, {}}, {2, 100, {}}, {3, 0, {}}, {4, 80, {}}, {0, 0, {}}};
  Camara fichero{};
  fichero.marcas = kCamaraMedida | kCamaraArea;
  fichero.c = 153.0;
  fichero.xp = 0.01;
  fichero.yp = -0.02;
  fichero.area = area;
  Camara inc{};
  inc.marcas = kCamaraArea | kCamaraPuntoAjustado | 0x08u;
  inc.c = 153.0123;
  inc.xp = 0.001;
  inc.yp = 0.002;
  inc.autocalibracion.radio = 50;
  inc.autocalibracion.tipo_radial = 1;
  inc.autocalibracion.mascaras[0] = 2;
  inc.terminos[0] = b;
  // Without terms in the camera file, the final camera takes the increment's model;
  // its principal point is the moved one, no increment.
  Camara f{};
  ASSERT_EQ(combina_internas(&fichero, &inc, &f), 0);
  EXPECT_EQ(f.marcas, kCamaraMedida | kCamaraArea | 0x08u);
  EXPECT_EQ(f.c, 153.0123);
  EXPECT_DOUBLE_EQ(f.xp, 0.011);
  EXPECT_DOUBLE_EQ(f.yp, -0.018);
  EXPECT_EQ(f.autocalibracion.tipo_radial, 1);
  ASSERT_NE(f.terminos[0], nullptr);
  EXPECT_NE(f.terminos[0], b);  // a copy of its own
  EXPECT_EQ(f.terminos[0][1], 3e-5f);
  ASSERT_NE(f.area, nullptr);
  EXPECT_EQ(f.area[3].valor, 80.0f);  // the calibrated area of the camera file
  libera(f);
  // Both with terms: the camera file's model stays, and the result says so.
  fichero.marcas |= kCamaraRadial;
  fichero.autocalibracion.radio = 60;
  fichero.autocalibracion.mascaras[0] = 1;
  fichero.terminos[0] = k;
  ASSERT_EQ(combina_internas(&fichero, &inc, &f), kCombinacionDosModelos);
  EXPECT_EQ(f.autocalibracion.tipo_radial, kModeloFichero);
  EXPECT_EQ(f.terminos[0][0], -2e-4f);
  libera(f);
  // Every allocation failed in turn: -2 and nothing left allocated.
  for (uint64_t n = 1;; ++n) {
    bvcrt_falla_asignacion(n, 0);
    Camara g{};
    int32_t r = combina_internas(&fichero, &inc, &g);
    bvcrt_falla_asignacion(0, 0);
    if (r != -2) {
      EXPECT_EQ(r, kCombinacionDosModelos);
      libera(g);
      break;
    }
    EXPECT_EQ(g.area, nullptr);
    for (float* t : g.terminos) EXPECT_EQ(t, nullptr);
  }
}

TEST(CombinaInternas, TheSameSelfCalibrationModelSumsItsTerms) {
  // A camera file of an earlier run (radial terms 2 and 3, radial-rotational 1)
  // and a new increment of the same model (radial 1 and 2, general terms of no array).
  float r_fichero[16] = {0, 4e-3f, -2e-3f}, g_fichero[16] = {1e-4f}, r_inc[16] = {5e-6f, -1e-5f};
  Camara fichero{};
  fichero.marcas = kCamaraMedida | 0x08u | 0x10u;
  fichero.c = 100.0;
  fichero.autocalibracion.radio = 60;
  fichero.autocalibracion.tipo_radial = 1;
  fichero.autocalibracion.mascaras[0] = 6;
  fichero.autocalibracion.mascaras[1] = 1;
  fichero.terminos[0] = r_fichero;
  fichero.terminos[1] = g_fichero;
  Camara inc{};
  inc.marcas = kCamaraArea | 0x08u;
  inc.c = 100.01;
  inc.autocalibracion = fichero.autocalibracion;
  inc.autocalibracion.mascaras[0] = 3;
  inc.autocalibracion.mascaras[1] = 0;
  inc.terminos[0] = r_inc;
  Camara f{};
  ASSERT_EQ(combina_internas(&fichero, &inc, &f), 0);
  EXPECT_EQ(f.marcas, kCamaraMedida | 0x08u | 0x10u);
  EXPECT_EQ(f.autocalibracion.mascaras[0], 7u);
  EXPECT_EQ(f.autocalibracion.mascaras[1], 1u);
  ASSERT_NE(f.terminos[0], nullptr);
  ASSERT_NE(f.terminos[1], nullptr);
  EXPECT_EQ(f.terminos[0][0], 5e-6f);
  EXPECT_EQ(f.terminos[0][1], 4e-3f + -1e-5f);
  EXPECT_EQ(f.terminos[0][2], -2e-3f);
  EXPECT_EQ(f.terminos[1][0], 1e-4f);
  libera(f);
  // Another radius (or kind, or form): no sum, the camera file's model stays.
  inc.autocalibracion.radio = 61;
  ASSERT_EQ(combina_internas(&fichero, &inc, &f), kCombinacionDosModelos);
  EXPECT_EQ(f.autocalibracion.mascaras[0], 6u);
  EXPECT_EQ(f.terminos[0][1], 4e-3f);
  libera(f);
}

}  // namespace
