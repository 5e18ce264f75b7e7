// The result-file stage: output names from the photographs path (the dot of
// a folder never counts), the exchange folders, and the outcome of every
// report file: a folder in place of a report and a full device give a
// non-zero word, the other files are still written, and the run ends with
// 101 and message 32. No output overwrites an input; no half file stays.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "BVcrt.h"
#include "calibrep.h"
#include "distorsion.h"
#include "flujo_prueba.h"
#include "bloque_sintetico.h"
#include "ejecucion.h"
#include "mensajes_ajuste.h"
#include "resultados/etapa_resultados.h"
#include "resultados/nombres_salida.h"
#include "salidas.h"

using namespace blockadj;
namespace fs = std::filesystem;

namespace {

std::u16string u16(const std::string& s) {
  std::u16string r;
  for (unsigned char c : s) r.push_back(c);  // the test paths are ASCII
  return r;
}
std::string u8(const char16_t* s) {
  std::string r;
  for (; *s; ++s) r.push_back(static_cast<char>(*s));
  return r;
}

// A run state with its memory list and the names of `ruta`.
struct Ejecucion {
  EstadoAjuste& e = estado_modulo();
  std::u16string ruta;
  explicit Ejecucion(const std::string& fotogramas) : ruta(u16(fotogramas)) {
    e = EstadoAjuste{};
    e.memoria = get_new_plist();
    e.argumentos.fotogramas = ruta.c_str();
    EXPECT_TRUE(deriva_nombres(e, ruta.c_str()));
  }
  ~Ejecucion() {
    if (e.memoria != kListaNinguna) free_plist(e.memoria);
    e.memoria = kListaNinguna;
  }
};

TEST(NombresSalida, StemAndSuffixes) {
  const struct { const char* fotogramas; const char* inf; const char* dif; const char* trabajo; } casos[] = {
      {"/work/block.txt", "/work/block.inf", "/work/block_dif.int", "block"},
      {"/work/block.data", "/work/block.data.inf", "/work/block.data_dif.int", "block.data"},
      {"/work.v2/block", "/work.v2/block.inf", "/work.v2/block_dif.int", "block"},
      {"c:\\work\\block.txt", "c:\\work\\block.inf", "c:\\work\\block_dif.int", "block"},
      {"block.fot", "block.inf", "block_dif.int", "block"},
      {"/a.b/c.d/.fot", "/a.b/c.d/.inf", "/a.b/c.d/_dif.int", ""},
  };
  for (const auto& c : casos) {
    Ejecucion x(c.fotogramas);
    NombresSalida n;
    ASSERT_TRUE(prepara_nombres_salida(x.e, &n));
    EXPECT_EQ(u8(ruta_resultado(n, u".inf")), c.inf) << c.fotogramas;
    EXPECT_EQ(u8(ruta_resultado(n, u"_dif.int")), c.dif) << c.fotogramas;
    // A suffix longer than the longest the run writes is cut, never written past the buffer.
    EXPECT_EQ(u8(ruta_resultado(n, u"_0123456789abcdefghij")).size(), std::string(c.inf).size() - 4 + kSufijoMaximo);
    char16_t t[64];
    nombre_trabajo(n, t, 64);
    EXPECT_EQ(u8(t), c.trabajo);
  }
}

TEST(NombresSalida, ExchangeFolders) {
  fs::path raiz = fs::temp_directory_path() / ("carpetas_" + std::to_string(::getpid()));
  fs::create_directories(raiz / "fotos");
  std::u16string fotos = u16((raiz / "fotos").string() + "/");
  char16_t out[kBvRutaMax];
  const struct { const char16_t* texto; std::string esperado; } casos[] = {
      {nullptr, (raiz / "fotos").string() + "/"},
      {u"", (raiz / "fotos").string() + "/"},
      {u"./", (raiz / "fotos").string() + "/"},
      {u".\\", (raiz / "fotos").string() + "/"},
      {u"../", raiz.string() + "/"},
      {u"..\\", raiz.string() + "/"},
      {u"pares/vexo", (raiz / "fotos" / "pares" / "vexo").string() + "/"},  // missing levels created
  };
  for (const auto& c : casos) {
    ASSERT_EQ(resuelve_carpeta_salida(c.texto, fotos.c_str(), out, kBvRutaMax), 0);
    EXPECT_EQ(u8(out), c.esperado);
    EXPECT_TRUE(fs::is_directory(u8(out)));
  }
  // A record name cannot leave its folder; a path that does not fit is refused.
  char16_t f[64];
  EXPECT_EQ(ruta_en_carpeta(u"/d/", "F01", u".f", f, 64), 0);
  EXPECT_EQ(u8(f), "/d/F01.f");
  for (const char* malo : {"../F01", "a/b", "a\\b", "..", ".", ""}) {
    EXPECT_EQ(ruta_en_carpeta(u"/d/", malo, u".f", f, 64), 1) << malo;
    EXPECT_EQ(f[0], 0);
  }
  EXPECT_EQ(ruta_en_carpeta(u"/d/", "a_very_long_photograph_name_indeed", u".f", f, 16), 2);
  fs::remove_all(raiz);
}

struct Carpeta {
  fs::path p = fs::temp_directory_path() / ("etapa_" + std::to_string(::getpid()));
  Carpeta() {
    fs::remove_all(p);
    fs::create_directories(p);
  }
  ~Carpeta() { fs::remove_all(p); }
};

// Writes the reports of the synthetic block through the stage's table.
void escribe(Ejecucion& x, prueba::BloqueSintetico& b) {
  x.e.argumentos.salida = &b.salida;
  x.e.idioma = b.c.idioma;
  ASSERT_TRUE(escribe_ficheros_informe(x.e, b.c));
}

TEST(EtapaResultados, EveryReportWrittenAndTheTexLanguageSet) {
  Carpeta d;
  Ejecucion x((d.p / "bloque.fot").string());
  prueba::BloqueSintetico b(2);
  escribe(x, b);
  for (const char* ext : {".inf", ".html", ".std"}) EXPECT_GT(fs::file_size(d.p / (std::string("bloque") + ext)), 1000u);
  for (int w = 3; w <= 35; ++w) EXPECT_EQ(x.e.registro.palabras[w], 0u) << w;
  EXPECT_EQ(b.salida.idioma_tex, 2);
}

TEST(EtapaResultados, AFolderInPlaceAndAFullDeviceGive101WithTheOtherFilesWritten) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Carpeta d;
  fs::create_directory(d.p / "bloque.inf");                  // a folder where the text report goes
  // A full device under the HTML report: the file written beside its name goes there.
  fs::create_symlink("/dev/full", d.p / ("bloque.html." + std::to_string(::getpid()) + ".tmp"));
  Ejecucion x((d.p / "bloque.fot").string());
  prueba::BloqueSintetico b(1);
  char16_t mensaje[kCapacidadMensaje];
  x.e.argumentos.mensaje = mensaje;
  x.e.idioma = 1;
  escribe(x, b);
  EXPECT_NE(x.e.registro.palabras[3 + 16], 0u);
  EXPECT_EQ(x.e.registro.palabras[3 + 17], static_cast<uint32_t>(kFlujoDiscoLleno));
  EXPECT_EQ(x.e.registro.palabras[3 + 3], 0u);
  EXPECT_GT(fs::file_size(d.p / "bloque.std"), 1000u);
  EXPECT_TRUE(fs::is_directory(d.p / "bloque.inf"));
  EXPECT_FALSE(fs::exists(d.p / "bloque.html"));  // no half file, and the temporary is gone
  EXPECT_FALSE(fs::is_symlink(d.p / ("bloque.html." + std::to_string(::getpid()) + ".tmp")));
  x.e.mensajes = tabla_mensajes(1);
  EXPECT_EQ(termina_bien(x.e), kAjusteConErroresSalida);
  x.e.memoria = kListaNinguna;  // released by termina_bien
  EXPECT_EQ(std::u16string(mensaje), std::u16string(blockadj::mensaje(1, 32)));
}

TEST(EtapaResultados, NoReportOverwritesAnInputAndNoHalfFileStays) {
  Carpeta d;
  // The photographs file is itself called bloque.inf: its text report would be that file.
  std::ofstream(d.p / "bloque.inf") << "photographs\n";
  Ejecucion x((d.p / "bloque.inf").string());
  prueba::BloqueSintetico b(0);
  escribe(x, b);
  std::ifstream f(d.p / "bloque.inf");
  std::string linea;
  std::getline(f, linea);
  EXPECT_EQ(linea, "photographs");
  EXPECT_EQ(x.e.registro.palabras[3 + 16], static_cast<uint32_t>(kFlujoEscrituraProhibida));
  EXPECT_TRUE(fs::exists(d.p / "bloque.html"));
}

TEST(EtapaResultados, AReportWhoseWriteFailsIsRemoved) {
  // Files may not grow beyond 512 bytes: every report fails part-way (EFBIG).
  Carpeta d;
  Ejecucion x((d.p / "bloque.fot").string());
  prueba::BloqueSintetico b(0);
  rlimit antes{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  auto senal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limite = antes;
  limite.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  escribe(x, b);
  ::setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, senal);
  for (int w : {3 + 16, 3 + 17, 3 + 3}) EXPECT_NE(x.e.registro.palabras[w], 0u) << w;
  for (const char* ext : {".inf", ".html", ".std"}) EXPECT_FALSE(fs::exists(d.p / (std::string("bloque") + ext))) << ext;
}

TEST(EtapaResultados, IncrementCameraFromTheAdjustedValues) {
  // Unknowns in order: f, xp (yp is not one), radial terms 2 and 4, general a term 1.
  Ejecucion x("/tmp/bloque.fot");
  prueba::BloqueSintetico b;
  OpcionesAutocalibracion o{};
  o.focal = 1;
  o.punto_principal_x = 1;
  o.radio = 57.5f;
  o.tipo_radial = 1;
  o.forma_general = 2;
  o.mascaras[0] = 0b1010;
  o.mascaras[2] = 0b1;
  const float valores[5] = {0.0123f, -0.0041f, -2.5e-5f, 3.0e-7f, 1.5e-6f};
  x.e.argumentos.opciones_autocal = &o;
  x.e.informe = b.v;
  x.e.informe.n_parametros_autocal = 5;
  x.e.informe.correcciones_autocal = valores;
  Camara c;
  ASSERT_TRUE(construye_camara_incremento(x.e, &c));
  EXPECT_EQ(c.marcas, kCamaraArea | kCamaraPuntoAjustado | 0x08u | 0x20u);
  EXPECT_EQ(c.c, 153.124);
  EXPECT_FLOAT_EQ(static_cast<float>(c.xp), -0.0041f);
  EXPECT_EQ(c.yp, 0.0);
  EXPECT_EQ(c.autocalibracion.radio, 57.5f);
  EXPECT_EQ(c.autocalibracion.tipo_radial, 1);
  EXPECT_EQ(c.autocalibracion.mascaras[0], 0b1010u);
  ASSERT_NE(c.terminos[0], nullptr);
  ASSERT_NE(c.terminos[2], nullptr);
  EXPECT_EQ(c.terminos[1], nullptr);
  EXPECT_EQ(c.terminos[0][1], -2.5e-5f);
  EXPECT_EQ(c.terminos[0][3], 3.0e-7f);
  EXPECT_EQ(c.terminos[0][0], 0.0f);
  EXPECT_EQ(c.terminos[2][0], 1.5e-6f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.area[i].valor, b.v.ventana_fotocoordenadas[i]);
  EXPECT_EQ(c.area[4].clave, 0u);
  // The camera layer leaves a self-calibration model alone.
  const double p[2] = {30, 20};
  CorreccionDistorsion d = calcula_distorsion(p, &c);
  EXPECT_EQ(d.dx, 0.0f);
  EXPECT_EQ(d.dy, 0.0f);
  // The distortion section lists the terms from the first distortion unknown on.
  prueba::FlujoMemoria s;
  escribe_todo_dist(&s, 1, &c, 1.0f, nullptr, 5, 2, 0, u"mm", 4);
  std::string t = s.texto();
  EXPECT_NE(t.find("radial  2  -0.00002500"), std::string::npos) << t;
  EXPECT_NE(t.find("radial  4    3.000e-07"), std::string::npos) << t;
  EXPECT_NE(t.find("general a  1    1.500e-06"), std::string::npos) << t;
  // Without self-calibration values: no camera.
  x.e.informe.n_parametros_autocal = 0;
  ASSERT_TRUE(construye_camara_incremento(x.e, &c));
  EXPECT_EQ(c.marcas, 0u);
}

TEST(EtapaResultados, FinalCameraDecimals) {
  const struct { float sigma; bool fichero; uint32_t esperado; } casos[] = {
      {0.003f, true, 4},  {-0.4f, true, 2}, {100.0f, true, 0}, {1e-30f, true, 15},
      {0.0f, true, 5},    {NAN, true, 5},   {0.003f, false, 5},
  };
  for (const auto& c : casos) EXPECT_EQ(decimales_camara_final(c.sigma, c.fichero, 5), c.esperado) << c.sigma;
}

TEST(EtapaResultados, CameraFilesReadBackToTheSameCamera) {
  Carpeta d;
  Ejecucion x((d.p / "bloque.fot").string());
  prueba::BloqueSintetico b;
  OpcionesAutocalibracion o{};
  o.focal = 1;
  o.punto_principal_x = o.punto_principal_y = 1;
  o.radio = 57.5f;
  o.tipo_radial = 1;
  o.mascaras[0] = 0b110;
  const float valores[5] = {0.0123f, -0.0041f, 0.0027f, -2.5e-5f, 3.0e-7f};
  SigmasApriori sigmas{0.003f, 0, 0, 0, 0, 0, 0};
  b.salida.ficheros |= (1u << 24) | (1u << 25) | (1u << 27) | (1u << 28) | (1u << 29);
  x.e.argumentos.opciones_autocal = &o;
  x.e.argumentos.salida = &b.salida;
  x.e.argumentos.sigmas = &sigmas;
  x.e.informe = b.v;
  x.e.informe.n_parametros_autocal = 5;
  x.e.informe.correcciones_autocal = valores;
  Camara inc, fin;
  ASSERT_TRUE(construye_camara_incremento(x.e, &inc));
  // Without a camera file: _ajs.int is the increment camera itself.
  ASSERT_TRUE(escribe_camaras(x.e, inc, &fin));
  for (int w : {35, 27, 28, 30, 31, 32}) EXPECT_EQ(x.e.registro.palabras[w], 0u) << w;
  // A radial basis in r^2 has a compact form: the three compact files and the calibration source exist.
  for (const char* f : {"bloque_int.tex", "bloque_int.ini", "bloque_int.cmr", "bloque_int.cam"})
    EXPECT_TRUE(fs::exists(d.p / f)) << f;
  for (const char* f : {"bloque_dif.int", "bloque_ajs.int"}) {
    std::u16string ruta = u16((d.p / f).string());
    Camara leida{};
    char16_t buffer[kCapacidadMensaje] = {};
    ASSERT_EQ(lee_ficheroint_bfpp(ruta.c_str(), kTipoCamaraTexto, &leida, 1, 0, buffer, 1), 0) << f;
    EXPECT_EQ(leida.marcas, inc.marcas);
    EXPECT_NEAR(leida.c, inc.c, 0.5e-3);
    EXPECT_NEAR(leida.xp, inc.xp, 0.5e-3);
    EXPECT_NEAR(leida.yp, inc.yp, 0.5e-3);
    EXPECT_EQ(leida.autocalibracion.mascaras[0], 0b110u);
    EXPECT_EQ(leida.terminos[0][1], -2.5e-5f);
    EXPECT_EQ(leida.terminos[0][2], 3.0e-7f);
    bv_free(leida.area);
    for (float* t : leida.terminos) bv_free(t);
  }
  // With a camera file in use: the final camera combines both (pp moved by the increments).
  x.e.modelo.bloque.calibracionUtil = 1;
  x.e.camara.camara.c = 153.0;
  x.e.camara.camara.xp = 0.01;
  x.e.camara.camara.marcas = 0;
  ASSERT_TRUE(escribe_camaras(x.e, inc, &fin));
  EXPECT_DOUBLE_EQ(fin.xp, 0.01 + inc.xp);
  EXPECT_EQ(fin.c, inc.c);
  EXPECT_EQ(fin.autocalibracion.tipo_radial, 1);
  // A folder where the increment camera goes: its word, and only its word.
  fs::remove(d.p / "bloque_dif.int");
  fs::create_directory(d.p / "bloque_dif.int");
  RegistroEjecucion antes = x.e.registro;
  char16_t mensaje[kCapacidadMensaje] = {};
  x.e.argumentos.mensaje = mensaje;
  ASSERT_TRUE(escribe_camaras(x.e, inc, &fin));
  EXPECT_NE(x.e.registro.palabras[35], 0u);
  EXPECT_EQ(x.e.registro.palabras[27], antes.palabras[27]);
}

TEST(EtapaResultados, ReportStatisticsOfTheStage) {
  // The high-residual list: points by their largest |normalised| x or y, those
  // at or above 3.08 first (a value of exactly 3.08 included), count after them.
  Ejecucion x("/tmp/bloque.fot");
  prueba::BloqueSintetico b;
  OpcionesSalida o = b.salida;
  o.contenido_informe = kInfElevados | kInfNivelesZonas;
  x.e.argumentos.salida = &o;
  x.e.informe = b.v;
  x.e.informe.maximo_residuo_norm = nullptr;
  x.e.informe.lista_elevados = nullptr;
  x.e.informe.con_zonas = 0;
  x.e.informe.precisiones_medianas = PrecisionesMedianas{};
  ASSERT_TRUE(prepara_estadisticas_informe(x.e));
  const ValoresInforme& v = x.e.informe;
  uint32_t n = v.n_puntos_ajustados;
  ASSERT_NE(v.lista_elevados, nullptr);
  uint32_t altos = v.lista_elevados[n];
  // Independently: every point's largest value from the observation table.
  std::vector<float> maximo(n, 0.0f);
  for (uint32_t k = 0; k < v.n_obs_imagen; ++k) {
    uint32_t p = v.observaciones_imagen[k].punto;
    maximo[p] = std::max({maximo[p], std::fabs(v.residuos_fotos_norm[2 * k]), std::fabs(v.residuos_fotos_norm[2 * k + 1])});
  }
  uint32_t esperados = 0;
  for (float m : maximo) esperados += m >= 3.08f;
  EXPECT_EQ(altos, esperados);
  EXPECT_EQ(maximo[2], 3.08f);  // A1 carries the threshold exactly
  for (uint32_t i = 0; i < altos; ++i) {
    EXPECT_GE(maximo[v.lista_elevados[i]], 3.08f);
    if (i) {
      EXPECT_GE(maximo[v.lista_elevados[i - 1]], maximo[v.lista_elevados[i]]);
    }
  }
  EXPECT_EQ(v.con_zonas, 1u);
  // The median precisions are those of the fixture's own call.
  EXPECT_EQ(v.precisiones_medianas.enlace_n, b.v.precisiones_medianas.enlace_n);
  EXPECT_EQ(v.precisiones_medianas.dos_planimetrico, b.v.precisiones_medianas.dos_planimetrico);
}

TEST(EtapaResultados, PixelSizeFromTheCameraRelation) {
  Ejecucion x("/tmp/bloque.fot");
  vincula_valores_modelo(x.e);
  EXPECT_EQ(x.e.informe.tamano_pixel, 1.0f);  // no camera relation: 1
  x.e.informe = ValoresInforme{};
  x.e.camara.camara.marcas = kCamaraMedida;
  x.e.camara.unidad_medida = 0.009f;
  vincula_valores_modelo(x.e);
  EXPECT_EQ(x.e.informe.tamano_pixel, 0.009f);
}

}  // namespace
