// carga_fichero: the graphic with its configurations, a default one made
// when it has none, a dropped configuration reported, failures leaving an
// empty record.
#include <gtest/gtest.h>

#include "../plotgen/graficos_prueba.h"
#include "BVcrt.h"
#include "plotload.h"

namespace {

using prueba::Carpeta;

// Writes graphics or hand-made bytes to a scratch folder, loads them with carga_fichero and checks
// the return code together with the record it fills. The code tells a plain load from one that had
// to make a default configuration, one with warnings and a failure. A loaded record is released
// with free_all, apart from the graphic and configurations the test built itself. Texts are turned
// into UTF-8 for comparison, with room for three bytes per UTF-16 unit, the most one can need.
std::string utf8(const char16_t* t) {
  std::string s(strlen16(t) * 3 + 1, '\0');
  s.resize(str8___str16(s.data(), s.size(), t, nullptr));
  return s;
}

bool vacio(const strGra_GraficoCompleto& g) {
  // The current index must be kSinConfiguracion, since 0 would name the first configuration.
  return g.grafico == nullptr && g.configuraciones == nullptr && g.n_configuraciones == 0 && g.capacidad == 0 &&
         g.actual == kSinConfiguracion && g.configuracion_actual == nullptr;
}

TEST(Carga, ConSusConfiguracionesNombradas) {
  strGra_Graficoenmemoria* g = prueba::grafico_variado();
  ConfiguracionGrafico a = prueba::configuracion_rica();
  ConfiguracionGrafico sin{};
  nueva_configuracion(&sin, nullptr);
  gra_anade_configuracion(g, &sin);
  gra_anade_configuracion(g, &a);
  gra_anade_configuracion(g, &sin);
  Carpeta d;
  ASSERT_EQ(gra_escribe(d.de("a.gra").c_str(), g), 0);
  strGra_GraficoCompleto r{};
  ASSERT_EQ(carga_fichero(d.de("a.gra").c_str(), &r), 0);
  ASSERT_EQ(r.n_configuraciones, 3u);
  EXPECT_EQ(utf8(r.configuraciones[0].nombre), "config");
  EXPECT_TRUE(prueba::configuraciones_iguales(a, r.configuraciones[1]));
  // The number follows the names in use, not the position: this is the third configuration, but
  // only "config" was taken.
  EXPECT_EQ(utf8(r.configuraciones[2].nombre), "config 2");
  EXPECT_EQ(r.actual, 0u);
  // Compares addresses: the configuration in use is the array's own item, not a copy.
  EXPECT_EQ(configuracion_en_uso(r), &r.configuraciones[0]);
  EXPECT_TRUE(prueba::graficos_iguales(*g, *r.grafico));
  free_all(&r);
  EXPECT_TRUE(vacio(r));
  // Releasing an emptied record again, or null, must do nothing.
  free_all(&r);
  free_all(nullptr);
  gra_libera(g);
  free_Plotconfig(&a);
  free_Plotconfig(&sin);
}

TEST(Carga, SinConfiguracionSeHaceUnaPredeterminada) {
  strGra_Graficoenmemoria* g = prueba::grafico_variado();
  Carpeta d;
  ASSERT_EQ(gra_escribe(d.de("a.gra").c_str(), g), 0);
  strGra_GraficoCompleto r{};
  ASSERT_EQ(carga_fichero(d.de("a.gra").c_str(), &r), kCargaConPredeterminada);
  ASSERT_EQ(r.n_configuraciones, 1u);
  ConfiguracionGrafico* c = configuracion_en_uso(r);
  EXPECT_EQ(utf8(c->nombre), "config");
  EXPECT_EQ(c->origen, kOrigenPredeterminada);
  // Labels of the classes present, by the geometry they hold.
  EXPECT_EQ(utf8(make_Significado_string(get_SolvedSignificados(0x0000, 1, c))), "Footprints and outlines");
  EXPECT_EQ(utf8(make_Significado_string(get_SolvedSignificados(0x1000, 1, c))), "Tie points");
  // The second argument picks the language: 1 gave English above, 0 gives Spanish.
  EXPECT_EQ(utf8(make_Significado_string(get_SolvedSignificados(0x3000, 0, c))), "Rejilla de distorsión");
  EXPECT_EQ(c->datos->ocultos.n, 0u);
  free_all(&r);
  gra_libera(g);
}

TEST(Carga, ConfiguracionIncrustadaRotaSeAvisa) {
  strGra_Graficoenmemoria* g = prueba::grafico_variado();
  ConfiguracionGrafico a = prueba::configuracion_rica();
  gra_anade_configuracion(g, &a);
  uint8_t* b = nullptr;
  size_t n = 0;
  ASSERT_EQ(gra_escribe_memoria(g, &b, &n), 0);
  // Overwrites 14 bytes inside the embedded configuration without changing the length, so the
  // graphic around it still loads and only the configuration is dropped.
  std::memcpy(b + 64 + sizeof(Sistema) + 4, "-configuraciXn", 14);
  Carpeta d;
  prueba::escribe_todo(d.s("a.gra"), std::string(reinterpret_cast<char*>(b), n));
  bv_free(b);
  strGra_GraficoCompleto r{};
  EXPECT_EQ(carga_fichero(d.de("a.gra").c_str(), &r), kCargaConAvisos);
  ASSERT_EQ(r.n_configuraciones, 1u);  // the default one instead
  EXPECT_EQ(r.configuraciones[0].origen, kOrigenPredeterminada);
  free_all(&r);
  gra_libera(g);
  free_Plotconfig(&a);
}

TEST(Carga, FallosDejanElRegistroVacio) {
  Carpeta d;
  prueba::escribe_todo(d.s("texto.gra"), "hola\n");
  // The length is explicit because the literal holds zero bytes: 5 letters, CR, LF, 0x1A, 0x01 and
  // three zeros make 12. It starts like a graphic and then ends, hence a different code from plain
  // text.
  prueba::escribe_todo(d.s("corto.gra"), std::string("BVGRA\r\n\x1a\x01\0\0\0", 12));
  struct Caso {
    std::string fichero;
    int codigo;
  };
  for (const Caso& caso : {Caso{"no.gra", kGraNoAbre}, Caso{"texto.gra", kGraNoEsGrafico},
                           Caso{"corto.gra", kGraElementoErroneo}}) {
    strGra_GraficoCompleto r{};
    r.n_configuraciones = 7;  // garbage in: ignored
    EXPECT_EQ(carga_fichero(d.de(caso.fichero).c_str(), &r), caso.codigo) << caso.fichero;
    EXPECT_TRUE(vacio(r));
  }
}

TEST(Carga, CadaAsignacionFallida) {
  strGra_Graficoenmemoria* g = prueba::grafico_variado();
  Carpeta d;
  ASSERT_EQ(gra_escribe(d.de("a.gra").c_str(), g), 0);
  for (uint64_t k = 1;; ++k) {
    strGra_GraficoCompleto r{};
    bvcrt_falla_asignacion(k, 0);
    int res = carga_fichero(d.de("a.gra").c_str(), &r);
    uint64_t hechas = bvcrt_cuenta_asignaciones();
    // Switched off before the checks, so that the failure can hit only the load.
    bvcrt_falla_asignacion(0, 0);
    ASSERT_TRUE(res == kCargaConPredeterminada || res == kGraSinMemoria) << k;
    if (res == kGraSinMemoria) {
      EXPECT_TRUE(vacio(r));
    }
    free_all(&r);
    // Ends at the first k beyond the allocations of a full load: if it makes 20, k = 1 to 20 each
    // fail one, and at k = 21 the count of 20 is below k.
    if (res != kGraSinMemoria && hechas < k) break;
  }
  gra_libera(g);
}

}  // namespace
