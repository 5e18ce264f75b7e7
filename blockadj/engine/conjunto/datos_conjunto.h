// The joint adjustment's part of the run state: the loop state, the phases,
// the solver with its structure, the point-elimination blocks of the normal
// equations, the last corrections (for the undo), the safety copy and the
// cofactor blocks of the precisions. Filled by the structure preparation
// (estructura_conjunto.h), the normal equations (normales/) and the loop
// (ajuste_conjunto.h); read by the redundancy stage and the final precisions.
#pragma once
#include <cstdint>

#include "conjunto/estructura_solver.h"
#include "conjunto/fases_ajuste.h"
#include "solver/sistema_bloques.h"

namespace blockadj {

struct EstadoIteracion {
  FaseAjuste* fase = nullptr;
  uint32_t total = 0;        // iterations completed in the run
  uint32_t en_fase = 0;      // iterations completed in the current phase
  uint32_t maximo = 20;      // total at which the current phase ends
  int32_t pendientes = 0;    // -2: reweight before the first objective; > 0: extra passes
  float objetivo = 0;        // after the reweighting's sigma computation: sigma0
  float sumas[4] = {};       // weighted square sums: photo, control, GPS, INS
  float redundancias[4] = {};  // group redundancies (redundancy stage)
  uint32_t A = 0, B = 0;     // the two convergence flags
  uint32_t deshacer = 0;     // the last step raised the objective: undo it
  uint32_t reconstruye = 1;  // build and factorise the normal matrix in this iteration
  uint32_t estudentiza_ahora = 0;
  uint32_t estudentiza_activa = 0;
  uint32_t autocal_activa = 0;
  float anterior = 0;        // previous objective (least-squares test)
  float par[2] = {};         // last objective of even (0) and odd (1) iterations
};

// One of the four observation groups' arrays in the safety copy.
struct CopiaGrupo {
  float* v = nullptr;
  float* r = nullptr;
  float* u = nullptr;
  float* w = nullptr;
};

struct CopiaEstadoAjuste {
  uint32_t existe = 0;
  RegistroCentro* centros = nullptr;
  RegistroPunto* puntos = nullptr;
  GrupoNAV* grupos = nullptr;
  float* autocal = nullptr;
  double* distancias = nullptr;  // principal distances (the focal length moves them)
  CopiaGrupo g[4];
  float objetivo = 0, sumas[4] = {}, redundancias[4] = {};
};

struct DatosConjunto {
  FaseAjuste fases[4];
  EstadoIteracion it;
  uint32_t* girada = nullptr;      // per photograph: turned by INS (half-turn axis code)
  // ---- Solver ----
  SistemaBloques s{};
  OperacionesSolver op{};
  uint32_t variante_simple = 1;
  TopesNiveles topes{};            // effective caps (the host's record keeps its own coding)
  uint32_t umbral = 0;             // multiplicity threshold
  uint32_t primer_montaje = 1;     // link marks still to be set (level-limited variant)
  // ---- Neighbours and shared observations, per photograph in order ----
  uint32_t* inicio_vecinos = nullptr;  // n + 1: the later neighbours of i are vecinos[inicio[i] .. inicio[i+1])
  uint32_t* vecinos = nullptr;         // photograph j of each listed pair (i, j), increasing in j
  uint32_t* bloque_par = nullptr;      // profile entry of each listed pair
  uint32_t* inicio_items = nullptr;    // per listed pair + 1: its items pares[2 inicio .. 2 fin)
  uint32_t* items = nullptr;           // (offset in i's run, offset in j's run) per shared point
  // ---- Point elimination (rebuilt every iteration) ----
  double* W = nullptr;   // 18 per image observation (6 x 3)
  double* T = nullptr;   // 18 per image observation: T = -W N^-1
  double* C = nullptr;   // 3k per point (k x 3)
  double* T2 = nullptr;  // 3k per point: T2 = -C N^-1
  float* acumulado_fotos = nullptr;   // 6 per photograph: sum of applied corrections
  float* acumulado_puntos = nullptr;  // 3 per point
  // ---- Precision blocks (redundancy stage and final precisions) ----
  double* inversa_diagonal = nullptr;  // 36 per photograph: S(i, i)
  double* P = nullptr;                 // 18 per image observation: photograph-point cofactor
  double* S_pp = nullptr;              // 9 per point: point cofactor
  double* X_p = nullptr;               // 3k per point
  double* var_gps[3] = {};             // shift variances, shift-drift covariances, drift variances (3 G each)
  uint32_t redundancias_gps_ins_hechas = 0;  // the last iteration's stage computed control, GPS and INS terms
  CopiaEstadoAjuste copia;
};

}  // namespace blockadj
