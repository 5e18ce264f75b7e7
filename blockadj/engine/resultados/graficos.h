// The graphics of a run (the .gra format of suite/plotgen): the residual
// graphic (_res.gra) of the image residuals with the distortion grid, the
// block graphic (.gra) of a successful run with its control residuals and
// error ellipsoids, and the block graphic of a run that ends early. Their
// outcomes have no word of the record (no graphic makes a run end with 101):
// EstadoAjuste::graficos keeps them for the host's list of result files.
#pragma once
#include "contexto_informe.h"
#include "estado_ajuste.h"

namespace blockadj {

// File bit 5: stem + "_res.gra".
void escribe_grafico_residuos(EstadoAjuste& e, const ContextoInforme& c);
// Always: stem + ".gra", the elements refreshed from the adjusted block.
// False when memory ran out.
bool escribe_grafico_bloque(EstadoAjuste& e, const ContextoInforme& c);
// The block graphic of the state a run ended in (its elements already
// prepared by prepara_grafico_de_salida): footprints, photographs, points.
void escribe_grafico_salida(EstadoAjuste& e);

}  // namespace blockadj
