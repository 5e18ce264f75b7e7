// The list of control points that are likely wrong, written into the reduced
// text report of a failed adjustment (split or joint adjustment, result 11).
#include "BVcrt.h"
#include "servicios_informes.h"

namespace blockadj {

void escribe_apoyo_erroneo(FlujoSalida* s, const TextosInforme& t, const uint32_t* nivel, uint32_t n,
                           const RegistroPunto* apoyo) {
  // The strictest level that lists some point: above 10, else above 7, else above 4.
  constexpr struct { uint32_t umbral; int texto; } kPasos[] = {{10, 33}, {7, 34}, {4, 35}};
  for (const auto& paso : kPasos) {
    bool listado = false;
    for (uint32_t i = 0; i < n; ++i) {
      if (nivel[i] <= paso.umbral) continue;
      if (!listado) towrite8_string(s, t[paso.texto]);
      listado = true;
      const char* nombre = apoyo[i].nombre.nombre;
      towrite8_many_strings(s, "        ", nombre != nullptr ? nombre : "", "\n", nullptr);
    }
    if (listado) return;
  }
  towrite8_string(s, t[36]);
}

}  // namespace blockadj
