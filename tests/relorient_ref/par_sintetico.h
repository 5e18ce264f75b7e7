// Synthetic photo pairs with known truth for the reference checks of the
// relative orientation: photograph 1 at the origin with R = I, photograph 2
// with a given rotation and centre, points below both; and the common
// points as the pair routines take them.
#pragma once
#include <Eigen/Dense>
#include <cstdint>
#include <vector>

#include "escena.h"
#include "orientacion_relativa.h"

struct CasoPar {
  const char* nombre;
  double omega, phi, kappa;
  Eigen::Vector3d C;  // photograph 2's centre in photograph 1's frame
  Eigen::Matrix3d R() const { return rotacion_opk(omega, phi, kappa); }
  Eigen::Vector3d b() const { return R() * C; }  // base in photograph 2's image frame
};

// Tilts up to 0.5 rad, bases with every component non-zero (one along y).
extern const CasoPar kCasosPar[4];

// n points 5 +- 1 below photograph 1, all seen by both photographs;
// observations in units of dist (the principal distance), noise sigma in
// those units.
Escena escena_par(const CasoPar& c, uint32_t n, uint32_t semilla, double sigma, double dist = 1.0);

// The common points in photograph 1's order, in units of the principal distance.
std::vector<ParComun> pares_de(Escena& s);

Eigen::Matrix3d rotacion_de(const double orientacion[12]);
