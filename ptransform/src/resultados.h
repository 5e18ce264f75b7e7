// Highest residuals and remaining elements (resultados.cpp): the K used
// elements with the largest weighted squares, the name lists of the used and
// excluded elements, and, for the ".ajs" file, the elements only the file to
// transform holds carried into system 1 and appended to the reference lists.
#pragma once
#include <cstdint>

#include "contexto.h"

namespace ptransform {

// K from the number n of used elements and the fraction p (already in 0..1):
// n when n <= 12; else k = trunc(n p + 0.5), n when k >= n - 2, else max(k, 10).
uint32_t longitud_mayores(uint32_t n, float p);

// Inserts w (index i) into the descending list of K values (kept, indices):
// bisection for the first position whose value is not above w, so that among
// equal values the later element comes first; a NaN never enters.
void inserta_mayor(float* kept, uint32_t* indices, uint32_t K, float w, uint32_t i);

// The list that inserting w[0..n-1] in turn into K zeros (index 0) gives, in
// O(n log K) instead of O(n K): the values that are not NaN and not below 0,
// by value descending and, among equal values, the later first; the places
// they do not fill keep 0 and index 0. false when the work array (n u32)
// cannot be obtained.
bool mayores(const float* w, uint32_t n, uint32_t K, float* kept, uint32_t* indices);

// The whole step on c (c.K, c.cuadrados, c.T): 0 or -2. After it the
// reference lists may have moved: the pair and pointer arrays no longer
// point into them (use the pair lists' indices).
int prepara_resultados(Contexto& c);

// Carrying elements of the file to transform that no pair names, appended to
// `ref` (created with room for max(m, 4) when it has no block, growing by
// half): X' = l R (X - cg2) + cg1; centres also turn their rotation, R_T R^T.
int transforma_centros_restantes(Contexto& c, ListaCentros& ref, const RegistroCentro* trf, uint32_t q,
                                 const ListaDinamica& pares, uint32_t comunes, const Transformacion& T);
int transforma_puntos_restantes(Contexto& c, ListaPuntos& ref, const RegistroPunto* trf, uint32_t q,
                                const ListaDinamica& pares, uint32_t comunes, const Transformacion& T);

}  // namespace ptransform
