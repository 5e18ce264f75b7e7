// The viewer panel's option list and element selection, below the windows:
// the per-element display options handed to every drawing call (a list kept
// in one pool linked by indices, so growth never leaves a stale link), and the
// selection mode with its pick candidates. The drawing it needs comes through
// DibujoSeleccion (the panel over plotdraw; a recording fake in the tests).
#pragma once
#include <cstdint>

#include "plotdraw.h"

namespace plotpanel {

inline constexpr uint32_t kNinguno = 0xFFFFFFFFu;

// The option list. Nodes of one element are adjacent. Node indices are valid
// until the next quita (which moves the pool's last node into the hole).
class ListaOpciones {
 public:
  ListaOpciones() = default;
  ~ListaOpciones();
  ListaOpciones(const ListaOpciones&) = delete;
  ListaOpciones& operator=(const ListaOpciones&) = delete;

  // Sets the value of element e's node of kind `tipo`, or inserts one in front
  // of e's first node (at the head when e has none). Returns 1 (an existing
  // node got the value), 0 (inserted), -2 (out of memory, list unchanged).
  // *nodo (may be null) receives the node's index.
  int pon(uint32_t e, uint32_t tipo, uint32_t valor, uint32_t* nodo = nullptr);
  // Unlinks and removes node i (kNinguno or out of range: nothing).
  void quita(uint32_t i);
  // Removes every node of element e of kind tipo: 1 removed, 0 none.
  int quita_opcion(uint32_t e, uint32_t tipo);
  // First node of e, or kNinguno; the node of (e, tipo), or kNinguno.
  uint32_t primero_de(uint32_t e) const;
  uint32_t busca(uint32_t e, uint32_t tipo) const;
  // Walk: cabeza(), then siguiente(i) until kNinguno.
  uint32_t cabeza() const { return cabeza_; }
  uint32_t siguiente(uint32_t i) const { return nodos_[i].sig; }
  uint32_t anterior(uint32_t i) const { return nodos_[i].ant; }
  uint32_t elemento(uint32_t i) const { return nodos_[i].elemento; }
  uint32_t tipo(uint32_t i) const { return nodos_[i].tipo; }
  uint32_t valor(uint32_t i) const { return nodos_[i].valor; }
  // Sets node i's kind; kind 0 (drawn without options) also clears its value.
  void pon_tipo(uint32_t i, uint32_t t) {
    nodos_[i].tipo = t;
    if (t == kOpcionSinOpciones) nodos_[i].valor = 0;
  }
  uint32_t tamano() const { return n_; }
  uint32_t capacidad() const { return cap_; }
  bool vacia() const { return n_ == 0; }
  // Frees the pool (the list becomes empty).
  void libera();

  // The list as plotdraw reads it, with real pointers, head first (null when
  // empty); valid until the next change of the list. -2 aside (out of memory:
  // null), it never fails.
  const strGra_LinkedOpcionE* enlaza();
  // Only element e's nodes, as a list of their own (a blank node {e, kind 0}
  // when e has none); valid until the next call of enlaza_elemento.
  const strGra_LinkedOpcionE* enlaza_elemento(uint32_t e);

 private:
  struct Nodo {
    uint32_t sig, ant, elemento, tipo, valor;
  };
  bool crece();
  Nodo* nodos_ = nullptr;
  uint32_t n_ = 0, cap_ = 0;
  uint32_t cabeza_ = kNinguno;
  strGra_LinkedOpcionE* enlazada_ = nullptr;
  uint32_t cap_enlazada_ = 0;
  strGra_LinkedOpcionE* zona_ = nullptr;
  uint32_t cap_zona_ = 0;
};

// What the selection asks of the drawing.
class DibujoSeleccion {
 public:
  virtual ~DibujoSeleccion() = default;
  // The drawn elements near window point (x, y), nearest first, into a malloc
  // block (*ids, *n; the selection frees it). false: out of memory.
  virtual bool candidatos(int32_t x, int32_t y, float tolerancia, uint32_t** ids, uint32_t* n) = 0;
  // Redraws the area of the elements of `zona` with the options `todas` and
  // shows it (mode 3 of plotdraw with the area from one list).
  virtual void redibuja_zona(const strGra_LinkedOpcionE* zona, const strGra_LinkedOpcionE* todas) = 0;
  // Redraws the whole area in mode 3 with the list and shows it.
  virtual void redibuja_todo_opciones(const strGra_LinkedOpcionE* todas) = 0;
};

// The selection mode. Step state: 0 none pending, 1 the current candidate was
// marked by this step, 2 it was selected before.
class Seleccion {
 public:
  explicit Seleccion(DibujoSeleccion& dibujo) : dibujo_(dibujo) {}
  ~Seleccion();
  Seleccion(const Seleccion&) = delete;
  Seleccion& operator=(const Seleccion&) = delete;

  float tolerancia = 3.5f;

  bool activa() const { return modo_ == 1; }
  uint32_t estado_paso() const { return paso_; }
  bool pendiente() const { return n_candidatos_ > 0 && paso_ != 0; }
  uint32_t n_candidatos() const { return n_candidatos_; }
  uint32_t candidato_actual() const { return actual_ < n_candidatos_ ? candidatos_[actual_] : kNinguno; }
  ListaOpciones& opciones() { return opciones_; }

  // Enters the selection mode (the caller sets the cursor and the focus).
  void entra() { modo_ = 1; }
  // A left click at window point (x, y) in selection mode: a new pick, or the
  // confirmation of the pending candidate.
  void clic_izquierdo(int32_t x, int32_t y);
  // A right click: the pending candidate gets back its earlier state and the
  // next one is highlighted (past the last: none pending). No candidate: nothing.
  void clic_derecho();
  // Esc outside pan and click-zoom. In selection mode: the pending candidate
  // gets back its earlier state and the mode ends (the selections stay);
  // returns true (the caller drops the selection cursor, releases the capture
  // and refreshes the cursor). Otherwise every selection is removed; false.
  bool escape();
  // Removes every selection node and redraws once when there was one.
  void borra_seleccion();
  void libera_candidatos();
  // Back to no graphic: mode and step 0, no candidate, no selection, pool freed.
  void reinicia();

  // The panel's pon_opcion_elemento: as ListaOpciones::pon, and with redibuja
  // the element is redrawn. Returns 1, 0 or -2.
  int pon_opcion_elemento(uint32_t e, uint32_t tipo, uint32_t valor, bool redibuja, uint32_t* nodo = nullptr);
  // Redraws element e with its options (or without any when it has none).
  void redibuja_elemento(uint32_t e);

 private:
  void confirma();
  void restaura_actual(bool redibuja);
  void marca_actual();
  DibujoSeleccion& dibujo_;
  ListaOpciones opciones_;
  uint32_t modo_ = 0, paso_ = 0;
  uint32_t* candidatos_ = nullptr;
  uint32_t n_candidatos_ = 0, actual_ = 0;
};

}  // namespace plotpanel
