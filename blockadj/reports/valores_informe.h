// The run values the report writers read: one record, a member of the run
// state (EstadoAjuste::informe), filled by the run before the result files
// are written. Fields marked [ajuste] are the adjustment's results (phases 6
// to 9: set-up, joint adjustment, precisions); fields marked [modelo] come
// from the block model of phases 2 to 5 and are linked by the result-file
// stage itself (vincula_valores_modelo); fields marked [informe] are the
// report statistics that the result-file stage prepares before any report.
// Pointers are borrowed: every block belongs to the run's memory list.
// A pointer left null means "not computed": a writer then leaves its section
// out (or prints the value as unavailable), never reads through it.
#pragma once
#include <cstdint>

#include "estado_modelo.h"
#include "registros_bloque.h"
#include "servicios_informes.h"

namespace blockadj {

// Level counts per observation group, already turned into suffix sums:
// entry 0 = all values, entry k = values at or above level k (k = 1..L).
// Photo coordinates: longitud_cuentas_fotocoordenadas(levels) entries; the
// others L + 1 entries, null when the group has no redundancy.
struct CuentasNiveles {
  uint32_t* fotocoordenadas = nullptr;
  uint32_t* apoyo = nullptr;
  uint32_t* gps = nullptr;
  uint32_t* ins = nullptr;
};

struct ValoresInforme {
  // ---- Centres and their listing [modelo, ajuste] ----
  // Adjusted centres in the user's system, one per photograph of the block in
  // unknown order; name field = the photograph (Fotograma); flag byte
  // `marcas` 0 = not computed.
  const RegistroCentro* centros_ajustados = nullptr;
  const uint32_t* orden_centros = nullptr;  // name order of the centres
  uint32_t n_centros_ajustados = 0;
  // Orientations at the navigation epochs (own names; `estado` 1 interpolated,
  // other extrapolated), when the host asked for them; else null.
  const RegistroCentro* centros_navegacion = nullptr;
  uint32_t n_centros_navegacion = 0;
  // Signed listing order of photographs and epochs, natural name order:
  // entry e >= 0 photograph e, e < 0 epoch ~e. Null: the photographs in
  // index order (n_listado = n_centros_ajustados).
  const int32_t* orden_listado = nullptr;
  uint32_t n_listado = 0;
  // Per photograph the median depth of its observed points along its viewing
  // axis, -(row 3 of R)(P - C); FLT_MAX without observations. [ajuste]
  const float* alturas_medias = nullptr;
  float tamano_pixel = 1.0f;  // camera pixel size in photo-coordinate units; 1 without one

  // ---- Points [modelo, ajuste] ----
  const RegistroPunto* puntos_ajustados = nullptr;  // kind byte 0 = not computed
  const uint32_t* orden_puntos = nullptr;
  uint32_t n_puntos_ajustados = 0;

  // ---- Control and check points [modelo] ----
  const RegistroPunto* puntos_apoyo = nullptr;
  uint32_t n_apoyo = 0;
  const uint32_t* indice_apoyo = nullptr;       // per adjusted point: its control point or 0xFFFFFFFF
  const uint32_t* ajustado_de_apoyo = nullptr;  // per control point: its adjusted point or 0xFFFFFFFF
  const RegistroPunto* puntos_control = nullptr;  // check points (check bits moved to 0-2)
  uint32_t n_control = 0;
  const uint32_t* indice_control = nullptr;     // per check point: its adjusted point or 0xFFFFFFFF
  uint32_t con_apoyo = 0;        // control points present
  uint32_t apoyo_variable = 0;   // control weighted as observations
  uint32_t datum_libre = 0;      // free or partially free datum in force
  const uint32_t* puntuacion_apoyo = nullptr;  // suspicion score per control point

  // ---- Image observations [modelo] ----
  uint32_t n_obs_imagen = 0;
  const ObservacionTabla* observaciones_imagen = nullptr;  // {point, control, centre, measurement}
  const uint32_t* incidencia_fotos = nullptr;  // per centre the end of its entries (Acumulado_CentrosProy)
  const uint32_t* prefijo_rayos = nullptr;     // n_puntos_ajustados + 1: entry i+1 = entry i + rays(i) + 1
  const IncidenciaPunto* observaciones_punto = nullptr;  // per point from prefijo[p], ended by 0xFFFFFFFF
  float ventana_fotocoordenadas[4] = {0, 0, 0, 0};       // xmin, xmax, ymin, ymax

  // ---- Residuals [ajuste] ----
  const float* residuos_fotos = nullptr;       // (vx, vy) per observation-table entry, photo units
  // The same in the units of the photographs file (its measurements, when a
  // camera relation turned them into photo coordinates): the units of the
  // photo a-priori sigma, of the precision code and of the unit text the
  // reports print them with. Null: residuos_fotos (no relation).
  const float* residuos_fotos_medida = nullptr;
  const float* residuos_fotos_norm = nullptr;  // the same, normalised
  const float* residuos_apoyo = nullptr;       // X, Y, Z per control point
  const float* residuos_apoyo_norm = nullptr;
  const float* residuos_control = nullptr;     // X, Y, Z per check point (0 for a component it lacks)
  const float* residuos_control_norm = nullptr;
  const float* residuos_gps = nullptr;         // 3 per ObservacionGPS (by its index)
  const float* residuos_gps_norm = nullptr;
  const float* residuos_ins = nullptr;         // 3 per INS row, packed (radians)
  const float* residuos_ins_norm = nullptr;

  // ---- GPS/INS sets [modelo, ajuste] ----
  uint32_t fotos_giradas = 0;                 // photographs turned by quarter turns from INS attitude
  const uint32_t* codigos_ejes = nullptr;     // image-axis code per set
  const uint32_t* gps_de_foto = nullptr;      // per centre its ObservacionGPS index or 0xFFFFFFFF
  const GrupoNAV* conjuntos_gpsins = nullptr;  // the calculated sets, adjusted values [ajuste]
  uint32_t n_conjuntos = 0;
  uint32_t con_gpsins = 0;                    // GPS/INS data present
  const ObservacionGPS* observaciones_gpsins = nullptr;  // set after set
  const uint32_t* numero_conjunto = nullptr;  // per set: the number printed is this + 1
  const uint32_t* fin_observaciones = nullptr;  // per set: exclusive end of its observations
  const uint32_t* grupo_gps = nullptr;        // per set: its GPS parameter group
  const uint32_t* grupo_ins = nullptr;
  const uint32_t* obs_gps_conjunto = nullptr;   // per set: observations with GPS
  const uint32_t* obs_ins_conjunto = nullptr;
  const uint32_t* total_obs_grupo_gps = nullptr;  // per group
  const uint32_t* total_obs_grupo_ins = nullptr;
  uint32_t n_grupos_gps = 0, n_grupos_ins = 0;
  const uint32_t* offset_j = nullptr;           // per set: not 0 selects the keyword "gpsoffsetJ"
  const uint8_t (*codigo_giro)[4] = nullptr;    // per set: x from x, x from y, y from x, y from y (1, 255, 0)
  // Unscaled variances: 3 doubles per GPS group for the shift and for the
  // drift; per INS group a square matrix of order 3 x min(INS type, 2)
  // (mounting angles first, then the drifts). [ajuste]
  const double* varianzas_gps_despl = nullptr;
  const double* varianzas_gps_deriva = nullptr;
  const double* const* cofactores_ins = nullptr;

  // ---- Adjustment statistics [ajuste] ----
  float sigma0_final = 0;        // a posteriori sigma of unit weight
  uint32_t n_observaciones = 0;  // image observations of the adjustment
  uint32_t n_parametros = 0;
  uint32_t n_componentes = 0;  // observation components of the adjustment (every kind), for the redundancy
  float sigma0_relativa = 0;   // sigma0 over the a-priori photo-coordinate sigma in photo units
  // In the order of SigmasApriori (INS in radians).
  float desviaciones_posteriori[7] = {0, 0, 0, 0, 0, 0, 0};
  // Photo coordinates, control planimetry, GPS planimetry, INS omega/phi.
  float razones_posteriori[4] = {0, 0, 0, 0};
  // Redundancy sums of photo coordinates, control, GPS, INS; a sum <= 0 means
  // the group is absent.
  double redundancias_grupo[4] = {0, 0, 0, 0};
  // Cofactor blocks: per adjusted centre 36 doubles (6 x 6 row-major: X, Y, Z,
  // then the three small rotations), per adjusted point 9 doubles (3 x 3), in
  // the index order of the records.
  const double* cofactores_centros = nullptr;
  const double* cofactores_puntos = nullptr;
  // Self-calibration: n_parametros_autocal unknowns in the order focal length,
  // principal point x, principal point y (each only when an unknown), then
  // the set bits of the four term masks from bit 0 up, mask by mask.
  uint32_t n_parametros_autocal = 0;
  const float* correcciones_autocal = nullptr;  // the adjusted values (corrections)
  const double* cofactores_autocal = nullptr;   // n x n, row-major
  CuentasNiveles niveles{};                     // level counts, suffix sums
  // Run mode 2 (no adjustment) computes no statistics: the reports then say so.
  uint32_t sin_estadisticas = 0;

  // ---- Output settings [ajuste] ----
  uint32_t decimales_xy_centros = 3, decimales_z_centros = 3;
  uint32_t decimales_xy_puntos = 3, decimales_z_puntos = 3;
  uint32_t decimales_angulos = 4, decimales_matrices = 6;
  uint32_t decimales_gpsins = 3;  // GPS/INS parameters and the coordinate-system block
  uint32_t decimales_camara = 3;  // photo coordinates and camera values
  // Precision codes: above 0 significant figures, 0 or below minus the decimals;
  // INS -127 = automatic.
  int32_t precision_res_fotos = 2, precision_res_apoyo = 2, precision_res_gps = 2, precision_res_ins = -127;
  uint32_t sin_referencia_camara = 0;  // the camera file is a camera output of this run left unwritten

  // ---- Counts [modelo] ----
  CuentasAjuste cuentas_totales{};    // as read
  CuentasAjuste cuentas_calculadas{};  // what took part in the adjustment

  // ---- Report statistics [informe] ----
  float* maximo_residuo_norm = nullptr;  // per point the largest |normalised| x or y residual
  // Point indices by decreasing maximo_residuo_norm, those of at least 3.08
  // first; n_puntos_ajustados entries, then their count.
  uint32_t* lista_elevados = nullptr;
  ResiduosZonas residuos_zonas{};
  uint32_t con_zonas = 0;
  PrecisionesMedianas precisiones_medianas{};
  float* cofactores_autocal_fl = nullptr;  // float copy of cofactores_autocal (more unknowns than f, pp)
};

// The photo residuals the reports list (see residuos_fotos_medida).
inline const float* residuos_fotos_listados(const ValoresInforme& v) {
  return v.residuos_fotos_medida != nullptr ? v.residuos_fotos_medida : v.residuos_fotos;
}

}  // namespace blockadj
