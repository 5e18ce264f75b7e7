// Orientations at the navigation epochs: the epoch of a photograph, built from
// the GPS/INS model of that photograph (antenna X0 + R^T e + s + t dG,
// attitude K R), gives back its centre and rotation for every GPS and INS
// type and a lever arm that is not symmetric under R; and on a run, an epoch
// between two photographs lies between them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "BV2D3D.h"
#include "ajuste_prueba.h"
#include "ejecucion.h"
#include "estado_ajuste.h"
#include "gpsins/modelo_gpsins.h"
#include "precisiones/epocas_navegacion.h"
#include "productos_3x3.h"

using namespace blockadj;
using namespace prueba;

namespace {

void cayley(double a, double b, double c, double R[9]) {
  double g[3] = {a, b, c};
  MatrizRot_26(g, R);
}

}  // namespace

TEST(EpocasNavegacion, AnEpochAtAPhotographGivesItsOrientationBack) {
  struct {
    uint8_t tipo_gps, tipo_ins;
    uint32_t codigo;
  } tabla[] = {{0, 0, 0x01000001u}, {1, 1, 0x01000001u}, {2, 2, 0x0001FF00u}, {2, 0, 0xFF0000FFu}, {1, 2, 0}};
  for (const auto& f : tabla) {
    SCOPED_TRACE(int(f.tipo_gps) * 10 + f.tipo_ins);
    GrupoNAV g{};
    g.con_gps = g.con_ins = 1;
    g.tipo_gps = f.tipo_gps;
    g.tipo_ins = f.tipo_ins;
    const double e[3] = {0.3, -0.7, 1.9};
    std::memcpy(g.antena, e, sizeof e);
    for (int c = 0; c < 3; ++c) g.desplazamiento[c] = 0.4 * (c + 1), g.deriva[c] = -0.01 * (c + 2);
    g.deriva_ins[0] = 0.002, g.deriva_ins[1] = -0.001, g.deriva_ins[2] = 0.003;
    if (f.tipo_ins == 0) {
      matriz_ejes_imagen(f.codigo, g.montaje);
    } else {
      double Mz[9], Mt[9];
      matriz_ejes_imagen(f.codigo ? f.codigo : 0x01000001u, Mz);
      cayley(0.01, -0.02, 0.015, Mt);
      multiplica_3x3(Mz, Mt, g.montaje);
    }
    double R[9], X0[3] = {1000, 2000, 1500}, t = 12.5;
    cayley(0.05, -0.03, 1.1, R);  // kappa far from 0: R is not symmetric
    // The observation as the model predicts it.
    double A[3];
    antena_gps(X0, R, e, g, g.tipo_gps, t, A);
    double K[9];
    if (f.tipo_ins == 2) {
      double v[3] = {t * g.deriva_ins[0], t * g.deriva_ins[1], t * g.deriva_ins[2]}, D[9];
      MatrizRot_26(v, D);
      multiplica_3x3(D, g.montaje, K);
    } else {
      std::memcpy(K, g.montaje, sizeof K);
    }
    double RI[9];
    if (f.tipo_ins == 0 && f.codigo == 0x01000001u)
      std::memcpy(RI, R, sizeof RI);
    else
      multiplica_3x3(K, R, RI);  // S = K R RI^T = I
    double X[3], Rr[9];
    orientacion_epoca(g, f.codigo, t, A, RI, X, Rr);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(X[c], X0[c], 1e-9);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(Rr[i], R[i], 1e-12);
  }
}

namespace {

std::vector<RegistroCentro> g_epocas;
std::vector<std::string> g_nombres;  // the names live in the run's pools: kept while it runs
std::array<double, 3> g_c1{}, g_c2{};

void mira(EstadoAjuste& e, int fase) {
  if (fase != 9) return;
  const DatosSistemaInterno& si = e.modelo.sistema_interno;
  g_epocas.assign(si.epocas, si.epocas + si.n_epocas);
  g_nombres.clear();
  for (const RegistroCentro& c : g_epocas) g_nombres.push_back(c.nombre.nombre);
  for (uint32_t i = 0; i < e.modelo.bloque.n_centros; ++i) {
    const RegistroCentro& c = e.modelo.bloque.centros[i];
    std::string nombre = c.nombre.foto->nombre.nombre;
    if (nombre == "1001") g_c1 = {c.X, c.Y, c.Z};
    if (nombre == "1002") g_c2 = {c.X, c.Y, c.Z};
  }
}

}  // namespace

TEST(EpocasNavegacion, AnEpochBetweenTwoPhotographsLiesBetweenThem) {
  std::string d = copia_ejemplo();
  std::ifstream f(d + "bloque.gps");
  std::stringstream t;
  t << f.rdbuf();
  std::string gps = t.str();
  // An epoch half way between 1001 and 1002, and one before the first photograph.
  std::string linea = "1002 10.000";
  size_t k = gps.find(linea);
  ASSERT_NE(k, std::string::npos);
  gps.insert(k, "E0001 5.000 500205.890 4100002.091 1301.302 -0.36800 0.31158 0.00430\n");
  k = gps.find("1001 0.000");
  gps.insert(k, "E0000 -5.000 499815.890 4099994.087 1302.000 -0.43274 0.28038 0.46207\n");
  Carpeta c("epocas");
  for (int modo : {1, 2}) {
    SCOPED_TRACE(modo);
    Ajuste a;
    a.fotogramas = u16(d + "bloque.fot");
    a.aproximados = u16(d + "bloque.apr");
    a.apoyo = u16(d + "bloque.apy");
    a.gps = u16(c.escribe("b.gps", gps));
    a.camara = u16(d + "bloque.int");
    a.con_apoyo = a.con_gps = a.con_camara = true;
    a.sigmas = SigmasApriori{0.3f, 0.01f, 0.02f, 0.05f, 0.05f, 0.003f, 0.005f};
    a.orientaciones = modo;
    a.residuos_epocas = 1;
    g_epocas.clear();
    pon_observador_fase(mira);
    int32_t r = a.ejecuta();
    pon_observador_fase(nullptr);
    ASSERT_EQ(r, kAjusteBien) << a.texto();
    ASSERT_EQ(g_epocas.size(), modo == 1 ? 1u : 2u);
    const RegistroCentro& m = g_epocas[modo == 1 ? 0 : 1];
    EXPECT_EQ(g_nombres[modo == 1 ? 0 : 1], "E0001");
    EXPECT_EQ(m.estado, 1);
    EXPECT_NEAR(m.X, 0.5 * (g_c1[0] + g_c2[0]), 1.0);
    EXPECT_NEAR(m.Y, 0.5 * (g_c1[1] + g_c2[1]), 1.0);
    if (modo == 2) {
      EXPECT_EQ(g_nombres[0], "E0000");
      EXPECT_EQ(g_epocas[0].estado, 2);  // before the first photograph: extrapolated
    }
  }
}
