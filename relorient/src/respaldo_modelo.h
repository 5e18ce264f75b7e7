// A copy of a model's five arrays and counts taken at the entry of an export
// that grows the model, so that a failing call (code 1, -2, 5) can leave the
// model exactly as it was; and the one back-up, run and restore around such a
// call. Used by modfot and modmod.
#pragma once
#include <initializer_list>

#include "estado_llamada.h"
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

// Copies every model, runs `cuerpo` (which returns the call's code), and on a
// failure that restores (estado_llamada.h) puts every model back as it was
// and leaves that code in estado. A copy that cannot be made ends the call
// with -2 before `cuerpo` runs.
template <class Cuerpo>
void ejecuta_con_respaldo(EstadoAjuste* estado, std::initializer_list<Modelo*> modelos, Cuerpo&& cuerpo) {
  constexpr size_t kMaximo = 2;
  RespaldoModelo respaldos[kMaximo];
  size_t n = 0;
  for (Modelo* m : modelos) {
    if (n == kMaximo || !respaldos[n].toma(*m)) {
      estado->codigo = kRelSinMemoria;
      return;
    }
    ++n;
  }
  const int32_t r = cuerpo();
  if (!restaura_modelos(r)) return;
  n = 0;
  for (Modelo* m : modelos) respaldos[n++].restaura(m);
  estado->codigo = r;
}

}  // namespace relorient
