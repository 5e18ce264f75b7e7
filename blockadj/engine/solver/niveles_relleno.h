// Structure stage of the block solver, once per run: fill levels of the
// band, the profile of the level-limited variant built from them, and the
// symbolic fill of the navigation links. Called by the joint adjustment's
// structure preparation and first assembly.
#pragma once
#include <cstdint>

#include "sistema_bloques.h"

// Fill-level propagation over the level band (niveles, with row starts
// inicio_niveles[n+1], an envelope). For every row i in order and every pair
// of positions p < q with levels a = level(i, i+1+p) > 0 and
// b = level(i, i+1+q) > 0, a + b <= cota: level(i+1+p, i+1+q) becomes a + b
// when it was 0 or larger. A cap outside 1..255 (that is 0) acts as 255.
// Sums are formed in int, so levels never wrap. In place; no allocation.
void propaga_niveles_relleno(uint8_t* niveles, uint32_t n, const uint32_t* inicio_niveles, uint8_t cota);

// 1 when every band position has a non-zero level (the plain variant can
// work on the whole band), else 0.
uint32_t banda_completa(const uint8_t* niveles, uint32_t n, const uint32_t* inicio_niveles);

// Profile of the level-limited variant: *inicio_fila (n+1 u32) and *columnas
// (one u32 per band position with a non-zero level, increasing in each row),
// allocated through the allocation door; release with libera_perfil_niveles.
// Returns kSolverBien, or kSolverSinMemoria with both outputs null.
int32_t construye_perfil_niveles(const uint8_t* niveles, uint32_t n, const uint32_t* inicio_niveles,
                                 uint32_t** inicio_fila, uint32_t** columnas);
void libera_perfil_niveles(uint32_t* inicio_fila, uint32_t* columnas);

// Symbolic fill of the navigation links (level-limited variant): for every
// row i in order and every profile entry (i, j), every set mark t of
// photograph i (t < c(i)) sets mark t + c(j) - c(i) of photograph j.
void marca_conexiones_fotogramas(const uint32_t* columnas, uint32_t n, const uint32_t* inicio_fila,
                                 const uint32_t* inicio_enlaces_nav, uint8_t* marcas_nav);
