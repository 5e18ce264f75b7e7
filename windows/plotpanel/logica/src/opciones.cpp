// The viewer panel's option list (one pool, linked by indices) and the
// selection mode with its candidates.
#include <algorithm>
#include <cstring>

#include "BVcrt.h"
#include "panel_opciones.h"

namespace plotpanel {

ListaOpciones::~ListaOpciones() { libera(); }

void ListaOpciones::libera() {
  bv_free(nodos_);
  bv_free(enlazada_);
  bv_free(zona_);
  nodos_ = nullptr;
  enlazada_ = zona_ = nullptr;
  n_ = cap_ = cap_enlazada_ = cap_zona_ = 0;
  cabeza_ = kNinguno;
}

// 8 nodes first, then the larger of capacity + capacity / 2 and used + 1.
bool ListaOpciones::crece() {
  uint32_t cap = cap_ == 0 ? 8 : std::max(cap_ + cap_ / 2, n_ + 1);
  if (cap < cap_ || cap >= kNinguno) return false;
  auto* b = static_cast<Nodo*>(bv_realloc(nodos_, size_t{cap} * sizeof(Nodo)));
  if (b == nullptr) return false;
  nodos_ = b;
  cap_ = cap;
  return true;
}

uint32_t ListaOpciones::primero_de(uint32_t e) const {
  for (uint32_t i = cabeza_; i != kNinguno; i = nodos_[i].sig)
    if (nodos_[i].elemento == e) return i;
  return kNinguno;
}

uint32_t ListaOpciones::busca(uint32_t e, uint32_t t) const {
  for (uint32_t i = primero_de(e); i != kNinguno && nodos_[i].elemento == e; i = nodos_[i].sig)
    if (nodos_[i].tipo == t) return i;
  return kNinguno;
}

int ListaOpciones::pon(uint32_t e, uint32_t t, uint32_t v, uint32_t* nodo) {
  uint32_t p = primero_de(e);
  for (uint32_t i = p; i != kNinguno && nodos_[i].elemento == e; i = nodos_[i].sig)
    if (nodos_[i].tipo == t) {
      nodos_[i].valor = v;
      if (nodo != nullptr) *nodo = i;
      return 1;
    }
  // Growth moves nothing that matters: links are indices, p stays valid.
  if (n_ == cap_ && !crece()) return -2;
  uint32_t i = n_++;
  Nodo& x = nodos_[i];
  x = Nodo{kNinguno, kNinguno, e, t, v};
  if (p != kNinguno) {
    x.ant = nodos_[p].ant;
    x.sig = p;
    if (x.ant != kNinguno)
      nodos_[x.ant].sig = i;
    else
      cabeza_ = i;
    nodos_[p].ant = i;
  } else {
    x.sig = cabeza_;
    if (cabeza_ != kNinguno) nodos_[cabeza_].ant = i;
    cabeza_ = i;
  }
  if (nodo != nullptr) *nodo = i;
  return 0;
}

void ListaOpciones::quita(uint32_t i) {
  if (i >= n_) return;
  Nodo x = nodos_[i];
  if (x.ant != kNinguno)
    nodos_[x.ant].sig = x.sig;
  else
    cabeza_ = x.sig;
  if (x.sig != kNinguno) nodos_[x.sig].ant = x.ant;
  uint32_t ultimo = n_ - 1;
  if (i != ultimo) {
    // The pool's last node fills the hole; its neighbours follow it.
    nodos_[i] = nodos_[ultimo];
    Nodo& m = nodos_[i];
    if (m.ant != kNinguno)
      nodos_[m.ant].sig = i;
    else
      cabeza_ = i;
    if (m.sig != kNinguno) nodos_[m.sig].ant = i;
  }
  --n_;
  if (n_ == 0) cabeza_ = kNinguno;
}

int ListaOpciones::quita_opcion(uint32_t e, uint32_t t) {
  int r = 0;
  for (uint32_t i; (i = busca(e, t)) != kNinguno;) {
    quita(i);
    r = 1;
  }
  return r;
}

const strGra_LinkedOpcionE* ListaOpciones::enlaza() {
  if (n_ == 0) return nullptr;
  if (cap_enlazada_ < n_) {
    auto* b = static_cast<strGra_LinkedOpcionE*>(bv_realloc(enlazada_, size_t{cap_} * sizeof(strGra_LinkedOpcionE)));
    if (b == nullptr) return nullptr;
    enlazada_ = b;
    cap_enlazada_ = cap_;
  }
  uint32_t k = 0;
  for (uint32_t i = cabeza_; i != kNinguno; i = nodos_[i].sig, ++k) {
    strGra_LinkedOpcionE& o = enlazada_[k];
    o.siguiente = nodos_[i].sig != kNinguno ? &enlazada_[k + 1] : nullptr;
    o.anterior = k > 0 ? &enlazada_[k - 1] : nullptr;
    o.elemento = nodos_[i].elemento;
    o.tipo = nodos_[i].tipo;
    o.valor = nodos_[i].valor;
    o.relleno = 0;
  }
  return enlazada_;
}

const strGra_LinkedOpcionE* ListaOpciones::enlaza_elemento(uint32_t e) {
  uint32_t n = 0;
  for (uint32_t i = primero_de(e); i != kNinguno && nodos_[i].elemento == e; i = nodos_[i].sig) ++n;
  uint32_t hace_falta = std::max(n, 1u);
  if (cap_zona_ < hace_falta) {
    auto* b = static_cast<strGra_LinkedOpcionE*>(bv_realloc(zona_, size_t{hace_falta} * sizeof(strGra_LinkedOpcionE)));
    if (b == nullptr) return nullptr;
    zona_ = b;
    cap_zona_ = hace_falta;
  }
  if (n == 0) {
    zona_[0] = strGra_LinkedOpcionE{nullptr, nullptr, e, kOpcionSinOpciones, 0, 0};
    return zona_;
  }
  uint32_t k = 0;
  for (uint32_t i = primero_de(e); k < n; i = nodos_[i].sig, ++k)
    zona_[k] = strGra_LinkedOpcionE{k + 1 < n ? &zona_[k + 1] : nullptr, k > 0 ? &zona_[k - 1] : nullptr, e,
                                    nodos_[i].tipo, nodos_[i].valor, 0};
  return zona_;
}

Seleccion::~Seleccion() { bv_free(candidatos_); }

void Seleccion::libera_candidatos() {
  bv_free(candidatos_);
  candidatos_ = nullptr;
  n_candidatos_ = actual_ = 0;
}

int Seleccion::pon_opcion_elemento(uint32_t e, uint32_t tipo, uint32_t valor, bool redibuja, uint32_t* nodo) {
  int r = opciones_.pon(e, tipo, valor, nodo);
  if (r >= 0 && redibuja) redibuja_elemento(e);
  return r;
}

void Seleccion::redibuja_elemento(uint32_t e) {
  const strGra_LinkedOpcionE* zona = opciones_.enlaza_elemento(e);
  const strGra_LinkedOpcionE* todas = opciones_.enlaza();
  if (zona != nullptr) dibujo_.redibuja_zona(zona, todas);
}

// The current candidate becomes highlighted; the step state says whether it
// was selected before (2) or not (1; also when its node could not be made).
void Seleccion::marca_actual() {
  int r = pon_opcion_elemento(candidatos_[actual_], kOpcionSeleccion, kValorCandidato, false);
  paso_ = r == 1 ? 2 : 1;
}

// The current candidate gets back the state it had before the click.
void Seleccion::restaura_actual(bool redibuja) {
  uint32_t c = candidatos_[actual_];
  if (paso_ == 2) {
    pon_opcion_elemento(c, kOpcionSeleccion, kValorSeleccionado, redibuja);
  } else if (redibuja) {
    opciones_.quita_opcion(c, kOpcionSeleccion);
    redibuja_elemento(c);
  } else {
    // Kept as a kind-0 node until the redraw that follows, so that the area
    // where its highlight was is drawn again; then removed.
    uint32_t i = opciones_.busca(c, kOpcionSeleccion);
    if (i != kNinguno) opciones_.pon_tipo(i, kOpcionSinOpciones);
  }
}

void Seleccion::confirma() {
  uint32_t c = candidatos_[actual_];
  if (paso_ == 1 || modo_ != 1) {
    pon_opcion_elemento(c, kOpcionSeleccion, kValorSeleccionado, true);
  } else {
    opciones_.quita_opcion(c, kOpcionSeleccion);
    redibuja_elemento(c);
  }
  libera_candidatos();
  paso_ = 0;
}

void Seleccion::clic_izquierdo(int32_t x, int32_t y) {
  if (pendiente()) {
    confirma();
    return;
  }
  libera_candidatos();
  uint32_t* ids = nullptr;
  uint32_t n = 0;
  if (!dibujo_.candidatos(x, y, tolerancia, &ids, &n) || n == 0) {
    bv_free(ids);
    return;
  }
  candidatos_ = ids;
  n_candidatos_ = n;
  actual_ = 0;
  int r = pon_opcion_elemento(candidatos_[0], kOpcionSeleccion, kValorCandidato, true);
  paso_ = r == 1 ? 2 : 1;
  if (n == 1) confirma();
}

namespace {
// Removes every node of kind t of the list, looking again at a slot after a
// removal (the pool's last node has moved into it).
void quita_todos(ListaOpciones& l, uint32_t t) {
  for (uint32_t i = 0; i < l.tamano();) {
    if (l.tipo(i) == t)
      l.quita(i);
    else
      ++i;
  }
}
}  // namespace

void Seleccion::clic_derecho() {
  if (!pendiente()) return;
  restaura_actual(false);
  if (++actual_ >= n_candidatos_) {
    paso_ = 0;
  } else {
    marca_actual();
  }
  dibujo_.redibuja_todo_opciones(opciones_.enlaza());
  quita_todos(opciones_, kOpcionSinOpciones);
  if (paso_ == 0) libera_candidatos();
}

bool Seleccion::escape() {
  if (modo_ == 1) {
    if (pendiente()) restaura_actual(true);
    libera_candidatos();
    modo_ = 0;
    paso_ = 0;
    return true;
  }
  borra_seleccion();
  return false;
}

void Seleccion::borra_seleccion() {
  libera_candidatos();
  paso_ = 0;
  bool alguno = false;
  for (uint32_t i = 0; i < opciones_.tamano();) {
    if (opciones_.tipo(i) != kOpcionSeleccion) {
      ++i;
      continue;
    }
    alguno = true;
    uint32_t a = opciones_.anterior(i), s = opciones_.siguiente(i);
    uint32_t e = opciones_.elemento(i);
    bool solo = (a == kNinguno || opciones_.elemento(a) != e) && (s == kNinguno || opciones_.elemento(s) != e);
    if (solo) {
      // The element's only node: kept as kind 0 for the redraw below.
      opciones_.pon_tipo(i, kOpcionSinOpciones);
      ++i;
    } else {
      opciones_.quita(i);  // the slot now holds the pool's last node: look at it again
    }
  }
  if (alguno) dibujo_.redibuja_todo_opciones(opciones_.enlaza());
  quita_todos(opciones_, kOpcionSinOpciones);
}

void Seleccion::reinicia() {
  modo_ = 0;
  borra_seleccion();
  opciones_.libera();
}

}  // namespace plotpanel
