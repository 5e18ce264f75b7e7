// Numbering of the navigation border (borde_navegacion.h).
#include "preparacion/borde_navegacion.h"

#include "gpsins/modelo_gpsins.h"
#include "estado_modelo.h"

namespace blockadj {

void numera_borde_navegacion(uint32_t n_fotos, const uint32_t* grupo_ins_de_foto, const uint32_t* grupo_gps_de_foto,
                             const uint8_t* tipo_ins, uint32_t n_grupos_ins, const uint8_t* tipo_gps,
                             uint32_t n_grupos_gps, uint32_t t, uint32_t* primero_ins, uint32_t* primero_gps,
                             uint32_t* inicio_enlaces) {
  for (uint32_t g = 0; g < n_grupos_ins; ++g) primero_ins[g] = kNinguno;
  for (uint32_t g = 0; g < n_grupos_gps; ++g) primero_gps[g] = kNinguno;
  uint32_t c = 0;
  inicio_enlaces[0] = 0;
  // A group is numbered at its first meeting only; later photographs return early and leave c
  // unchanged.
  auto numera = [&](uint32_t g, const uint8_t* tipo, uint32_t* primero) {
    if (g == kNinguno || primero[g] != kNinguno) return;
    c += triples_tipo(tipo[g]);
    // c already includes this group, so the result is its first triple. t must not be below the
    // sum of the types met, or the unsigned difference wraps.
    primero[g] = t - c;
  };
  for (uint32_t p = 0; p < n_fotos; ++p) {
    // INS goes before GPS within each photograph; swapping them would change the numbering.
    if (grupo_ins_de_foto) numera(grupo_ins_de_foto[p], tipo_ins, primero_ins);
    if (grupo_gps_de_foto) numera(grupo_gps_de_foto[p], tipo_gps, primero_gps);
    // Running counts of 3 and then 4 give the offsets 0, 3, 7.
    inicio_enlaces[p + 1] = inicio_enlaces[p] + c;
  }
}

}  // namespace blockadj
