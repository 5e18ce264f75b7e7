// Robust reweighting of the joint adjustment: each observation component's
// normalised residual u = |v| f / sigma0 (divided by its redundancy term when
// studentising) becomes the new weight psi(u) f, psi the weight function of
// its group (GrupoEstimador) and f its a-priori factor (DatosAjuste::f_*).
#pragma once
#include <cstdint>

#include "estado_ajuste.h"

namespace blockadj {

// ligados: the host's three joint-weight bytes (argument 27): byte 0 photo x
// and y share psi(max(ux, uy)); byte 1 control X and Y share psi(max(uX, uY));
// byte 2 control X, Y and Z share psi(max(uX, uY, uZ)). Each component uses its
// own factor (the Y factor for Y). GPS and INS records without their flag keep
// their weights; the squared GPS weights follow. While studentising, a
// component whose redundancy number is at most 1e-3 (term at most its root)
// cannot be tested and keeps its weight.
void reajusta_pesos(EstadoAjuste& e, float sigma0, bool estudentiza, const uint8_t* ligados);

// The single-ray guard (photo x and y sharing one weight): for every point that
// is not a control point, when its largest x weight m has 1.0004 m > s (s the
// sum of its x weights), that observation (the first of equal ones) gets
// (s - m) x 1000 for x and y.
void guarda_rayo_unico(EstadoAjuste& e);

// Weight floors of the studentised phases: a photo weight whose redundancy
// term is 1e-5 (a redundancy number at or below 1e-10) is raised to 1e-4,
// every other to 5e-5, when below.
void suelos_de_peso(EstadoAjuste& e);

}  // namespace blockadj
