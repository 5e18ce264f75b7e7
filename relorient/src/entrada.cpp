// Entry checks of the exports (entrada.h).
#include "entrada.h"

#include <cmath>

namespace relorient {

// Decides whether a photograph or a whole model can be read without leaving its arrays, changing
// nothing and stopping at the first failure. The model check runs from the outside in: array
// bounds, then each photograph, then the rays and rejected points that refer to observations, and
// last the index that refers to all the lists.
bool fotograma_valido(const Fotograma* f) {
  if (f == nullptr) return false;
  // Coordinates are divided by the principal distance.
  if (!std::isfinite(f->distancia_principal) || f->distancia_principal == 0) return false;
  if (f->n_observaciones > 0 && f->observaciones == nullptr) return false;
  for (uint32_t i = 0; i < f->n_observaciones; ++i)
    if (f->observaciones[i].punto >= kIdLimite) return false;
  return true;
}

namespace {

bool lista_valida(const void* p, uint32_t n, uint32_t cap) { return n <= cap && (n == 0 || p != nullptr); }

// Dereferences the photograph, so modelo_valido must have passed every photograph first; foto is
// tested before it is used as a subscript.
bool observacion_valida(const Modelo* m, uint32_t foto, uint32_t obs) {
  return foto < m->n_fotos && obs < m->fotos[foto].foto->n_observaciones;
}

}  // namespace

bool modelo_valido(const Modelo* m) {
  if (m == nullptr) return false;
  if (!lista_valida(m->fotos, m->n_fotos, m->cap_fotos) || !lista_valida(m->puntos, m->n_puntos, m->cap_puntos) ||
      !lista_valida(m->rayos_simples, m->n_rayos_simples, m->cap_rayos_simples) ||
      !lista_valida(m->rechazados, m->n_rechazados, m->cap_rechazados))
    return false;
  for (uint32_t i = 0; i < m->n_fotos; ++i)
    if (!fotograma_valido(m->fotos[i].foto)) return false;
  for (uint32_t i = 0; i < m->n_rayos_simples; ++i) {
    const RayoSimple& r = m->rayos_simples[i];
    if (r.id >= kIdLimite || !observacion_valida(m, r.foto, r.observacion)) return false;
  }
  for (uint32_t i = 0; i < m->n_rechazados; ++i) {
    const PuntoRechazado& r = m->rechazados[i];
    if (r.id >= kIdLimite || r.punto >= m->n_puntos || !observacion_valida(m, r.foto_a, r.observacion_a) ||
        !observacion_valida(m, r.foto_b, r.observacion_b))
      return false;
  }
  for (uint32_t i = 0; i < m->n_puntos; ++i)
    if (m->puntos[i].id >= kIdLimite) return false;
  const TablaHash& t = m->indice;
  if (t.entradas == nullptr || t.n > t.capacidad || t.modulo == 0 || t.modulo > t.capacidad || t.libre > t.capacidad)
    return false;
  const EntradaIndice* e = static_cast<const EntradaIndice*>(t.entradas);
  uint32_t usadas = 0;
  for (uint32_t s = 0; s < t.capacidad; ++s) {
    // Tested before empty slots are skipped, so a link out of range is refused even in an unused
    // slot.
    if (e[s].siguiente != kSinIndice && e[s].siguiente >= t.capacidad) return false;
    if (e[s].clave == kSinIndice) continue;
    ++usadas;
    if (e[s].clave >= kIdLimite) return false;
    // An unknown tipo gets limit 0, which makes any position fail, as does an entry that points
    // into an empty list.
    uint32_t lim = e[s].tipo == kTipoPunto      ? m->n_puntos
                   : e[s].tipo == kTipoRechazado ? m->n_rechazados
                   : e[s].tipo == kTipoRayo      ? m->n_rayos_simples
                                                 : 0;
    if (e[s].posicion >= lim) return false;
  }
  // The stored count must match the occupied slots exactly: 3 keys found with t.n = 4 is refused.
  return usadas == t.n;
}

}  // namespace relorient
