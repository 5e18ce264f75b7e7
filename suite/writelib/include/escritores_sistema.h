// The coordinate-system block of the approximate-values layout
// (docs/formats/aproximados.md), as an adjusted-values file carries it and
// the approximate-values reader (lee_ficheroapr_all) reads it back into the
// same record.
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "flujo_salida.h"
#include "sistema.h"

// "    -sistema" and one indented "key value" line per field the system's
// kind uses: tipo, elipsoide (blanks dropped: the coordinate-system layer
// ignores them), a and e2 when a is given, ondulacion, and per kind huso
// (zone and hemisphere), latitud, meridiano, k0, falso_este, falso_norte,
// convergencia, N and rho, orden_ejes. Lengths with `decimales` decimals
// (a and e2, angles and the scale factor in their shortest exact form, so
// they read back as the same doubles). A kind the block cannot name writes
// "tipo local" (the reader knows no other). Null `sistema` writes nothing.
BV_EXPORT void escribe_sis_indent(FlujoSalida* s, const Sistema* sistema, uint32_t decimales);
