// The distortion sections of the block adjustment reports: the adjusted
// self-calibration terms of a camera with their standard deviations and
// their importance (|value| / standard deviation). Text and HTML.
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "flujo_salida.h"
#include "registros_bloque.h"

extern "C" {

// camara: the distortion model (its four term masks and term arrays: element
// b of array m = the coefficient of bit b of mask m); sigma0 and cofactores
// (n x n floats, row-major, or null: no standard deviations); the terms are
// unknowns primero.. in mask order, bit order. Language 0 es, 1 en, 2 it.
// uno, the unit text and the decimals are those of the camera values.
BV_EXPORT void escribe_todo_dist(FlujoSalida* s, int32_t idioma, const Camara* camara, float sigma0,
                                 const float* cofactores, uint32_t n, uint32_t primero, int32_t cero,
                                 const char16_t* unidad, uint32_t decimales);
BV_EXPORT void escribe_todo_dist_html(FlujoSalida* s, int32_t idioma, const Camara* camara, float sigma0,
                                      const float* cofactores, uint32_t n, uint32_t primero, int32_t cero,
                                      const char16_t* unidad, uint32_t decimales);

// The calibration report source (a plain TeX document of its own, compiled
// by pdftex or tex with no macro file): the camera's principal distance
// (decimales_foto) and point (decimales), its area, its distortion model and
// terms, the number of image observations and sigma0 squared, in language
// 0 es, 1 en, 2 it. The work name and units (at most 6 units) are escaped for
// TeX. Returns the stream's outcome (0 written).
BV_EXPORT int32_t escribe_informe_calibracion(const char16_t* ruta, int32_t idioma, const Camara* camara,
                                              const char16_t* trabajo, const char16_t* unidad_foto,
                                              const char16_t* unidad_camara, uint32_t decimales,
                                              uint32_t decimales_foto, uint32_t n_observaciones,
                                              float sigma0_cuadrado);

}  // extern "C"
