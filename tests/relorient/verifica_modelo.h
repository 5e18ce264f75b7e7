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

#include <vector>

// A deep copy of a model's arrays and counts, to tell whether an export
// changed the model.
struct CopiaModelo {
  Modelo cabecera;
  std::vector<FotoDeModelo> fotos;
  std::vector<PuntoDeModelo> puntos;
  std::vector<EntradaIndice> indice;
  std::vector<RayoSimple> rayos;
  std::vector<PuntoRechazado> rechazados;
};
CopiaModelo copia_modelo(const Modelo& m);
// Empty when m holds exactly the copy's contents (pointers and capacities may differ).
std::string compara_modelo(const Modelo& m, const CopiaModelo& c);
