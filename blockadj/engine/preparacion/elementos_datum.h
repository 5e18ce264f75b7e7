// The datum elements of the adjustment set-up: the coordinate components that
// the adjustment holds fixed when the known coordinates leave a datum defect
// (a free or partially free datum).
#pragma once
#include <cstdint>

namespace blockadj {

// Known-coordinate counts of the datum.
struct ConteoDatum {
  uint32_t X = 0, Y = 0, Z = 0, total = 0;
};

// One element: a photograph (>= 0, its CentrosProy index) or a model point
// (< 0, the complement of its index); mask 1 X, 2 Y, 4 Z fixed; mask 0 = no
// element.
struct ElementoDatum {
  int32_t elemento = 0;
  uint32_t mascara = 0;
};

// What the searches look at, per photograph and per model point.
struct CandidatosDatum {
  uint32_t n_fotos;
  const uint8_t* foto_computada;  // per photograph: its flags byte is not 0
  const uint8_t* foto_libre;      // per photograph: no GPS position observation, or a non-zero GPS type
  bool con_conjuntos;             // the block has GPS/INS sets
  uint32_t n_puntos;
  const uint8_t* punto_libre;     // per model point: non-zero type and not a control point
};

// The datum is complete when X, Y and Z are not 0, the total is at least 7 and
// two of them are at least 2.
bool datum_completo(const ConteoDatum& c);

// Chooses up to three elements while the datum is incomplete (first and second
// element filled Z, X, Y; the third a point's single component), raising the
// counts as the first two fix components. Unknowns fixed are added to
// *fijas_fotos or *fijas_puntos. Only computed photographs are candidates, and
// a point search that finds none gives no element.
void elige_elementos_datum(ConteoDatum& c, const CandidatosDatum& k, ElementoDatum e[3], uint32_t* fijas_fotos,
                           uint32_t* fijas_puntos);

}  // namespace blockadj
