// XML element writers of the suite's point files (docs/formats/ori-xml.md,
// schema docs/formats/ori-xml.xsd): the coordinate system and a local model
// (a set of coordinates placed in the system by a similarity). Called by the
// point-set transformation for its ".ori.xml" file, on a stream the caller
// opened and closes; the caller writes the XML declaration and the root element.
//
// Conventions shared by both writers:
// - The output is pure ASCII: text from records (names) is escaped for XML
//   attributes (& < > " ' as entities) and every non-ASCII character becomes a
//   decimal character reference (&#233;), read from UTF-8 (a byte that is not
//   part of a valid UTF-8 sequence, and a control character XML does not allow,
//   becomes &#65533;). The file is therefore valid whatever encoding the caller
//   declares among the ASCII-compatible ones (ISO-8859-1, UTF-8).
// - One element per line, indented by one tab per level below the root.
// - Numbers in fixed decimals or significant figures as stated; the stream is
//   left in fixed-decimal mode. Non-finite values come out as "nan"/"inf":
//   callers write finite values.
// - Nothing is returned; a write failure stays in the stream's status.
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "flujo_salida.h"
#include "sistema.h"

// <System type="..."> with the parameters its kind uses, then </System>:
// the ellipsoid (name as given, a and e2 when a is given), the undulation, and
// per kind the zone and hemisphere, latitude, central meridian, convergence,
// N and rho, scale factor, false offsets, axis order. Lengths (false offsets,
// undulation, a, N, rho) with `decimales` decimals; angles (degrees), the
// scale factor and e2 with 15 significant figures, trailing zeros dropped.
// Types: local, conforme, lambert, mercator, estereografica, utm, polar,
// geograficas (the words of the approximate-values "-sistema" block); any
// other kind byte writes type="desconocido" with its number in attribute code.
// A null `sistema` writes nothing.
BV_EXPORT void xml_sistema(FlujoSalida* s, const Sistema* sistema, uint32_t decimales);

// <LocalModel name="..."> ... </LocalModel>: the model given by 13 doubles
// {v (3), k (1), M (9, row-major)}: X2 = k M (X1 - v), so X1 = v + (1/k) M^T X2,
// X1 in the system (in its local frame about the origin), X2 in the model. Written as <Origin x y/> (the local frame's origin
// in the system's coordinates, `decimales` decimals; null `origen` writes 0, 0),
// <Position x y z/> (v, `decimales` decimals), <Scale value/> (k) and
// <Rotation r00 ... r22/> (M), the last two with max(decimales_angulo, 10)
// decimals (10 decimals keep a point 10 km from the centre to the micrometre).
BV_EXPORT void xml_modelolocal(FlujoSalida* s, const char* nombre, const double modelo[13], const double origen[2],
                               uint32_t decimales, uint32_t decimales_angulo);
