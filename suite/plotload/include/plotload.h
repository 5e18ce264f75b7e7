// plotload: the viewer panel's graphic loader. carga_fichero reads a .gra file
// (gra_formato.h) into the record the panel holds: the graphic and the display
// configurations it comes with; free_all releases it. The record is shared
// with plotdraw (drawing, picking, export) and the panel (configuration list).
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "gra_formato.h"
#include "plotconfig.h"

inline constexpr uint32_t kSinConfiguracion = 0xFFFFFFFFu;

// Result codes of carga_fichero beyond those of gra_lee (0, -2, 5, 6, 7, 8, 9, 16, 17).
inline constexpr int kCargaConPredeterminada = 100;  // loaded; it came with no configuration, a default was made
inline constexpr int kCargaConAvisos = 101;          // loaded; an embedded configuration could not be read and was dropped

// The graphic shown and its configurations. Passed by value to plotdraw.
// entries: a malloc/realloc block of capacidad records, n used; `actual` is
// the index in force (kSinConfiguracion = none). configuracion_actual is kept
// for the layout only and must be recomputed from the index after every change
// of the array (configuracion_en_uso does that); plotdraw reads the index.
struct strGra_GraficoCompleto {
  strGra_Graficoenmemoria* grafico;
  ConfiguracionGrafico* configuraciones;
  uint32_t n_configuraciones;
  uint32_t capacidad;
  uint32_t actual;
  uint32_t reservado;
  ConfiguracionGrafico* configuracion_actual;
};
static_assert(sizeof(strGra_GraficoCompleto) == 40);

// The configuration in force (the entry at `actual`), or null when there is
// none or the index is out of range. Never trusts configuracion_actual.
inline ConfiguracionGrafico* configuracion_en_uso(const strGra_GraficoCompleto& g) {
  return g.actual < g.n_configuraciones && g.configuraciones != nullptr ? &g.configuraciones[g.actual] : nullptr;
}

// Loads ruta into *g (its previous content is ignored: free it first).
// Returns 0 (loaded with its configurations, the first in force), 100 (loaded;
// it had none, so a default configuration named "config" was made, with the
// built-in labels of the classes present), 101 (loaded; some embedded
// configuration was dropped), or a code of gra_lee: then *g holds nothing
// (every field zero, `actual` kSinConfiguracion). Every configuration of the
// record has a name ("config", "config 2", ... for nameless ones).
BV_EXPORT int carga_fichero(const char16_t* ruta, strGra_GraficoCompleto* g);
// The same for a graphic already in memory (adopted: freed with the record,
// also on failure).
BV_EXPORT int carga_grafico_memoria(strGra_Graficoenmemoria* grafico, strGra_GraficoCompleto* g);
// Releases the graphic and every configuration; zeroes the record (actual =
// kSinConfiguracion). Null and an empty record accepted; safe to call twice.
BV_EXPORT void free_all(strGra_GraficoCompleto* g);
