// Display configurations in memory: making, copying and freeing them, their
// meanings, and the resolution of the meaning of an element kind (exact kind,
// then class, then the built-in defaults), whose labels the configuration owns.
#include <cstdio>
#include <cstring>

#include "BVcrt.h"
#include "configuracion_interna.h"
#include "plotconfig.h"

// Keeps the meanings of a configuration as an array sorted by key and answers style and label
// questions from it. pon_significado copies the labels, empties the cache of resolved answers and
// then changes the array. resuelve looks up the exact key and its class and lays their style
// fields over the defaults; estilo_de_tipo hands that out directly, while get_SolvedSignificados
// adds a label and caches the answer in a NodoResuelto. A cached label may point straight into the
// array, so the cache must be emptied before labels are freed.
struct NodoResuelto {
  NodoResuelto* siguiente;
  SignificadoResuelto r;
  char16_t* propia;  // a label made here (freed with the node), or null
};

namespace plotconfig {

char16_t* copia16(const char16_t* s, bool* fallo) {
  if (s == nullptr) return nullptr;
  size_t n = strlen16(s);
  auto* d = static_cast<char16_t*>(bv_malloc((n + 1) * sizeof(char16_t)));
  // *fallo is raised here and never cleared, so a caller can copy several texts with one flag and
  // test it once at the end.
  if (d == nullptr) {
    *fallo = true;
    return nullptr;
  }
  std::memcpy(d, s, (n + 1) * sizeof(char16_t));
  return d;
}

EstiloElemento estilo_predeterminado(uint32_t clase) {
  // Colours chosen to stand apart on the black drawing area.
  static constexpr uint32_t kPaleta[] = {0xFF8CA0B4u, 0xFFFFD700u, 0xFFFF4040u, 0xFF40E0E0u, 0xFFFF60FFu,
                                         0xFF80FF80u, 0xFFFFA040u, 0xFF6080FFu, 0xFFE0E0E0u};
  static constexpr uint32_t kSimbolos[] = {kSimboloPunto,     kSimboloCruz, kSimboloTriangulo,
                                           kSimboloNinguno,   kSimboloAspa, kSimboloCirculo,
                                           kSimboloCuadrado,  kSimboloCruz, kSimboloAspa};
  constexpr uint32_t n = sizeof kPaleta / sizeof kPaleta[0];
  EstiloElemento e{};
  // The tables repeat after nine classes: class 10 gives index 1, the second colour with a cross.
  e.color = kPaleta[clase % n];
  e.simbolo = kSimbolos[clase % n];
  e.grosor = 1.0f;
  // Chosen by class and not by table index: class 9 shares colour and symbol with class 0 but gets
  // size 7.
  e.tamano = clase == 0 ? 4.0f : 7.0f;
  e.alto_texto = 11.0f;
  e.factor_vector = 1000.0f;
  e.factor_elipse = 1000.0f;
  return e;
}

// Pointers handed out by get_SolvedSignificados end here. Of the labels only propia is freed,
// since the others belong to the meanings or are literals.
void vacia_resueltos(DatosConfiguracion* d) {
  NodoResuelto* n = d->resueltos;
  while (n != nullptr) {
    NodoResuelto* s = n->siguiente;
    bv_free(n->propia);
    bv_free(n);
    n = s;
  }
  d->resueltos = nullptr;
}

// Null is accepted, so nueva_configuracion can call this whichever of its two allocations failed.
void libera_datos(DatosConfiguracion* d) {
  if (d == nullptr) return;
  vacia_resueltos(d);
  conjunto_libera(&d->ocultos);
  conjunto_libera(&d->rotulados);
  for (uint32_t i = 0; i < d->n_significados; ++i)
    for (char16_t* e : d->significados[i].etiqueta) bv_free(e);
  bv_free(d->significados);
  bv_free(d);
}

DatosConfiguracion* nuevos_datos() {
  // Zeroed memory is the empty state: no meanings, no capacity, empty sets and an empty cache.
  auto* d = static_cast<DatosConfiguracion*>(bv_calloc(1, sizeof(DatosConfiguracion)));
  if (d == nullptr) return nullptr;
  d->color_fondo = kFondoPredeterminado;
  d->color_seleccion = kSeleccionPredeterminada;
  d->color_candidato = kCandidatoPredeterminado;
  return d;
}

}  // namespace plotconfig

using namespace plotconfig;

// c is overwritten without being freed, so it must own nothing yet. A null nombre is not a
// failure; after -2, c stays zeroed.
int nueva_configuracion(ConfiguracionGrafico* c, const char16_t* nombre) {
  std::memset(c, 0, sizeof *c);
  bool fallo = false;
  DatosConfiguracion* d = nuevos_datos();
  char16_t* n = copia16(nombre, &fallo);
  if (d == nullptr || fallo) {
    libera_datos(d);
    bv_free(n);
    return -2;
  }
  c->version = kCfgVersion;
  c->origen = kOrigenMemoria;
  c->nombre = n;
  c->datos = d;
  return 0;
}

namespace {

bool copia_conjunto(ConjuntoTipos* dst, const ConjuntoTipos* src) {
  std::memset(dst, 0, sizeof *dst);
  // The source keys are ascending, so each insertion lands at the end and moves nothing.
  for (uint32_t i = 0; i < src->n; ++i)
    if (conjunto_inserta(dst, src->claves[i]) < 0) return false;
  return true;
}

}  // namespace

// A deep copy that leaves out the cache, which fills again on demand. dst is cleared first, so it
// must own nothing and must not be src itself.
int copia_configuracion(ConfiguracionGrafico* dst, const ConfiguracionGrafico* src) {
  std::memset(dst, 0, sizeof *dst);
  if (nueva_configuracion(dst, src->nombre) != 0) return -2;
  dst->version = src->version;
  dst->origen = src->origen;
  // A source without data still leaves dst with the default record made above.
  if (src->datos == nullptr) return 0;
  const DatosConfiguracion* s = src->datos;
  DatosConfiguracion* d = dst->datos;
  d->color_fondo = s->color_fondo;
  d->color_seleccion = s->color_seleccion;
  d->color_candidato = s->color_candidato;
  bool bien = copia_conjunto(&d->ocultos, &s->ocultos) && copia_conjunto(&d->rotulados, &s->rotulados);
  for (uint32_t i = 0; bien && i < s->n_significados; ++i) bien = pon_significado(d, &s->significados[i]) == 0;
  if (!bien) {
    free_Plotconfig(dst);
    return -2;
  }
  return 0;
}

void free_Plotconfig(ConfiguracionGrafico* c) {
  if (c == nullptr) return;
  bv_free(c->nombre);
  libera_datos(c->datos);
  std::memset(c, 0, sizeof *c);
}

// Adds the meaning of s->clave or replaces it whole; the caller keeps its own labels. Everything
// that can fail comes before the first change, so -2 leaves the stored meanings as they were.
int pon_significado(DatosConfiguracion* d, const Significado* s) {
  bool fallo = false;
  Significado nuevo = *s;
  // Copied before anything is freed, because s may carry labels of the very entry being replaced,
  // as when termina_seccion merges two sections.
  for (int k = 0; k < 3; ++k) nuevo.etiqueta[k] = copia16(s->etiqueta[k], &fallo);
  // Position of the key (kept ascending).
  uint32_t i = 0;
  while (i < d->n_significados && d->significados[i].clave < s->clave) ++i;
  bool existe = i < d->n_significados && d->significados[i].clave == s->clave;
  if (!fallo && !existe && d->n_significados == d->capacidad) {
    // Grows by half, plus one below two: 0, 1, 2, 3, 4, 6, 9.
    uint32_t cap = d->capacidad + d->capacidad / 2 + (d->capacidad < 2 ? 1 : 0);
    auto* b = static_cast<Significado*>(bv_realloc(d->significados, size_t{cap} * sizeof(Significado)));
    if (b == nullptr)
      fallo = true;
    else {
      d->significados = b;
      d->capacidad = cap;
    }
  }
  if (fallo) {
    for (char16_t* e : nuevo.etiqueta) bv_free(e);
    return -2;
  }
  // This must precede freeing the old labels, which cached answers may point to; cached styles are
  // out of date too.
  vacia_resueltos(d);
  if (existe) {
    for (char16_t* e : d->significados[i].etiqueta) bv_free(e);
  } else {
    std::memmove(d->significados + i + 1, d->significados + i, size_t{d->n_significados - i} * sizeof(Significado));
    ++d->n_significados;
  }
  d->significados[i] = nuevo;
  return 0;
}

namespace {

// A lower-bound search that relies on the ascending order kept by pon_significado. lo can end at
// n_significados, so it is checked before the entry is read.
const Significado* busca_significado(const DatosConfiguracion* d, uint32_t clave) {
  if (d == nullptr) return nullptr;
  uint32_t lo = 0, hi = d->n_significados;
  while (lo < hi) {
    uint32_t m = lo + (hi - lo) / 2;
    if (d->significados[m].clave < clave)
      lo = m + 1;
    else
      hi = m;
  }
  return lo < d->n_significados && d->significados[lo].clave == clave ? &d->significados[lo] : nullptr;
}

void completa(EstiloElemento& e, uint32_t& dados, const Significado* s) {
  if (s == nullptr) return;
  // Only fields not given so far count, so the more specific meaning must come first. If the exact
  // kind gave the colour and the class gives colour and width, just the width is taken.
  uint32_t nuevos = s->campos & ~dados;
  if (nuevos & kCampoColor) e.color = s->estilo.color;
  if (nuevos & kCampoSimbolo) e.simbolo = s->estilo.simbolo;
  if (nuevos & kCampoGrosor) e.grosor = s->estilo.grosor;
  if (nuevos & kCampoTamano) e.tamano = s->estilo.tamano;
  if (nuevos & kCampoTexto) e.alto_texto = s->estilo.alto_texto;
  if (nuevos & kCampoVector) e.factor_vector = s->estilo.factor_vector;
  if (nuevos & kCampoElipse) e.factor_elipse = s->estilo.factor_elipse;
  dados |= nuevos;
}

struct Resolucion {
  const Significado* exacto;
  const Significado* clase;
};

Resolucion resuelve(const DatosConfiguracion* d, uint32_t clave, EstiloElemento* estilo) {
  Resolucion r{};
  // The low 12 bits tell kinds of a class apart: 0x3005 is looked up as itself and then as class
  // 0x3000. With those bits at zero the key is the class, and one search is enough.
  if ((clave & 0xFFFu) != 0) r.exacto = busca_significado(d, clave);
  r.clase = busca_significado(d, clave & ~0xFFFu);
  uint32_t dados = 0;
  EstiloElemento e = estilo_predeterminado(clave >> 12);
  completa(e, dados, r.exacto);
  completa(e, dados, r.clase);
  *estilo = e;
  return r;
}

const char16_t* etiqueta_de(const Significado* s, uint32_t idioma) {
  if (s == nullptr) return nullptr;
  // idioma indexes unchecked and must be 0 to 2. Without a label in that language, the first one
  // in array order serves.
  if (s->etiqueta[idioma] != nullptr) return s->etiqueta[idioma];
  for (const char16_t* e : s->etiqueta)
    if (e != nullptr) return e;
  return nullptr;
}

}  // namespace

void estilo_de_tipo(const ConfiguracionGrafico* configuracion, uint32_t clave, EstiloElemento* estilo) {
  resuelve(configuracion != nullptr ? configuracion->datos : nullptr, clave, estilo);
}

// The answer belongs to the configuration and lasts until the next pon_significado or until the
// configuration is freed. Asking adds to the cache, so this is not a read-only call.
const SignificadoResuelto* get_SolvedSignificados(uint32_t clave, uint32_t idioma, ConfiguracionGrafico* configuracion) {
  if (configuracion == nullptr || configuracion->datos == nullptr) return nullptr;
  // Done before the cache search, so an out-of-range language shares the entries of language 0.
  idioma = idioma_valido(idioma);
  DatosConfiguracion* d = configuracion->datos;
  for (NodoResuelto* n = d->resueltos; n != nullptr; n = n->siguiente)
    if (n->r.clave == clave && n->r.idioma == idioma) return &n->r;
  auto* nodo = static_cast<NodoResuelto*>(bv_calloc(1, sizeof(NodoResuelto)));
  if (nodo == nullptr) return nullptr;
  Resolucion r = resuelve(d, clave, &nodo->r.estilo);
  const char16_t* e = etiqueta_de(r.exacto, idioma);
  // A label of the exact kind in another language therefore wins over the class label in the
  // requested one.
  if (e == nullptr) e = etiqueta_de(r.clase, idioma);
  // This form value matches no special case, so class 1 gives the tie points and class 3 the error
  // ellipsoids.
  if (e == nullptr) e = etiqueta_predeterminada(clave >> 12, 0xFFFFFFFFu, idioma);
  if (e == nullptr) {
    // "Tipo N" / "Type N" / "Tipo N" for a class without a built-in label.
    static const char* const kPalabra[] = {"Tipo ", "Type ", "Tipo "};
    char b[48];
    int k = std::snprintf(b, sizeof b, "%s%u", kPalabra[idioma], clave >> 12);
    // Key 0x9003 with language 1 gives "Type 9.3".
    if ((clave & 0xFFFu) != 0) std::snprintf(b + k, sizeof b - static_cast<size_t>(k), ".%u", clave & 0xFFFu);
    nodo->propia = static_cast<char16_t*>(bv_malloc(sizeof b * sizeof(char16_t)));
    if (nodo->propia == nullptr) {
      bv_free(nodo);
      return nullptr;
    }
    str16___str8(nodo->propia, sizeof b, b, nullptr);
    e = nodo->propia;
  }
  nodo->r.clave = clave;
  nodo->r.idioma = idioma;
  nodo->r.etiqueta = e;
  // The node is linked only once complete, so a failed allocation leaves the cache as it was.
  nodo->siguiente = d->resueltos;
  d->resueltos = nodo;
  return &nodo->r;
}

const char16_t* make_Significado_string(const SignificadoResuelto* s) { return s == nullptr ? nullptr : s->etiqueta; }

const char16_t* etiqueta_predeterminada(uint32_t clase, uint32_t forma, uint32_t idioma) {
  idioma = idioma_valido(idioma);
  static const char16_t* const kContornos[] = {u"Huellas y contornos", u"Footprints and outlines",
                                               u"Impronte e contorni"};
  static const char16_t* const kEnlace[] = {u"Puntos de enlace", u"Tie points", u"Punti di legame"};
  static const char16_t* const kResiduosFoto[] = {u"Residuos de las fotocoordenadas", u"Photo-coordinate residuals",
                                                  u"Residui delle fotocoordinate"};
  static const char16_t* const kApoyo[] = {u"Puntos de apoyo y de control", u"Control and check points",
                                           u"Punti d'appoggio e di controllo"};
  static const char16_t* const kElipsoides[] = {u"Elipsoides de error", u"Error ellipsoids", u"Ellissoidi d'errore"};
  static const char16_t* const kRejilla[] = {u"Rejilla de distorsión", u"Distortion grid", u"Griglia di distorsione"};
  static const char16_t* const kResiduosApoyo[] = {u"Residuos del apoyo y del control", u"Control and check residuals",
                                                   u"Residui dell'appoggio e del controllo"};
  switch (clase) {
    case 0: return kContornos[idioma];
    case 1: return forma == 3 ? kResiduosFoto[idioma] : kEnlace[idioma];
    case 2: return kApoyo[idioma];
    case 3: return forma == 5 ? kRejilla[idioma] : kElipsoides[idioma];
    case 4: return kResiduosApoyo[idioma];
    default: return nullptr;
  }
}
