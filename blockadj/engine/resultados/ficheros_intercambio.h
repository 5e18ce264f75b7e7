// The result files of the stage after the reports: the orientation list,
// the XML orientation file and the exterior-orientation lists, the exchange
// folders and the per-photograph exchange files, the Image Master pair lists,
// the per-pair files of every candidate pair, and the PDF report source.
// Each file's outcome goes to its word of RegistroEjecucion; a failing file
// never stops the others.
#pragma once
#include "contexto_informe.h"
#include "estado_ajuste.h"

namespace blockadj {

// The files of the stage's fifth step (.ori, .ori.xml, .eo, _imu.eo, the
// folders A to D, .f, .imc, .ext, .pairlist, the pair loop), each when the
// output options ask for it. `c` is the reports' context of the run. False
// when memory ran out.
bool escribe_orientaciones_e_intercambio(EstadoAjuste& e, const ContextoInforme& c);

// The PDF report source (.tex), after the exchange files.
void escribe_fuente_pdf(EstadoAjuste& e, const ContextoInforme& c);

}  // namespace blockadj
