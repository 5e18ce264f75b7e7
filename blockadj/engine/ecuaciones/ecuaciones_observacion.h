// The observation equations of the joint adjustment, once per iteration: the
// misclosures and partials of every image, control, GPS and INS observation
// at the current values (into the arrays of DatosAjuste), the weighted square
// sums of the four groups (the objective), and the weighting of the rows that
// the normal equations and the redundancy numbers share.
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

// Image rows (with the self-calibration columns and correction while
// autocal_activa), the zeroing of the point columns of fixed control
// components and of the centre and point columns of the datum elements, the
// control rows (weighted control), the GPS rows and the INS rows (when the
// block has GPS or INS observations). The rows are left unweighted.
void evalua_ecuaciones_observacion(EstadoAjuste& e, bool autocal_activa);
// Its pieces (the split adjustment uses the rows without the fixed columns).
void evalua_filas_imagen(EstadoAjuste& e, bool autocal_activa);
void anula_columnas_fijas(EstadoAjuste& e);
void evalua_filas_apoyo(EstadoAjuste& e);
void evalua_filas_gps(EstadoAjuste& e);
void evalua_filas_ins(EstadoAjuste& e);

// The four group sums sum (w v)^2 (photo coordinates, control, GPS, INS),
// accumulated in double; each multiplied by its group's normalising factor
// when con_estimador. Returns their sum.
float calcula_objetivo(const EstadoAjuste& e, bool con_estimador, float sumas[4]);

// Multiplies the rows in place by their weights (image rows: the six
// exterior, three point and, while active, k self-calibration partials and
// the misclosure; INS rows: each component's nine partials and misclosure),
// and, with fixed control and at least 9 known coordinates, the rows of every
// observation of a point whose control record has X or Y by 2 once more. The
// normal equations and the final redundancy numbers use the same rows.
// Without discrepancias the misclosures keep their raw values (the final
// statistics need the residuals).
void pondera_filas(EstadoAjuste& e, bool autocal_activa, bool discrepancias = true);

// Control record flags (bits 0-2 X, Y, Z) of model point p, 0 when it has none.
uint32_t bits_apoyo(const EstadoAjuste& e, uint32_t p);

}  // namespace blockadj
