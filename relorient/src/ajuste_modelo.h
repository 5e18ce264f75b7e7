// The model adjustment behind ajusmod, callable by modfot on coordinates it
// has already divided by the principal distances.
#pragma once
#include "relorient.h"

namespace relorient {

// ajusmod; with escalar false the coordinates are taken as already in units
// of the principal distances and sigma0 is not multiplied back.
void ajusta_modelo(EstadoAjuste* estado, Modelo* modelo, bool escalar);

// Datum masks from the n x n connection bytes (row-major, 1 = the two
// photographs share a point) and the centres: 63 for photograph 0; 1 or 2 (the
// first or second translation component fixed, by the larger of |dX|, |dY| to
// the photograph it hangs on) for photograph 1 and for every photograph placed
// on a single neighbour; 0 for a photograph connected to two placed ones.
// 0; 1 when some photograph cannot be reached (not connected); -2 when the
// work arrays cannot be allocated. n >= 2.
int32_t mascaras_datum(const uint8_t* conexion, uint32_t n, const FotoDeModelo* fotos, uint32_t* mascara);

}  // namespace relorient
