// Reading both files through readlib and pairing their elements by name
// (lectura.cpp). Called first by every export.
#pragma once
#include <cstdint>

#include "contexto.h"

namespace ptransform {

// Reads one file (tipo 0 a control file, other values an approximate-values
// file) into `d`, everything registered with the call's list; names resolved,
// a centre without all three coordinates known excluded (mask 0, status 7), a
// point of type other than 7 excluded (type 0x38). Returns 0; -2 with the
// too-big message (result 5 of the reader); otherwise the reader's result with
// the heading `prefijo` before its text (2 for a positive result).
int lee_fichero_entrada(Contexto& c, const char16_t* ruta, int tipo, int prefijo, int rol, DatosFichero& d,
                        const PrecisionesApriori& sigmas);

// Pairs one kind of element by name into `lista` (words {index in trf, index in
// ref}), `contador` counting the pairs. A reference element pairs at most once:
// an element of the file to transform whose name matched an element already
// paired is left out and noted. `paso` is the record size; names are the
// records' first field (addresses). `repetido` receives (on the call's list,
// when the first repeat turns up) one byte per element of the file to
// transform, 1 for those left out. 0, or -2 when memory runs out.
int empareja(Contexto& c, const void* trf, uint32_t n_trf, const void* ref, uint32_t n_ref, uint32_t paso,
             ListaDinamica& lista, uint32_t& contador, uint8_t*& repetido);

// Both files, the pairs, the excluded elements put behind the used ones, the
// pair and pointer arrays in c.e. 0; 4 with message 6 below 3 used elements;
// -2 (message written) when memory runs out; a reader's result otherwise.
int lee_y_empareja(Contexto& c, const char16_t* ruta_ref, int tipo_ref, const char16_t* ruta_trf, int tipo_trf,
                   const PrecisionesApriori& sig_ref, const PrecisionesApriori& sig_trf);

// The growth rule of the pair lists and of the reference lists: capacity +
// capacity/2, plus 1 below 2.
inline uint32_t capacidad_siguiente(uint32_t cap) { return cap + cap / 2 + (cap < 2 ? 1 : 0); }

// Grows a block of `capacidad` records of `tamano` bytes (held in *datos) by
// the rule above, through the allocation door; false, the block kept, when
// it cannot (or the capacity would pass 32 bits).
bool crece(void** datos, uint32_t& capacidad, size_t tamano);

}  // namespace ptransform
