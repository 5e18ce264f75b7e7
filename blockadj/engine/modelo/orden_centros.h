// The order of the computed photographs, which is the order of their unknowns:
// a first ordering by distance from an extreme photograph, the shared-point
// counts per photograph pair, and a breadth-first walk over them that keeps
// photographs sharing points close together (a narrow normal-matrix band).
#pragma once
#include <cstdint>

#include "registros_bloque.h"
#include "tabla_cuentas.h"

namespace blockadj {

// Photographs the centres stand for: centre i's name field holds its Fotograma;
// mapa[point name] is the approximate point of a measured name or 0xFFFFFFFF.
struct MedidasBloque {
  const RegistroCentro* centros;
  uint32_t n;
  const uint32_t* mapa;
  uint32_t n_nombres;  // entries of mapa
};

// First ordering: primera[pos] = centre index. n <= 24 keeps the given order;
// otherwise the photographs sharing a mapped point with the extreme start s,
// by squared planimetric distance (float) up to n/2 of them, s first, then the
// rest walking away from s. false: a temporary could not be allocated.
bool primer_orden_centros(const MedidasBloque& m, uint32_t* primera);

// Shared-point counts and the final order. t: a table whose node array holds
// at least max(2n, 4) nodes (`capacidad` set); it is reset, n head nodes.
// Keys and owners are first-ordering positions. Fills posicionCentro
// (first-ordering position -> final position), centroEnPosicion (final ->
// first-ordering), finBanda and inicio_niveles (n + 1 entries). false: memory
// ran out (a temporary, or the growth of t; t keeps a valid node array).
bool orden_final_centros(const MedidasBloque& m, const uint32_t* primera, uint32_t n_aproximados, TablaCuentas* t,
                         uint32_t* posicionCentro, uint32_t* centroEnPosicion, uint32_t* finBanda,
                         uint32_t* inicio_niveles);

}  // namespace blockadj
