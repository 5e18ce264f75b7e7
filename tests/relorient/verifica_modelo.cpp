// Model invariant checker of the tests (verifica_modelo.h), written from the
// record rules alone, without the library's own look-up.
#include "verifica_modelo.h"

#include <cstdlib>
#include <map>
#include <sstream>

// Checks a model's index and lists against each other in both directions, and takes snapshots to
// show that a call changed nothing. The checker first scans the raw slots into a map, then follows
// each id from index to list, and finally each list record back to the index. Problems are
// gathered in one string, and an empty string means that none was found. Snapshot comparison
// reports in the same way but works on bytes, so it also notices a changed order or slot layout.
std::string verifica_modelo(const Modelo& m) {
  std::ostringstream err;
  const auto* e = static_cast<const EntradaIndice*>(m.indice.entradas);
  if (e == nullptr) return "index has no entries";
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> vistos;  // id -> (slot, count)
  uint32_t usadas = 0;
  for (uint32_t s = 0; s < m.indice.capacidad; ++s) {
    if (e[s].clave == kSinIndice) continue;
    ++usadas;
    auto& v = vistos[e[s].clave];
    v.first = s;
    ++v.second;
  }
  if (usadas != m.indice.n) err << "index n " << m.indice.n << " but " << usadas << " entries; ";
  for (auto& [id, v] : vistos) {
    if (v.second != 1) err << "id " << id << " has " << v.second << " entries; ";
    // Reachable from its home slot along the chain links.
    uint32_t s = id % m.indice.modulo;
    // The step count ends the walk even if damaged links form a cycle; its limit exceeds the
    // length of any chain without one.
    uint32_t pasos = 0;
    while (s != kSinIndice && e[s].clave != id && pasos++ <= m.indice.capacidad) s = e[s].siguiente;
    if (s == kSinIndice || e[s].clave != id) err << "id " << id << " not reachable; ";
    const EntradaIndice& en = e[v.first];
    // An unknown type or a position out of range leaves this value in place. It cannot equal id,
    // because empty slots were skipped, so the entry is reported.
    uint32_t lista_id = kSinIndice;
    if (en.tipo == kTipoPunto && en.posicion < m.n_puntos) lista_id = m.puntos[en.posicion].id;
    if (en.tipo == kTipoRechazado && en.posicion < m.n_rechazados) lista_id = m.rechazados[en.posicion].id;
    if (en.tipo == kTipoRayo && en.posicion < m.n_rayos_simples) lista_id = m.rayos_simples[en.posicion].id;
    if (lista_id != id) err << "id " << id << " entry (" << en.tipo << ", " << en.posicion << ") names another id; ";
  }
  auto tiene = [&](uint32_t id, uint32_t tipo, uint32_t pos) {
    auto it = vistos.find(id);
    return it != vistos.end() && e[it->second.first].tipo == tipo && e[it->second.first].posicion == pos;
  };
  for (uint32_t i = 0; i < m.n_rayos_simples; ++i) {
    const RayoSimple& r = m.rayos_simples[i];
    if (!tiene(r.id, kTipoRayo, i)) err << "ray " << i << " (id " << r.id << ") not indexed; ";
    // The order matters: the photograph number is checked before it is used, and the observation
    // number before the observation is read.
    if (r.foto >= m.n_fotos || r.observacion >= m.fotos[r.foto].foto->n_observaciones ||
        m.fotos[r.foto].foto->observaciones[r.observacion].punto != r.id)
      err << "ray " << i << " names a wrong observation; ";
  }
  for (uint32_t i = 0; i < m.n_rechazados; ++i) {
    const PuntoRechazado& r = m.rechazados[i];
    if (!tiene(r.id, kTipoRechazado, i)) err << "rejected " << i << " not indexed; ";
    // A rejected point keeps its record in puntos, and the rejection names that slot.
    if (r.punto >= m.n_puntos || m.puntos[r.punto].id != r.id) err << "rejected " << i << " slot wrong; ";
  }
  for (uint32_t i = 0; i < m.n_puntos; ++i) {
    uint32_t id = m.puntos[i].id;
    auto it = vistos.find(id);
    if (it == vistos.end()) {
      err << "point " << i << " (id " << id << ") not indexed; ";
      // Without a map entry there is no slot to read below.
      continue;
    }
    const EntradaIndice& en = e[it->second.first];
    // A point is indexed directly or through its rejection. If point 7 is rejection 2, its entry
    // holds type kTipoRechazado and position 2, and rechazados[2].punto is 7.
    bool ok = (en.tipo == kTipoPunto && en.posicion == i) ||
              (en.tipo == kTipoRechazado && en.posicion < m.n_rechazados && m.rechazados[en.posicion].punto == i);
    if (!ok) err << "point " << i << " (id " << id << ") index mismatch; ";
  }
  return err.str();
}

// Clearing the pointers makes a second call harmless, but the counts keep their values, so the
// lists must not be walked afterwards.
void libera_modelo(Modelo& m) {
  std::free(m.fotos);
  std::free(m.puntos);
  std::free(m.indice.entradas);
  std::free(m.rayos_simples);
  std::free(m.rechazados);
  m.fotos = nullptr;
  m.puntos = nullptr;
  m.indice.entradas = nullptr;
  m.rayos_simples = nullptr;
  m.rechazados = nullptr;
}

#include <cstring>

CopiaModelo copia_modelo(const Modelo& m) {
  CopiaModelo c;
  // The header copy still points at the live arrays; only its counts, table sizes and anfitrion
  // serve for comparison.
  c.cabecera = m;
  c.fotos.assign(m.fotos, m.fotos + m.n_fotos);
  c.puntos.assign(m.puntos, m.puntos + m.n_puntos);
  const auto* e = static_cast<const EntradaIndice*>(m.indice.entradas);
  // Entries are scattered over the table, so all slots are copied, empty ones included, and not
  // just the first n.
  c.indice.assign(e, e + m.indice.capacidad);
  c.rayos.assign(m.rayos_simples, m.rayos_simples + m.n_rayos_simples);
  if (m.rechazados != nullptr) c.rechazados.assign(m.rechazados, m.rechazados + m.n_rechazados);
  return c;
}

// Reads b.size() elements from a, so callers compare the counts first and rely on || to skip this
// call when they differ.
template <typename T>
static bool iguales(const T* a, const std::vector<T>& b) {
  return b.empty() || std::memcmp(a, b.data(), b.size() * sizeof(T)) == 0;
}

std::string compara_modelo(const Modelo& m, const CopiaModelo& c) {
  std::string err;
  if (m.n_fotos != c.cabecera.n_fotos || !iguales(m.fotos, c.fotos)) err += "fotos differ; ";
  if (m.n_puntos != c.cabecera.n_puntos || !iguales(m.puntos, c.puntos)) err += "puntos differ; ";
  if (m.indice.n != c.cabecera.indice.n || m.indice.capacidad != c.cabecera.indice.capacidad ||
      m.indice.modulo != c.cabecera.indice.modulo || m.indice.libre != c.cabecera.indice.libre ||
      !iguales(static_cast<const EntradaIndice*>(m.indice.entradas), c.indice))
    err += "indice differs; ";
  if (m.n_rayos_simples != c.cabecera.n_rayos_simples || !iguales(m.rayos_simples, c.rayos)) err += "rays differ; ";
  if (m.n_rechazados != c.cabecera.n_rechazados || !iguales(m.rechazados, c.rechazados)) err += "rejected differ; ";
  if (m.anfitrion != c.cabecera.anfitrion) err += "anfitrion touched; ";
  return err;
}
