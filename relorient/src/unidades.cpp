// Save, divide and restore of host image coordinates (unidades.h).
#include "unidades.h"

namespace relorient {

// Puts image coordinates into units of the principal distance in place and later returns the saved
// ones. Two lists grow together: an entry of fotos_ marks where that photograph's x, y pairs begin
// in valores_. escala fills both and restaura empties them, so devuelve_estadistica must run
// before restaura or it finds nothing to convert.
bool EscalaUnidades::escalado(const Fotograma* f) const {
  for (uint32_t i = 0; i < fotos_.size(); ++i)
    if (fotos_[i].foto == f) return true;
  return false;
}

bool EscalaUnidades::escala(Fotograma* const* fotos, uint32_t n) {
  // Count first, so that one allocation decides and nothing is half done.
  uint64_t nuevos_valores = valores_.size(), nuevas = fotos_.size();
  for (uint32_t i = 0; i < n; ++i) {
    Fotograma* f = fotos[i];
    if (f->distancia_principal == 1.0 || escalado(f)) continue;
    bool repetida = false;
    // The counting pass registers nothing, so escalado cannot see a repeat within this list: 3
    // observations listed twice need 6 values, not 12.
    for (uint32_t j = 0; j < i && !repetida; ++j) repetida = fotos[j] == f;
    if (repetida) continue;
    nuevos_valores += 2ull * f->n_observaciones;
    ++nuevas;
  }
  if (nuevos_valores > 0xFFFFFFFFu || nuevas > 0xFFFFFFFFu) return false;
  if (!valores_.reserva(static_cast<uint32_t>(nuevos_valores)) || !fotos_.reserva(static_cast<uint32_t>(nuevas)))
    return false;
  for (uint32_t i = 0; i < n; ++i) {
    Fotograma* f = fotos[i];
    if (f->distancia_principal == 1.0 || escalado(f)) continue;
    // Registered before its values are appended, so inicio is the index of the first; a later
    // repeat is then caught by escalado.
    fotos_.agrega({f, valores_.size()});
    double c = f->distancia_principal;
    for (uint32_t k = 0; k < f->n_observaciones; ++k) {
      ObservacionImagen& o = f->observaciones[k];
      valores_.agrega(o.x);
      valores_.agrega(o.y);
      o.x /= c;
      o.y /= c;
    }
  }
  return true;
}

void EscalaUnidades::restaura() {
  for (uint32_t i = 0; i < fotos_.size(); ++i) {
    Fotograma* f = fotos_[i].foto;
    const double* v = valores_.datos() + fotos_[i].inicio;
    for (uint32_t k = 0; k < f->n_observaciones; ++k) {
      f->observaciones[k].x = v[2 * k];
      f->observaciones[k].y = v[2 * k + 1];
    }
  }
  // Once emptied, a second call, such as the destructor's, copies nothing.
  fotos_.vacia();
  valores_.vacia();
}

void EscalaUnidades::devuelve_estadistica(EstadoAjuste* e, double c0) const {
  if (!alguno()) return;
  const float c = static_cast<float>(c0);
  e->sigma0 *= c;
  e->residuo_maximo *= c;
}

}  // namespace relorient
