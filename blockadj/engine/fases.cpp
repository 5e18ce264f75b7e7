// The phase sequence of a run. Each phase is one function; the first that does
// not answer kSigue ends the run.
#include "alterno/ajuste_alterno.h"
#include "conjunto/ajuste_conjunto.h"
#include "datum/datum.h"
#include "ejecucion.h"
#include "huellas/huellas.h"
#include "modelo/ensambla_modelo.h"
#include "precisiones/precisiones_finales.h"
#include "preparacion/preparacion.h"
#include "pares/fase_navegacion.h"
#include "resultados/conjunto_resultados.h"
#include "resultados/etapa_resultados.h"
#include "sistema_interno/sistema_interno.h"

namespace blockadj {

const DescripcionFase kFases[13] = {
    {"ficheros", fase_ficheros},          // 1 input files, checks, marked copies
    {"pasos_previos", fase_pasos_previos},           // 2 self-calibration set-up, matching, order, model, sets
    {"sistema_interno", fase_sistema_interno},         // 3 internal coordinate system
    {"incognitas", fase_datum},              // 4 unknowns, observation tables, datum
    {"grupos_aproximados", fase_grupos_aproximados},      // 5 approximate GPS/INS sets
    {"preparacion", fase_preparacion},    // 6 adjustment set-up
    {"ajuste_alterno", fase_ajuste_alterno},  // 7 split adjustment
    {"ajuste_conjunto", fase_ajuste_conjunto},  // 8 joint adjustment (none in run mode 2)
    {"precisiones", fase_precisiones},     // 9 final precisions and statistics
    {"huellas_y_vuelta", fase_huellas_y_vuelta},        // 10 footprints, back-transformation
    {"navegacion_y_pares", fase_navegacion_y_pares},  // 11 navigation order, stereo pairs
    {"ficheros_resultado", fase_ficheros_resultado},  // 12 result files, block graphic
    {"conjunto_resultados", fase_conjunto_resultados},  // 13 binary result set
};

}  // namespace blockadj
