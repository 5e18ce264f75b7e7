// The viewer panel's list of display configurations, below the windows:
// loading a .cfg into the list of the graphic shown, removing and choosing the
// configuration in force, the data the two element-type trees show and the
// update of the sets from their check boxes. The configuration in force is
// always found from the index (configuracion_en_uso), never from a pointer
// kept across a change of the list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plotload.h"

namespace plotpanel {

// Results of carga_configuracion.
inline constexpr int kConfSinMemoria = -2;
inline constexpr int kConfNoUsable = -1;      // not read; the message says why
inline constexpr int kConfAnadida = 0;
inline constexpr int kConfSustituida = 1;     // replaced an entry of the same name that was not in force
inline constexpr int kConfSustituidaActual = 2;  // replaced the entry in force

// Loads ruta into the list of g. *mensaje receives the text to show (caption
// MensajesPanel 0) in a malloc block the caller frees, or null for none: the
// reader's error text and its warnings framed in the language idioma. A
// nameless configuration is named after the file (its name cut at the last
// dot). Same name as an entry (null names equal nothing): that entry is freed
// and replaced; else appended (capacity + capacity / 2, + 1 below 2). The
// index in force does not change; configuracion_actual is recomputed.
int carga_configuracion(strGra_GraficoCompleto& g, const char16_t* ruta, uint32_t idioma, char16_t** mensaje);
// Removes the configuration in force; the index in force stays, or moves to
// the new last one, or becomes kSinConfiguracion. Returns the index now in
// force (the combo line to select), or kSinConfiguracion. Nothing in force:
// nothing done, kSinConfiguracion.
uint32_t elimina_configuracion(strGra_GraficoCompleto& g);
// Puts configuration i in force (out of range: nothing). Returns whether it did.
bool selecciona_configuracion(strGra_GraficoCompleto& g, uint32_t i);
// Recomputes configuracion_actual from the index.
void fija_configuracion_actual(strGra_GraficoCompleto& g);
// Name to save configuration c under: its own, or "config" when it has none.
const char16_t* nombre_para_guardar(const ConfiguracionGrafico* c);
// Exact UTF-16 equality; a null name equals nothing (not even another null).
bool nombres_iguales(const char16_t* a, const char16_t* b);
// The file name of ruta (after the last '/' or '\') cut at its last dot, in a
// malloc block; null when out of memory.
char16_t* nombre_desde_ruta(const char16_t* ruta);

// One item of each tree for a present class.
struct EntradaArbol {
  uint32_t tipo;             // the class
  const char16_t* etiqueta;  // borrowed from the configuration in force; null without one
  bool marcado1;             // first tree: checked = drawn (not in the first set)
  bool marcado2;             // second tree: checked = names drawn (in the second set)
};
// The items of the trees: one per class of `presentes` (ended by 0xFFFFFFFF),
// labelled in idioma. Without a configuration in force: null labels, the first
// tree all checked, the second all unchecked. *entradas: malloc block (free).
// Returns 0, or -2 (out of memory: *entradas null, *n 0).
int entradas_arboles(strGra_GraficoCompleto& g, const uint32_t* presentes, uint32_t idioma, EntradaArbol** entradas,
                     uint32_t* n);

struct EstadoItem {
  uint32_t tipo;   // the item's class (its lParam)
  bool marcado;    // state image other than 1
};
// Reads the check states of tree 1 or 2 into the first or second set of the
// configuration in force. Returns 1 (a set changed: redraw), 0 (nothing
// changed, or no configuration in force: clicks are ignored), -2 (out of
// memory: the items before the failure were taken; show MensajesPanel 10, no redraw).
int actualiza_conjunto(strGra_GraficoCompleto& g, int arbol, const EstadoItem* items, uint32_t n);

}  // namespace plotpanel
