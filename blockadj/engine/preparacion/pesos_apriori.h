// The a-priori standard deviations of the adjustment set-up: the automatic
// values, the per-point and per-observation precision tables scaled by them,
// and the relative weights that turn every observation group into
// photo-coordinate units.
#pragma once
#include <cstdint>

#include "blockadj.h"

namespace blockadj {

// The six relative weights sigmaFoto / |sigma| of the control, GPS and INS groups.
struct PesosRelativos {
  float apoyo_plani, apoyo_alti, gps_plani, gps_alti, ins_omega_phi, ins_kappa;
};

// Writes the automatic values into s (each only when its entry is exactly -1.0,
// later rules reading the values already written): control planimetry
// -1.5 sigma_foto Q (Q the quartile of the photo scale numbers), control
// altimetry -|control planimetry|, GPS planimetry -|control planimetry|, GPS
// altimetry -|GPS planimetry|, INS omega/phi -0.000349066 (0.02 degree), INS
// kappa -1.7 |INS omega/phi|. Negative values mean automatic from here on.
void sigmas_automaticos(SigmasApriori* s, float sigma_foto, float Q);

// Scales the precision tables by the automatic a-priori values: every value
// that is not exactly 1.0 (1.0 = none given) is multiplied by |entry| for each
// negative entry: control planimetry -> values 0 and 1 of each control triple
// (tested on value 0), control altimetry -> value 2; GPS planimetry -> values
// 0 and 1 of each GPS/INS sextet (tested on 0), GPS altimetry -> 2, INS
// omega/phi -> 3 and 4 (tested on 3), INS kappa -> 5. The absolute value keeps
// every weight positive (the tables hold reciprocal sigmas).
void escala_tablas_precision(const SigmasApriori& s, float* apoyo, uint32_t n_apoyo, float* gps, uint32_t n_gps);

// sigma_foto / |entry| for the six entries after the photo coordinates.
PesosRelativos pesos_relativos(const SigmasApriori& s, float sigma_foto);

}  // namespace blockadj
