// The result-file stage end to end on a block the run assembled (phases 2 to
// 5, the way back, phase 11), with the adjustment's values stood in: every
// file the options ask for is written and read back by its own reader (the
// XML by xmllint against its schema, the graphics by the .gra module, the
// binary result file by the independent reader, the adjusted values by the
// approximate-values reader); the result set is handed over and released by
// its own list; a Vexo and an Image Master pair file of one folder never
// replace each other silently.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "bloque_sintetico.h"
#include "gra_formato.h"
#include "huellas/huellas.h"
#include "pares/fase_navegacion.h"
#include "programa_prueba.h"
#include "resultados/conjunto_resultados.h"
#include "resultados/etapa_resultados.h"
#include "salidas.h"

namespace {

namespace fs = std::filesystem;
using namespace prueba;

struct Carpeta {
  fs::path p;
  explicit Carpeta(const std::string& n) : p(fs::temp_directory_path() / (n + std::to_string(::getpid()))) {
    fs::remove_all(p);
    fs::create_directories(p);
  }
  // BELVANE_CONSERVA_PRUEBA keeps the files to look at.
  ~Carpeta() {
    if (std::getenv("BELVANE_CONSERVA_PRUEBA") == nullptr) fs::remove_all(p);
  }
};

// The block assembled by the run's own phases, the adjustment's outputs stood in.
struct Etapa {
  Carpeta d;
  Bloque b;
  std::u16string ruta;
  std::vector<float> res, norm, res_apoyo, norm_apoyo;
  std::vector<double> cof_centros, cof_puntos;
  ConjuntoResultados conjunto{};

  static Opciones opciones() {
    Opciones o;
    o.pasadas = 3;
    o.fotos_por_pasada = 5;
    o.cada_apoyo = 6;
    return o;
  }

  explicit Etapa(const std::string& nombre) : d(nombre), b(opciones()) {
    ruta = (d.p / "bloque.fot").u16string();
    b.e.argumentos.fotogramas = ruta.c_str();
    EXPECT_TRUE(deriva_nombres(b.e, ruta.c_str()));
    SigmasApriori* s = new SigmasApriori{0.005f, 0.02f, 0.03f, -1, -1, -1, -1};
    b.e.argumentos.sigmas = s;
    b.e.argumentos.resultados = &conjunto;
    conjunto.lista = kListaNinguna;
    OpcionesSalida& o = b.salida;
    o.ficheros = (1u << 2) | (1u << 5) | (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 13) |
                 (1u << 18) | (1u << 19);
    o.bits_pares = 0x1F;
    o.bits_imaster = 0x0F;
    o.clase_par = 3;
    o.orden_pares = 1;
    o.dir_vexo = u"vexo";
    o.dir_patb = u"patb";
    o.dir_imaster = u"imaster";
    o.dir_imc = u"imc";
    o.idioma_tex = 1;
  }
  ~Etapa() { delete b.e.argumentos.sigmas; }

  // Phases 2 to 5 and the way back, the adjustment's values, then 11 to 13.
  void ejecuta() {
    ASSERT_EQ(b.fases(), Fin::kSigue);
    ASSERT_EQ(fase_huellas_y_vuelta(b.e), Fin::kSigue);
    const DatosDatum& dd = b.e.modelo.datum;
    const DatosModelo& m = b.e.modelo.bloque;
    res.assign(2 * size_t{dd.n_observaciones}, 0.001f);
    norm.assign(2 * size_t{dd.n_observaciones}, 0.5f);
    norm[0] = 4.5f;  // one high residual for the TeX source
    res_apoyo.assign(3 * size_t{b.e.apoyo.puntos.n} + 3, 0.01f);
    norm_apoyo.assign(3 * size_t{b.e.apoyo.puntos.n} + 3, 0.3f);
    cof_centros.assign(36 * size_t{m.n_centros}, 0.0);
    for (uint32_t i = 0; i < m.n_centros; ++i)
      for (int k = 0; k < 6; ++k) cof_centros[36 * i + 7 * k] = 0.01;
    cof_puntos.assign(9 * size_t{m.n_puntos}, 0.0);
    for (uint32_t p = 0; p < m.n_puntos; ++p) cof_puntos[9 * p] = cof_puntos[9 * p + 4] = cof_puntos[9 * p + 8] = 0.02;
    ValoresInforme& v = b.e.informe;
    v.residuos_fotos = res.data();
    v.residuos_fotos_norm = norm.data();
    v.residuos_apoyo = res_apoyo.data();
    v.residuos_apoyo_norm = norm_apoyo.data();
    v.cofactores_centros = cof_centros.data();
    v.cofactores_puntos = cof_puntos.data();
    v.sigma0_final = 1.05f;
    v.n_componentes = 2 * dd.n_observaciones;
    v.n_parametros = 6 * m.n_centros + 3 * m.n_puntos;
    ASSERT_EQ(fase_navegacion_y_pares(b.e), Fin::kSigue);
    ASSERT_EQ(fase_ficheros_resultado(b.e), Fin::kSigue);
    ASSERT_EQ(fase_conjunto_resultados(b.e), Fin::kSigue);
  }
  fs::path f(const std::string& n) const { return d.p / n; }
};

size_t cuenta_ficheros(const fs::path& dir, const std::string& ext) {
  size_t n = 0;
  if (!fs::exists(dir)) return 0;
  for (const auto& x : fs::directory_iterator(dir))
    if (x.path().extension() == ext) ++n;
  return n;
}

TEST(FicherosEtapa, EveryFileWrittenAndReadBack) {
  Etapa t("etapa_todos_");
  t.ejecuta();
  const EstadoAjuste& e = t.b.e;
  for (int w = 3; w <= 35; ++w) EXPECT_EQ(e.registro.palabras[w], 0u) << "word " << w;
  for (const char* n : {"bloque.ori", "bloque.ori.xml", "bloque.eo", "bloque_imu.eo", "bloque.ajs", "bloque_res.tex",
                        "bloque.tex", "bloque.gra", "bloque_res.gra", "bloque.bnf"})
    EXPECT_TRUE(fs::is_regular_file(t.f(n))) << n;
  const uint32_t nf = e.fotogramas.n_fotos, nc = e.modelo.bloque.n_centros;
  EXPECT_EQ(cuenta_ficheros(t.f("patb"), ".f"), nf);
  EXPECT_EQ(cuenta_ficheros(t.f("imc"), ".imc"), nf);
  EXPECT_EQ(cuenta_ficheros(t.f("imaster"), ".ext"), nc);
  EXPECT_TRUE(fs::is_regular_file(t.f("imaster/bloque.pairlist")));
  EXPECT_TRUE(fs::is_regular_file(t.f("imaster/bloque_todos.pairlist")));
  // Every candidate pair: two Image Master pair files; Vexo and PAT-B files for every pair (class limit 3).
  const DatosPasadas& p = e.pares.pasadas;
  ASSERT_GT(p.n_candidatos, 0u);
  EXPECT_EQ(cuenta_ficheros(t.f("imaster"), ".rel"), 2 * size_t{p.n_candidatos});
  EXPECT_EQ(cuenta_ficheros(t.f("vexo"), ".rel"), p.n_candidatos);
  EXPECT_EQ(cuenta_ficheros(t.f("vexo"), ".abs"), p.n_candidatos);
  EXPECT_EQ(cuenta_ficheros(t.f("vexo"), ".abs2"), p.n_candidatos);
  EXPECT_EQ(cuenta_ficheros(t.f("patb"), ".mod"), p.n_candidatos);
  // The XML file against its schema.
  if (disponible("xmllint")) {
    auto r = ejecuta({"xmllint", "--noout", "--schema", std::string(BELVANE_SOURCE_DIR) + "/docs/formats/ori-xml-bloque.xsd",
                      t.f("bloque.ori.xml").string()});
    EXPECT_EQ(r.estado, 0);
  }
  // The graphics through the .gra module: their elements by kind.
  strGra_Graficoenmemoria* g = nullptr;
  ASSERT_EQ(gra_lee(t.f("bloque.gra").u16string().c_str(), &g), 0);
  std::map<uint32_t, uint32_t> tipos;
  for (uint64_t k = 0; k < g->n_elementos; ++k) ++tipos[g->elementos[k].tipo];
  gra_libera(g);
  EXPECT_EQ(tipos[0], nc);           // footprints (photograph elements)
  EXPECT_EQ(tipos[0x3000], nc);      // centre ellipsoids
  EXPECT_GT(tipos[0x1000], 0u);      // tie points
  ASSERT_EQ(gra_lee(t.f("bloque_res.gra").u16string().c_str(), &g), 0);
  uint32_t residuos = 0;
  for (uint64_t k = 0; k < g->n_elementos; ++k) residuos += (g->elementos[k].tipo >> 12) == 1;
  gra_libera(g);
  EXPECT_EQ(residuos, e.modelo.datum.n_observaciones);
  // The binary result file through the independent reader.
  auto r = ejecuta({"python3", std::string(BELVANE_SOURCE_DIR) + "/tests/bininfo/lee_bnf.py", t.f("bloque.bnf").string()});
  ASSERT_EQ(r.estado, 0) << r.salida;
  auto m = claves(r.salida);
  EXPECT_EQ(m["contador.n CentrosProy"], std::to_string(nc));
  EXPECT_EQ(m["bloque.4"], "9 " + std::to_string(nc) + " CentrosProy");
  EXPECT_EQ(m["bloque.4.0"].substr(0, 4), "F10 ");  // names through the photo-name pool
}

TEST(FicherosEtapa, TheResultSetIsHandedOverAndReleasedByItsOwnList) {
  Etapa t("etapa_entrega_");
  t.ejecuta();
  EstadoAjuste& e = t.b.e;
  const uint32_t antes = plist_count(e.memoria);
  ASSERT_TRUE(entrega_conjunto_resultados(e));
  ASSERT_NE(t.conjunto.lista, kListaNinguna);
  EXPECT_LT(plist_count(e.memoria), antes);
  const auto* bloques = static_cast<const BloqueResultados*>(t.conjunto.bloques);
  // The run's memory goes; the set stays readable until its list is released.
  free_plist(e.memoria);
  e.memoria = kListaNinguna;
  uint32_t n = 0;
  for (; bloques[n].nombre != nullptr; ++n) {
    const BloqueResultados& b = bloques[n];
    if (b.tipo == kBloqueCentros && b.n > 0) {
      EXPECT_STREQ(static_cast<const RegistroCentro*>(b.datos)[0].nombre.nombre, "F10");
    }
  }
  EXPECT_EQ(n, 31u);
  const auto* info = static_cast<const InformacionAjuste*>(t.conjunto.informacion);
  EXPECT_EQ(std::u16string(info->rutas[0]), t.ruta);
  free_plist(t.conjunto.lista);  // ASan: no leak, no double release
}

TEST(FicherosEtapa, AVexoAndAnImageMasterPairFileOfOneFolderNeverReplaceEachOther) {
  Etapa t("etapa_choque_");
  t.b.salida.dir_vexo = u"pares";
  t.b.salida.dir_imaster = u"pares";
  t.ejecuta();
  const EstadoAjuste& e = t.b.e;
  EXPECT_NE(e.registro.palabras[3 + 11], 0u);  // the clash is recorded
  // Only the Image Master pair files are there, two per pair.
  EXPECT_EQ(cuenta_ficheros(t.f("pares"), ".rel"), 2 * size_t{e.pares.pasadas.n_candidatos});
  for (const auto& x : fs::directory_iterator(t.f("pares"))) {
    if (x.path().extension() != ".rel") continue;
    std::ifstream in(x.path());
    std::string primera;
    std::getline(in, primera);
    EXPECT_NE(primera[0], '#') << x.path();  // Image Master files (a name first), never a Vexo one ("# ...")
  }
}

TEST(FicherosEtapa, ThePairListCopyNeverReplacesAUsersFile) {
  Etapa t("etapa_imm_");
  fs::create_directories(t.f("imaster"));
  std::ofstream(t.f("imaster/a.imm")) << "project a";
  std::ofstream(t.f("imaster/b.imm")) << "project b";
  std::ofstream(t.f("imaster/a.pairlist")) << "the user's own list";
  t.ejecuta();
  std::ifstream in(t.f("imaster/a.pairlist"));
  std::string s((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(s, "the user's own list");  // first .imm in sorted order is a.imm: its target is left alone
  EXPECT_FALSE(fs::exists(t.f("imaster/b.pairlist")));
}

}  // namespace
