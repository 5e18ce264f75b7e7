// The body of the reduced text report of a failed adjustment (status 11):
// the warnings of a copy of the run record and, when the camera check is at
// most 1 and there are control points, the likely wrong control points by
// their suspicion levels, through the report services (servicios_informes.h).
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

void escribe_informe_fallo(EstadoAjuste& e, FlujoSalida* s);

}  // namespace blockadj
