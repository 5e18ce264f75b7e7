// The warnings of the text report: the camera check and the iteration limit.
// Written in the report's warnings section and at the head of the reduced
// report of a failed adjustment.
#include "BVcrt.h"
#include "servicios_informes.h"

namespace blockadj {

void escribe_avisos(FlujoSalida* s, const TextosInforme& t, const RegistroEjecucion* copia) {
  uint32_t camara = copia->palabras[kPalabraCamara];
  towrite8_string(s, "\n");
  if (camara == kCamaraDesajuste) {
    towrite8_many_strings(s, "\n    ", t[24], "    ", t[25], nullptr);
  } else if (camara != 0) {
    towrite8_many_strings(s, "\n    ", t[26], "\n", nullptr);
    if (camara & kCamaraMuyPequena) towrite8_many_strings(s, "    ", t[27], "\n", nullptr);
    if (camara & kCamaraMuyGrande) towrite8_many_strings(s, "    ", t[28], "\n", nullptr);
    towrite8_string(s, t[29]);
  }
  if (copia->palabras[kPalabraIteraciones] != 0) towrite8_many_strings(s, "\n", t[30], t[31], t[30], nullptr);
}

}  // namespace blockadj
