// The configuration list of the graphic shown: loading a .cfg into it,
// removing and choosing the one in force, the trees' items and their sets.
#include <cstring>
#include <vector>

#include "BVcrt.h"
#include "panel_configuraciones.h"
#include "panel_mensajes.h"

namespace plotpanel {

namespace {

// The configurations live in a growable array owned by the graphic, and an index into it,
// `actual`, says which one is in force. Loading reads a file into a local structure, names it if
// need be, then hands its contents to the array, over an entry of the same name or at the end.
// Code that moves the array or changes the index must then refresh the cached pointer
// `configuracion_actual`. The tree functions turn the sets of the configuration in force into
// check boxes, and check boxes back into sets.
size_t largo16(const char16_t* s) { return s == nullptr ? 0 : strlen16(s); }

}  // namespace

// A null name equals nothing, not even another null. The comparison is by code units, so case
// counts.
bool nombres_iguales(const char16_t* a, const char16_t* b) {
  if (a == nullptr || b == nullptr) return false;
  size_t n = largo16(a);
  return n == largo16(b) && std::memcmp(a, b, n * sizeof(char16_t)) == 0;
}

// Keeps what lies between the last slash or backslash and the last dot after it:
// "C:\x.y\red.v2.cfg" gives "red.v2", and ".cfg" gives an empty name. The result comes from
// bv_malloc and belongs to the caller; null means no memory.
char16_t* nombre_desde_ruta(const char16_t* ruta) {
  const char16_t* p = ruta == nullptr ? u"" : ruta;
  for (const char16_t* q = p; *q; ++q)
    if (*q == u'/' || *q == u'\\') p = q + 1;
  size_t n = largo16(p);
  for (size_t i = n; i > 0; --i)
    if (p[i - 1] == u'.') {
      n = i - 1;
      break;
    }
  auto* r = static_cast<char16_t*>(bv_malloc((n + 1) * sizeof(char16_t)));
  if (r == nullptr) return nullptr;
  std::memcpy(r, p, n * sizeof(char16_t));
  r[n] = 0;
  return r;
}

// The result is borrowed, either the configuration's own name or a literal, so the caller must not
// free it.
const char16_t* nombre_para_guardar(const ConfiguracionGrafico* c) {
  return c != nullptr && c->nombre != nullptr && c->nombre[0] != 0 ? c->nombre : u"config";
}

// Must run after each change to the array or to `actual`, or the cached pointer may point at an
// old place.
void fija_configuracion_actual(strGra_GraficoCompleto& g) { g.configuracion_actual = configuracion_en_uso(g); }

// An index out of range changes nothing.
bool selecciona_configuracion(strGra_GraficoCompleto& g, uint32_t i) {
  if (i >= g.n_configuraciones) return false;
  g.actual = i;
  fija_configuracion_actual(g);
  return true;
}

// On return `*mensaje` is null or a text the caller must free, and it can be set on success too,
// when the file gave warnings.
int carga_configuracion(strGra_GraficoCompleto& g, const char16_t* ruta, uint32_t idioma, char16_t** mensaje) {
  *mensaje = nullptr;
  ConfiguracionGrafico nueva{};
  TextoEnlazado* avisos = nullptr;
  char16_t error[kCfgCapacidadError] = {};
  int r = carga_fichero_configuracion(ruta, &nueva, &avisos, error, idioma);
  bool leida = r == kCfgLeido || r == kCfgLeidoConAvisos;
  // These pointers are borrowed from the list `avisos`, so the list is freed only after the
  // message has been composed.
  std::vector<const char16_t*> textos;
  bool sin_memoria = false;
  try {
    // push_back can throw. Catching it here lets the list and the half-loaded configuration still
    // be released below.
    for (TextoEnlazado* a = avisos; a != nullptr; a = a->siguiente) textos.push_back(a->texto);
  } catch (...) {
    sin_memoria = true;
  }
  if (!sin_memoria)
    *mensaje = compone_mensaje_configuracion(error, textos.data(), uint32_t(textos.size()), idioma, &sin_memoria);
  free_linkedStrings(avisos);
  auto falta_memoria = [&] {
    free_Plotconfig(&nueva);
    bv_free(*mensaje);
    *mensaje = nullptr;
    return kConfSinMemoria;
  };
  if (sin_memoria || r == kCfgSinMemoria) return falta_memoria();
  if (!leida) return kConfNoUsable;
  // An unnamed configuration takes its name from the file, before the search for duplicates, so
  // that loading the same file twice replaces its entry.
  if (nueva.nombre == nullptr || nueva.nombre[0] == 0) {
    bv_free(nueva.nombre);
    nueva.nombre = nombre_desde_ruta(ruta);
    if (nueva.nombre == nullptr) return falta_memoria();
  }
  for (uint32_t i = 0; i < g.n_configuraciones; ++i)
    if (nombres_iguales(g.configuraciones[i].nombre, nueva.nombre)) {
      free_Plotconfig(&g.configuraciones[i]);
      // A plain structure copy: the array now owns what `nueva` pointed to, so `nueva` must not be
      // freed from here on.
      g.configuraciones[i] = nueva;
      fija_configuracion_actual(g);
      return i == g.actual ? kConfSustituidaActual : kConfSustituida;
    }
  if (g.n_configuraciones == g.capacidad) {
    // Grows by half, plus one while half would be nothing: 0, 1, 2, 3, 4, 6, 9.
    uint32_t cap = g.capacidad + g.capacidad / 2 + (g.capacidad < 2 ? 1 : 0);
    auto* b = static_cast<ConfiguracionGrafico*>(bv_realloc(g.configuraciones, size_t{cap} * sizeof(ConfiguracionGrafico)));
    // The old array is still valid after a failed realloc, since its pointer has not been
    // overwritten.
    if (b == nullptr) return falta_memoria();
    g.configuraciones = b;
    g.capacidad = cap;
  }
  g.configuraciones[g.n_configuraciones++] = nueva;
  // The array may have moved: the pointer in force follows the index.
  fija_configuracion_actual(g);
  return kConfAnadida;
}

// The entry after the removed one slides into the same index and becomes the one in force. With
// three entries and `actual` 2, the new index is 1; with a single entry, 0 - 1 wraps to
// 0xFFFFFFFF.
uint32_t elimina_configuracion(strGra_GraficoCompleto& g) {
  if (g.actual >= g.n_configuraciones) return kSinConfiguracion;
  free_Plotconfig(&g.configuraciones[g.actual]);
  std::memmove(g.configuraciones + g.actual, g.configuraciones + g.actual + 1,
               size_t{g.n_configuraciones - g.actual - 1} * sizeof(ConfiguracionGrafico));
  --g.n_configuraciones;
  // The last one removed: none in force (0xFFFFFFFF).
  if (g.actual == g.n_configuraciones) g.actual = g.n_configuraciones - 1;
  fija_configuracion_actual(g);
  return g.actual < g.n_configuraciones ? g.actual : kSinConfiguracion;
}

// `presentes` is a list of types closed by 0xFFFFFFFF. A null or empty list gives 0 with no
// entries.
int entradas_arboles(strGra_GraficoCompleto& g, const uint32_t* presentes, uint32_t idioma, EntradaArbol** entradas,
                     uint32_t* n) {
  *entradas = nullptr;
  *n = 0;
  uint32_t k = 0;
  while (presentes != nullptr && presentes[k] != 0xFFFFFFFFu) ++k;
  if (k == 0) return 0;
  auto* e = static_cast<EntradaArbol*>(bv_malloc(size_t{k} * sizeof(EntradaArbol)));
  if (e == nullptr) return kConfSinMemoria;
  fija_configuracion_actual(g);
  ConfiguracionGrafico* c = configuracion_en_uso(g);
  for (uint32_t i = 0; i < k; ++i) {
    uint32_t t = presentes[i];
    // Without a configuration in force the entry stays like this: no label, shown, not in the
    // second set.
    e[i] = EntradaArbol{t, nullptr, true, false};
    if (c == nullptr) continue;
    const char16_t* etiqueta = make_Significado_string(get_SolvedSignificados(t << 12, idioma, c));
    if (etiqueta == nullptr) {
      bv_free(e);
      return kConfSinMemoria;
    }
    e[i].etiqueta = etiqueta;
    e[i].marcado1 = !conjunto_contiene(&c->datos->ocultos, t);
    e[i].marcado2 = conjunto_contiene(&c->datos->rotulados, t) != 0;
  }
  *entradas = e;
  *n = k;
  return 0;
}

// Returns 1 if a set changed, 0 if not. On lack of memory the items already handled keep their
// change.
int actualiza_conjunto(strGra_GraficoCompleto& g, int arbol, const EstadoItem* items, uint32_t n) {
  ConfiguracionGrafico* c = configuracion_en_uso(g);
  if (c == nullptr || c->datos == nullptr) return 0;
  ConjuntoTipos* s = arbol == 2 ? &c->datos->rotulados : &c->datos->ocultos;
  bool cambio = false;
  for (uint32_t i = 0; i < n; ++i) {
    // First tree: unchecked = in the set; second tree: checked = in the set.
    bool debe = arbol == 2 ? items[i].marcado : !items[i].marcado;
    bool esta = conjunto_contiene(s, items[i].tipo) != 0;
    if (debe == esta) continue;
    if (debe) {
      if (conjunto_inserta(s, items[i].tipo) < 0) return kConfSinMemoria;
    } else {
      conjunto_quita(s, items[i].tipo);
    }
    cambio = true;
  }
  return cambio ? 1 : 0;
}

}  // namespace plotpanel
