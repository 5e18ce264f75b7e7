// The stereo model of a pair against its analytic form (a model point is
// R_L (P - C_L) before scaling), the model scale of the mean height, and the
// PAT-B round trip: a model written to a .mod file and read back gives the
// same scale and the left centre as the model's origin (the inverted scale
// of the fitted similarity would not).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "BVcrt.h"
#include "escritores_intercambio.h"
#include "pares/modelo_par.h"
#include "readlib.h"

namespace {

using namespace blockadj;
namespace fs = std::filesystem;

void rotacion(double w, double p, double k, double R[9]) {
  double cw = std::cos(w), sw = std::sin(w), cp = std::cos(p), sp = std::sin(p), ck = std::cos(k), sk = std::sin(k);
  double r[9] = {ck * cp, ck * sp * sw - sk * cw, ck * sp * cw + sk * sw,
                 sk * cp, sk * sp * sw + ck * cw, sk * sp * cw - ck * sw,
                 -sp,     cp * sw,                cp * cw};
  std::memcpy(R, r, sizeof r);
}

// Two photographs 400 m apart over points near the ground, exact projections.
struct Par {
  static constexpr double kC = 0.153;
  Fotograma f[2]{};
  RegistroCentro c[2]{};
  std::vector<RegistroPunto> puntos;
  std::vector<std::string> nombres;
  std::vector<ObservacionTabla> tabla;
  std::vector<ObservacionImagen> medidas[2];
  const ObservacionImagen* foto[2] = {};
  uint32_t fin[2] = {};
  Sistema local{};
  Par() {
    const double C[2][3] = {{1000, 2000, 1500}, {1400, 2010, 1510}};
    for (int i = 0; i < 2; ++i) {
      f[i].nombre.nombre = i == 0 ? "1001" : "1002";
      f[i].distancia_principal = kC;
      c[i].nombre.foto = &f[i];
      c[i].X = C[i][0], c[i].Y = C[i][1], c[i].Z = C[i][2];
      rotacion(0.01 * (i + 1), -0.02 + 0.01 * i, 0.05 * i, c[i].R);
      c[i].marcas = 1;
    }
    for (int k = 0; k < 40; ++k) {
      RegistroPunto p{};
      nombres.push_back("P" + std::to_string(k));
      p.X = 900 + 15.0 * k, p.Y = 1800 + 37.0 * (k % 11), p.Z = 300 + 10 * std::sin(k);
      p.tipo = 7;
      puntos.push_back(p);
    }
    for (size_t k = 0; k < puntos.size(); ++k) puntos[k].nombre.nombre = nombres[k].c_str();
    for (int i = 0; i < 2; ++i) {
      // Every point, but in a different order in each photograph; one point only in the first.
      for (uint32_t q = 0; q < puntos.size(); ++q) {
        uint32_t p = i == 0 ? q : static_cast<uint32_t>(puntos.size()) - 1 - q;
        if (i == 1 && p == 3) continue;
        double d[3] = {puntos[p].X - c[i].X, puntos[p].Y - c[i].Y, puntos[p].Z - c[i].Z};
        const double* R = c[i].R;
        double u = R[0] * d[0] + R[1] * d[1] + R[2] * d[2], v = R[3] * d[0] + R[4] * d[1] + R[5] * d[2],
               w = R[6] * d[0] + R[7] * d[1] + R[8] * d[2];
        ObservacionImagen o{};
        o.punto = p, o.x = -kC * u / w, o.y = -kC * v / w, o.tipo = 3;
        tabla.push_back({p, 0xFFFFFFFFu, static_cast<uint32_t>(i), static_cast<uint32_t>(medidas[i].size())});
        medidas[i].push_back(o);
      }
      fin[i] = static_cast<uint32_t>(tabla.size());
    }
    foto[0] = medidas[0].data();
    foto[1] = medidas[1].data();
    local.tipo = kSistemaLocal;
  }
  DatosParesModelo datos() const { return {c, puntos.data(), tabla.data(), fin, foto, &local}; }
};

TEST(ModeloPar, ModelPointsAreTheLeftPhotographsFrameOfTheGround) {
  Par p;
  ModeloPar m;
  ASSERT_TRUE(forma_modelo_par(p.datos(), 0, 1, false, &m));
  ASSERT_EQ(m.n, 39u);  // the point the second photograph lacks is not common
  const RegistroCentro& L = p.c[0];
  for (uint32_t k = 0; k < m.n; ++k) {
    const RegistroPunto& P = m.puntos[k];
    double d[3] = {P.X - L.X, P.Y - L.Y, P.Z - L.Z};
    for (int a = 0; a < 3; ++a) {
      double e = L.R[3 * a] * d[0] + L.R[3 * a + 1] * d[1] + L.R[3 * a + 2] * d[2];
      EXPECT_NEAR(m.modelo[3 * k + a], e, 1e-6) << k << " " << a;
    }
  }
  // The base and the relative rotation: the right photograph's model position and attitude.
  double d[3] = {p.c[1].X - L.X, p.c[1].Y - L.Y, p.c[1].Z - L.Z};
  for (int a = 0; a < 3; ++a)
    EXPECT_NEAR(m.foto_der[a], L.R[3 * a] * d[0] + L.R[3 * a + 1] * d[1] + L.R[3 * a + 2] * d[2], 1e-9);
  // With the order bit the roles change.
  ModeloPar o;
  ASSERT_TRUE(forma_modelo_par(p.datos(), 0, 1, true, &o));
  EXPECT_EQ(o.izquierda, 1u);
  EXPECT_EQ(o.derecha, 0u);
  libera_modelo_par(&m);
  libera_modelo_par(&o);
}

TEST(ModeloPar, ScaleOfTheMeanHeightAndTheModelFileRoundTrip) {
  Par p;
  ModeloPar m;
  ASSERT_TRUE(forma_modelo_par(p.datos(), 0, 1, false, &m));
  double zm = 0;
  for (uint32_t k = 0; k < m.n; ++k) zm += m.modelo[3 * k + 2];
  zm /= m.n;
  ASSERT_EQ(escala_modelo_par(&m, Par::kC, nullptr, nullptr, nullptr, nullptr, 0), 0);
  const double k1 = -0.001 * Par::kC / zm;
  EXPECT_NEAR(m.escala, k1, 1e-15);
  // Run 1 writes the PAT-B model (positions and points times 1000).
  fs::path d = fs::temp_directory_path() / ("modelo_par_" + std::to_string(::getpid()));
  fs::create_directories(d);
  std::vector<RegistroPunto> copias(m.puntos_par, m.puntos_par + m.n);
  double izq[12], der[12];
  std::memcpy(izq, m.foto_izq, sizeof izq);
  std::memcpy(der, m.foto_der, sizeof der);
  for (int a = 0; a < 3; ++a) izq[a] *= 1000, der[a] *= 1000;
  for (uint32_t k = 0; k < m.n; ++k)
    copias[k].X = 1000 * m.modelo[3 * k], copias[k].Y = 1000 * m.modelo[3 * k + 1], copias[k].Z = 1000 * m.modelo[3 * k + 2];
  std::u16string ruta = (d / "1001-1002.mod").u16string();
  ASSERT_EQ(escribe_patb_mod(ruta.c_str(), izq, der, "1001", "1002", copias.data(), m.n, 1), 0);
  // Run 2 reads it back: the same scale, the left centre at the model's origin.
  double c1[3], c2[3];
  ListaPuntos l{};
  char* pool = nullptr;
  char16_t buffer[256];
  readlib_set_globals(1, buffer, 256);
  ASSERT_EQ(lee_ficheromod(ruta.c_str(), c1, c2, &l, &pool), 0);
  ModeloPar r;
  ASSERT_TRUE(forma_modelo_par(p.datos(), 0, 1, false, &r));
  ASSERT_EQ(escala_modelo_par(&r, Par::kC, c1, c2, l.datos, pool, l.n), 0);
  EXPECT_EQ(r.desde_fichero, 1u);
  EXPECT_NEAR(r.escala / k1, 1.0, 1e-9);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(r.pose[a], r.centro_izq[a], 1e-5);
  for (int a = 0; a < 9; ++a) EXPECT_NEAR(r.pose[3 + a], r.centro_izq[3 + a], 1e-9);
  // With three matching points the file's base gives the scale.
  ModeloPar t;
  ASSERT_TRUE(forma_modelo_par(p.datos(), 0, 1, false, &t));
  ASSERT_EQ(escala_modelo_par(&t, Par::kC, c1, c2, l.datos, pool, 3), 0);
  EXPECT_EQ(t.desde_fichero, 0u);
  EXPECT_NEAR(t.escala / k1, 1.0, 1e-9);
  bv_free(l.datos);
  bv_free(pool);
  libera_modelo_par(&m);
  libera_modelo_par(&r);
  libera_modelo_par(&t);
  fs::remove_all(d);
}

TEST(ModeloPar, NoCommonPointsOrAZeroBaseGiveNoScale) {
  Par p;
  // The right photograph sees none of the left one's points.
  for (auto& o : p.tabla)
    if (o.centro == 1) o.punto += 1000;
  ModeloPar m;
  ASSERT_TRUE(forma_modelo_par(p.datos(), 0, 1, false, &m));
  EXPECT_EQ(m.n, 0u);
  EXPECT_EQ(escala_modelo_par(&m, Par::kC, nullptr, nullptr, nullptr, nullptr, 0), 1);
  // A file whose two centres coincide.
  RegistroPunto f[3] = {};
  const double c1[3] = {5, 5, 5};
  EXPECT_EQ(escala_modelo_par(&m, Par::kC, c1, c1, f, "", 0), 1);
  libera_modelo_par(&m);
}

}  // namespace
