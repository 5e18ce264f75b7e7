// The unit convention: the image coordinates of a photograph whose principal
// distance c is not exactly 1 are divided by c in place (the host's arrays)
// for the duration of a call, so every bundle has principal distance 1. The
// original values are saved first and copied back on every exit, so the host
// finds its coordinates bit-identical (multiplying back would change the
// last bit of some of them). Used by ajusmod, modfot and modmod.
#pragma once
#include <cstdint>

#include "arreglo.h"
#include "relorient.h"

namespace relorient {

class EscalaUnidades {
 public:
  EscalaUnidades() = default;
  EscalaUnidades(const EscalaUnidades&) = delete;
  EscalaUnidades& operator=(const EscalaUnidades&) = delete;
  ~EscalaUnidades() { restaura(); }

  // Saves and divides the coordinates of every photograph of the list whose
  // principal distance is not 1 (a Fotograma listed twice is divided once).
  // false when the copy cannot be allocated: nothing is changed then. May be
  // called again to add photographs.
  bool escala(Fotograma* const* fotos, uint32_t n);
  bool escala_uno(Fotograma* f) { return escala(&f, 1); }
  // true when f is (already) in units of its principal distance.
  bool escalado(const Fotograma* f) const;
  bool alguno() const { return fotos_.size() > 0; }
  // When some coordinates were divided: sigma0 and residuo_maximo of e back
  // into the host's units, multiplied by c0 (photograph 0's principal
  // distance) rounded to single precision. Nothing otherwise.
  void devuelve_estadistica(EstadoAjuste* e, double c0) const;
  // Copies the saved values back (idempotent).
  void restaura();

 private:
  struct Guardado {
    Fotograma* foto;
    uint64_t inicio;  // first saved (x, y) in valores_
  };
  Arreglo<Guardado> fotos_;
  Arreglo<double> valores_;
};

}  // namespace relorient
