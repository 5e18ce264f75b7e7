// Model records into and out of the bundle kernel (modelo_haces.h). Plain
// copies: the values the kernel works on are the model's to the bit, and the
// model gets the kernel's kept iterate to the bit.
#include "modelo_haces.h"

#include <cstring>

namespace relorient {

void carga_foto_haz(const FotoDeModelo& f, uint32_t mascara, bool absoluto, FotoHaz* fh, double centro[3]) {
  std::memcpy(fh->R, f.R, sizeof fh->R);
  fh->mascara = mascara;
  fh->absoluto = absoluto ? 1 : 0;
  centro[0] = f.X;
  centro[1] = f.Y;
  centro[2] = f.Z;
}

void vuelca_foto_haz(const FotoHaz& fh, FotoDeModelo* f) {
  if (fh.absoluto)
    std::memcpy(&f->X, fh.t, 3 * sizeof(double));
  else
    centro_de_forma_reducida(fh, &f->X);
  std::memcpy(f->R, fh.R, sizeof f->R);
}

void vuelca_puntos_haz(const double (*P)[3], const uint8_t* incognita, const uint32_t* slots, uint32_t n,
                       PuntoDeModelo* puntos) {
  for (uint32_t q = 0; q < n; ++q) {
    if (incognita != nullptr && !incognita[q]) continue;
    PuntoDeModelo& p = puntos[slots != nullptr ? slots[q] : q];
    p.X = P[q][0];
    p.Y = P[q][1];
    p.Z = P[q][2];
  }
}

}  // namespace relorient
