// The model's photographs and points into and out of the bundle kernel's
// records (ajuste_haces.h): the set-up before a run and the write-back of the
// kept iterate after it, shared by ajusmod, modfot and the joins of modmod.
#pragma once
#include <cstdint>

#include "ajuste_haces.h"
#include "relorient.h"

namespace relorient {

// Kernel photograph from model photograph f: R copied, the given mask and
// absoluto flag; f's centre into centro (3 doubles), which the caller turns
// into the reduced form (pon_forma_reducida) or, when absoluto, into t.
void carga_foto_haz(const FotoDeModelo& f, uint32_t mascara, bool absoluto, FotoHaz* fh, double centro[3]);

// Model photograph f from the kernel's kept iterate: the centre (t itself when
// fh.absoluto, else rebuilt from the reduced form) and R.
void vuelca_foto_haz(const FotoHaz& fh, FotoDeModelo* f);

// Kernel points 0 .. n-1 back into the model: point q into puntos[slots[q]]
// (puntos[q] when slots is null), only those with incognita[q] != 0 (all when
// incognita is null).
void vuelca_puntos_haz(const double (*P)[3], const uint8_t* incognita, const uint32_t* slots, uint32_t n,
                       PuntoDeModelo* puntos);

}  // namespace relorient
