// Graphics and configurations the tests of the graphic libraries share, and
// helpers to compare them and to work in a scratch folder.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gra_formato.h"
#include "plotconfig.h"

namespace prueba {

// Gives tests a graphic and a configuration with known contents, deep comparisons for both, and
// ways to put files on disk and read them back. A test builds its data, saves it under a path from
// the scratch folder, loads it and compares; the comparisons return a bool and leave the assertion
// to the caller. The caller owns what the builders return and ends with gra_libera or
// free_Plotconfig. Text is widened byte by byte, which is right for ASCII only.
inline std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A scratch folder removed at the end of the test.
struct Carpeta {
  std::filesystem::path ruta;
  Carpeta() {
    // mkdtemp writes the final name over the six X, so this has to be a writable array.
    char plantilla[] = "/tmp/belvane_grafico_XXXXXX";
    ruta = ::mkdtemp(plantilla);
  }
  ~Carpeta() { std::filesystem::remove_all(ruta); }
  std::u16string de(const std::string& nombre) const { return u16((ruta / nombre).string()); }
  std::string s(const std::string& nombre) const { return (ruta / nombre).string(); }
  // Files in the folder (to see that no temporary was left behind).
  size_t ficheros() const {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(ruta)) n += e.is_regular_file();
    return n;
  }
};

// Writes beyond `bytes` fail (EFBIG) while it lives: a disk that fills up.
struct LimiteFichero {
  rlimit antes{};
  explicit LimiteFichero(rlim_t bytes) {
    // By default SIGXFSZ ends the process; ignored, the write that passes the limit returns an
    // error the code under test can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &antes);
    rlimit l = antes;
    // Only the soft limit drops: with the hard one untouched, the destructor can raise it again
    // without privileges. It binds the whole process, not one file.
    l.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &l);
  }
  ~LimiteFichero() { setrlimit(RLIMIT_FSIZE, &antes); }
};

inline std::string lee_todo(const std::string& ruta) {
  std::string s;
  FILE* f = std::fopen(ruta.c_str(), "rb");
  if (f == nullptr) return s;
  char b[65536];
  size_t k;
  while ((k = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, k);
  std::fclose(f);
  return s;
}

inline void escribe_todo(const std::string& ruta, const std::string& datos) {
  FILE* f = std::fopen(ruta.c_str(), "wb");
  std::fwrite(datos.data(), 1, datos.size(), f);
  std::fclose(f);
}

// A configuration with two meanings, both sets and texts that need escapes.
inline ConfiguracionGrafico configuracion_rica() {
  ConfiguracionGrafico c{};
  // Comes first because the lines below write through c.datos.
  nueva_configuracion(&c, u"Azul \"oscuro\" \\ 2\u00f1\U0001F600");
  conjunto_inserta(&c.datos->ocultos, 3);
  conjunto_inserta(&c.datos->ocultos, 0);
  conjunto_inserta(&c.datos->rotulados, 1);
  c.datos->color_fondo = 0xFF102030u;
  Significado s{};
  s.clave = 1u << 12;
  s.campos = kCamposTodos;
  s.etiqueta[0] = const_cast<char16_t*>(u"Puntos de enlace # no es comentario");
  s.etiqueta[1] = const_cast<char16_t*>(u"Tie\tpoints\nline two");
  s.estilo = EstiloElemento{0x80FF2010u, kSimboloCirculo, 1.5f, 9.25f, 12.0f, 2500.0f, 0.1f, 0};
  pon_significado(c.datos, &s);
  Significado e{};
  // By the kinds of the block adjustment, 0x2000 with check bits 1 and 2: a check point in X and
  // Y. Two style fields are flagged, to cover a partly filled meaning beside the full style above.
  e.clave = 0x2003;
  e.campos = kCampoColor | kCampoSimbolo;
  e.etiqueta[2] = const_cast<char16_t*>(u"Punti di controllo \u00e8");
  e.estilo.color = 0xFF00FF00u;
  e.estilo.simbolo = kSimboloTriangulo;
  pon_significado(c.datos, &e);
  return c;
}

inline bool textos_iguales(const char16_t* a, const char16_t* b) {
  // Null equals only null: a missing label and an empty one differ.
  if (a == nullptr || b == nullptr) return a == b;
  return std::u16string(a) == std::u16string(b);
}

inline bool conjuntos_iguales(const ConjuntoTipos& a, const ConjuntoTipos& b) {
  // Keys are compared in stored order, four bytes each. The test of n keeps memcmp away from the
  // null array an empty set can have.
  return a.n == b.n && (a.n == 0 || std::memcmp(a.claves, b.claves, a.n * 4) == 0);
}

// Deep equality of two configurations (name, colours, sets, meanings).
inline bool configuraciones_iguales(const ConfiguracionGrafico& a, const ConfiguracionGrafico& b) {
  if (!textos_iguales(a.nombre, b.nombre)) return false;
  const DatosConfiguracion& x = *a.datos;
  const DatosConfiguracion& y = *b.datos;
  if (x.color_fondo != y.color_fondo || x.color_seleccion != y.color_seleccion || x.color_candidato != y.color_candidato)
    return false;
  if (!conjuntos_iguales(x.ocultos, y.ocultos) || !conjuntos_iguales(x.rotulados, y.rotulados)) return false;
  if (x.n_significados != y.n_significados) return false;
  for (uint32_t i = 0; i < x.n_significados; ++i) {
    const Significado& s = x.significados[i];
    const Significado& t = y.significados[i];
    if (s.clave != t.clave || s.campos != t.campos) return false;
    for (int k = 0; k < 3; ++k)
      if (!textos_iguales(s.etiqueta[k], t.etiqueta[k])) return false;
    // The masks are equal by now, so testing s is enough. A value whose bit is clear is ignored
    // even if it differs. Floats are compared exactly: 0.1f has to come back as the same float.
    auto campo = [&](uint32_t bit) { return (s.campos & bit) != 0; };
    if (campo(kCampoColor) && s.estilo.color != t.estilo.color) return false;
    if (campo(kCampoSimbolo) && s.estilo.simbolo != t.estilo.simbolo) return false;
    if (campo(kCampoGrosor) && s.estilo.grosor != t.estilo.grosor) return false;
    if (campo(kCampoTamano) && s.estilo.tamano != t.estilo.tamano) return false;
    if (campo(kCampoTexto) && s.estilo.alto_texto != t.estilo.alto_texto) return false;
    if (campo(kCampoVector) && s.estilo.factor_vector != t.estilo.factor_vector) return false;
    if (campo(kCampoElipse) && s.estilo.factor_elipse != t.estilo.factor_elipse) return false;
  }
  return true;
}

// A graphic with every geometry, names and a system: ids 0..5.
inline strGra_Graficoenmemoria* grafico_variado() {
  // Zeroed because graficos_iguales compares the whole struct bytewise, including what follows the
  // text in elipsoide.
  Sistema s{};
  std::strcpy(s.elipsoide, "GRS 80");
  s.tipo = kSistemaUTM;
  s.zona = 30;
  s.X0 = 500000.25;
  s.Y0 = 4100000.5;
  strGra_Graficoenmemoria* g = gra_nuevo(4, &s, 0, 0);
  const double p[] = {512300.123456789, 4123400.987654321, 312.5};
  gra_anade_elemento(g, 0x1000, kGraFormaPunto, "101", 1, p, nullptr);
  const double c[] = {512000, 4123000, 1500, 511900, 4122900, 300, 512100, 4122900, 301, 512100, 4123100, 302,
                      511900, 4123100, 303};
  gra_anade_elemento(g, 0, kGraFormaContorno, "foto_\u00f1", 5, c, nullptr);
  const float r[] = {0.012f, -0.004f, 0.03f};
  gra_anade_elemento(g, 0x4002, kGraFormaResiduo, "A1", 1, p, r);
  const double l[] = {511000, 4122000, 0, 511500, 4122000, 0, 512000, 4122100, 0};
  const float lv[] = {0.001f, 0.002f, -0.001f, 0.0f, 0.5f, -0.25f};
  gra_anade_elemento(g, 0x3000, kGraFormaLinea, nullptr, 3, l, lv);
  const float e[] = {0.0004f, 0.0001f, 0.0009f, 0.00002f, -0.00003f, 0.0016f};
  gra_anade_elemento(g, 0x3002, kGraFormaElipsoide, "101", 1, p, e);
  // -0.0 == 0.0 is true, yet their sign bits differ, so the bytewise comparison notices a lost
  // sign.
  const double q[] = {-0.0, 1e-300, -1e300};
  gra_anade_elemento(g, 0x2017, kGraFormaPunto, "Z", 1, q, nullptr);
  return g;
}

// Bitwise equality of the elements, points, vectors and names of two graphics.
inline bool graficos_iguales(const strGra_Graficoenmemoria& a, const strGra_Graficoenmemoria& b) {
  if (a.n_elementos != b.n_elementos || a.n_puntos != b.n_puntos || a.n_vectores != b.n_vectores) return false;
  if (a.decimales != b.decimales || a.tiene_sistema != b.tiene_sistema) return false;
  if (a.tiene_sistema && std::memcmp(&a.sistema, &b.sistema, sizeof(Sistema)) != 0) return false;
  for (uint64_t i = 0; i < a.n_elementos; ++i) {
    const GraElemento& x = a.elementos[i];
    const GraElemento& y = b.elementos[i];
    // punto and vector are positions in each graphic's own arrays, so equal data laid out
    // differently doesn't pass; names are compared as text.
    if (x.tipo != y.tipo || x.forma != y.forma || x.n != y.n || x.punto != y.punto || x.vector != y.vector) return false;
    const char* nx = gra_nombre(&a, i);
    const char* ny = gra_nombre(&b, i);
    if ((nx == nullptr) != (ny == nullptr) || (nx != nullptr && std::strcmp(nx, ny) != 0)) return false;
  }
  // 24 bytes are a point's three doubles, 4 are one float. Embedded configurations aren't
  // compared.
  return std::memcmp(a.puntos, b.puntos, a.n_puntos * 24) == 0 &&
         std::memcmp(a.vectores, b.vectores, a.n_vectores * 4) == 0;
}

}  // namespace prueba
