// Residual tables of a block adjustment report: image residuals per
// photograph, control and check-point residuals, the proportions above each
// residual level, the mean residuals per zone of the photograph, and the
// points with a high residual. Text (modo 0) or HTML (modo 1: a level-2
// heading with the report's anchor and a <pre> block, names escaped).
// Languages 0 Spanish, 1 English, 2 Italian (others Spanish). Every table
// writes on the caller's open stream and returns nothing: a write error
// shows only in the stream's status. Units (UTF-16, at most 6 units) go into
// the headings. Level marks of a normalised residual v against the bounds:
// m = the number of leading bounds at or below |v|; " ." for 0, m in width 2
// below the number of bounds, " *" at or beyond the last.
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "estadisticas_informe.h"
#include "flujo_salida.h"
#include "registros_bloque.h"

extern "C" {

// Image residuals, photograph by photograph in the centres' name order (not
// computed photographs left out). incidencia: per centre (unknown order) the
// end of its entries in `observaciones` (4 u32 each: point, control, centre,
// measurement); residuos / normalizados: (vx, vy) per entry; prefijo_rayos,
// indice_apoyo, apoyo: the control letter "A" and the "!" of points seen in
// two photographs; precision: above 0 significant figures, else -decimals.
BV_EXPORT void escribe_res_fotogramas(FlujoSalida* s, int32_t modo, int32_t idioma, const RegistroCentro* centros,
                                      uint32_t n_centros, const uint32_t* orden, const uint32_t* incidencia,
                                      const RegistroPunto* puntos, const uint32_t* observaciones,
                                      const float* residuos, const float* normalizados, int32_t marcas,
                                      const uint32_t* prefijo_rayos, const uint32_t* indice_apoyo,
                                      const RegistroPunto* apoyo, const float* niveles, uint32_t n_niveles,
                                      int32_t precision, const char16_t* unidad);

// Control residuals: one row per control point that took part (ajustado
// not 0xFFFFFFFF); components not controlled print "--". orden may be null.
BV_EXPORT void escribe_res_apoyo(FlujoSalida* s, int32_t modo, int32_t idioma, const RegistroPunto* apoyo,
                                 uint32_t n, const uint32_t* orden, const uint32_t* ajustado, const float* residuos,
                                 const float* normalizados, int32_t marcas, const float* niveles, uint32_t n_niveles,
                                 int32_t precision, const char16_t* unidad);

// Check-point residuals (check minus adjusted): one row per check point with
// an adjusted point; components not checked print "--".
BV_EXPORT void escribe_res_control(FlujoSalida* s, int32_t modo, int32_t idioma, const RegistroPunto* control,
                                   uint32_t n, const uint32_t* indice, const float* residuos,
                                   const float* normalizados, const float* niveles, uint32_t n_niveles,
                                   int32_t precision, const char16_t* unidad);

// Proportion (%) of the residuals at or above each level, per group, from
// suffix-sum counts (entry 0 = all, entry k = at or above level k). A null
// group is left out; a group with no residual prints "-".
BV_EXPORT void escribe_dist_res(FlujoSalida* s, int32_t idioma, const uint32_t* fotos, uint32_t n_niveles,
                                const uint32_t* apoyo, const uint32_t* gps, const uint32_t* ins);

// Mean vx and vy in the nine zones, drawn as the photograph seen from above
// (highest y first). sigma: the a-priori photo-coordinate value (negative
// when chosen by the run: its absolute value sets the decimals); girada: the
// photographs turned by INS were brought back to the unturned frame.
BV_EXPORT void escribe_res_zonas(FlujoSalida* s, int32_t idioma, const ResiduosZonas* zonas, float sigma,
                                 int32_t girada, const char16_t* unidad);

// Points with a high residual: for each of the first `n` entries of `lista`
// (point indices), the point and every observation of it (observaciones_punto
// pairs {observation, centre} from prefijo_rayos[p], ended by 0xFFFFFFFF).
BV_EXPORT void escribe_res_puntos_elevados(FlujoSalida* s, int32_t modo, int32_t idioma,
                                           const RegistroCentro* centros, const uint32_t* observaciones_punto,
                                           const uint32_t* prefijo_rayos, uint32_t n, const uint32_t* lista,
                                           const RegistroPunto* puntos, const float* residuos,
                                           const float* normalizados, const uint32_t* indice_apoyo,
                                           const RegistroPunto* apoyo, const float* niveles, uint32_t n_niveles,
                                           int32_t precision, const char16_t* unidad);

}  // extern "C"
