// The adjustment's part of the run state: what the set-up (phase 6) derives
// and allocates, and what the split adjustment, the joint adjustment and the
// final precisions (phases 7 to 9) write into it. Every array is a block of
// the run's memory list; arrays a block does not need stay null.
//
// Sizes: n photographs (CentrosProy), np model points, no image observations
// (the rows of `observaciones`), nc control points, ng GPS/INS observations
// (gpss), ni INS observations (the INS list), G and I GPS and INS parameter
// groups, t = the sum of the group types (navigation triples), k
// self-calibration parameters. Photo-coordinate components are 2 per image
// observation (x then y), control, GPS and INS components 3 per record.
#pragma once
#include <cstdint>

#include "blockadj.h"
#include "conjunto/datos_conjunto.h"
#include "preparacion/elementos_datum.h"
#include "preparacion/pesos_apriori.h"
#include "preparacion/precision_salida.h"

namespace blockadj {

struct DatosAjuste {
  // ---- Sizes ----
  uint32_t n = 0, np = 0, no = 0, nc = 0, ng = 0, ni = 0, G = 0, I = 0, t = 0, k = 0;
  uint32_t fotos_con_obs = 0;  // photographs with at least one image observation

  // ---- Results of the set-up ----
  float* profundidadMediana = nullptr;  // per photograph; FLT_MAX without observations
  float escala_cuartil = 0, escala_octil = 0;  // Q and O of the photo scale numbers
  float sigmaFoto = 0;                  // photo a-priori sigma in photo units: sigma0 of the weights
  PesosRelativos pesos{};
  PrecisionSalida precision{};
  uint32_t incognitasFotos = 0, incognitasPuntos = 0;
  ConteoDatum conocidas{};              // known X, Y, Z and their total (datum elements included)
  uint32_t apoyo_observaciones = 0;     // control components that are observations (weighted control)
  uint32_t parametros_gps = 0, parametros_ins = 0;
  uint32_t triples_grupo_datum = 0;     // GPS triples the datum-group choice took away (0 or its type)
  uint32_t nIncognitas = 0, nObservaciones = 0;
  ElementoDatum datum[3];
  OpcionesEstimador estimador{};        // the run's private copy, its groups prepared
  uint32_t giro_ejes = 0;               // the run's axis-turn flag (split adjustment): photographs turned by INS

  // ---- Observation rows (single precision) ----
  float* der_eo = nullptr;        // 12 per image observation: x row (X0 Y0 Z0 d1 d2 d3), y row
  float* der_pt = nullptr;        // 6 per image observation: x row (X Y Z), y row
  float* der_autocal = nullptr;   // 2k per image observation: x row, y row (k > 0)
  float* v_foto = nullptr;        // misclosures, 2 per image observation
  float* u_foto = nullptr;        // normalised residuals (work values), 2 per image observation
  float* w_foto = nullptr;        // weights, 2 per image observation
  float* r_foto = nullptr;        // redundancy terms, 2 per image observation
  float* f_foto = nullptr;        // a-priori factor per image observation (1 or the measurement's own)
  float* v_apoyo = nullptr;       // 3 per control point
  float* u_apoyo = nullptr;
  float* w_apoyo = nullptr;
  float* r_apoyo = nullptr;       // start at 1
  float* f_apoyo = nullptr;       // a-priori factor per component: group weight x own factor
  float* v_gps = nullptr;         // 3 per GPS/INS observation
  float* u_gps = nullptr;
  float* w_gps = nullptr;
  float* w2_gps = nullptr;        // squared weights (0 without a GPS position)
  float* r_gps = nullptr;
  float* f_gps = nullptr;
  double* antena = nullptr;       // computed antenna, 3 per GPS/INS observation
  float* der_ins = nullptr;       // 27 per INS observation (modelo_gpsins.h)
  float* v_ins = nullptr;         // 3 per INS observation
  float* u_ins = nullptr;
  float* w_ins = nullptr;
  float* r_ins = nullptr;
  float* f_ins = nullptr;
  double* cof_ins = nullptr;      // 27 per INS observation: cofactor products (redundancy stage)

  // ---- Normal equations (double) ----
  double* bloques_diagonales = nullptr;  // 36 per photograph
  double* bloques_puntos = nullptr;      // 9 per point
  double* termino_fotos = nullptr;       // 6 per photograph
  double* solucion_fotos = nullptr;
  double* termino_puntos = nullptr;      // 3 per point
  double* solucion_puntos = nullptr;
  double* acumulados_gps = nullptr;      // 7 arrays of 3 G: split adjustment sums
  double* bloques_obs_ins = nullptr;     // 18 per INS observation: J_set^T J_rot
  double* bloques_grupo_ins = nullptr;   // 9 T^2 per INS group, one after the other
  double** grupo_ins = nullptr;          // per INS group: its block
  uint32_t* primero_gps = nullptr;       // first triple of each GPS group (t > 0)
  uint32_t* primero_ins = nullptr;
  uint32_t* inicio_enlaces_nav = nullptr;  // n + 1 (t > 0)
  double* termino_nav = nullptr;         // 3 t
  double* solucion_nav = nullptr;
  uint32_t* inicio_enlaces_autocal = nullptr;  // n + 1, entry p = p k (k > 0)
  double* termino_autocal = nullptr;     // k
  double* solucion_autocal = nullptr;
  double* trabajo_fotos = nullptr;       // 6 per photograph, zeroed
  double* trabajo_puntos = nullptr;      // 3 per point, zeroed

  // ---- The joint adjustment ----
  DatosConjunto conj;

  // ---- Final precisions and statistics (phase 9) ----
  uint32_t estadisticas = 0;          // 1 once phase 9 has run (run mode 2 yields none)
  uint32_t con_precisiones = 0;       // 1 when the cofactor blocks exist (not in run mode 3)
  float sigma0 = 0, inverso_sigma0 = 0;
  double redundancias[4] = {};        // group redundancy sums: photo, control, GPS, INS
  float factores_grupo[4] = {};       // sqrt(sum / redundancy sum) / photo a-priori sigma
  float desviaciones[7] = {};         // a-posteriori sigmas in the order of SigmasApriori
  float* residuos_fotos = nullptr;    // 2 per image observation, photo units (v_foto: measurement units)
  uint32_t n_cuentas = 0;             // entries of each level-count array: max(8, L + 1)
  uint32_t* cuentas_niveles[4] = {};  // photo, control, GPS, INS (null for a group without redundancy)
  float* residuos_control = nullptr;  // 3 per check point
  float* residuos_control_norm = nullptr;
};

}  // namespace blockadj
