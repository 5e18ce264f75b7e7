// Photo pair orientation (fotfot) with the principal distances given by the
// caller, so that modfot and the joins can orient photographs whose
// coordinates they have already divided (they pass 1.0).
#pragma once
#include <cstdint>

#include "relorient.h"

namespace relorient {

// The least intersection quality of a model point, in units of the a-priori
// variance sigma^2 (image units of the principal distance): below it a point
// is weakly intersected.
inline constexpr float kFactorCalidadMinima = 20000.0f;

// A scale strictly inside this band is taken as exactly 1 (about +-3.2 %).
inline constexpr double kEscalaCasiUnoMin = 0.968;
inline constexpr double kEscalaCasiUnoMax = 1.032;

// fotfot with c1, c2 in place of the photographs' principal distances.
// Returns the code also written into estado->codigo.
int32_t orienta_par(Modelo* modelo, EstadoAjuste* estado, Fotograma* foto1, Fotograma* foto2, int32_t metodo,
                    uint32_t minimo_puntos, float sigma, double c1, double c2);

// Stable insertion sort by bisection of idx[0..n-1] by clave[idx[i]]
// ascending (equal keys keep input order).
void ordena_indices_double(const double* clave, uint32_t paso_doubles, uint32_t* idx, uint32_t n);

}  // namespace relorient
