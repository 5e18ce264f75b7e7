// The final camera of a self-calibration: the camera file's camera with the
// adjusted principal distance, its principal point moved by the increments,
// and the distortion model of whichever camera has one.
#include <cstring>

#include "BVcrt.h"
#include "distorsion.h"

BV_EXPORT int32_t combina_internas(const Camara* entrada, const Camara* incremento, Camara* final_) {
  *final_ = *entrada;
  final_->area = nullptr;
  for (float*& t : final_->terminos) t = nullptr;
  final_->c = incremento->c;
  final_->xp = entrada->xp + incremento->xp;
  final_->yp = entrada->yp + incremento->yp;
  // The principal point is the final one, not an increment: its file must not say otherwise.
  final_->marcas = entrada->marcas & ~(kCamaraTerminos | kCamaraPuntoAjustado);
  bool terminos_entrada = (entrada->marcas & kCamaraTerminos) != 0;
  bool terminos_incremento = (incremento->marcas & kCamaraTerminos) != 0;
  // One model per camera: the increment's terms when the camera file has none.
  const Camara* modelo = terminos_entrada || !terminos_incremento ? entrada : incremento;
  final_->autocalibracion = modelo->autocalibracion;
  final_->marcas |= modelo->marcas & kCamaraTerminos;
  auto libera = [&] {
    bv_free(final_->area);
    for (float*& t : final_->terminos) {
      bv_free(t);
      t = nullptr;
    }
    final_->area = nullptr;
  };
  if (entrada->area != nullptr) {
    size_t n = 0;
    while (entrada->area[n].clave != 0) ++n;
    final_->area = static_cast<EntradaAreaCamara*>(bv_malloc((n + 1) * sizeof(EntradaAreaCamara)));
    if (final_->area == nullptr) return -2;
    std::memcpy(final_->area, entrada->area, (n + 1) * sizeof(EntradaAreaCamara));
  }
  for (int m = 0; m < 4; ++m) {
    if (modelo->terminos[m] == nullptr || !(modelo->marcas & (8u << m))) continue;
    final_->terminos[m] = static_cast<float*>(bv_malloc(kTerminosPorArray * sizeof(float)));
    if (final_->terminos[m] == nullptr) {
      libera();
      return -2;
    }
    std::memcpy(final_->terminos[m], modelo->terminos[m], kTerminosPorArray * sizeof(float));
  }
  return terminos_entrada && terminos_incremento ? kCombinacionDosModelos : 0;
}
