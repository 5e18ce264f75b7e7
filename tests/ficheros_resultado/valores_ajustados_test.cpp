// The adjusted-values file read back by the approximate-values reader, as a
// new run reads it: the same photographs, points, GPS/INS sets, system,
// camera path and sigma0, to the written digits; the navigation epochs are
// not in it; drifts come back as the same doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bloque_sintetico.h"
#include "ficheros_resultado.h"
#include "flujo_prueba.h"
#include "readlib.h"

namespace {

namespace fs = std::filesystem;
using namespace prueba;

struct Lectura {
  ListaCentros c{};
  ListaPuntos p{};
  ListaGrupos g{};
  char *pc = nullptr, *pp = nullptr, *pg = nullptr;
  uint32_t* ejes = nullptr;
  EntradaGrupoNAV* tabla = nullptr;
  float sigma = 0;
  uint32_t con_sistema = 0, marcas = 0;
  Sistema sistema{};
  char16_t* camara = nullptr;
  int32_t resultado = -1;
  char16_t mensaje[512] = {};
  explicit Lectura(const std::u16string& ruta) {
    readlib_set_globals(1, mensaje, 512);
    int32_t formato = 0;
    resultado = lee_ficheroapr_all(ruta.c_str(), &formato, nullptr, &c, &pc, nullptr, &p, &pp, nullptr, &g, &ejes,
                                   &tabla, &pg, &sigma, &con_sistema, &sistema, &camara, &marcas, nullptr, 0x3e,
                                   nullptr, nullptr, -1, -1, -1, -1, -1, -1);
  }
  ~Lectura() {
    for (void* b : {static_cast<void*>(c.datos), static_cast<void*>(p.datos), static_cast<void*>(g.datos),
                    static_cast<void*>(pc), static_cast<void*>(pp), static_cast<void*>(pg), static_cast<void*>(ejes),
                    static_cast<void*>(tabla), static_cast<void*>(camara)})
      bv_free(b);
  }
};

std::u16string escribe(const fs::path& p, const ContextoInforme& c) {
  std::u16string ruta = p.u16string();
  FlujoSalida s{};
  EXPECT_EQ(toopen_mixed(&s, ruta.c_str()), 0);
  escribe_valores_ajustados(&s, c);
  EXPECT_EQ(toclose_generic(&s), 0);
  return ruta;
}

TEST(ValoresAjustados, ReadBackAsTheApproximationsOfANewRun) {
  fs::path d = fs::temp_directory_path() / ("ajs_" + std::to_string(::getpid()));
  fs::create_directories(d);
  BloqueSintetico b;
  b.v.decimales_angulos = 6;
  b.v.n_componentes = 120;
  std::u16string camara = u"/datos/bloque ñ & <norte>/bloque_dif.int";
  b.c.ruta_camara_incremento = camara.c_str();
  // A drift so small that a fixed 7-decimal column would write it as 0.
  b.sets[0].deriva[2] = 3.25e-9;
  Lectura l(escribe(d / "bloque.ajs", b.c));
  ASSERT_EQ(l.resultado, 0);
  EXPECT_EQ(l.marcas, kMarcaCentros | kMarcaPuntos);
  // Photographs only, in name order; the epoch is not a centre of the new run.
  ASSERT_EQ(l.c.n, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const RegistroCentro& r = l.c.datos[i];
    const RegistroCentro& o = b.centros[b.orden_centros[i]];
    EXPECT_STREQ(l.pc + r.nombre.offset(), o.nombre.foto->nombre.nombre);
    EXPECT_NEAR(r.X, o.X, 5e-4);
    EXPECT_NEAR(r.Y, o.Y, 5e-4);
    EXPECT_NEAR(r.Z, o.Z, 5e-4);
    // Angles with 6 decimals of gon.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(r.R[k], o.R[k], 2e-8) << i << " " << k;
  }
  ASSERT_EQ(l.p.n, BloqueSintetico::kPuntos);
  for (uint32_t i = 0; i < l.p.n; ++i) {
    EXPECT_STREQ(l.pp + l.p.datos[i].nombre.offset(), b.puntos[i].nombre.nombre);
    EXPECT_NEAR(l.p.datos[i].X, b.puntos[i].X, 5e-4);
    EXPECT_NEAR(l.p.datos[i].Z, b.puntos[i].Z, 5e-4);
  }
  // The set: its parameters, the drifts bit for bit (the angle drift through the unit).
  ASSERT_EQ(l.g.n, 1u);
  const GrupoNAV& g = l.g.datos[0];
  const GrupoNAV& o = b.sets[0];
  EXPECT_EQ(g.tipo_gps, 2);
  EXPECT_EQ(g.tipo_ins, 2);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(g.antena[k], o.antena[k], 5e-4);
    EXPECT_NEAR(g.desplazamiento[k], o.desplazamiento[k], 5e-4);
    EXPECT_EQ(g.deriva[k], o.deriva[k]);
    // Through the unit: the run's decimal angle factor against the reader's exact gon.
    EXPECT_NEAR(g.deriva_ins[k], o.deriva_ins[k], 1e-11 * std::fabs(o.deriva_ins[k]));
  }
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(g.montaje[k], o.montaje[k], 2e-6);
  EXPECT_NEAR(g.t0, o.t0, 5e-5);
  // The system, sigma0 (run mode 3 takes it) and the camera path, UTF-8 intact.
  EXPECT_EQ(l.con_sistema, 1u);
  EXPECT_EQ(l.sistema.tipo, kSistemaUTM);
  EXPECT_EQ(l.sistema.zona, 30);
  EXPECT_EQ(l.sistema.a, 6378137.0);
  EXPECT_EQ(l.sigma, b.v.sigma0_final);
  ASSERT_NE(l.camara, nullptr);
  EXPECT_EQ(std::u16string(l.camara), camara);
  fs::remove_all(d);
}

TEST(ValoresAjustados, FreeDatumAndNoCameraReference) {
  BloqueSintetico b;
  // More unknowns than observation components (a free datum): vv is 0, not a wrapped count.
  b.v.n_componentes = 0;
  b.v.sin_referencia_camara = 1;
  b.c.ruta_camara_incremento = u"/x/b_dif.int";
  fs::path d = fs::temp_directory_path() / ("ajs2_" + std::to_string(::getpid()));
  fs::create_directories(d);
  escribe(d / "b.ajs", b.c);
  std::ifstream in(d / "b.ajs");
  std::string t((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(t.find("       tipo 2\n       vv 0.000\n       sigma 1.0731"), std::string::npos) << t;
  EXPECT_EQ(t.find("camara"), std::string::npos);
  EXPECT_NE(t.find("\n    -uni gon\n"), std::string::npos);
  // Every centre row ends in "   1".
  size_t k = t.find("-ccpp\n");
  ASSERT_NE(k, std::string::npos);
  std::istringstream filas(t.substr(k + 6, t.find("\n    -pp") - k - 6));
  std::string fila;
  int n = 0;
  while (std::getline(filas, fila))
    if (!fila.empty()) {
      EXPECT_EQ(fila.substr(fila.size() - 4), "   1") << fila;
      ++n;
    }
  EXPECT_EQ(n, 3);
  fs::remove_all(d);
}

TEST(ValoresAjustados, GpsInsBlockAsTheReaderReadsIt) {
  BloqueSintetico b;
  b.sets[0].t0 = 1000;
  GrupoNAV sets[2] = {b.sets[0], b.sets[0]};
  sets[1].tipo_ins = 0;
  sets[1].tipo_gps = 1;
  sets[1].longitud_camino = 1;
  const uint32_t obs_gps[2] = {3, 2}, obs_ins[2] = {3, 2}, grupo_gps[2] = {0, 1}, grupo_ins[2] = {0, 1};
  const uint32_t total_gps[2] = {3, 5}, total_ins[2] = {3, 2}, offset_j[2] = {0, 1}, fines[2] = {3, 5};
  const uint8_t giro[2][4] = {{1, 0, 0, 1}, {255, 0, 0, 255}};
  ObservacionGPS obs[5] = {b.gps[0], b.gps[1], b.gps[2], b.gps[0], b.gps[1]};
  std::string largo = "F0123456789AB";
  obs[3].nombre.nombre = largo.c_str();
  FlujoMemoria s;
  escribe_gruposgi(&s, sets, 2, obs_gps, obs_ins, grupo_gps, grupo_ins, total_gps, total_ins, giro, offset_j, fines,
                   obs, 3, 63.6619772368);
  std::string t = s.texto();
  // Names of 3 characters: "    f " in width 12; 13 characters: in width 6.
  EXPECT_EQ(t.substr(0, 14 + 12 + 3), "    -gruposgi\n          f F01");
  EXPECT_NE(t.find("\n    f F0123456789AB"), std::string::npos);
  // The first set is its group's whole: no grupogps; the second shares its group.
  EXPECT_EQ(t.find("    grupogps"), t.find("\n    f F0123456789AB") + 20);
  EXPECT_EQ(t.find("grupoins"), std::string::npos);
  EXPECT_NE(t.find("    gpsoffsetJ "), std::string::npos);
  EXPECT_NE(t.find("    situacion -00-"), std::string::npos);
  EXPECT_NE(t.find("    param 0    t0     1000.0000"), std::string::npos) << t;
}

}  // namespace
