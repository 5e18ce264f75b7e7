// List moves of model ids (listas_modelo.h): swap-removal with exactly one
// index entry re-pointed per move.
#include "listas_modelo.h"

#include "memoria.h"
#include "tabla_hash.h"

namespace relorient {

void quita_rayo_simple(Modelo* m, uint32_t pos) {
  uint32_t ultimo = --m->n_rayos_simples;
  if (pos == ultimo) return;
  m->rayos_simples[pos] = m->rayos_simples[ultimo];
  EntradaIndice* movida = busca_hash<EntradaIndice>(m->indice, m->rayos_simples[pos].id);
  if (movida != nullptr) movida->posicion = pos;
}

}  // namespace relorient

int32_t elimina_punto_modelo(Modelo* m, EntradaIndice* e, const PuntoDeModelo* p) {
  // Grow first, so that a failure leaves the model as it was.
  if (!relorient::asegura(&m->puntos, &m->cap_puntos, m->n_puntos + 1)) return -2;
  relorient::quita_rayo_simple(m, e->posicion);
  e->tipo = kTipoPunto;
  e->posicion = m->n_puntos;
  m->puntos[m->n_puntos++] = *p;
  return 0;
}

void elimina_entrada_modelo(Modelo* m, EntradaIndice* e) {
  uint32_t pos = e->posicion;
  uint32_t ultimo = --m->n_rechazados;
  e->posicion = m->rechazados[pos].punto;
  e->tipo = kTipoPunto;
  if (pos == ultimo) return;
  m->rechazados[pos] = m->rechazados[ultimo];
  EntradaIndice* movida = relorient::busca_hash<EntradaIndice>(m->indice, m->rechazados[pos].id);
  if (movida != nullptr) movida->posicion = pos;
}
