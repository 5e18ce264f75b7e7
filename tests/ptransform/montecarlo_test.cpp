// The a posteriori precisions against a Monte Carlo: 2,000 noisy replicas of
// one scene, drawn with the a-priori sigmas, run through the export; the
// spread of the estimated translation, scale and rotations and of transformed
// points at a few offsets must match what each replica reports (within 5 %,
// about three standard errors of a spread from 2,000 draws), and the mean
// a posteriori variance factor must be 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "llamada_prueba.h"
#include "ptransform.h"

using namespace prueba;

namespace {

constexpr int kReplicas = 2000;
constexpr double kTolerancia = 0.05;

struct Escenario {
  const char* nombre;
  bool facil, fijo, mismas, giros;
  double l;
  double angulo;  // rotation about a tilted axis
  Ruido ruido;
};

// Running sums of a quantity: its spread over the replicas, and the mean of
// the variance each replica reports for it.
struct Momento {
  double s = 0, s2 = 0, reportada = 0;
  int n = 0;
  void agrega(double v, double var_reportada) {
    s += v;
    s2 += v * v;
    reportada += var_reportada;
    ++n;
  }
  double cociente() const {
    const double media = s / n, var = s2 / n - media * media;
    return std::sqrt(var / (reportada / n));
  }
};

void transforma(const ptransform::Transformacion& T, const double x2[3], double x1[3]) {
  for (int i = 0; i < 3; ++i) {
    x1[i] = T.cg1[i];
    for (int k = 0; k < 3; ++k) x1[i] += T.l * T.R[3 * i + k] * (x2[k] - T.cg2[k]);
  }
}
void inversa(const ptransform::Transformacion& T, const double x1[3], double x2[3]) {
  for (int i = 0; i < 3; ++i) {
    x2[i] = T.cg2[i];
    for (int k = 0; k < 3; ++k) x2[i] += T.R[3 * k + i] * (x1[k] - T.cg1[k]) / T.l;
  }
}

// diag of A + f X X^T + [X]^T B [X] (small-rotation form) or A + J^T C J (large).
void varianza_punto(const ptransform::Contexto& c, bool sistema1, const double X[3], double v[3]) {
  const float* A = sistema1 ? c.T1 : c.T2;
  double M[9];
  for (int k = 0; k < 9; ++k) M[k] = A[k];
  const double cruz[9] = {0, -X[2], X[1], X[2], 0, -X[0], -X[1], X[0], 0};  // [X]
  if (c.camino == ptransform::Camino::kGirosGrandes) {
    const float* C = sistema1 ? c.C1 : c.C2;
    // J: rows (x, y, z), (0, -z, y), (z, 0, -x), (-y, x, 0).
    const double J[12] = {X[0], X[1], X[2], 0, -X[2], X[1], X[2], 0, -X[0], -X[1], X[0], 0};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int p = 0; p < 4; ++p)
          for (int q = 0; q < 4; ++q) M[3 * i + j] += J[3 * p + i] * C[4 * p + q] * J[3 * q + j];
  } else {
    const float* B = sistema1 ? c.C : c.M;
    const double f = c.escala ? c.var_escala : 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        M[3 * i + j] += f * X[i] * X[j];
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) M[3 * i + j] += cruz[3 * p + i] * B[3 * p + q] * cruz[3 * q + j];
      }
  }
  for (int i = 0; i < 3; ++i) v[i] = M[4 * i];
}

uint64_t semilla_mc() {
  const char* v = std::getenv("BELVANE_SEMILLA_MC");
  return v ? std::strtoull(v, nullptr, 10) : 77;
}

void corre(const Escenario& e) {
  SCOPED_TRACE(e.nombre);
  Similitud T;
  rotacion_eje(0.6, -0.4, 1, e.angulo, T.R);
  T.l = e.l;
  T.t[0] = 250, T.t[1] = -400, T.t[2] = 30;
  const double origen[3] = {512000, 4123000, 300};
  const Escena verdad = escena(40, 10, T, 3000, 400, origen, 21);
  double c2[3] = {0, 0, 0}, c1[3] = {0, 0, 0};
  for (const Elemento& el : verdad.e)
    for (int j = 0; j < 3; ++j) {
      c2[j] += el.x2[j] / verdad.e.size();
      c1[j] += el.x1[j] / verdad.e.size();
    }
  // Offsets of the transformed points from the centroid, in the source system.
  const double desplazamientos[2][3] = {{1200, -700, 150}, {-900, 400, -200}};

  Opciones o;
  o.fijo = e.fijo, o.mismas = e.mismas, o.giros = e.giros;
  o.forzada = true;  // the precisions of the a-priori variances: a fixed model to compare with
  o.sig_ref = {float(e.ruido.ref[0]), float(e.ruido.ref[1]), float(e.ruido.ref[2]), float(e.ruido.ref[3])};
  o.sig_trf = {float(e.ruido.trf[0]), float(e.ruido.trf[1]), float(e.ruido.trf[2]), float(e.ruido.trf[3])};
  o.op = {0, 0, 0, 10};
  Ficheros f(std::string("mc_") + e.nombre);
  std::mt19937_64 rng(semilla_mc());
  Momento t1[3], t2[3], escala, giros[3], punto1[2][3], punto2[2][3];
  double s02 = 0;
  for (int r = 0; r < kReplicas; ++r) {
    Escena s = verdad;
    agrega_ruido(s, e.ruido, rng);
    f.escribe(s);
    Llamada l;
    if (e.facil) f.facil(l, o);
    else f.completo(l, o);
    ASSERT_EQ(l.r, 0) << l.mensaje;
    const ptransform::Contexto& c = l.c;
    s02 += double(c.s0) * c.s0;
    double y[3];
    transforma(c.T, c2, y);
    for (int j = 0; j < 3; ++j) t1[j].agrega(y[j] - c1[j], double(c.prec.t1[j]) * c.prec.t1[j]);
    inversa(c.T, c1, y);
    for (int j = 0; j < 3; ++j) t2[j].agrega(y[j] - c2[j], double(c.prec.t2[j]) * c.prec.t2[j]);
    escala.agrega(c.T.l / T.l - 1, double(c.prec.escala) * c.prec.escala);
    // The small rotation from the truth: R_est = (I + [g]x) R_true.
    double D[9];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        D[3 * a + b] = 0;
        for (int k = 0; k < 3; ++k) D[3 * a + b] += c.T.R[3 * a + k] * T.R[3 * b + k];
      }
    const double g[3] = {0.5 * (D[7] - D[5]), 0.5 * (D[2] - D[6]), 0.5 * (D[3] - D[1])};
    for (int j = 0; j < 3; ++j) giros[j].agrega(g[j], double(c.prec.giros[j]) * c.prec.giros[j]);
    for (int k = 0; k < 2; ++k) {
      const double* X = desplazamientos[k];
      double x2[3] = {c2[0] + X[0], c2[1] + X[1], c2[2] + X[2]}, x1v[3], v[3];
      double x1t[3];
      const double rel[3] = {x2[0] - origen[0], x2[1] - origen[1], x2[2] - origen[2]};
      aplica(T, rel, x1t);
      for (int j = 0; j < 3; ++j) x1t[j] += origen[j];
      transforma(c.T, x2, x1v);
      // The formula's (x, y, z) is the transformed point's offset from CG1, in system 1.
      const double Xs[3] = {x1v[0] - c.T.cg1[0], x1v[1] - c.T.cg1[1], x1v[2] - c.T.cg1[2]};
      varianza_punto(c, true, Xs, v);
      for (int j = 0; j < 3; ++j) punto1[k][j].agrega(x1v[j] - x1t[j], v[j]);
      // From system 1 into system 2.
      double x1[3] = {c1[0] + X[0], c1[1] + X[1], c1[2] + X[2]}, x2v[3];
      inversa(c.T, x1, x2v);
      const double Xr[3] = {x2v[0] - c.T.cg2[0], x2v[1] - c.T.cg2[1], x2v[2] - c.T.cg2[2]};
      varianza_punto(c, false, Xr, v);
      // The truth in system 2: T^-1 about the scene's origin.
      double q[3] = {x1[0] - origen[0] - T.t[0], x1[1] - origen[1] - T.t[1], x1[2] - origen[2] - T.t[2]};
      for (int j = 0; j < 3; ++j) {
        double w = origen[j];
        for (int k2 = 0; k2 < 3; ++k2) w += T.R[3 * k2 + j] * q[k2] / T.l;
        punto2[k][j].agrega(x2v[j] - w, v[j]);
      }
    }
  }
  auto comprueba = [&](const char* que, const Momento& m) {
    const double r = m.cociente();
    std::printf("  %-20s %-18s spread/reported %.3f\n", e.nombre, que, r);
    EXPECT_NEAR(r, 1.0, kTolerancia) << que;
  };
  const char* ejes[3] = {"x", "y", "z"};
  for (int j = 0; j < 3; ++j) {
    comprueba((std::string("translation 1 ") + ejes[j]).c_str(), t1[j]);
    comprueba((std::string("translation 2 ") + ejes[j]).c_str(), t2[j]);
    comprueba((std::string("rotation ") + ejes[j]).c_str(), giros[j]);
    for (int k = 0; k < 2; ++k) {
      comprueba((std::string("point 2->1 #") + char('1' + k) + " " + ejes[j]).c_str(), punto1[k][j]);
      comprueba((std::string("point 1->2 #") + char('1' + k) + " " + ejes[j]).c_str(), punto2[k][j]);
    }
  }
  comprueba("scale", escala);
  const double media_s02 = s02 / kReplicas;
  std::printf("  %-20s mean s0^2 %.4f\n", e.nombre, media_s02);
  // The unweighted variance factor is that of the discrepancies in system 1:
  // l^2 times the variance of the file to transform plus the reference's.
  const double esperado =
      e.facil ? e.l * e.l * e.ruido.trf[2] * e.ruido.trf[2] + e.ruido.ref[2] * e.ruido.ref[2] : 1.0;
  EXPECT_NEAR(media_s02 / esperado, 1.0, kTolerancia);
}

Ruido ruido(double r_pl, double r_alt, double t_pl, double t_alt) {
  Ruido r;
  r.ref[0] = r.ref[2] = r_pl;
  r.ref[1] = r.ref[3] = r_alt;
  r.trf[0] = r.trf[2] = t_pl;
  r.trf[1] = r.trf[3] = t_alt;
  return r;
}

class MonteCarlo : public testing::TestWithParam<Escenario> {};

TEST_P(MonteCarlo, ReportedPrecisionsMatchTheSpread) { corre(GetParam()); }

// The unweighted export takes one sigma for every coordinate of both files.
INSTANTIATE_TEST_SUITE_P(
    Precisiones, MonteCarlo,
    testing::Values(Escenario{"easy", true, false, false, false, 1.0002, 0.2, ruido(0.03, 0.03, 0.03, 0.03)},
                    Escenario{"easy_fixed_scale3", true, true, false, false, 3.0, 0.2, ruido(0, 0, 0.03, 0.03)},
                    Escenario{"both_weighted", false, false, false, false, 1.0002, 0.2, ruido(0.02, 0.05, 0.03, 0.04)},
                    Escenario{"both_weighted_scale3", false, false, false, false, 3.0, 0.2, ruido(0.02, 0.05, 0.01, 0.015)},
                    Escenario{"fixed_reference", false, true, false, false, 1.0002, 0.2, ruido(0, 0, 0.03, 0.05)},
                    Escenario{"fixed_reference_scale3", false, true, false, false, 3.0, 0.2, ruido(0, 0, 0.01, 0.02)},
                    Escenario{"same_precisions", false, false, true, false, 1.0002, 0.2, ruido(0.02, 0.04, 0.02, 0.04)},
                    Escenario{"large_rotations", false, false, false, true, 1.0002, 1.1, ruido(0.02, 0.05, 0.03, 0.04)},
                    Escenario{"large_rotations_scale3", false, false, false, true, 3.0, 1.1, ruido(0.02, 0.05, 0.01, 0.015)}),
    [](const testing::TestParamInfo<Escenario>& i) { return std::string(i.param.nombre); });

}  // namespace
