// First ordering, shared-point counts and the breadth-first final order of the
// computed photographs (orden_centros.h).
#include "orden_centros.h"

#include <cstring>
#include <memory>

#include "BVcrt.h"
#include "geometria_puntos.h"
#include "ordenaciones.h"

namespace blockadj {
namespace {

constexpr uint32_t kPocasFotos = 24;  // up to this many photographs keep their order

// Storage from bv_malloc has to go back through bv_free, so the unique_ptr carries this deleter;
// the early returns then release the temporaries as well.
struct Libera {
  void operator()(void* p) const { bv_free(p); }
};
template <typename T>
using Temporal = std::unique_ptr<T[], Libera>;

template <typename T>
Temporal<T> temporal(size_t n) {
  // An empty request still asks for one element, so a null result means failure and not an empty
  // array. The contents are not set here: users clear or fill them.
  return Temporal<T>(static_cast<T*>(bv_malloc((n == 0 ? 1 : n) * sizeof(T))));
}

const Fotograma& foto_de(const RegistroCentro& c) { return *c.nombre.foto; }

}  // namespace

bool primer_orden_centros(const MedidasBloque& m, uint32_t* primera) {
  const uint32_t n = m.n;
  if (n <= kPocasFotos) {
    for (uint32_t i = 0; i < n; ++i) primera[i] = i;
    return true;
  }
  auto bajo = temporal<uint32_t>(n), alto = temporal<uint32_t>(n);
  auto marca = temporal<uint8_t>(m.n_nombres);
  auto candidatos = temporal<uint32_t>(n), orden = temporal<uint32_t>(n);
  auto claves = temporal<float>(n);
  auto puesto = temporal<uint8_t>(n);
  if (!bajo || !alto || !marca || !candidatos || !orden || !claves || !puesto) return false;
  // a. Range of the point-name indices of every photograph.
  for (uint32_t i = 0; i < n; ++i) {
    const Fotograma& f = foto_de(m.centros[i]);
    // A photograph without observations keeps lo at the maximum and hi at 0, an inverted range
    // that the overlap test of step c rejects.
    uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (uint32_t k = 0; k < f.n_observaciones; ++k) {
      uint32_t p = f.observaciones[k].punto;
      if (p < lo) lo = p;
      if (p > hi) hi = p;
    }
    bajo[i] = lo;
    alto[i] = hi;
  }
  // b. Start at the extreme photograph nearer an end of the array.
  uint64_t ext = extremos_puntos(&m.centros[0].X, n, sizeof(RegistroCentro));
  uint32_t ea = static_cast<uint32_t>(ext), eb = static_cast<uint32_t>(ext >> 32);
  uint32_t mn = ea < eb ? ea : eb, mx = ea < eb ? eb : ea;
  // The extreme with fewer photographs between it and its end of the array wins. With n = 100 and
  // extremes 10 and 95, n - mx = 5 is below 10, so s = 95; a tie takes the lower index.
  const uint32_t s = mn <= n - mx ? mn : mx;
  // c. Candidates: s, then the photographs sharing a mapped point with it.
  std::memset(marca.get(), 0, m.n_nombres == 0 ? 1 : m.n_nombres);
  const Fotograma& fs = foto_de(m.centros[s]);
  for (uint32_t k = 0; k < fs.n_observaciones; ++k) {
    uint32_t p = fs.observaciones[k].punto;
    if (p < m.n_nombres && m.mapa[p] != 0xFFFFFFFFu) marca[p] = 1;
  }
  const uint32_t mitad = n / 2;
  uint32_t nc = 0;
  candidatos[nc] = s;
  claves[nc++] = 0.0f;
  // The limit n/2 counts s and is reached in array order, before the sort: a sharing photograph
  // met after it is left to step e, even when it is nearer.
  for (uint32_t j = 0; j < n && nc < mitad; ++j) {
    // The index ranges are compared first because that is cheap; disjoint ranges cannot share a
    // point, so the scan of the observations is spared.
    if (j == s || alto[j] < bajo[s] || bajo[j] > alto[s]) continue;
    const Fotograma& f = foto_de(m.centros[j]);
    bool comparte = false;
    for (uint32_t k = 0; k < f.n_observaciones && !comparte; ++k) {
      uint32_t p = f.observaciones[k].punto;
      comparte = p < m.n_nombres && marca[p] != 0;
    }
    if (!comparte) continue;
    float dx = static_cast<float>(m.centros[j].X - m.centros[s].X);
    float dy = static_cast<float>(m.centros[j].Y - m.centros[s].Y);
    candidatos[nc] = j;
    claves[nc++] = dx * dx + dy * dy;
  }
  // d. By distance, stable.
  ordena_indices_float(claves.get(), orden.get(), nc);
  std::memset(puesto.get(), 0, n);
  uint32_t np = 0;
  for (uint32_t i = 0; i < nc; ++i) {
    primera[np++] = candidatos[orden[i]];
    puesto[candidatos[orden[i]]] = 1;
  }
  // e. The rest, walking away from s.
  auto abajo = [&] {
    // Testing before the decrement keeps the unsigned index from wrapping when s is 0.
    for (uint32_t j = s; j-- > 0;)
      if (!puesto[j]) primera[np++] = j, puesto[j] = 1;
  };
  auto arriba = [&] {
    for (uint32_t j = s + 1; j < n; ++j)
      if (!puesto[j]) primera[np++] = j, puesto[j] = 1;
  };
  // The side walked first is the shorter one. With n = 100, s = 5 gives 4..0 and then 6..99; s =
  // 95 gives 96..99 and then 94..0.
  if (s <= mitad) {
    abajo();
    arriba();
  } else {
    arriba();
    abajo();
  }
  return true;
}

bool orden_final_centros(const MedidasBloque& m, const uint32_t* primera, uint32_t n_aproximados, TablaCuentas* t,
                         uint32_t* posicionCentro, uint32_t* centroEnPosicion, uint32_t* finBanda,
                         uint32_t* inicio_niveles) {
  const uint32_t n = m.n;
  // 7. For every approximate point the first-ordering positions measuring it.
  auto cuenta = temporal<uint32_t>(size_t{n_aproximados} + 1);
  if (!cuenta) return false;
  std::memset(cuenta.get(), 0, (size_t{n_aproximados} + 1) * sizeof(uint32_t));
  uint64_t total = 0;
  for (uint32_t pos = 0; pos < n; ++pos) {
    const Fotograma& f = foto_de(m.centros[primera[pos]]);
    for (uint32_t k = 0; k < f.n_observaciones; ++k) {
      uint32_t p = f.observaciones[k].punto;
      // An unmapped name holds 0xFFFFFFFF and fails the comparison by itself. Counting one slot
      // ahead lets the running sum turn counts 2, 0, 3 into the starts 0, 2, 2, 5.
      if (p < m.n_nombres && m.mapa[p] < n_aproximados) ++cuenta[m.mapa[p] + 1], ++total;
    }
  }
  for (uint32_t a = 0; a < n_aproximados; ++a) cuenta[a + 1] += cuenta[a];
  auto lista = temporal<uint32_t>(total), lleno = temporal<uint32_t>(n_aproximados);
  if (!lista || !lleno) return false;
  // The write cursors are a copy, since the starts in cuenta are needed again to delimit the lists
  // below.
  if (n_aproximados > 0) std::memcpy(lleno.get(), cuenta.get(), n_aproximados * sizeof(uint32_t));
  for (uint32_t pos = 0; pos < n; ++pos) {
    const Fotograma& f = foto_de(m.centros[primera[pos]]);
    for (uint32_t k = 0; k < f.n_observaciones; ++k) {
      uint32_t p = f.observaciones[k].punto;
      if (p < m.n_nombres && m.mapa[p] < n_aproximados) lista[lleno[m.mapa[p]]++] = pos;
    }
  }
  t->usados = n;
  for (uint32_t i = 0; i < t->capacidad; ++i) inicia_nodo_cuentas(&t->nodos[i]);
  // Both orders of a pair are counted, so either photograph finds the other in its own chain. The
  // inequality drops a photograph that measures the same point twice.
  for (uint32_t a = 0; a < n_aproximados; ++a)
    for (uint32_t i = cuenta[a]; i < cuenta[a + 1]; ++i)
      for (uint32_t j = cuenta[a]; j < cuenta[a + 1]; ++j)
        if (lista[i] != lista[j] &&
            incrementa_contador_clave(t, lista[i], static_cast<int32_t>(lista[j])) == nullptr)
          return false;
  // 8. Breadth-first placement over the count chains.
  for (uint32_t i = 0; i < n; ++i) posicionCentro[i] = centroEnPosicion[i] = i, finBanda[i] = n;
  auto mueve = [&](uint32_t k, uint32_t destino) {
    // A swap, so that posicionCentro and centroEnPosicion stay inverse to each other.
    uint32_t desde = posicionCentro[k], otro = centroEnPosicion[destino];
    centroEnPosicion[destino] = k;
    posicionCentro[k] = destino;
    centroEnPosicion[desde] = otro;
    posicionCentro[otro] = desde;
  };
  uint32_t colocados = 0;
  for (uint32_t r = 0; r < n && colocados < n; ++r) {
    // Positions r to colocados - 1 are the queue of the walk. When it is empty, the photograph now
    // standing at r starts a new connected group.
    if (colocados == r) ++colocados;
    uint32_t nodo = centroEnPosicion[r];
    for (;;) {
      const NodoCuentas& nd = t->nodos[nodo];
      for (const ParCuenta& par : nd.pares) {
        if (par.clave < 0) continue;
        uint32_t k = static_cast<uint32_t>(par.clave);
        if (posicionCentro[k] >= colocados) mueve(k, colocados++);
      }
      if (nd.enlace == 0) break;
      nodo += nd.enlace;
    }
    // One past the last position reached so far, hence beyond all neighbours of row r. Rows not
    // visited because everything is placed keep the n set above.
    finBanda[r] = colocados;
  }
  inicio_niveles[0] = 0;
  // Row p holds the blocks right of its diagonal up to finBanda. With finBanda 3, 4, 4, 4 the
  // starts are 0, 2, 4, 5, 5.
  for (uint32_t p = 0; p < n; ++p) inicio_niveles[p + 1] = inicio_niveles[p] + finBanda[p] - (p + 1);
  return true;
}

}  // namespace blockadj
