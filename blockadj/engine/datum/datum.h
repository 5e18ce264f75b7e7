// Datum and unknowns (phase 4 of a run): the image-observation table and its
// indexes, the pruning of photographs and points too weakly observed, the
// check-point map, the navigation groups in use, the known-coordinate counts
// and the datum (fixed, partially free or free).
#pragma once
#include <cstdint>

#include "estado_ajuste.h"

namespace blockadj {

// Phase 4. Status 9 (message 17) with fewer than three active points, status
// 12 (message 18) when the datum is not fixed and a free datum is not allowed,
// or the out-of-memory exit.
Fin fase_datum(EstadoAjuste& e);

// Pruning of the observation table, in place. obs: n entries in centre order;
// acumulado: per centre the end of its entries (lowered as entries go);
// cuenta: per model point its number of entries (kept up to date); enlazado:
// per model point non-zero when it has a control link. Rounds of (a) drop
// every observation of an unlinked point seen once, (b) drop every centre
// with one or two observations, until (b) drops nothing or, from the second
// round on, (a) drops nothing. trabajo: n bytes of work space. Returns the
// new number of entries.
uint32_t poda_observaciones(ObservacionTabla* obs, uint32_t n, uint32_t* acumulado, uint32_t n_centros,
                            uint32_t* cuenta, const uint8_t* enlazado, uint8_t* trabajo);

// How the datum is decided.
enum class Datum { kFijo, kLibre, kParcialmenteLibre, kNoDeterminable };

// The datum decision on the counts (X, Y, Z, total) and the options word:
// fixed with X, Y, Z >= 1, two of them >= 2 and total >= 7 (bit 3 cleared);
// not determinable without the free-datum bit 3; otherwise free (total 0) or
// partially free, and then, with control points and not (X >= 2, Y >= 2,
// Z >= 1), the approximations of linked control points are promoted to known
// coordinates (type bits, link, the model's coordinate copied, counts raised)
// until the counts would fix the datum; with a total of 7 or less after that
// the control becomes fixed (bit 0 cleared). modelo: the model points the
// links index.
Datum decide_datum(CuentasAjuste& c, uint32_t& opciones, RegistroPunto* apoyo, uint32_t n_apoyo,
                   EnlaceApoyo* enlace, const RegistroPunto* modelo);

}  // namespace blockadj
