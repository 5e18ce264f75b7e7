// Models and scenes shared by the model tests: a model built straight from a
// synthetic scene (photographs and points in photograph 0's frame divided by a
// height, optionally perturbed, as the host would hold it after earlier
// exports; malloc blocks), the test strip, and the checks against its truth.
#pragma once
#include <cstdint>
#include <vector>

#include "escena.h"
#include "relorient.h"

// Points seen by two or more photographs become model points, the others
// single rays. perturbacion: standard deviation added to every point
// coordinate and centre (model units) and to every rotation angle (radians),
// photograph 0 left exact.
Modelo modelo_de_escena(Escena& s, double altura, double perturbacion, uint32_t semilla);

// The true position of a model point, in the frame modelo_de_escena uses.
Eigen::Vector3d verdad_en_modelo(Escena& s, double altura, uint32_t id);

// A strip of n_fotos photographs 600 m apart at about 1500 m (c = 0.153), with
// small alternating tilts, over puntos_por_foto * n_fotos random points;
// observed with 60 % overlap and Gaussian noise sigma (units of c).
Escena tira_escena(uint32_t n_fotos, double sigma, uint32_t semilla, uint32_t puntos_por_foto);

// Every observation of the scene, photograph after photograph.
std::vector<ObservacionImagen> copia_obs(Escena& s);

// Model points and centres against the truth through one similarity.
double error_bloque(Escena& s, const Modelo& m);

// A model that is freed with its owner.
struct Bloque {
  Modelo m{};
  ~Bloque();
};
