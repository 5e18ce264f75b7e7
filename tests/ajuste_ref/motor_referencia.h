// Our engine on a simulated block, seen the way the reference model sees it:
// one whole run (mainabsoluta) on the block's files, with the adjusted values
// and cofactor blocks taken after the final precisions and mapped by name onto
// the reference's photographs, points and sets (bloque_referencia.h), in the
// reference's increments (modelo_ceres.h). Optionally the joint adjustment
// starts from values given here instead of the split adjustment's, so that a
// run can be started at the reference's optimum.
//
// The internal frame of a run in a local job system is the job's own frame, so
// no transformation stands between the two sides.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bloque_referencia.h"
#include "modelo_ceres.h"

namespace ajuste_ref {

// A point of the parameter space, in the reference's order.
struct Valores {
  std::vector<Vec3> centros;
  std::vector<Mat3> giros;
  std::vector<Vec3> puntos;
  std::vector<ParametrosConjunto> conjuntos;
  std::vector<double> autocal;
};
Valores valores_de(const ModeloCeres& m);
// Writes v into the reference model's parameters (to evaluate or restart it there).
void pon_valores(ModeloCeres& m, const Valores& v);

struct OpcionesMotor {
  int32_t modo = 0;         // run mode 0, 3 or 4
  uint8_t estimador = 0;    // estimator type (0 least squares)
  uint8_t peso[4] = {4, 4, 4, 4};  // weight function per group (photo, control, GPS, INS): 4 robust, 1 unit, 0 none
  EspecAutocal autocal;     // self-calibration terms (none by default)
  uint8_t topes[3] = {0xFF, 0xFF, 0xFF};  // structure, factorisation, inverse caps; 0xFF: the run's default
  const Valores* inicio = nullptr;        // the joint adjustment starts here when given
  bool cofactores = true;                 // copy the cofactor blocks out
  bool ventana = false;                   // a progress window: its texts are timed (and the solver pumps)
};

struct ResultadoMotor {
  int32_t estado = 0;
  std::string mensaje;
  Valores valores;  // after the run (run mode 4: where it stood)
  // Run mode 4: the corrections it solved and did not apply (photographs 6 each:
  // centre then rotation increment; navigation triples by set; self-calibration).
  std::vector<std::array<double, 6>> paso_fotos;
  std::vector<std::array<double, 12>> paso_conjuntos;  // shift, GPS drift, mounting, INS drift
  std::vector<double> paso_autocal;
  // Cofactor blocks (inverse of the weighted normal matrix, photo units).
  std::vector<std::array<double, 36>> cof_fotos;  // X0 Y0 Z0 then the rotation increment
  std::vector<std::array<double, 9>> cof_puntos;
  std::vector<std::array<double, 18>> cof_foto_punto;  // per image observation (obs below): 6 x 3
  std::vector<std::array<double, 3>> var_desplazamiento, var_deriva_gps;  // per set: variances
  std::vector<std::array<double, 3>> cov_desplazamiento_deriva;           // per set: shift-drift covariances
  std::vector<std::vector<double>> cof_ins;  // per set: mounting (and INS drift) block, 3T x 3T
  std::vector<double> cof_autocal;           // k x k
  bool con_cofactores = false;
  // Statistics.
  double sigma0 = 0, objetivo = 0;
  double sumas[4] = {}, redundancias[4] = {};  // photo, control, GPS, INS
  int64_t observaciones = 0, incognitas = 0;
  uint32_t iteraciones = 0, variante_simple = 0, estadisticas = 0;
  std::vector<float> r_foto;  // redundancy terms sqrt(r), 2 per image observation
  std::vector<float> w_foto;  // final weights, 2 per image observation
  std::vector<std::array<int, 2>> obs;  // reference photograph and point of each image observation
  float desviaciones[7] = {};
  // Seconds from the start of the call to the end of each phase (0 for a phase not reached).
  double fin_fase[14] = {};
  // With a progress window: each text it received and when.
  std::vector<std::pair<double, std::string>> progreso;
};

// The job's angle unit is gon, as the simulator writes it.
ResultadoMotor ejecuta_motor(const std::string& carpeta, const Bloque& b, const OpcionesMotor& o);

}  // namespace ajuste_ref
