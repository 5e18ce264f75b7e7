// The structure of the solver for one run: the multiplicity threshold of the
// shared-point counts, the initial fill level of each coupled photograph pair,
// and the effective fill-level caps.
#pragma once
#include <cstdint>

#include "blockadj.h"
#include "tabla_cuentas.h"

namespace blockadj {

// The threshold from the suffix table S[0..M] (S[i] = photograph pairs sharing
// at least i + 1 points, S[M] = 0), n photographs and E band positions:
// q = trunc(float(E) / n * 0.667 + 0.5); S[0] <= n or n < 3 -> max(q, 6); else
// the plateau analysis (a, b, d, e and the three drops) and
// max(min(choice, q), 6). A plateau shift that would start before S[0] keeps
// b = 0 (the table has no entry before it).
uint32_t umbral_de_tabla(const uint32_t* S, uint32_t M, uint32_t n, uint32_t E);

// The threshold of the block: S built from the shared-point counts of every
// photograph pair in final order (cuentasComunes keyed by first-ordering
// positions), then umbral_de_tabla. 0 when its work array cannot be
// allocated.
uint32_t umbral_multiplicidad(const TablaCuentas& cuentas, const uint32_t* centroEnPosicion,
                              const uint32_t* posicionCentro, uint32_t n, uint32_t E);

// Initial fill level of a pair sharing c > 0 points with threshold T:
// T8 = floor(8T/9), Th = floor(T/2) (T <= 12) or floor(9T/19), T3 = floor((T+1)/3);
// c >= Th: 1 when c >= T8, else 2; c < Th: 3 when c >= T3, else 4. 0 for c = 0.
uint8_t nivel_inicial(uint32_t c, uint32_t T);

// The effective caps of the structure stage, the factorisation and the
// selected inverse (first bytes of the host's three triples): structure 0xFF
// -> 24 with navigation sets, 60 without; factorisation 0xFF -> 24 / 72;
// structure 0 -> 255 (no limit); factorisation below structure -> structure;
// inverse 0xFF or below factorisation -> factorisation.
struct TopesNiveles {
  uint8_t estructura, factorizacion, inversa;
};
TopesNiveles topes_efectivos(const OpcionesNiveles& o, bool con_navegacion);

// Writes the effective caps back into the host's record so that the record
// means the same on the next run: a cap of 255 (no limit) is written as 0,
// which every stage reads back as 255; other caps as they are.
void devuelve_topes(const TopesNiveles& t, OpcionesNiveles* o);

}  // namespace blockadj
