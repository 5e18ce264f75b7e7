// Precision tables of a block adjustment report: standard deviations of the
// adjusted projection centres and points (sqrt of the cofactor diagonal x
// sigma0), with the median precisions of the points. Text (modo 0) or HTML
// (modo 1, with the report's anchors). Conventions of tablas_residuos.h.
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "estadisticas_informe.h"
#include "flujo_salida.h"
#include "registros_bloque.h"

extern "C" {

// Centres in `orden` (computed ones only): sigma X, Y, Z (decimales) and
// omega, phi, kappa (x factor, dec_angulos). cofactores: 36 doubles per centre
// (6 x 6, X Y Z then the three rotations). opcion: 1 adds a row of the
// quadratic means and one of the largest values of each column.
BV_EXPORT void escribe_precisiones_centros(FlujoSalida* s, int32_t modo, int32_t idioma,
                                           const RegistroCentro* centros, uint32_t n, const uint32_t* orden,
                                           int32_t opcion, const double* cofactores, float sigma0,
                                           uint32_t decimales, double factor, uint32_t dec_angulos,
                                           const char16_t* unidad, const char* unidad_angulo);

// Points in `orden` (computed ones only): sigma X, Y, Z, the number of
// photographs and the control letters; control points only when control is
// weighted as observations (fixed control has no precision of its own).
// cofactores: 9 doubles per point. opcion: 1 adds the quadratic-mean and
// largest-value rows. Then the median precisions (HTML: level-3 heading).
BV_EXPORT void escribe_precisiones_puntos(FlujoSalida* s, int32_t modo, int32_t idioma,
                                          const RegistroPunto* puntos, uint32_t n, const uint32_t* orden,
                                          int32_t opcion, const uint32_t* indice_apoyo, const RegistroPunto* apoyo,
                                          int32_t apoyo_variable, const double* cofactores, float sigma0,
                                          uint32_t decimales, int32_t uno, const uint32_t* prefijo_rayos,
                                          const PrecisionesMedianas* medianas, const char16_t* unidad);

// Covariance (variante 0: sigma0^2 Q, angles x factor) or correlation
// (variante 1) matrices, one block per computed centre (6 x 6) or point
// (3 x 3, control points only with weighted control).
BV_EXPORT void escribe_matrices_centros(FlujoSalida* s, int32_t idioma, const RegistroCentro* centros, uint32_t n,
                                        const uint32_t* orden, const double* cofactores, float sigma0, double factor,
                                        int32_t variante);
BV_EXPORT void escribe_matrices_puntos(FlujoSalida* s, int32_t idioma, const RegistroPunto* puntos, uint32_t n,
                                       const uint32_t* orden, int32_t apoyo_variable, const uint32_t* indice_apoyo,
                                       const double* cofactores, float sigma0, const RegistroPunto* apoyo,
                                       int32_t variante);

}  // extern "C"
