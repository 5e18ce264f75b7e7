// Output precision of the adjustment's results: precision codes of the
// residual tables and decimal counts of the values, from the host's nine
// signed bytes (OpcionesSalida::decimales) and the a-priori sigmas.
#pragma once
#include <cstdint>

#include "blockadj.h"

namespace blockadj {

// Codes: > 0 significant figures, <= 0 minus the number of decimals.
// Every count and code is kept within 0..15 decimals (codes -15..15).
struct PrecisionSalida {
  int32_t residuos_foto = 0, residuos_apoyo = 0, residuos_gps = 0, residuos_ins = 0;
  int32_t fotocoordenadas = 0, puntos = 0, centros = 0, angulos = 0, matriz = 0, coordenadas = 0;
  int32_t puntos_grados = 0, centros_grados = 0;
};

struct EntradaPrecision {
  const int8_t* bytes;      // the nine bytes: residuals photo, control, GPS, INS; photo values,
                            // points, centres, angles, matrix elements
  SigmasApriori sigmas;     // after the automatic values (negative = automatic)
  float sigma_foto;         // photo a-priori in photo units
  float octil;              // the octile O of the photo scale numbers
  double factor_angular;    // radians to the output unit
  bool con_apoyo;           // a control file is given
  bool obs_gps, obs_ins;    // GPS / INS observations take part
  bool fichero_gps;         // a GPS/INS file is given
  bool tipo_gps_defecto;    // the host's default GPS type (argument 18) is not 0
  bool geografico;          // the system in use is geographic (kind 10)
  double radio;             // its sphere radius (metres per radian)
};

// The rules of the set-up: b > 0 -> b, b < 0 -> b + 1, b = 0 automatic for
// the codes; b < 0 -> ~b, else automatic for the counts; codes not computed
// (no control file, no GPS or INS observations) keep the value in *p.
void precision_salida(const EntradaPrecision& e, PrecisionSalida* p);

}  // namespace blockadj
