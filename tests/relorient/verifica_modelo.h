// Test-side invariant checker of a Modelo: every id of the model's lists has
// exactly one index entry with the matching kind and position, and every
// index entry names a list element of its id. Run after every export call.
#pragma once
#include <string>

#include "relorient.h"

// Empty when the model is consistent, else a description of the first faults.
std::string verifica_modelo(const Modelo& m);

// Frees the five arrays of a model as the host does.
void libera_modelo(Modelo& m);
