// Moves of a point id between the lists of a model (single rays, rejected
// points, model points), keeping the index consistent. Used by modfot and
// the joins.
#pragma once
#include <cstdint>

#include "relorient.h"

// e: the EntradaIndice of an id of tipo 2 inside m->indice. Removes its
// RayoSimple (the last one moves into its place, the moved id's entry is
// re-pointed), makes e {tipo 0, posicion n_puntos} and appends p to puntos.
// 0, or -2 when puntos cannot grow (nothing is changed then).
int32_t elimina_punto_modelo(Modelo* m, EntradaIndice* e, const PuntoDeModelo* p);

// e: the EntradaIndice of an id of tipo 1. Makes e point at the slot stored in
// its PuntoRechazado (tipo 0) and removes that record (the last one moves into
// its place, the moved id's entry is re-pointed).
void elimina_entrada_modelo(Modelo* m, EntradaIndice* e);

namespace relorient {

// Removes the RayoSimple at position pos (the last one moves there and its
// index entry is re-pointed).
void quita_rayo_simple(Modelo* m, uint32_t pos);

}  // namespace relorient
