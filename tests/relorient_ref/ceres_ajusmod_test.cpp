// ajusmod against Ceres on the same problem: a noisy synthetic model, the
// collinearity residuals of every observation of a model point, photograph 0
// fixed and, on every photograph that hangs on the model by one neighbour, the
// same translation component fixed in the same reduced form t = R (C - cbar).
// Both must reach the same minimum: sum of squares, sigma0, orientations and
// points.
#include <ceres/ceres.h>
#include <ceres/rotation.h>
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <array>
#include <map>
#include <vector>

#include "modelo_escena.h"
#include "relorient.h"
#include "verifica_modelo.h"

namespace {

constexpr double kC = 0.153;   // principal distance (m); observations in m
constexpr double kH = 1500;    // flying height (m), the model's unit
constexpr double kSigma = 3e-6;  // image noise (m)

// ajusmod sums its squares and reports sigma0 in single precision: a
// thousand float terms agree with the double sum to a few 1e-7 relative
// (measured <= 4e-7 on sigma0).
constexpr double kTolSuma = 1e-6;
// Orientations and points of both minima (model units, radians). ajusmod
// stops as soon as an iteration gains less than a factor five in the sum of
// squares, and its residuals are single precision: it ends within 2e-8 of
// Ceres's minimum here (measured), against parameter noise of ~1e-5.
constexpr double kTolParametros = 1e-7;

// An observation of a model point: its photograph, the point slot and the
// image coordinates in units of the principal distance.
struct Triple {
  uint32_t foto, punto;
  double x, y;
};

// Projection through a free photograph in reduced form: u = R(aa) (X - cbar) - t.
struct ColinealidadLibre {
  double x, y, cb[3];
  template <typename T>
  bool operator()(const T* t, const T* aa, const T* X, T* r) const {
    const T d[3] = {X[0] - cb[0], X[1] - cb[1], X[2] - cb[2]};
    T u[3];
    ceres::AngleAxisRotatePoint(aa, d, u);
    for (int k = 0; k < 3; ++k) u[k] -= t[k];
    r[0] = T(x) + u[0] / u[2];
    r[1] = T(y) + u[1] / u[2];
    return true;
  }
};

// Projection through the fixed photograph 0.
struct ColinealidadFija {
  double x, y, R[9], C[3];
  template <typename T>
  bool operator()(const T* X, T* r) const {
    const T d[3] = {X[0] - C[0], X[1] - C[1], X[2] - C[2]};
    T u[3];
    for (int i = 0; i < 3; ++i) u[i] = R[3 * i] * d[0] + R[3 * i + 1] * d[1] + R[3 * i + 2] * d[2];
    r[0] = T(x) + u[0] / u[2];
    r[1] = T(y) + u[1] / u[2];
    return true;
  }
};

std::vector<Triple> triples_de(const Modelo& m) {
  std::map<uint32_t, uint32_t> slot;
  for (uint32_t i = m.n_puntos; i-- > 0;) slot[m.puntos[i].id] = i;  // first slot of an id wins
  std::vector<Triple> r;
  for (uint32_t f = 0; f < m.n_fotos; ++f) {
    const Fotograma* fo = m.fotos[f].foto;
    for (uint32_t k = 0; k < fo->n_observaciones; ++k) {
      auto it = slot.find(fo->observaciones[k].punto);
      if (it == slot.end()) continue;
      const double c = fo->distancia_principal;
      r.push_back({f, it->second, fo->observaciones[k].x / c, fo->observaciones[k].y / c});
    }
  }
  return r;
}

// The datum of the model adjustment, from the connections of the
// photographs: 63 photograph 0, 1 / 2 first / second translation component
// fixed, 0 free. Empty when the photographs are not connected.
std::vector<uint32_t> mascaras_datum(const Modelo& m, const std::vector<Triple>& tr) {
  const uint32_t n = m.n_fotos;
  std::vector<std::vector<bool>> vista(n, std::vector<bool>(m.n_puntos, false));
  for (const Triple& t : tr) vista[t.foto][t.punto] = true;
  std::vector<std::vector<bool>> con(n, std::vector<bool>(n, false));
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < n; ++j)
      for (uint32_t p = 0; i != j && p < m.n_puntos && !con[i][j]; ++p) con[i][j] = vista[i][p] && vista[j][p];
  auto eje = [&](uint32_t a, uint32_t b) {
    return std::fabs(m.fotos[a].Y - m.fotos[b].Y) > std::fabs(m.fotos[a].X - m.fotos[b].X) ? 2u : 1u;
  };
  std::vector<uint32_t> mascara(n, 0);
  std::vector<bool> puesta(n, false);
  mascara[0] = 63;
  mascara[1] = eje(1, 0);
  puesta[0] = puesta[1] = true;
  for (;;) {
    for (bool algo = true; algo;) {
      algo = false;
      for (uint32_t h = 1; h < n; ++h) {
        if (puesta[h]) continue;
        uint32_t vecinos = 0;
        for (uint32_t k = 0; k < n && vecinos < 2; ++k) vecinos += con[h][k] && puesta[k];
        if (vecinos == 2) puesta[h] = algo = true;
      }
    }
    uint32_t h = 1;
    while (h < n && puesta[h]) ++h;
    if (h == n) return mascara;
    bool colgada = false;
    for (uint32_t mm = 1; mm < n && !colgada; ++mm) {
      if (puesta[mm]) continue;
      for (uint32_t k = 0; k < n; ++k) {
        if (con[mm][k] && puesta[k]) {
          mascara[mm] = eje(mm, k);
          puesta[mm] = colgada = true;
          break;
        }
      }
    }
    if (!colgada) return {};
  }
}

struct Resultado {
  std::vector<Eigen::Vector3d> C, X;
  std::vector<Eigen::Matrix3d> R;
  double suma = 0;  // sum of squared residuals, units of c
};

Eigen::Matrix3d rot_de(const FotoDeModelo& f) {
  Eigen::Matrix3d R;
  for (int i = 0; i < 9; ++i) R(i / 3, i % 3) = f.R[i];
  return R;
}

// Sum of squares of a model state, in double.
double suma_cuadrados(const Resultado& s, const std::vector<Triple>& tr) {
  double q = 0;
  for (const Triple& t : tr) {
    Eigen::Vector3d u = s.R[t.foto] * (s.X[t.punto] - s.C[t.foto]);
    q += std::pow(t.x + u.x() / u.z(), 2) + std::pow(t.y + u.y() / u.z(), 2);
  }
  return q;
}

Resultado estado_de(const Modelo& m, const std::vector<Triple>& tr) {
  Resultado r;
  for (uint32_t f = 0; f < m.n_fotos; ++f) {
    r.C.emplace_back(m.fotos[f].X, m.fotos[f].Y, m.fotos[f].Z);
    r.R.push_back(rot_de(m.fotos[f]));
  }
  for (uint32_t i = 0; i < m.n_puntos; ++i) r.X.emplace_back(m.puntos[i].X, m.puntos[i].Y, m.puntos[i].Z);
  r.suma = suma_cuadrados(r, tr);
  return r;
}

// The same problem minimised by Ceres from the model's state.
Resultado ajuste_ceres(const Modelo& m, const std::vector<Triple>& tr, const std::vector<uint32_t>& mascara) {
  const uint32_t n = m.n_fotos;
  std::vector<Eigen::Vector3d> cbar(n, Eigen::Vector3d::Zero());
  std::vector<uint32_t> cuenta(n, 0);
  for (const Triple& t : tr) {
    cbar[t.foto] += Eigen::Vector3d(m.puntos[t.punto].X, m.puntos[t.punto].Y, m.puntos[t.punto].Z);
    ++cuenta[t.foto];
  }
  std::vector<std::array<double, 3>> tt(n), aa(n), X(m.n_puntos);
  for (uint32_t f = 0; f < n; ++f) {
    if (cuenta[f] > 0) cbar[f] /= cuenta[f];
    const Eigen::Matrix3d R = rot_de(m.fotos[f]);
    const Eigen::Vector3d t = R * (Eigen::Vector3d(m.fotos[f].X, m.fotos[f].Y, m.fotos[f].Z) - cbar[f]);
    for (int k = 0; k < 3; ++k) tt[f][static_cast<size_t>(k)] = t[k];
    ceres::RotationMatrixToAngleAxis(ceres::RowMajorAdapter3x3(static_cast<const double*>(m.fotos[f].R)), aa[f].data());
  }
  for (uint32_t i = 0; i < m.n_puntos; ++i) X[i] = {m.puntos[i].X, m.puntos[i].Y, m.puntos[i].Z};

  ceres::Problem problema;
  for (const Triple& t : tr) {
    if (t.foto == 0) {
      auto* c = new ColinealidadFija{t.x, t.y, {}, {m.fotos[0].X, m.fotos[0].Y, m.fotos[0].Z}};
      std::copy(m.fotos[0].R, m.fotos[0].R + 9, c->R);
      problema.AddResidualBlock(new ceres::AutoDiffCostFunction<ColinealidadFija, 2, 3>(c), nullptr, X[t.punto].data());
    } else {
      auto* c = new ColinealidadLibre{t.x, t.y, {cbar[t.foto].x(), cbar[t.foto].y(), cbar[t.foto].z()}};
      problema.AddResidualBlock(new ceres::AutoDiffCostFunction<ColinealidadLibre, 2, 3, 3, 3>(c), nullptr,
                                tt[t.foto].data(), aa[t.foto].data(), X[t.punto].data());
    }
  }
  for (uint32_t f = 1; f < n; ++f)
    if (mascara[f] == 1 || mascara[f] == 2)
      problema.SetManifold(tt[f].data(), new ceres::SubsetManifold(3, {static_cast<int>(mascara[f]) - 1}));

  ceres::Solver::Options op;
  op.linear_solver_type = ceres::DENSE_SCHUR;
  op.max_num_iterations = 100;
  op.function_tolerance = 1e-16;
  op.gradient_tolerance = 1e-16;
  op.parameter_tolerance = 1e-14;
  op.num_threads = 1;
  op.logging_type = ceres::SILENT;
  ceres::Solver::Summary res;
  ceres::Solve(op, &problema, &res);
  EXPECT_TRUE(res.IsSolutionUsable()) << res.BriefReport();

  Resultado r;
  for (uint32_t f = 0; f < n; ++f) {
    if (f == 0) {
      r.C.emplace_back(m.fotos[0].X, m.fotos[0].Y, m.fotos[0].Z);
      r.R.push_back(rot_de(m.fotos[0]));
      continue;
    }
    double Rf[9];
    ceres::AngleAxisToRotationMatrix(aa[f].data(), ceres::RowMajorAdapter3x3(Rf));
    Eigen::Matrix3d R;
    for (int i = 0; i < 9; ++i) R(i / 3, i % 3) = Rf[i];
    r.R.push_back(R);
    r.C.push_back(R.transpose() * Eigen::Vector3d(tt[f][0], tt[f][1], tt[f][2]) + cbar[f]);
  }
  for (uint32_t i = 0; i < m.n_puntos; ++i) r.X.emplace_back(X[i][0], X[i][1], X[i][2]);
  r.suma = suma_cuadrados(r, tr);
  EXPECT_NEAR(r.suma, 2 * res.final_cost, 1e-12 * r.suma);
  return r;
}

// Aerial strip along x: photographs every paso metres, small tilts.
Escena tira(uint32_t n, double paso, double campo) {
  Escena s(kC);
  s.puntos_aleatorios(80 * n, 1, {-700, -600, -60}, {paso * (n - 1) + 700, 600, 60}, 7);
  for (uint32_t f = 0; f < n; ++f)
    s.agrega_foto({paso * f, 30.0 * f - 40, kH + 15.0 * f},
                  rotacion_opk(0.03 * f - 0.02, 0.02 - 0.01 * f, 0.15 + 0.05 * f));
  s.observa(campo, kSigma, 13);
  return s;
}

// Five photographs over one area: four tilted by 0.3 rad towards the centre
// from the corners of a square, kappa up to 0.5 rad, and a vertical one.
Escena convergente() {
  Escena s(kC);
  s.puntos_aleatorios(300, 1, {-800, -800, -80}, {800, 800, 80}, 11);
  const double e[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const double kappa[4] = {0.5, -0.4, 0.2, -0.1};
  for (int f = 0; f < 4; ++f)
    s.agrega_foto({500 * e[f][0], 500 * e[f][1], kH + 20.0 * f}, rotacion_opk(0.3 * e[f][1], -0.3 * e[f][0], kappa[f]));
  s.agrega_foto({30, -20, kH}, rotacion_opk(0.01, -0.02, 0.3));
  s.observa(0.8, kSigma, 17);
  return s;
}

struct Caso {
  const char* nombre;
  Escena (*escena)();
  double perturbacion;   // start: model units and radians
  uint32_t con_mascara;  // photographs expected with a fixed component, photograph 1 included
};

// A strip with triple overlap (only photograph 1 takes a fixed component),
// from a start close enough that ajusmod stops after two updates, and from
// further away; a chain in which each photograph sees only its neighbours,
// so every photograph hangs on the model by one neighbour; a convergent
// block with large relative rotations.
const Caso kCasos[] = {
    {"strip_near", [] { return tira(5, 600, 0.8); }, 2e-3, 1},
    {"strip_far", [] { return tira(5, 600, 0.8); }, 3e-2, 1},
    {"chain", [] { return tira(4, 1000, 0.6); }, 1e-2, 3},
    {"convergent", convergente, 1e-2, 1},
};

TEST(CeresAjusmod, SameMinimumAsCeres) {
  for (const Caso& cs : kCasos) {
    SCOPED_TRACE(cs.nombre);
    Escena s = cs.escena();
    Modelo m = modelo_de_escena(s, kH, cs.perturbacion, 5);
    const uint32_t n_fotos = m.n_fotos;
    const std::vector<Triple> tr = triples_de(m);
    const std::vector<uint32_t> mascara = mascaras_datum(m, tr);
    ASSERT_EQ(mascara.size(), n_fotos);
    uint32_t fijas = 0;
    for (uint32_t f = 1; f < n_fotos; ++f) fijas += mascara[f] != 0;
    EXPECT_EQ(fijas, cs.con_mascara);

    Resultado ref = ajuste_ceres(m, tr, mascara);
    EstadoAjuste e{};
    ajusmod(&e, &m, nullptr, 0);
    ASSERT_EQ(e.codigo, 0);
    EXPECT_EQ(verifica_modelo(m), "");
    Resultado mio = estado_de(m, tr);

    // The same minimum: sums of squares and sigma0 (host units).
    const double u = 3.0 * m.n_puntos + 6.0 * (n_fotos - 1) - fijas;
    const double redundancia = 2.0 * static_cast<double>(tr.size()) - u;
    EXPECT_NEAR(mio.suma, ref.suma, kTolSuma * ref.suma);
    const double sigma0_ref = std::sqrt(ref.suma / redundancia) * kC;
    EXPECT_NEAR(e.sigma0, sigma0_ref, kTolSuma * sigma0_ref);
    EXPECT_NEAR(sigma0_ref, kSigma, 0.15 * kSigma);  // and it is the noise

    // The same orientations and points (same datum, so no similarity between them).
    for (uint32_t f = 0; f < n_fotos; ++f) {
      SCOPED_TRACE(f);
      EXPECT_LT((mio.C[f] - ref.C[f]).norm(), kTolParametros);
      EXPECT_LT(Eigen::AngleAxisd(mio.R[f].transpose() * ref.R[f]).angle(), kTolParametros);
    }
    double peor = 0;
    for (uint32_t i = 0; i < m.n_puntos; ++i) peor = std::max(peor, (mio.X[i] - ref.X[i]).norm());
    EXPECT_LT(peor, kTolParametros);
    libera_modelo(m);
  }
}

}  // namespace
