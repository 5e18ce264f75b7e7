// The transformation report ".inf" (informe.cpp): title, header, counts,
// local-system note, parameters, residuals, a posteriori standard deviation,
// highest residuals, precisions, in the call's language; the precision of
// transformed points is precision_transformados.cpp.
#pragma once
#include <cstdint>

#include "contexto.h"
#include "flujo_salida.h"

namespace ptransform {

// The whole report of the call onto an open stream.
void escribe_informe(FlujoSalida* s, Contexto& c);

// Sections (exposed for the tests).
void escribe_cabecera_informe(FlujoSalida* s, int idioma, const char16_t* ref, const char16_t* trf, bool ref_fijo,
                              bool mismas, bool no_ponderada, const float sig_ref[4], const float sig_trf[4],
                              uint32_t unidad_angulo, bool escala, bool giros, bool forzada);
void escribe_numero_elementos(FlujoSalida* s, int idioma, uint32_t centros1, uint32_t puntos1, uint32_t centros2,
                              uint32_t puntos2, uint32_t centros_comunes, uint32_t puntos_comunes);
void escribe_nota_sistema_local(FlujoSalida* s, int idioma, const Sistema* s1, const Sistema* s2, uint32_t dec1,
                                uint32_t dec2);
void escribe_parametros_semejanza(FlujoSalida* s, int idioma, const Transformacion& T, const DecimalesInforme& dec,
                                  bool escala);
// `secciones` may lose bit 3 (residuals of the excluded elements) when nothing is excluded.
void escribe_residuos(FlujoSalida* s, int idioma, uint32_t& secciones, const char* const* usados,
                      const char* const* excluidos, const float* res1, const float* res2, uint32_t nc, uint32_t np,
                      uint32_t xc, uint32_t xp, const DecimalesInforme& dec);
void escribe_tabla_residuos(FlujoSalida* s, int idioma, const char* const* nombres, const float* res,
                            uint32_t centros, uint32_t puntos, uint32_t dec_c, uint32_t dec_p);
void escribe_mayores_residuos(FlujoSalida* s, const char* const* usados, const float* res, uint32_t nc,
                              uint32_t dec_c, uint32_t dec_p, const uint32_t* indices, uint32_t K);
// The rotation sigmas are written times factor_angulo (the record is a copy).
void escribe_precision_parametros(FlujoSalida* s, int idioma, PrecisionParametros p, bool escala, bool tres_columnas,
                                  float factor_angulo);

}  // namespace ptransform
