// Freeing a model's arrays (arreglos_modelo.h), through the runtime's door as
// they were allocated.
#include "arreglos_modelo.h"

#include "BVcrt.h"

namespace relorient {

void libera_arreglos_modelo(Modelo* m) {
  bv_free(m->fotos);
  bv_free(m->puntos);
  bv_free(m->indice.entradas);
  bv_free(m->rayos_simples);
  bv_free(m->rechazados);
}

}  // namespace relorient
