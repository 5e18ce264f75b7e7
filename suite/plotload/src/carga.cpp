// carga_fichero and free_all: a .gra file into the panel's record, with the
// configurations the graphic carries, or a default one made from the classes
// it holds when it carries none.
#include <cstring>
#include <string>

#include "BVcrt.h"
#include "plotload.h"

namespace {

void vacia(strGra_GraficoCompleto* g) {
  std::memset(g, 0, sizeof *g);
  g->actual = kSinConfiguracion;
}

// "config", "config 2", ...: a name no other entry of the first n has.
char16_t* nombre_libre(const ConfiguracionGrafico* c, uint32_t n) {
  for (uint32_t k = 1;; ++k) {
    char b[24];
    if (k == 1)
      std::memcpy(b, "config", 7);
    else {
      std::memcpy(b, "config ", 7);
      str8___uint(b + 7, sizeof b - 7, k);
    }
    char16_t u[24];
    str16___str8(u, 24, b, nullptr);
    bool usado = false;
    for (uint32_t i = 0; i < n && !usado; ++i)
      if (c[i].nombre != nullptr && std::char_traits<char16_t>::compare(c[i].nombre, u, strlen16(u) + 1) == 0)
        usado = true;
    if (!usado) {
      auto* r = static_cast<char16_t*>(bv_malloc(sizeof u));
      if (r != nullptr) std::memcpy(r, u, sizeof u);
      return r;
    }
  }
}

// The geometry most elements of a class have (for its default label).
uint32_t forma_dominante(const strGra_Graficoenmemoria* g, uint32_t clase) {
  uint64_t cuenta[8] = {};
  for (uint64_t i = 0; i < g->n_elementos; ++i)
    if ((g->elementos[i].tipo >> 12) == clase) ++cuenta[g->elementos[i].forma & 7];
  uint32_t mejor = 0;
  for (uint32_t f = 1; f < 8; ++f)
    if (cuenta[f] > cuenta[mejor]) mejor = f;
  return mejor;
}

// A configuration with the built-in label of every class present.
int predeterminada(const strGra_Graficoenmemoria* g, ConfiguracionGrafico* c) {
  if (nueva_configuracion(c, u"config") != 0) return -2;
  c->origen = kOrigenPredeterminada;
  // Classes present, without allocating per element: a sorted set.
  ConjuntoTipos clases{};
  uint32_t ultima = 0xFFFFFFFFu;
  for (uint64_t i = 0; i < g->n_elementos; ++i) {
    uint32_t t = g->elementos[i].tipo >> 12;
    if (t == ultima) continue;
    ultima = t;
    if (conjunto_inserta(&clases, t) < 0) {
      conjunto_libera(&clases);
      free_Plotconfig(c);
      return -2;
    }
  }
  int r = 0;
  for (uint32_t i = 0; r == 0 && i < clases.n; ++i) {
    uint32_t t = clases.claves[i];
    uint32_t forma = forma_dominante(g, t);
    Significado s{};
    s.clave = t << 12;
    bool alguna = false;
    for (uint32_t k = 0; k < 3; ++k) {
      s.etiqueta[k] = const_cast<char16_t*>(etiqueta_predeterminada(t, forma, k));
      alguna = alguna || s.etiqueta[k] != nullptr;
    }
    if (alguna) r = pon_significado(c->datos, &s);
  }
  conjunto_libera(&clases);
  if (r != 0) {
    free_Plotconfig(c);
    return -2;
  }
  return 0;
}

}  // namespace

int carga_grafico_memoria(strGra_Graficoenmemoria* grafico, strGra_GraficoCompleto* g) {
  vacia(g);
  if (grafico == nullptr) return kGraElementoErroneo;
  int resultado = grafico->configuraciones_descartadas > 0 ? kCargaConAvisos : 0;
  // The configurations the graphic carries become the record's entries.
  ConfiguracionGrafico* c = grafico->configuraciones;
  uint32_t n = grafico->n_configuraciones;
  grafico->configuraciones = nullptr;
  grafico->n_configuraciones = 0;
  if (n == 0) {
    bv_free(c);  // an array whose every configuration was dropped
    c = static_cast<ConfiguracionGrafico*>(bv_calloc(1, sizeof(ConfiguracionGrafico)));
    if (c == nullptr || predeterminada(grafico, c) != 0) {
      bv_free(c);
      gra_libera(grafico);
      return -2;
    }
    n = 1;
    if (resultado == 0) resultado = kCargaConPredeterminada;
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (c[i].nombre != nullptr && c[i].nombre[0] != 0) continue;
    char16_t* nombre = nombre_libre(c, n);
    if (nombre == nullptr) {
      for (uint32_t k = 0; k < n; ++k) free_Plotconfig(&c[k]);
      bv_free(c);
      gra_libera(grafico);
      return -2;
    }
    bv_free(c[i].nombre);
    c[i].nombre = nombre;
  }
  g->grafico = grafico;
  g->configuraciones = c;
  g->n_configuraciones = n;
  g->capacidad = n;
  g->actual = 0;
  g->configuracion_actual = &c[0];
  return resultado;
}

int carga_fichero(const char16_t* ruta, strGra_GraficoCompleto* g) {
  vacia(g);
  strGra_Graficoenmemoria* grafico = nullptr;
  int r = gra_lee(ruta, &grafico);
  if (r != 0) return r;
  return carga_grafico_memoria(grafico, g);
}

void free_all(strGra_GraficoCompleto* g) {
  if (g == nullptr) return;
  gra_libera(g->grafico);
  for (uint32_t i = 0; i < g->n_configuraciones; ++i) free_Plotconfig(&g->configuraciones[i]);
  bv_free(g->configuraciones);
  vacia(g);
}
