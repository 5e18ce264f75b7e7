// Pieces both weighted estimators share (estimacion_ponderada.cpp,
// estimacion_giros.cpp): temporary storage through the allocation door, the
// element weight of the centroids and the scale, the degenerate-geometry test,
// the double Cayley update.
#pragma once
#include <cstddef>
#include <cstdint>

#include "registros_semejanza.h"

namespace ptransform {

// Temporary blocks from the allocation door, all released when it goes out of scope.
class AlmacenTemporal {
 public:
  AlmacenTemporal() = default;
  AlmacenTemporal(const AlmacenTemporal&) = delete;
  AlmacenTemporal& operator=(const AlmacenTemporal&) = delete;
  ~AlmacenTemporal();
  void* reserva(size_t bytes);  // null when the door refuses

 private:
  void* bloques_[4] = {};
  int n_ = 0;
};

// One weight for the three coordinates of an element, the mean of its plan,
// plan and height weights: centroids formed with it correspond under any
// rotation, and the scale formed with it is exact on error-free data. With
// equal plan and height weights it is that weight.
inline double peso_elemento(float wp, float wh) { return (2.0 * double(wp) + double(wh)) / 3.0; }

// cg1, cg2 := the centroids of the reference and of the file to transform with
// the weights of peso_elemento, summed on coordinates reduced to the first pair.
void centroides(const ParElementos* pares, uint32_t n, const float* wp, const float* wh, double cg1[3],
                double cg2[3]);

// True when the n reference points (ref) or points of the file to transform
// (!ref) are coincident or collinear, or not numbers: the sum of the 2x2
// principal minors of their second moment about the centroid is not above
// 1e-12 times its squared trace (a plane keeps one of them).
bool conjunto_degenerado(const ParElementos* pares, uint32_t n, bool ref);

// Symmetric 3x3 (upper triangle read) positive definite.
bool definida_positiva(const float N[9]);

bool finita(const double* v, int n);

// R := dR R, dR the Cayley rotation (code 26) of d built in double.
void aplica_incremento(const float d[3], double R[9]);

}  // namespace ptransform
