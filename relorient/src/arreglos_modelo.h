// The five malloc arrays a model owns (photographs, points, index entries,
// single rays, rejected points): freeing them, and a scope owner for a model
// that a call builds for a moment (a pair orientation) and throws away.
#pragma once
#include "relorient.h"

namespace relorient {

// Frees the five arrays (null ones are skipped); the pointers and counts of m
// are left as they were, for the caller to reset or replace.
void libera_arreglos_modelo(Modelo* m);

// Frees the arrays of *m when it goes out of scope.
struct LiberaModelo {
  Modelo* m;
  ~LiberaModelo() { libera_arreglos_modelo(m); }
};

}  // namespace relorient
