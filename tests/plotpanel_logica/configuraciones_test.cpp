// The configuration list of a shown graphic: appending while another is in
// force (the pointer in force follows the array), replacing by name, removing
// the last one and clicking a tree box afterwards, the trees' items and sets,
// and the messages of a configuration file in three languages.
#include <gtest/gtest.h>

#include "../plotgen/graficos_prueba.h"
#include "BVcrt.h"
#include "panel_configuraciones.h"
#include "panel_mensajes.h"

namespace {

using prueba::Carpeta;

// A null pointer becomes "(null)", so a missing label shows in a failure instead of crashing the
// test. Three bytes per UTF-16 unit always suffice: a single unit needs at most 3 in UTF-8, and a
// surrogate pair takes 4 for its two units. The extra byte is for the terminator, and the final
// resize cuts the string to the length the conversion reports.
std::string utf8(const char16_t* t) {
  if (t == nullptr) return "(null)";
  std::string s(strlen16(t) * 3 + 1, '\0');
  s.resize(str8___str16(s.data(), s.size(), t, nullptr));
  return s;
}

// Each test starts from a freshly loaded graphic with one default configuration in force, plus a
// folder for its configuration files. The destructor body releases the graphic before the folder
// member goes.
struct Panel {
  strGra_GraficoCompleto g{};
  Carpeta d;
  Panel() { EXPECT_EQ(carga_grafico_memoria(prueba::grafico_variado(), &g), kCargaConPredeterminada); }
  ~Panel() { free_all(&g); }
  std::u16string cfg(const std::string& nombre, const std::string& texto) {
    prueba::escribe_todo(d.s(nombre), texto);
    return d.de(nombre);
  }
  // Returns the load's result code. The message is allocated by the callee and freed here, so
  // callers get a copy; no message at all reads as "", not as "(null)".
  int carga(const std::u16string& ruta, uint32_t idioma, std::string* mensaje = nullptr) {
    char16_t* m = nullptr;
    int r = plotpanel::carga_configuracion(g, ruta.c_str(), idioma, &m);
    if (mensaje != nullptr) *mensaje = m == nullptr ? "" : utf8(m);
    bv_free(m);
    return r;
  }
};

// One panel is carried through the whole test, so every step depends on the list left by the
// previous one: config, then plano.azul, then Otra.
TEST(Configuraciones, AnadirMientrasOtraEstaEnUso) {
  Panel p;
  ASSERT_EQ(p.g.capacidad, 1u);
  ConfiguracionGrafico* antes = p.g.configuracion_actual;
  EXPECT_EQ(p.carga(p.cfg("plano.azul.cfg", "-configuracion 1\nocultos 1\n"), 1), plotpanel::kConfAnadida);
  // The array grew (and may have moved): the pointer in force follows it.
  EXPECT_EQ(p.g.configuracion_actual, &p.g.configuraciones[0]);
  EXPECT_EQ(p.g.configuracion_actual, configuracion_en_uso(p.g));
  (void)antes;
  EXPECT_EQ(utf8(p.g.configuraciones[1].nombre), "plano.azul");  // named after the file, cut at the last dot
  // The file's own nombre line wins over the file name: this entry is called Otra, not c, which
  // the replacement below relies on.
  EXPECT_EQ(p.carga(p.cfg("c.cfg", "-configuracion 1\nnombre Otra\n"), 1), plotpanel::kConfAnadida);
  EXPECT_EQ(p.g.n_configuraciones, 3u);
  EXPECT_EQ(p.g.capacidad, 3u);
  // The same name replaces: 1 when not in force, 2 when in force.
  EXPECT_EQ(p.carga(p.cfg("d.cfg", "-configuracion 1\nnombre Otra\nocultos 4\n"), 1), plotpanel::kConfSustituida);
  // The replacement keeps its place in the list: Otra is still at index 2, now with the new file's
  // hidden type.
  EXPECT_EQ(conjunto_contiene(&p.g.configuraciones[2].datos->ocultos, 4), 1);
  // The match is by the name inside the file, not by e.cfg: config is the default entry at index
  // 0, which is in force, hence the different result.
  EXPECT_EQ(p.carga(p.cfg("e.cfg", "-configuracion 1\nnombre config\n"), 1), plotpanel::kConfSustituidaActual);
  EXPECT_EQ(p.g.n_configuraciones, 3u);
  EXPECT_EQ(p.g.configuracion_actual, &p.g.configuraciones[0]);
}

// A null name matches nothing, not even another null, while two empty names are equal.
TEST(Configuraciones, NombreNuloNoEsIgualANada) {
  EXPECT_FALSE(plotpanel::nombres_iguales(nullptr, nullptr));
  EXPECT_FALSE(plotpanel::nombres_iguales(nullptr, u""));
  EXPECT_FALSE(plotpanel::nombres_iguales(u"a", u"ab"));
  EXPECT_TRUE(plotpanel::nombres_iguales(u"", u""));
  EXPECT_TRUE(plotpanel::nombres_iguales(u"\u00f1", u"\u00f1"));
  Panel p;
  bv_free(p.g.configuraciones[0].nombre);
  p.g.configuraciones[0].nombre = nullptr;  // an entry without a name
  // The file gives no name, so it takes config from its path. Entry 0 bore that name until it was
  // cleared above; now nothing matches and the file is appended instead of replacing it.
  EXPECT_EQ(p.carga(p.cfg("config.cfg", "-configuracion 1\n"), 0), plotpanel::kConfAnadida);
  // Entry 0 has no name and falls back to config, as does a null configuration; entry 1 really is
  // called config.
  EXPECT_EQ(utf8(plotpanel::nombre_para_guardar(&p.g.configuraciones[0])), "config");
  EXPECT_EQ(utf8(plotpanel::nombre_para_guardar(&p.g.configuraciones[1])), "config");
  EXPECT_EQ(utf8(plotpanel::nombre_para_guardar(nullptr)), "config");
  // Both kinds of slash separate folders, and without a dot the whole last component is the name.
  // The caller frees the result.
  char16_t* sin_punto = plotpanel::nombre_desde_ruta(u"a\\b/plano");
  EXPECT_EQ(utf8(sin_punto), "plano");
  bv_free(sin_punto);
}

TEST(Configuraciones, QuitarLaUltimaYPulsarUnArbol) {
  Panel p;
  ASSERT_EQ(p.carga(p.cfg("b.cfg", "-configuracion 1\n"), 1), plotpanel::kConfAnadida);
  // Appending left entry 0 in force; removal acts on the entry in force, so the last one has to be
  // selected first.
  plotpanel::selecciona_configuracion(p.g, 1);
  EXPECT_EQ(plotpanel::elimina_configuracion(p.g), 0u);  // the new last one comes in force
  EXPECT_EQ(p.g.actual, 0u);
  EXPECT_EQ(plotpanel::elimina_configuracion(p.g), kSinConfiguracion);
  EXPECT_EQ(p.g.actual, kSinConfiguracion);
  EXPECT_EQ(p.g.configuracion_actual, nullptr);
  EXPECT_EQ(plotpanel::elimina_configuracion(p.g), kSinConfiguracion);  // nothing in force: nothing
  // With no configuration: null labels, everything drawn, no names; clicks ignored.
  uint32_t* tipos = nullptr;
  // 0xFFFFFFFF ends the list of types present and is not counted: three types, three entries.
  const uint32_t presentes[] = {0, 1, 3, 0xFFFFFFFFu};
  plotpanel::EntradaArbol* e = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(plotpanel::entradas_arboles(p.g, presentes, 1, &e, &n), 0);
  ASSERT_EQ(n, 3u);
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(e[i].etiqueta, nullptr);
    EXPECT_TRUE(e[i].marcado1);
    EXPECT_FALSE(e[i].marcado2);
  }
  bv_free(e);
  plotpanel::EstadoItem items[] = {{0, false}, {1, true}};
  EXPECT_EQ(plotpanel::actualiza_conjunto(p.g, 1, items, 2), 0);
  (void)tipos;
}

TEST(Configuraciones, ArbolesYConjuntos) {
  Panel p;
  const uint32_t presentes[] = {0, 1, 2, 3, 0xFFFFFFFFu};
  ConfiguracionGrafico* c = configuracion_en_uso(p.g);
  // The boxes read the two sets in opposite senses: a type in ocultos is unchecked in the first
  // tree, while a type in rotulados is checked in the second.
  conjunto_inserta(&c->datos->ocultos, 2);
  conjunto_inserta(&c->datos->rotulados, 1);
  plotpanel::EntradaArbol* e = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(plotpanel::entradas_arboles(p.g, presentes, 2, &e, &n), 0);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(utf8(e[1].etiqueta), "Punti di legame");
  EXPECT_EQ(utf8(e[3].etiqueta), "Griglia di distorsione");
  EXPECT_FALSE(e[2].marcado1);
  EXPECT_TRUE(e[0].marcado1);
  EXPECT_TRUE(e[1].marcado2);
  EXPECT_FALSE(e[0].marcado2);
  // Applying again hands out the same labels (owned by the configuration).
  plotpanel::EntradaArbol* otra = nullptr;
  ASSERT_EQ(plotpanel::entradas_arboles(p.g, presentes, 2, &otra, &n), 0);
  EXPECT_EQ(otra[1].etiqueta, e[1].etiqueta);
  bv_free(e);
  bv_free(otra);
  // The first tree: unchecking 0 hides it, checking 2 shows it.
  plotpanel::EstadoItem a1[] = {{0, false}, {1, true}, {2, true}, {3, true}};
  // Types 1 and 3 already agree with their boxes; only 0 goes in and 2 comes out, so the hidden
  // set goes from {2} to {0} and the call reports a change.
  EXPECT_EQ(plotpanel::actualiza_conjunto(p.g, 1, a1, 4), 1);
  EXPECT_EQ(conjunto_contiene(&c->datos->ocultos, 0), 1);
  EXPECT_EQ(conjunto_contiene(&c->datos->ocultos, 2), 0);
  EXPECT_EQ(plotpanel::actualiza_conjunto(p.g, 1, a1, 4), 0);  // nothing changed: no redraw
  plotpanel::EstadoItem a2[] = {{1, false}, {3, true}};
  EXPECT_EQ(plotpanel::actualiza_conjunto(p.g, 2, a2, 2), 1);
  EXPECT_EQ(conjunto_contiene(&c->datos->rotulados, 1), 0);
  EXPECT_EQ(conjunto_contiene(&c->datos->rotulados, 3), 1);
  // Out of memory while inserting stops: -2.
  plotpanel::EstadoItem a3[] = {{7, false}, {8, false}, {9, false}};
  // None of 7, 8 and 9 is hidden yet, so unchecking them needs insertions, and the first
  // allocation is made to fail.
  bvcrt_falla_asignacion(1, 1);
  EXPECT_EQ(plotpanel::actualiza_conjunto(p.g, 1, a3, 3), plotpanel::kConfSinMemoria);
  // The failure is switched off again so that it cannot hit later allocations.
  bvcrt_falla_asignacion(0, 0);
}

TEST(Configuraciones, MensajesEnTresIdiomas) {
  Panel p;
  struct Caso {
    uint32_t idioma;
    std::string texto;
    int r;
    std::string mensaje;
  };
  // An unknown key is only a warning: the configuration is still taken, and the message names the
  // line.
  const std::string aviso = "-configuracion 1\ncolr 1\n";
  const std::string roto = "-configuracion 3\n";
  const Caso casos[] = {
      {0, "-configuracion 1\n", plotpanel::kConfAnadida, ""},
      {0, aviso, plotpanel::kConfSustituida,  // x again
       "Se produjeron los siguientes errores en la lectura del fichero de configuración:\n\nlínea 2: clave desconocida "
       "'colr'\n"},
      {1, aviso, plotpanel::kConfSustituida,
       "The following errors occurred while reading the configuration file:\n\nline 2: unknown key 'colr'\n"},
      {2, aviso, plotpanel::kConfSustituida,
       "Durante la lettura del file di configurazione si sono prodotti i seguenti errori:\n\nriga 2: chiave "
       "sconosciuta 'colr'\n"},
      {1, roto, plotpanel::kConfNoUsable, "Version 3 of the configuration file 'x.cfg' is too recent for this viewer"},
      {1, "-configuracion 1\ncolr 1\nnombre " + std::string(70000, 'a') + "\n", plotpanel::kConfNoUsable,
       "line 3: too long or holding a NUL byte\n\nMoreover, before the reading of the file stopped, the following "
       "errors had occurred:\n\nline 2: unknown key 'colr'\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto.substr(0, 40));
    std::string m;
    EXPECT_EQ(p.carga(p.cfg("x.cfg", c.texto), c.idioma, &m), c.r);
    EXPECT_EQ(m, c.mensaje);
  }
  EXPECT_EQ(p.carga(p.d.de("no.cfg"), 1), plotpanel::kConfNoUsable);
}

// Fails the first allocation of a load, then the second, and so on, until a load completes without
// reaching the failing one.
TEST(Configuraciones, CadaAsignacionFallidaDaMenosDosSinCambiarLaLista) {
  Panel p;
  // The unknown key makes the load build a message too, so those allocations are also put to the
  // test.
  std::u16string ruta = p.cfg("b.cfg", "-configuracion 1\ncolr 1\nocultos 2\n");
  for (uint64_t k = 1;; ++k) {
    uint32_t n = p.g.n_configuraciones;
    char16_t* m = nullptr;
    bvcrt_falla_asignacion(k, 0);
    int r = plotpanel::carga_configuracion(p.g, ruta.c_str(), 0, &m);
    // Read before the failure is disarmed, while the count still belongs to this load.
    uint64_t hechas = bvcrt_cuenta_asignaciones();
    bvcrt_falla_asignacion(0, 0);
    bv_free(m);
    if (r == plotpanel::kConfSinMemoria) {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(p.g.n_configuraciones, n);
      continue;
    }
    // A load may succeed although one allocation failed; b is then already in the list, and the
    // next successful load replaces it.
    EXPECT_TRUE(r == plotpanel::kConfAnadida || r == plotpanel::kConfSustituida) << r;
    // Fewer allocations than k means the failure was never reached: a load that makes 12 ends the
    // loop at k = 13.
    if (hechas < k) break;
  }
  EXPECT_EQ(p.g.configuracion_actual, configuracion_en_uso(p.g));
}

TEST(Mensajes, TablaYResultadosDeCarga) {
  EXPECT_EQ(utf8(plotpanel::mensaje_panel(4, 0)),
            "La versión de este fichero de gráfico es demasiado reciente para poder abrilo con este visor");
  EXPECT_EQ(utf8(plotpanel::mensaje_panel(11, 2)), "Salvare il grafico como... ");
  EXPECT_EQ(utf8(plotpanel::mensaje_panel(14, 1)), "Remove de current configuration");
  EXPECT_EQ(utf8(plotpanel::mensaje_panel(0, 9)), "Gráfico");  // language 9 as 0
  EXPECT_EQ(utf8(plotpanel::mensaje_panel(15, 0)), "");
  const char16_t* f = plotpanel::filtro_dialogo(plotpanel::kFiltroPostScript, 1);
  EXPECT_EQ(utf8(f), "PostScript files (*.ps, *.eps)");
  // A filter is two strings in a row, description and patterns, each with its NUL, and one more
  // NUL closes the list. The 10 in the length below is that of "*.ps;*.eps".
  EXPECT_EQ(utf8(f + strlen16(f) + 1), "*.ps;*.eps");
  EXPECT_EQ(plotpanel::longitud_filtro(f), strlen16(f) + 1 + 10 + 1 + 1);
  struct Caso {
    int r;
    plotpanel::AvisoCarga a;
    int mensaje;  // MensajesPanel number, -1 none
  };
  using A = plotpanel::AvisoCarga;
  const Caso casos[] = {{0, A::kNinguno, -1},     {100, A::kNinguno, -1},  {101, A::kMensajeSigue, -1},
                        {6, A::kTextoGlobal0, -1}, {7, A::kMensaje, 3},     {8, A::kMensaje, 4},
                        {9, A::kMensaje, 5},       {10, A::kSilencio, -1},  {16, A::kMensaje, 8},
                        {17, A::kMensaje, 8},      {-1, A::kSilencio, -1},  {-2, A::kMensaje, 7},
                        {3, A::kMensaje, 9},       {5, A::kMensaje, 9},     {-7, A::kMensaje, 9}};
  for (const Caso& c : casos) {
    const char16_t* t = nullptr;
    EXPECT_EQ(plotpanel::aviso_carga(c.r, 1, &t), c.a) << c.r;
    if (c.mensaje >= 0) {
      // Compares pointers: the notice hands out the table's own text, not a copy.
      EXPECT_EQ(t, plotpanel::mensaje_panel(uint32_t(c.mensaje), 1)) << c.r;
    }
  }
  const char16_t* t = nullptr;
  plotpanel::aviso_carga(101, 1, &t);
  EXPECT_NE(utf8(t).find("could not be read"), std::string::npos);
  char16_t b[400];
  // Only the file name is shown, without its folders.
  EXPECT_EQ(utf8(plotpanel::texto_no_escribe(u"/x/y/a.cfg", 1, b, 400)), "The file 'a.cfg' could not be written");
}

}  // namespace
