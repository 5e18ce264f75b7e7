// Synthetic photo scenes with known truth for the relorient tests: ground
// points, photographs with given centres and omega-phi-kappa rotations, and
// their image observations (optionally with Gaussian noise), built as the
// host's Fotograma records.
#pragma once
#include <Eigen/Dense>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "relorient.h"

struct FotoVerdad {
  Eigen::Vector3d C;
  Eigen::Matrix3d R;  // image vector = R (X - C)
};

// R = Rz(kappa) Ry(phi) Rx(omega).
Eigen::Matrix3d rotacion_opk(double omega, double phi, double kappa);

class Escena {
 public:
  // c: principal distance of every photograph (the observations are in its units).
  explicit Escena(double c = 1.0) : c_(c) {}
  void agrega_punto(uint32_t id, const Eigen::Vector3d& X) {
    ids_.push_back(id);
    puntos_.push_back(X);
  }
  // Random points in [x0, x1] x [y0, y1] x [z0, z1], ids from primer_id.
  void puntos_aleatorios(uint32_t n, uint32_t primer_id, const Eigen::Vector3d& lo, const Eigen::Vector3d& hi,
                         uint32_t semilla);
  void agrega_foto(const Eigen::Vector3d& C, const Eigen::Matrix3d& R) { verdad_.push_back({C, R}); }
  // Builds the Fotograma records: every point in front of a photograph within
  // |x|, |y| <= campo (units of c) is observed, in point order; noise sigma in
  // units of the observations.
  void observa(double campo, double sigma = 0, uint32_t semilla = 1);

  Fotograma* foto(uint32_t i) { return &fotos_[i]; }
  uint32_t n_fotos() const { return static_cast<uint32_t>(verdad_.size()); }
  const FotoVerdad& verdad(uint32_t i) const { return verdad_[i]; }
  const Eigen::Vector3d& punto(uint32_t id) const;
  bool tiene(uint32_t id) const;
  std::vector<ObservacionImagen>& observaciones(uint32_t i) { return obs_[i]; }
  // Re-points the Fotograma records after the observation vectors changed.
  void refresca();

 private:
  double c_;
  std::vector<uint32_t> ids_;
  std::vector<Eigen::Vector3d> puntos_;
  std::vector<FotoVerdad> verdad_;
  std::vector<std::vector<ObservacionImagen>> obs_;
  std::vector<Fotograma> fotos_;
};

// Similarity (Umeyama) from model points to their true positions; returns the
// RMS of the residuals after it, relative to the RMS spread of the truth.
double error_semejanza(const std::vector<Eigen::Vector3d>& modelo, const std::vector<Eigen::Vector3d>& verdad);
