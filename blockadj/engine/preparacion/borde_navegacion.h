// Numbering of the navigation border of the normal equations: the GPS/INS
// parameter groups in triples of unknowns, numbered from the end of the border
// backwards in the order in which the photographs first meet them, so that
// every photograph's link run ends at the last triple (docs/solver.md).
//
// Example: two strips, strip A with a GPS group of type 2 (shift and drift)
// and an INS group of type 1, strip B with its own GPS group of type 1;
// t = 4 triples. Photograph 0 (strip A) meets INS group 0 first: c = 1, its
// first triple is 4 - 1 = 3; then GPS group 0: c = 3, first triple 4 - 3 = 1.
// Photographs of strip B meet GPS group 1: c = 4, first triple 0. Link rows:
// strip A photographs link the last 3 triples, strip B photographs all 4.
#pragma once
#include <cstdint>

namespace blockadj {

// grupo_ins_de_foto / grupo_gps_de_foto: per photograph the INS (GPS) group of
// its INS (GPS position) observation, or 0xFFFFFFFF. tipo_*: the group types
// (triples per group). t: the sum of the types. Writes the first triple of
// every group (0xFFFFFFFF for a group no photograph meets) and inicio_enlaces
// (n + 1 entries: entry p + 1 = entry p + the running count after p).
void numera_borde_navegacion(uint32_t n_fotos, const uint32_t* grupo_ins_de_foto, const uint32_t* grupo_gps_de_foto,
                             const uint8_t* tipo_ins, uint32_t n_grupos_ins, const uint8_t* tipo_gps,
                             uint32_t n_grupos_gps, uint32_t t, uint32_t* primero_ins, uint32_t* primero_gps,
                             uint32_t* inicio_enlaces);

}  // namespace blockadj
