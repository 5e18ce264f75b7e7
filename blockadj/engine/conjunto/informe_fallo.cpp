// Reduced text report of a failed adjustment (informe_fallo.h).
#include "conjunto/informe_fallo.h"

#include "servicios_informes.h"

namespace blockadj {

// Writes the run's warnings first, then the suspect control points when their levels exist.
void escribe_informe_fallo(EstadoAjuste& e, FlujoSalida* s) {
  const TextosInforme& t = textos_informe(e.idioma);
  // escribe_avisos works on a copy, so the record tested below stays as it was.
  RegistroEjecucion copia = e.registro;
  escribe_avisos(s, t, &copia);
  uint32_t n = e.apoyo.puntos.n;
  if (e.registro.palabras[0] <= 1 && n > 0 && e.modelo.sistema_interno.niveles_apoyo != nullptr)
    escribe_apoyo_erroneo(s, t, e.modelo.sistema_interno.niveles_apoyo, n, e.apoyo.puntos.datos);
}

}  // namespace blockadj
