// The internal coordinate system of a run (phase 3) and the way back (part of
// phase 10). The approximations (model points and centres) are tied to the
// reference data (control points, GPS positions of the navigation
// observations) by a 3-D similarity, or by a 2-D similarity with a height
// shift and a tilt plane, inside one local rectangular frame in which the
// whole adjustment runs.
#pragma once
#include <cstdint>

#include "estado_ajuste.h"

namespace blockadj {

// Phase 3. Status 12 (message 14) when too few coordinates are known and a
// free datum is not allowed, status 10 (messages 15, 16) for a coordinate that
// is not finite, or the out-of-memory exit.
Fin fase_sistema_interno(EstadoAjuste& e);

// Back into `sistema_en_uso`: footprints, model points, centres and the
// navigation epochs' orientations when there are any (with their rotations). Status 10 (message 26) when a point cannot be converted.
Fin transforma_a_sistema_usuario(EstadoAjuste& e);

// ---- Pieces exposed for their tests ----

// Pairs of the 2-D method: model X, Y (Z) and reference X, Y (Z).
struct ParesPlano {
  double* const* planimetricos;  // 2 per pair: model record, reference record
  uint32_t P;
  double* const* altimetricos;
  uint32_t H;
};

// 2-D similarity with a height shift and a tilt plane:
//   X', Y' = t(X, Y);  Z' = s Z + dZ + a (X' - mX) + b (Y' - mY).
// Without P >= 2 pairs the similarity is the identity (s = 1). The tilt is
// fitted only with three or more height pairs that do not lie on one line;
// otherwise a = b = 0. Rt turns the orientations alike: R := R Rt.
struct Plano2D {
  Trans_Polinomica2D t{};
  double s = 1, dZ = 0, a = 0, b = 0, mX = 0, mY = 0;
  double Rt[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  bool inclinado = false;
};
void estima_plano_2d(const ParesPlano& pares, Plano2D* r);
// Applies r to n records of X, Y, Z (and R right after when con_giro) `paso` bytes apart.
void aplica_plano_2d(const Plano2D& r, double* x, uint32_t paso, uint32_t n, bool con_giro);

// Suspicion levels 0-255 of n discrepancies e (single precision): with
// S = sum e and k = (5/sqrt(n) + 0.7)(n - 1), level = trunc(e k / (S - e)),
// 255 when e k > 255 (S - e); a discrepancy of 0 has level 0.
void niveles_sospecha(const float* e, uint32_t n, uint32_t* niveles);

// The method: 1 = 3-D similarity (kind 0 and F >= 3, or another kind, F >= 5
// and reference points that are not flat), 0 = 2-D.
uint32_t metodo_3d(uint8_t tipo_sistema, uint32_t F, bool plano);

}  // namespace blockadj
