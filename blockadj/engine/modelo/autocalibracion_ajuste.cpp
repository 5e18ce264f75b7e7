// Self-calibration set-up of a run on a working copy of the host's record
// (autocalibracion_ajuste.h).
#include "autocalibracion_ajuste.h"

#include <cstring>
#include <new>

#include "BVcrt.h"
#include "autocalibracion/modelo_autocalibracion.h"

namespace blockadj {

static_assert(kBytesOpcionesHost <= sizeof(OpcionesAutocalibracion));

void* prepara_autocalibracion_ajuste(int32_t activa, void* opciones_host, const float ext[4],
                                     const float* radio_camara, uint32_t* p) {
  void* bloque = bv_malloc(sizeof(ModeloAutocalibracion));
  if (bloque == nullptr) return nullptr;
  ModeloAutocalibracion* m = new (bloque) ModeloAutocalibracion{};
  OpcionesAutocalibracion copia{};
  if (opciones_host != nullptr) std::memcpy(&copia, opciones_host, kBytesOpcionesHost);
  ExtensionFotocoordenadas x{ext[0], ext[1], ext[2], ext[3]};
  prepara_autocalibracion(activa, opciones_host != nullptr ? &copia : nullptr, x, radio_camara, m);
  if (opciones_host != nullptr) std::memcpy(opciones_host, &copia, kBytesOpcionesHost);
  *p = m->p;
  return m;
}

}  // namespace blockadj
