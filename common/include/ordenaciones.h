// Stable index sorts over keys, floats and thresholded floats, a plain float
// sort and the median. Every sort gives the permutation of a stable binary
// insertion with a strict "goes before" test (equal keys keep input order);
// NaN values keep the places such an insertion gives them.
#pragma once
#include <cstdint>

extern "C" {

// indices := ascending order of the u32 at the start of each record.
void ordena_indices_clave(const void* registros, uint32_t n, uint32_t paso, uint32_t* indices);

// indices := ascending order of valores[0..n-1]. (2, 1, 2, 0) gives (3, 1, 0, 2).
void ordena_indices_float(const float* valores, uint32_t* indices, uint32_t n);

// Returns k: indices[0..k-1] hold the positions whose value is >= umbral (a NaN
// never is), by value descending, ties in input order; the others fill the back
// in reverse input order (the first rejected at n-1).
uint32_t ordena_indices_umbral(const float* valores, uint32_t* indices, uint32_t n, float umbral);

// As ordena_indices_umbral with the value m = max(|x|, |y|, |z|) of each triple
// against max(|t0|, |t1|, |t2|) of the threshold triple. A triple with a NaN
// component counts as NaN (rejected).
uint32_t ordena_indices_maxabs(const float (*valores)[3], uint32_t* indices, uint32_t n, const float umbral[3]);

// salida := the n values of entrada in ascending order (equal values, such as
// -0 and +0, keep input order). entrada and salida must not overlap.
void ordena_float(const float* entrada, float* salida, uint32_t n);

// The value at sorted position n/2 (the upper middle for even n). n = 0 gives
// 0 without reading. When the index array cannot be allocated: the float whose
// bits are 0xFFFFFFFF (callers compare that bit pattern for out of memory).
float mediana_float(const float* valores, uint32_t n);

}  // extern "C"
