// Checks of the input phase on their own: the camera check table, the marked
// copies and their paths, the check-point split, GPS/INS groups and types.
#include <gtest/gtest.h>

#include <numbers>

#include "ajuste_prueba.h"
#include "estado_ajuste.h"
#include "lectura.h"

using namespace prueba;

TEST(CamaraCheck, FlagsTable) {
  // Area 0..100 x 0..100; extents chosen to hit every branch.
  struct Caso {
    float ext[4];
    uint32_t flags;
  };
  const Caso casos[] = {
      {{10, 15, 10, 15}, 10},           // 5 % in x and y: fatal, much smaller
      {{0, 2000, 0, 50}, 12},           // 20 times wider: fatal, much larger
      {{0, 105, 0, 100}, 1},            // 0.05 W beyond the right edge: small mismatch
      {{0, 115, 0, 100}, 4},            // beyond a tenth
      {{-15, 100, 0, 100}, 4},
      {{-0.05f, 100, 0, 100}, 0},       // within 0.001 W
      {{30, 70, 30, 70}, 2},            // 40 %: less than half
      {{20, 80, 20, 80}, 1},            // 60 %: less than 0.7
      {{0, 100, 0, 100}, 0},
  };
  const float area[4] = {0, 100, 0, 100};
  for (const Caso& c : casos) {
    float ext[4] = {c.ext[0], c.ext[1], c.ext[2], c.ext[3]};
    EXPECT_EQ(blockadj::comprueba_camara(ext, area), c.flags) << c.ext[0] << " " << c.ext[1];
    EXPECT_LE(ext[0], 0.0f);  // widened to the area
    EXPECT_GE(ext[1], 100.0f);
  }
  // Only keys 1 and 2: no check, and no pair complete for the widening.
  float ext[4] = {10, 20, 10, 20};
  const float medio[4] = {0, 100, NAN, NAN};
  EXPECT_EQ(blockadj::comprueba_camara(ext, medio), 0u);
  EXPECT_EQ(ext[0], 10.0f);
  EXPECT_EQ(ext[1], 20.0f);
}

TEST(CopiaMarcada, PathRule) {
  struct Caso {
    const char16_t* ruta;
    const char* copia;
  };
  const Caso casos[] = {
      {u"/d/v.apr", "/d/v.prm"},         {u"/d/v.aprox", "/d/v.aprox.prm"},
      {u"/d.e/v", "/d.e/v.prm"},         {u"C:\\d\\v.txt", "C:\\d\\v.prm"},
      {u"/d/v.prm", "/d/v.prm.prm"},  // a plain file already named like its copy is never overwritten
  };
  for (const Caso& c : casos) {
    char16_t* r = blockadj::ruta_copia(c.ruta, u".prm");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(u8(r), c.copia);
    bv_free(r);
  }
}

TEST(CopiaMarcada, PlainInputsGetMarkedCopiesThatReadBack) {
  BloqueMinimo b("copias");
  b.c.escribe("b.apy", "P1 -100 -100 0\nP2 100 -100 0\nP3 100 100 0 XY\n");
  b.c.escribe("b.apr", "-uni gon\nF1 0 0 1000 0 0 0\nF2 200 0 1000 0.5 0 0\nP1 -100 -100 0\nP2 1 1 1\n");
  b.a.copias = 0xE;
  // Two photographs of four points: read, then too few points for a block.
  EXPECT_EQ(b.a.ejecuta(), kAjustePocosPuntos) << b.a.texto();
  std::string prm = lee(b.c.ruta("b.prm"));
  EXPECT_NE(prm.find("-ccpp\nF1 0 0 1000 "), std::string::npos) << prm;
  EXPECT_NE(lee(b.c.ruta("b.pym")).find("P3 100 100 0 XY\n"), std::string::npos);
  EXPECT_NE(lee(b.c.ruta("b.gpn")).find("-conjunto F1 gps def ins no"), std::string::npos) << lee(b.c.ruta("b.gpn"));
  // The copies are valid inputs of a run.
  BloqueMinimo b2("copias2");
  b2.c.escribe("b.apr", prm);
  b2.c.escribe("b.apy", lee(b.c.ruta("b.pym")));
  b2.c.escribe("b.gps", lee(b.c.ruta("b.gpn")));
  EXPECT_EQ(b2.a.ejecuta(), kAjustePocosPuntos) << b2.a.texto();
}

TEST(CopiaMarcada, MarkedInputsGetNoCopy) {
  BloqueMinimo b("sincopia");
  b.a.copias = 0xE;
  b.c.escribe("b.apy", "-pp\nP1 0 0 0\n");
  b.a.ejecuta();
  EXPECT_FALSE(std::filesystem::exists(b.c.ruta("b.pym")));
  EXPECT_TRUE(std::filesystem::exists(b.c.ruta("b.prm")) == false);  // b.apr of the block is marked
}

namespace {
// Copies of the data sets taken after phase 1, while the run still holds them.
struct Vista {
  std::vector<std::pair<std::string, int>> control, comprobacion;
  std::vector<uint32_t> control_a_apoyo;
  std::vector<std::pair<int, int>> tipos_gps;
  std::vector<EntradaGrupoNAV> grupos;
  uint32_t explicitos = 0, sets_gps = 0, obs_gps = 0, obs_ins = 0;
  float unidad = 0;
  double x0 = 0;
};
Vista g_vista;
void observa(blockadj::EstadoAjuste& e, int fase) {
  if (fase != 1) return;
  g_vista = Vista{};
  for (uint32_t i = 0; i < e.apoyo.puntos.n; ++i)
    g_vista.control.emplace_back(e.apoyo.puntos.datos[i].nombre.nombre, e.apoyo.puntos.datos[i].tipo);
  for (uint32_t i = 0; i < e.apoyo.n_control; ++i) {
    g_vista.comprobacion.emplace_back(e.apoyo.control[i].nombre.nombre, e.apoyo.control[i].tipo);
    g_vista.control_a_apoyo.push_back(e.apoyo.control_a_apoyo[i]);
  }
  for (uint32_t i = 0; i < e.gps_ins.grupos.n; ++i) {
    g_vista.tipos_gps.emplace_back(e.gps_ins.grupos.datos[i].tipo_gps, e.gps_ins.grupos.datos[i].tipo_ins);
    g_vista.grupos.push_back(e.gps_ins.tabla.datos[i]);
  }
  g_vista.explicitos = e.gps_ins.grupos_explicitos;
  g_vista.sets_gps = e.gps_ins.sets_gps;
  g_vista.obs_gps = e.gps_ins.obs_gps;
  g_vista.obs_ins = e.gps_ins.obs_ins;
  g_vista.unidad = e.camara.unidad_medida;
  g_vista.x0 = e.fotogramas.fotos[0].observaciones[0].x;
}
struct ConObservador {
  ConObservador() { blockadj::pon_observador_fase(observa); }
  ~ConObservador() { blockadj::pon_observador_fase(nullptr); }
};
}  // namespace

TEST(PuntosDeControl, CheckPointsSplitOffInAProjectedSystem) {
  ConObservador o;
  BloqueMinimo b("control");
  b.c.escribe("b.apy", "A 0 0 0 XYZ\nB 0 0 0 xyz\nC 0 0 0 Xz\nD 0 0 0 XYz\n");
  b.a.sistema.tipo = kSistemaUTM;
  // Read; then too few known coordinates for the datum.
  ASSERT_EQ(b.a.ejecuta(), kAjusteDatum) << b.a.texto();
  using V = std::vector<std::pair<std::string, int>>;
  // C keeps no control bit (its lone X went to the checks) but stays; B had no control at all.
  EXPECT_EQ(g_vista.control, (V{{"A", 7}, {"C", 0x28}, {"D", 0x23}}));
  EXPECT_EQ(g_vista.comprobacion, (V{{"B", 7}, {"C", 5}, {"D", 4}}));
  EXPECT_EQ(g_vista.control_a_apoyo, (std::vector<uint32_t>{0xFFFFFFFFu, 1, 2}));
}

TEST(PuntosDeControl, LocalSystemKeepsALoneControlBit) {
  ConObservador o;
  BloqueMinimo b("local");
  b.c.escribe("b.apy", "C 0 0 0 Xz\n");
  ASSERT_EQ(b.a.ejecuta(), kAjusteDatum);
  using V = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(g_vista.control, (V{{"C", 0x21}}));
  EXPECT_EQ(g_vista.comprobacion, (V{{"C", 4}}));
}

TEST(GruposGPS, IdNormalisation) {
  EntradaGrupoNAV t[3] = {{3, -2, 0, 0}, {-2, -2, 0, 0}, {-7, 5, 0, 0}};
  EXPECT_EQ(blockadj::normaliza_grupos(t, 3), 1u);
  EXPECT_EQ(t[0].grupo_gps, 3);
  EXPECT_EQ(t[1].grupo_gps, 3);
  EXPECT_EQ(t[2].grupo_gps, -1);
  EXPECT_EQ(t[0].grupo_ins, -1);  // the first set's negative id
  EXPECT_EQ(t[1].grupo_ins, -1);
  EXPECT_EQ(t[2].grupo_ins, 5);
  EntradaGrupoNAV u[1] = {{-1, -2, 0, 0}};
  EXPECT_EQ(blockadj::normaliza_grupos(u, 1), 0u);
}

TEST(GruposGPS, TypeDefaults) {
  struct Caso {
    uint8_t tipo;
    int32_t id;
    uint32_t forzado;
    int32_t unico, defecto;
    uint8_t resultado;
    uint32_t forzado_despues;
  };
  const Caso casos[] = {
      {0xFF, -1, 0, 1, 2, 0xFF, 0},  // no GPS stays so, whatever the host says
      {0xFE, 4, 0, 0, 2, 2, 0},      // host default
      {0xFE, 4, 0, 1, 2, 1, 1},      // one shared group: type 1, forced
      {0, -1, 0, 1, 2, 1, 1},        // no group id with a shared group
      {0, 4, 1, 0, 2, 1, 1},         // forced in the file
      {2, 4, 0, 0, 0, 2, 0},
  };
  for (const Caso& c : casos) {
    uint32_t f = c.forzado;
    EXPECT_EQ(blockadj::tipo_efectivo(c.tipo, c.id, f, c.unico, c.defecto), c.resultado) << int(c.tipo);
    EXPECT_EQ(f, c.forzado_despues);
  }
}

TEST(GruposGPS, SetsOfTheFile) {
  ConObservador o;
  BloqueMinimo b("grupos");
  b.c.escribe("b.gps",
              "-uni gon\n-conjunto S1 grupogps 3 gps def\nF1 0 0 0 1000 * * *\n"
              "-conjunto S2 grupogps = gps 2 ins 1\nF2 1 0 0 1000 0 0 0\n");
  b.a.tipo_gps = 2;
  ASSERT_EQ(b.a.ejecuta(), kAjusteBien) << b.a.texto();
  EXPECT_EQ(g_vista.tipos_gps, (std::vector<std::pair<int, int>>{{2, 0xFF}, {2, 1}}));
  EXPECT_EQ(g_vista.grupos[1].grupo_gps, 3);
  EXPECT_EQ(g_vista.explicitos, 1u);
  EXPECT_EQ(g_vista.sets_gps, 2u);
  EXPECT_EQ(g_vista.obs_gps, 2u);
  EXPECT_EQ(g_vista.obs_ins, 1u);
}

TEST(Camara, MeasurementUnitAndConversion) {
  ConObservador o;
  struct Caso {
    const char* camara;
    float unidad;
    double x0;  // first measurement (-10, -10) of F1 in photo coordinates
  };
  const Caso casos[] = {
      {"c 100\nmedida 1 2 0.5 0 0 -0.009\n", 0.009f, 1 + 0.5 * -10},
      {"c 100\nmedida 0 0 1 0.006 0 0.008\n", 0.01f, -10 + 0.006 * -10},
      {"c 100\npp 0.5 0\n", 1.0f, -10.5},
  };
  for (const Caso& c : casos) {
    BloqueMinimo b("unidad");
    b.c.escribe("b.int", c.camara);
    // Read and past the input phase; the converted measurements no longer fit the
    // approximations, so the adjustment may fail.
    int32_t r = b.a.ejecuta();
    ASSERT_TRUE(r == kAjusteBien || r == kAjusteFallido) << b.a.texto();
    EXPECT_FLOAT_EQ(g_vista.unidad, c.unidad) << c.camara;
    EXPECT_DOUBLE_EQ(g_vista.x0, c.x0) << c.camara;
  }
}
