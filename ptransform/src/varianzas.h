// A-priori variances of the weighted transformation (varianzas.cpp): the
// caller's sigmas as variances, the files' precision tables as variance
// tables, and per used common element the pointers to its entries.
#pragma once
#include <cstdint>

#include "contexto.h"

namespace ptransform {

// The reader's table as a TablaVarianzas; a table of count 0 is absent (null).
TablaVarianzas tabla_de(const ListaSextetos& t);
TablaVarianzas tabla_de(const ListaTriples& t);

// Entry `indice` of `t` (values 0, 1 planimetric, 2 altimetric); an index
// outside the table, or an absent table, gives entry 0, or the default triple.
const float* entrada_varianza(const TablaVarianzas& t, uint32_t indice, const float defecto[3], uint32_t* usado);

// Present tables: entry 0's factors := 1, then every entry (f = value 0,
// g = value 2): values 0, 1 := f^2 var[0], value 2 := g^2 var[1] (centres with
// var[0], var[1]; points with var[2], var[3]). Absent tables: the default
// triple := (var, var, var'). The defaults are written only for absent tables.
void prepara_varianzas(const TablaVarianzas& centros, const TablaVarianzas& puntos, const float var[4],
                       float def_centros[3], float def_puntos[3]);

// varA, varB and marca for the used common elements (c.e): `ambos` builds A
// from the reference and B from the file to transform (the large-rotation
// path, no marks); otherwise A is the reference (the file to transform when
// the reference is fixed) and B exists only with neither fixed reference nor
// same precisions. false when memory runs out.
bool prepara_punteros(Contexto& c, bool ambos);

}  // namespace ptransform
