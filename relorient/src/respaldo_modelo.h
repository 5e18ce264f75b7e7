// A copy of a model's five arrays and counts taken at the entry of an export
// that grows the model, so that a failing call (code 1, -2, 5) can leave the
// model exactly as it was. Used by modfot.
#pragma once
#include "relorient.h"

namespace relorient {

class RespaldoModelo {
 public:
  RespaldoModelo() = default;
  RespaldoModelo(const RespaldoModelo&) = delete;
  RespaldoModelo& operator=(const RespaldoModelo&) = delete;
  ~RespaldoModelo();
  // Copies the model; false when the copies cannot be allocated.
  bool toma(const Modelo& m);
  // Puts the copies in place of the model's arrays (the current blocks are
  // freed, the copies become the model's malloc blocks).
  void restaura(Modelo* m);

 private:
  Modelo cabecera_{};
  FotoDeModelo* fotos_ = nullptr;
  PuntoDeModelo* puntos_ = nullptr;
  void* indice_ = nullptr;
  RayoSimple* rayos_ = nullptr;
  PuntoRechazado* rechazados_ = nullptr;
};

}  // namespace relorient
