// Tests of the self-calibration model of a run: the set-up rules as a table,
// the normalising radius, and the observation columns checked by finite
// differences of the computed photo coordinate (collinearity plus correction).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "modelo_autocalibracion.h"

namespace {

OpcionesAutocalibracion opciones(uint8_t focal, uint8_t px, uint8_t py, uint8_t radial, uint8_t forma, uint32_t m0,
                                 uint32_t m1, uint32_t m2, uint32_t m3) {
  OpcionesAutocalibracion o{};
  o.focal = focal;
  o.punto_principal_x = px;
  o.punto_principal_y = py;
  o.tipo_radial = radial;
  o.forma_general = forma;
  o.mascaras[0] = m0;
  o.mascaras[1] = m1;
  o.mascaras[2] = m2;
  o.mascaras[3] = m3;
  return o;
}

const ExtensionFotocoordenadas kExtension{-110.0f, 112.0f, -100.0f, 105.0f};  // r = 153.52

TEST(ModeloAutocalibracion, SetUpRules) {
  struct Caso {
    const char* que;
    OpcionesAutocalibracion entrada;
    uint32_t p;
    uint8_t radial, forma;
    uint32_t mascaras[4];
  } casos[] = {
      {"focal length drops radial term 1", opciones(1, 1, 1, 1, 0, 0b111, 0, 0, 0), 5, 1, 0, {0b110, 0, 0, 0}},
      {"unknown radial kind clears every term", opciones(1, 0, 1, 3, 2, 0b11, 0b1, 0xF, 0xF), 2, 0, 0, {0, 0, 0, 0}},
      {"form 2 without general terms is no form", opciones(0, 1, 0, 2, 2, 0b10, 0, 0, 0), 2, 2, 0, {0b10, 0, 0, 0}},
      {"unknown form clears the general masks", opciones(0, 0, 0, 1, 7, 0b1, 0b1, 0x3, 0x3), 2, 1, 0, {1, 1, 0, 0}},
      {"all families", opciones(1, 1, 1, 2, 1, 0b11110, 0b00011, 0b101, 0x800), 3 + 4 + 2 + 2 + 1, 2, 1,
       {0b11110, 0b00011, 0b101, 0x800}},
      {"bits without a term are cleared", opciones(0, 0, 0, 1, 2, 0xFFFFFFE0u | 1, 0x20, 0xF000 | 2, 0), 2, 1, 2,
       {1, 0, 2, 0}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    OpcionesAutocalibracion o = c.entrada;
    ModeloAutocalibracion m;
    prepara_autocalibracion(1, &o, kExtension, nullptr, &m);
    EXPECT_EQ(m.p, c.p);
    EXPECT_EQ(o.tipo_radial, c.radial);
    EXPECT_EQ(o.forma_general, c.forma);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(o.mascaras[k], c.mascaras[k]) << "mask " << k;
    EXPECT_EQ(m.radial != nullptr, c.radial != 0);
    EXPECT_EQ(m.campo_a != nullptr, c.forma != 0);
    EXPECT_EQ(o.radio, 155.0f);  // 153.52 up to the next half unit of its second figure
    EXPECT_EQ(0, std::memcmp(&o, &m.opciones, sizeof o));
  }
  // Not asked for, or no record: nothing is bound and the record is left alone.
  OpcionesAutocalibracion o = opciones(1, 1, 1, 1, 1, 1, 1, 1, 1);
  const OpcionesAutocalibracion antes = o;
  ModeloAutocalibracion m;
  prepara_autocalibracion(0, &o, kExtension, nullptr, &m);
  EXPECT_EQ(m.p, 0u);
  EXPECT_EQ(m.radial, nullptr);
  EXPECT_EQ(0, std::memcmp(&o, &antes, sizeof o));
  prepara_autocalibracion(1, nullptr, kExtension, nullptr, &m);
  EXPECT_EQ(m.p, 0u);
  // Nothing selected: p = 0 and the radius is not written.
  OpcionesAutocalibracion vacio = opciones(0, 0, 0, 1, 0, 0, 0, 0, 0);
  vacio.radio = -3.0f;
  prepara_autocalibracion(1, &vacio, kExtension, nullptr, &m);
  EXPECT_EQ(m.p, 0u);
  EXPECT_EQ(vacio.radio, -3.0f);
}

TEST(ModeloAutocalibracion, NormalisingRadius) {
  auto extension = [](float r) { return ExtensionFotocoordenadas{-r, r * 0.5f, 0.0f, 0.0f}; };
  struct Caso {
    const char* que;
    float r;
    const float* camara;
    float esperado;
  };
  const float c129 = 1.29f * 100, c131 = 1.31f * 100, c099 = 0.99f * 100, c097 = 0.97f * 100;
  const Caso casos[] = {
      {"57.3 rounds to 57.5", 57.3f, nullptr, 57.5f},
      {"57.5 rounds to 58", 57.5f, nullptr, 58.0f},
      {"0.8312 rounds to 0.835", 0.8312f, nullptr, 0.835f},
      {"camera radius 1.29 r is taken", 100, &c129, c129},
      {"camera radius 1.31 r is not: 100 rounds to 105", 100, &c131, 105.0f},
      {"camera radius slightly below r is taken", 100, &c099, c099},
      {"camera radius 3 % below r is not", 100, &c097, 105.0f},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    EXPECT_FLOAT_EQ(radio_normalizacion(extension(c.r), c.camara), c.esperado);
  }
  // Both extents count, each by its larger side.
  EXPECT_FLOAT_EQ(radio_normalizacion({-30, 40, -20, 30}, nullptr), 50.5f);
  // Degenerate extents give a usable radius, never 0.
  EXPECT_EQ(radio_normalizacion({0, 0, 0, 0}, nullptr), 1.0f);
  EXPECT_EQ(radio_normalizacion({0, 0, 0, 0}, &c129), c129);
}

// The computed photo coordinate of an observation as the adjustment models
// it: collinearity with the principal distance c + the focal-length value, and
// the self-calibration correction. The columns must be its derivatives by the
// parameters (the focal length's through c).
struct Observacion {
  double x, y, u_w, v_w, c;
  bool girada;
};

void modelo(const ModeloAutocalibracion& m, const std::vector<float>& valores, const Observacion& o, double out[2]) {
  std::vector<float> fx(m.p), fy(m.p);
  float corr[2];
  columnas_autocalibracion(m, valores.data(), o.x, o.y, o.u_w, o.v_w, o.girada, fx.data(), fy.data(), corr);
  const double c = o.c + (m.opciones.focal ? valores[0] : 0.0f);
  out[0] = -c * o.u_w + corr[0];
  out[1] = -c * o.v_w + corr[1];
}

TEST(ModeloAutocalibracion, ColumnsAreDerivativesOfTheModel) {
  for (uint8_t forma : {1, 2})
    for (uint8_t radial : {1, 2})
      for (bool girada : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "form " << int(forma) << " kind " << int(radial) << " turned " << girada);
        OpcionesAutocalibracion o = opciones(1, 1, 1, radial, forma, 0b11111, 0b10101, 0xFFF, 0xA5A);
        ModeloAutocalibracion m;
        prepara_autocalibracion(1, &o, kExtension, nullptr, &m);
        ASSERT_EQ(m.p, 3u + 4 + 3 + 12 + 6);
        std::vector<float> valores(m.p);
        for (uint32_t i = 0; i < m.p; ++i) valores[i] = 0.01f * static_cast<float>(i % 7) - 0.02f;
        for (const Observacion& ob : {Observacion{63.0, -41.0, -0.41, 0.27, 153.0, girada},
                                      Observacion{-12.5, 88.0, 0.08, -0.57, 153.0, girada}}) {
          std::vector<float> fx(m.p), fy(m.p);
          float corr[2];
          columnas_autocalibracion(m, valores.data(), ob.x, ob.y, ob.u_w, ob.v_w, ob.girada, fx.data(), fy.data(),
                                   corr);
          for (uint32_t i = 0; i < m.p; ++i) {
            // The model is linear in each parameter: a central difference of
            // step h is exact but for the float rounding of the correction.
            const float h = 0.25f;
            auto mas = valores, menos = valores;
            mas[i] += h;
            menos[i] -= h;
            double a[2], b[2];
            modelo(m, mas, ob, a);
            modelo(m, menos, ob, b);
            EXPECT_NEAR(fx[i], (a[0] - b[0]) / (2 * h), 1e-4) << "parameter " << i;
            EXPECT_NEAR(fy[i], (a[1] - b[1]) / (2 * h), 1e-4) << "parameter " << i;
          }
        }
      }
}

// A half-turned photograph: the principal point acts the other way, the
// radial families the same as for an upright one at the same coordinates.
TEST(ModeloAutocalibracion, TurnedPhotograph) {
  OpcionesAutocalibracion o = opciones(1, 1, 1, 1, 0, 0b11110, 0b00110, 0, 0);
  ModeloAutocalibracion m;
  prepara_autocalibracion(1, &o, kExtension, nullptr, &m);
  std::vector<float> solo_pp(m.p, 0.0f), sin_pp(m.p, 0.01f);
  solo_pp[1] = 0.2f;
  solo_pp[2] = -0.1f;
  sin_pp[1] = sin_pp[2] = 0.0f;
  std::vector<float> fx(m.p), fy(m.p);
  float recta[2], girada[2];
  columnas_autocalibracion(m, solo_pp.data(), 50, -30, 0.3, -0.2, false, fx.data(), fy.data(), recta);
  EXPECT_FLOAT_EQ(fx[0], -0.3f);
  columnas_autocalibracion(m, solo_pp.data(), 50, -30, 0.3, -0.2, true, fx.data(), fy.data(), girada);
  EXPECT_FLOAT_EQ(fx[0], -0.3f);  // the focal column is -u/w either way
  EXPECT_FLOAT_EQ(fy[0], 0.2f);
  EXPECT_FLOAT_EQ(girada[0], -recta[0]);
  EXPECT_FLOAT_EQ(girada[1], -recta[1]);
  columnas_autocalibracion(m, sin_pp.data(), 50, -30, 0.3, -0.2, false, fx.data(), fy.data(), recta);
  columnas_autocalibracion(m, sin_pp.data(), 50, -30, 0.3, -0.2, true, fx.data(), fy.data(), girada);
  EXPECT_FLOAT_EQ(girada[0], recta[0]);
  EXPECT_FLOAT_EQ(girada[1], recta[1]);
}

// Regression: an observation computed exactly at the principal point gave NaN
// columns through the harmonic terms.
TEST(ModeloAutocalibracion, ObservationAtTheCentreHasFiniteColumns) {
  for (uint8_t forma : {1, 2}) {
    OpcionesAutocalibracion o = opciones(1, 1, 1, 2, forma, 0x1F, 0x1F, 0xFFF, 0xFFF);
    ModeloAutocalibracion m;
    prepara_autocalibracion(1, &o, kExtension, nullptr, &m);
    std::vector<float> valores(m.p, 0.5f), fx(m.p), fy(m.p);
    float corr[2];
    columnas_autocalibracion(m, valores.data(), 0.0, 0.0, 0.0, 0.0, false, fx.data(), fy.data(), corr);
    for (uint32_t i = 0; i < m.p; ++i) {
      EXPECT_TRUE(std::isfinite(fx[i]) && std::isfinite(fy[i])) << "parameter " << i;
      if (i >= 3) {
        EXPECT_EQ(fx[i], 0.0f);  // every distortion field vanishes there
      }
    }
    EXPECT_FLOAT_EQ(corr[0], 0.5f);  // the principal point alone
    EXPECT_FLOAT_EQ(corr[1], 0.5f);
  }
}

// Regression: the camera's 28-byte description used to be copied from byte 4
// of a 28-byte options record, reading 4 bytes past it. The record on the heap
// at its exact size lets the address sanitizer see any such read.
TEST(ModeloAutocalibracion, CameraDescriptionIsCopiedWithinTheRecord) {
  auto* o = new OpcionesAutocalibracion(opciones(1, 0, 1, 2, 1, 0b10110, 0b1, 0x21, 0x800));
  o->radio = 57.5f;
  DescripcionAutocalibracion d;
  std::memset(&d, 0xAB, sizeof d);
  describe_autocalibracion(*o, &d);
  EXPECT_EQ(d.radio, 57.5f);
  EXPECT_EQ(d.tipo_radial, 2);
  EXPECT_EQ(d.forma_general, 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.mascaras[k], o->mascaras[k]);
  for (uint8_t b : d.reservado1) EXPECT_EQ(b, 0);
  delete o;
}

}  // namespace
