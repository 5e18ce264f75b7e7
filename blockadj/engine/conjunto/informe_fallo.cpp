// Reduced text report of a failed adjustment (informe_fallo.h).
#include "conjunto/informe_fallo.h"

namespace blockadj {

void escribe_informe_fallo(EstadoAjuste& e, FlujoSalida* s) {
  // The report services' writers (warnings, likely wrong control points) join
  // here: escribe_avisos(s, copy of the run record), then, when the camera
  // check is at most 1 and there are control points,
  // escribe_apoyo_erroneo(s, niveles_apoyo, control points).
  RegistroEjecucion copia = e.registro;
  (void)copia;
  (void)s;
}

}  // namespace blockadj
