// The one bundle kernel of relorient: Gauss-Newton on image coordinates with
// the point unknowns eliminated per point (3x3 blocks) and the reduced system
// of the photograph unknowns solved as a packed symmetric matrix. Serves the
// model adjustment (ajusmod), the local adjustment of modfot and the junction
// adjustment of the joins, which differ only in the parameters of
// ConfigHaz. Mathematics and the block layout: docs/relorient.md ("Bundle kernel").
//
// Photographs are held in the reduced form t = R (C - cbar), cbar = mean of the
// points it observes (one term per observation): the image vector of a point X
// is u = R (X - cbar) - t, the computed image point (-u1/u3, -u2/u3), c = 1.
// Unknowns per free photograph: t (3) then a small rotation g (3), applied as
// R := MatrizRot_26(g) R; per unknown point X, Y, Z. Design coefficients and
// residuals in single precision, normal equations in double.
//
// Reduced matrix, free photographs f = 0 .. F-1, unknown k of photograph f at
// row 6f + k; packed upper triangle (empaquetada.h). Two free photographs:
//   rows 0-5  : [N00 - sum_p N0p Npp^-1 Np0 | N01 - ...]
//   rows 6-11 : [                           | N11 - ...]
// where N0p (6x3) couples photograph 0 with point p through p's observations.
#pragma once
#include <cstdint>

#include "arreglo.h"
#include "relorient.h"

namespace relorient {

inline constexpr uint32_t kMascaraFija = 63;  // every parameter fixed

struct FotoHaz {
  double t[3];     // reduced translation; the centre C itself when absoluto
  double R[9];
  double cbar[3];  // centroid of the points it observes (unused when absoluto)
  uint32_t mascara;  // 0 free, 1 first and 2 second translation fixed, 63 fixed
  uint32_t absoluto;  // 1: u = R (X - C), t holding C
};

// A rigid set of points moved as one body by a similarity X = c1 + s R X_rel,
// estimated with the photographs: 7 unknowns, the increments of c1 (3), a
// Cayley rotation increment (3, R := MatrizRot_26(g) R) and of s (1). Its 7x7
// block is eliminated like a point's 3x3 block.
struct BloqueRigido {
  double c1[3];
  double s;
  double R[9];
  const double (*relativos)[3];  // X_rel of each rigid kernel point
  const uint32_t* puntos;        // their kernel point indices
  uint32_t n;
};

struct ObsHaz {
  uint32_t foto;   // kernel photograph
  uint32_t punto;  // kernel point
  double x, y;     // measurement, units of the principal distance
};

struct ConfigHaz {
  float factor_parada = 4.0f;     // stop when |SSR_prev - SSR| < factor SSR
  uint32_t desde = 2;             // first iteration at which the stop tests apply
  uint32_t limite = 20;           // iteration limit
  bool parada_exacta = false;     // also stop when 2 nobs = u and SSR < 1e-9
  bool recentra = false;          // recompute cbar at every iteration
  // Iterations at which the reduced matrix is built and factorised; on the
  // others the last factor is reused (the right-hand side is always rebuilt).
  // 0: every iteration; 1: k = 0, 1 and odd k; 2: k = 0, 1, 2 and even k.
  uint32_t calendario = 0;
};

struct ResultadoHaz {
  int32_t codigo = 0;       // 0, 10 to 13
  int32_t iteraciones = 0;
  float ssr = 0;            // of the kept iterate
  uint32_t n_obs = 0;
  uint32_t incognitas = 0;  // u
};

// Adjusts in place. fotos: kernel photographs with C in reduced form already
// (see pon_forma_reducida); puntos: n_puntos coordinates, of which those with
// incognita[p] != 0 are unknowns; obs ordered by photograph. residuos receives
// (vx, vy) per observation of the kept iterate (2 * n_obs floats).
// rigido: null, or a rigid body whose points (incognita 0) move with it; it is
// updated in place with the kept iterate, and its points' coordinates in
// `puntos` follow it. A singular 7x7 block ends the iterations like a
// non-positive pivot.
// Returns false when working memory cannot be allocated (nothing changed).
bool ajusta_haces(FotoHaz* fotos, uint32_t n_fotos, double (*puntos)[3], const uint8_t* incognita,
                  uint32_t n_puntos, const ObsHaz* obs, uint32_t n_obs, const ConfigHaz& cfg, float* residuos,
                  ResultadoHaz* res, BloqueRigido* rigido = nullptr);

// cbar of every photograph from its observations, and t := R (C - cbar).
void pon_forma_reducida(FotoHaz* fotos, uint32_t n_fotos, const double (*puntos)[3], const ObsHaz* obs,
                        uint32_t n_obs, const double (*centros)[3]);
// C = R^T t + cbar.
void centro_de_forma_reducida(const FotoHaz& f, double C[3]);

// sigma0, punto_peor, razon, residuo_maximo of estado from the residual pairs
// (largest absolute component per observation; the second largest of another
// point): sigma0 = sqrt(ssr / (2n - u)) when 2n > u, else all 0 and the id of
// ids[0]. ids: model id of every kernel point.
void estadistica_residuos(EstadoAjuste* e, uint32_t n, uint32_t u, float ssr, const float* residuos,
                          const ObsHaz* obs, const uint32_t* ids);

}  // namespace relorient
