// Synthetic scenes of the relorient tests (escena.h).
#include "escena.h"

#include <Eigen/Geometry>
#include <cmath>

// Angles are in radians and omega acts first. With omega = phi = 0 and kappa = pi/2, the vector
// (1, 0, 0) becomes (0, 1, 0).
Eigen::Matrix3d rotacion_opk(double o, double p, double k) {
  Eigen::Matrix3d Rx, Ry, Rz;
  Rx << 1, 0, 0, 0, std::cos(o), -std::sin(o), 0, std::sin(o), std::cos(o);
  Ry << std::cos(p), 0, std::sin(p), 0, 1, 0, -std::sin(p), 0, std::cos(p);
  Rz << std::cos(k), -std::sin(k), 0, std::sin(k), std::cos(k), 0, 0, 0, 1;
  return Rz * Ry * Rx;
}

// The points are appended to those already in the scene, without a check for repeated ids. The
// same seed and box give the same points again.
void Escena::puntos_aleatorios(uint32_t n, uint32_t primer_id, const Eigen::Vector3d& lo, const Eigen::Vector3d& hi,
                               uint32_t semilla) {
  std::mt19937 rng(semilla);
  std::uniform_real_distribution<double> u(0, 1);
  for (uint32_t i = 0; i < n; ++i) {
    Eigen::Vector3d X;
    for (int k = 0; k < 3; ++k) X[k] = lo[k] + (hi[k] - lo[k]) * u(rng);
    agrega_punto(primer_id + i, X);
  }
}

void Escena::observa(double campo, double sigma, uint32_t semilla) {
  std::mt19937 rng(semilla);
  // The distribution needs a positive deviation; the 1 is only a placeholder, since nothing is
  // drawn from it when sigma is 0.
  std::normal_distribution<double> ruido(0, sigma > 0 ? sigma : 1);
  obs_.assign(verdad_.size(), {});
  for (size_t f = 0; f < verdad_.size(); ++f) {
    for (size_t p = 0; p < puntos_.size(); ++p) {
      Eigen::Vector3d u = verdad_[f].R * (puntos_[p] - verdad_[f].C);
      // The camera looks along its negative z axis, so z >= 0 is behind it or in its own plane.
      // This also keeps the divisions below away from zero.
      if (u.z() >= 0) continue;
      double x = -u.x() / u.z(), y = -u.y() / u.z();
      // The limit applies to the exact position before scaling and noise: u = (2, 1, -4) gives x =
      // 0.5, y = 0.25, inside a campo of 0.6, and is stored as 0.5 c, 0.25 c plus noise.
      if (std::fabs(x) > campo || std::fabs(y) > campo) continue;
      ObservacionImagen o{};
      o.punto = ids_[p];
      o.x = c_ * x + (sigma > 0 ? ruido(rng) : 0);
      o.y = c_ * y + (sigma > 0 ? ruido(rng) : 0);
      o.tipo = 3;
      obs_[f].push_back(o);
    }
  }
  // Must come after the last push_back, which can move the arrays the records point to.
  refresca();
}

void Escena::refresca() {
  // Every record is rebuilt, so a field a test set by hand, such as distancia_principal, returns
  // to the scene's value.
  fotos_.assign(verdad_.size(), Fotograma{});
  for (size_t f = 0; f < verdad_.size(); ++f) {
    fotos_[f].distancia_principal = c_;
    fotos_[f].activo = 1;
    fotos_[f].observaciones = obs_[f].data();
    fotos_[f].n_observaciones = static_cast<uint32_t>(obs_[f].size());
  }
}

const Eigen::Vector3d& Escena::punto(uint32_t id) const {
  for (size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i] == id) return puntos_[i];
  // An unknown id yields NaN coordinates, which spread into any error computed from them; static
  // keeps the returned reference valid.
  static const Eigen::Vector3d nada(NAN, NAN, NAN);
  return nada;
}

bool Escena::tiene(uint32_t id) const {
  for (uint32_t i : ids_)
    if (i == id) return true;
  return false;
}

// The lists are paired by index and must be non-empty. Scale is estimated too, so a model in any
// unit can be compared: residuals of 0.01 m over a spread of 500 m give 2e-5.
double error_semejanza(const std::vector<Eigen::Vector3d>& modelo, const std::vector<Eigen::Vector3d>& verdad) {
  const Eigen::Index n = static_cast<Eigen::Index>(modelo.size());
  Eigen::Matrix3Xd A(3, n), B(3, n);
  for (Eigen::Index i = 0; i < n; ++i) {
    A.col(i) = modelo[i];
    B.col(i) = verdad[i];
  }
  Eigen::Matrix4d T = Eigen::umeyama(A, B, true);
  Eigen::Matrix3Xd TA = (T.topLeftCorner<3, 3>() * A).colwise() + T.topRightCorner<3, 1>();
  double rms = std::sqrt((TA - B).squaredNorm() / n);
  Eigen::Vector3d m = B.rowwise().mean();
  double spread = std::sqrt((B.colwise() - m).squaredNorm() / n);
  return rms / spread;
}
