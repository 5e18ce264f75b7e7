// The drivers of the exports on a caller-made context (exportaciones.cpp), so
// that the tests can read the estimate, the precisions and the matrices of a
// whole call after it returns (the call's arrays are released at its end).
#pragma once

#include "contexto.h"
#include "ptransform.h"

namespace ptransform {

int ejecuta_completo(Contexto& c, const char16_t* fichero_ref, int tipo_ref, const char16_t* fichero_trf,
                     int tipo_trf, int ref_fijo, PrecisionesApriori* sigmas_ref, int mismas_precisiones,
                     PrecisionesApriori* sigmas_trf, int con_escala, int fuerza_apriori, int giros_grandes,
                     const OpcionesSemejanza* opciones, char16_t* mensaje, int idioma);

int ejecuta_facil(Contexto& c, const char16_t* fichero_ref, int tipo_ref, const Sistema* sistema_ref,
                  const char16_t* fichero_trf, int tipo_trf, int ref_fijo, int con_escala, int giros_grandes,
                  const OpcionesSemejanza* opciones, char16_t* mensaje, int idioma);

}  // namespace ptransform
