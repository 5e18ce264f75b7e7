// The stereo model of a candidate pair for the pair files: the pair's
// system (the job's with its local origin between the two centres), the two
// photographs in it, the relative orientation (base and rotation in the left
// photograph's frame), the common points' model points, and the model scale
// and pose, from an existing PAT-B model file when one is usable.
#pragma once
#include <cstdint>

#include "estado_modelo.h"
#include "pares/pasadas.h"
#include "registros_bloque.h"
#include "sistema.h"

namespace blockadj {

struct ModeloPar {
  uint32_t izquierda = 0, derecha = 0;  // centre indices of L and R
  Sistema sistema{};                    // the pair's system
  double centro_izq[12] = {}, centro_der[12] = {};  // X, Y, Z, R of both in the pair's local frame
  double R2[9] = {};                    // R_R R_L^T
  double b[3] = {};                     // R_L (C_R - C_L)
  double foto_izq[12] = {};             // left model photograph: origin, identity
  double foto_der[12] = {};             // right: b, R2 (scaled with the model)
  uint32_t n = 0;                       // common points
  uint32_t* pares = nullptr;            // n index pairs into the two photographs' observation-table entries
  double* modelo = nullptr;             // 3 n model coordinates
  RegistroPunto* puntos = nullptr;      // n copies of the adjusted points (job's system)
  RegistroPunto* puntos_par = nullptr;  // n copies in the pair's local frame
  double escala = 0;                    // model = escala x ground
  double pose[12] = {};                 // the model's origin in the pair's frame and its rotation
  uint32_t desde_fichero = 0;           // 1: scale and pose from a PAT-B model file
};

// What forming a pair reads of the run.
struct DatosParesModelo {
  const RegistroCentro* centros;          // computed centres, user's system (name field = the photograph)
  const RegistroPunto* puntos;            // adjusted points
  const ObservacionTabla* observaciones;  // the observation table
  const uint32_t* fin_observaciones;      // per centre the end of its entries
  const ObservacionImagen* const* fotocoordenadas;  // per centre: the photo coordinates the adjustment used
  const Sistema* sistema;                 // the system in use
};

// Scratch blocks of one pair: the door's, freed by libera_modelo_par.
void libera_modelo_par(ModeloPar* m);

// Steps that need no file: the pair's system and centres, the relative
// orientation, the common points and their model points (not scaled yet).
// i, j: the candidate pair; `orden`: its order bit (j is the left photograph).
// False when memory ran out; a pair whose conversion fails keeps NaN values.
bool forma_modelo_par(const DatosParesModelo& d, uint32_t i, uint32_t j, bool orden, ModeloPar* m);

// The model scale and pose: from the PAT-B model file's points (`fichero`:
// `n_fichero` points with name offsets into `pool`, its two model centres c1
// and c2, values times 1000), or, without a usable file (null), from the
// left principal distance and the mean model height. Then the model points
// and the base are scaled. Returns 0, 1 when the scale is not finite or
// zero (the pair must get no Vexo or PAT-B file), -2 out of memory.
int32_t escala_modelo_par(ModeloPar* m, double c_izquierda, const double c1[3], const double c2[3],
                          const RegistroPunto* fichero, const char* pool, uint32_t n_fichero);

}  // namespace blockadj
