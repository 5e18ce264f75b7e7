// A model built straight from a synthetic scene (test helper): photographs and
// points in photograph 0's frame divided by a height, optionally perturbed, as
// the host would hold it after earlier exports. Arrays are malloc blocks.
#pragma once
#include <cstdint>

#include "escena.h"
#include "relorient.h"

// Points seen by two or more photographs become model points, the others
// single rays. perturbacion: standard deviation added to every point
// coordinate and centre (model units) and to every rotation angle (radians),
// photograph 0 left exact.
Modelo modelo_de_escena(Escena& s, double altura, double perturbacion, uint32_t semilla);

// The true position of a model point, in the frame modelo_de_escena uses.
Eigen::Vector3d verdad_en_modelo(Escena& s, double altura, uint32_t id);
