// The final camera of a self-calibration: the camera file's camera with the
// adjusted principal distance, its principal point moved by the increments,
// and the distortion model of whichever camera has one (of both, summed, when
// they hold the same self-calibration model).
#include <cstring>
#include <initializer_list>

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
  // The same self-calibration model about the same radius (a camera file of an
  // earlier run of the same model): the terms are linear in their coefficients,
  // the final ones are the sums.
  const DescripcionAutocalibracion& de = entrada->autocalibracion;
  const DescripcionAutocalibracion& di = incremento->autocalibracion;
  bool suma = terminos_entrada && terminos_incremento && de.tipo_radial != kModeloFichero &&
              de.tipo_radial == di.tipo_radial && de.forma_general == di.forma_general && de.radio == di.radio;
  // Otherwise one model per camera: the increment's terms when the camera file has none.
  const Camara* modelo = terminos_entrada || !terminos_incremento ? entrada : incremento;
  final_->autocalibracion = modelo->autocalibracion;
  final_->marcas |= modelo->marcas & kCamaraTerminos;
  if (suma) {
    for (int m = 0; m < 4; ++m) {
      bool e = (entrada->marcas & (8u << m)) && entrada->terminos[m] != nullptr;
      bool i = (incremento->marcas & (8u << m)) && incremento->terminos[m] != nullptr;
      final_->autocalibracion.mascaras[m] = (e ? de.mascaras[m] : 0u) | (i ? di.mascaras[m] : 0u);
      if (final_->autocalibracion.mascaras[m] != 0) final_->marcas |= 8u << m;
    }
  }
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
    if (!(final_->marcas & (8u << m)) || (!suma && modelo->terminos[m] == nullptr)) continue;
    final_->terminos[m] = static_cast<float*>(bv_malloc(kTerminosPorArray * sizeof(float)));
    if (final_->terminos[m] == nullptr) {
      libera();
      return -2;
    }
    float* t = final_->terminos[m];
    if (!suma) {
      std::memcpy(t, modelo->terminos[m], kTerminosPorArray * sizeof(float));
      continue;
    }
    std::memset(t, 0, kTerminosPorArray * sizeof(float));
    for (const Camara* c : {entrada, incremento}) {
      if (c->terminos[m] == nullptr || !(c->marcas & (8u << m))) continue;
      for (uint32_t b = 0; b < kTerminosPorArray; ++b)
        if (c->autocalibracion.mascaras[m] & (1u << b)) t[b] += c->terminos[m][b];
    }
  }
  return terminos_entrada && terminos_incremento && !suma ? kCombinacionDosModelos : 0;
}
