// Self-calibration set-up of a run on the host's record
// (autocalibracion_ajuste.h).
#include "autocalibracion_ajuste.h"

#include <new>

#include "BVcrt.h"
#include "autocalibracion/modelo_autocalibracion.h"

namespace blockadj {

// Builds the self-calibration model in a bv_malloc block and returns it untyped, with its
// parameter count in *p. ext is read as xmin, xmax, ymin, ymax.
void* prepara_autocalibracion_ajuste(int32_t activa, OpcionesAutocalibracion* opciones, const float ext[4],
                                     const float* radio_camara, uint32_t* p) {
  void* bloque = bv_malloc(sizeof(ModeloAutocalibracion));
  // *p is left unwritten here, so callers must test the result first.
  if (bloque == nullptr) return nullptr;
  ModeloAutocalibracion* m = new (bloque) ModeloAutocalibracion{};
  ExtensionFotocoordenadas x{ext[0], ext[1], ext[2], ext[3]};
  prepara_autocalibracion(activa, opciones, x, radio_camara, m);
  *p = m->p;
  return m;
}

}  // namespace blockadj
