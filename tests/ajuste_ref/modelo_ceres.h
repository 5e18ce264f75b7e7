// The block adjustment of a simulated block as a Ceres Solver problem, built
// from the block's files alone (bloque_referencia.h) and written from the
// model our adjustment states, not from its code:
//
//   photo coordinates  v = (x, y)_observed - (-c u/w, -c v/w) - d(x/r, y/r),
//                      (u, v, w) = R (X - X0), d the self-calibration field;
//                      with fixed control and 9 or more known coordinates, the
//                      rows of a point with planimetric control weigh 2;
//   control            v = X_control - X            (weighted control only; fixed
//                      control holds the point's components constant);
//   GPS                v = G - (X0 + R^T e + s + t dG)   (s, dG by GPS type);
//   INS                m = 1/2 (S5 - S7, S6 - S2, S1 - S3), S = K R R_I^T,
//                      K = I, M or cayley(t dI) M by INS type.
//
// Every residual is the weighted misclosure w v with the relative weights of
// the a-priori sigmas (photo coordinates 1, control sigma_photo / sigma_control,
// GPS and INS alike), so that 2 * cost is the adjustment's objective in photo
// units squared and sigma0 = sqrt(objective / redundancy) is a photo sigma.
// Increments: R := cayley(d) R (image side), M := M cayley(D) (sensor side),
// shifts and drifts additive; covariances are given in those increments.
#pragma once
#include <ceres/ceres.h>

#include <memory>
#include <vector>

#include "bloque_referencia.h"

namespace ajuste_ref {

// Self-calibration terms (principal point, radial and radial-rotational terms
// of a radial kind, general terms of a vector-field form); the focal length is
// not a reference unknown.
struct EspecAutocal {
  bool ppx = false, ppy = false;
  int tipo_radial = 0;  // 1: polynomials in r^2, 2: in r; 0 none
  int forma = 0;        // general terms: vector-field form 1 or 2; 0 none
  uint32_t radial = 0, rotacional = 0, general_a = 0, general_b = 0;  // bit k-1 = term k
  double radio = 0;     // normalising radius (photo units); 0: the engine's rule from the block
  int parametros() const;
};

// Value of the field of parameter `j` (in the parameter order) at normalised
// coordinates, in double: the reference's own evaluation of the terms.
void columna_autocal(const EspecAutocal& e, int j, double xn, double yn, double out[2]);
// The normalising radius our adjustment takes for a block (camera radius when
// close to the extents, else the extents' radius rounded up to a half unit of
// its second significant figure).
double radio_normalizacion(const Bloque& b);

struct OpcionesReferencia {
  EspecAutocal autocal;
  // The rows our adjustment forms: the self-calibration field enters the
  // misclosure at the computed coordinates, but its change with them (the
  // field's gradient, about the distortion over the radius) is left out of
  // the derivatives. The iteration then stops where those rows are orthogonal
  // to the residuals, a hair away from the least-squares optimum.
  bool campo_fijo = false;
  int hilos = 1;
  int max_iteraciones = 100;
  bool schur_disperso = true;  // SPARSE_SCHUR on SuiteSparse; else DENSE_SCHUR
  bool informe = false;
};

struct ParametrosConjunto {
  Vec3 desplazamiento{}, deriva_gps{}, deriva_ins{};
  Mat3 montaje{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

class ModeloCeres {
 public:
  // Starts from the block's approximate values; set parameters are zero and
  // mountings the identity unless `inicio` gives them.
  ModeloCeres(const Bloque& b, const OpcionesReferencia& o);
  ~ModeloCeres();

  ceres::Solver::Summary resuelve();
  double objetivo();  // sum of (w v)^2 at the current parameters
  int observaciones() const { return n_obs_; }
  int incognitas() const { return n_inc_; }
  bool refuerzo_apoyo() const { return refuerzo_; }
  double sigma0() { return std::sqrt(objetivo() / (n_obs_ - n_inc_)); }

  // Parameters (may be written before resuelve() to start elsewhere).
  std::vector<Vec3> centros;
  std::vector<Mat3> giros;
  std::vector<Vec3> puntos;
  std::vector<ParametrosConjunto> conjuntos;
  std::vector<double> autocal;

  // Covariance (cofactor: inverse of J^T J of the weighted residuals) of the
  // listed blocks, in the increments above. Blocks are named by kind and index.
  enum Clase { kCentro, kGiro, kPunto, kDesplazamiento, kDerivaGps, kMontaje, kDerivaIns, kAutocal };
  struct Bloque_ { Clase clase; int i; };
  // Computes the covariance of the pairs; false when Ceres finds it singular.
  bool covarianza(const std::vector<std::pair<Bloque_, Bloque_>>& pares);
  // Block (a, b) of the last covariance(), row-major tangent(a) x tangent(b).
  std::vector<double> bloque_covarianza(Bloque_ a, Bloque_ b) const;
  static int tamano_tangente(Clase c);

  // Photo-coordinate correction of the self-calibration at photo coordinates (x, y).
  void correccion(double x, double y, double d[2]) const;
  const EspecAutocal& espec_autocal() const { return espec_; }

  ceres::Problem& problema() { return *problema_; }

 private:
  double* direccion(Bloque_ b);
  const Bloque& b_;
  OpcionesReferencia o_;
  EspecAutocal espec_;
  std::unique_ptr<ceres::Problem> problema_;
  std::unique_ptr<ceres::Covariance> cov_;
  int n_obs_ = 0, n_inc_ = 0;
  bool refuerzo_ = false;
};

}  // namespace ajuste_ref
