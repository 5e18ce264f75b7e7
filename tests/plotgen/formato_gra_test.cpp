// The .gra module: a written graphic reads back to the same elements, the
// block adjustment's element lists come back in order, and every broken file
// gets its result code (never a crash, never a large allocation on a lie).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BVcrt.h"
#include "graficos_prueba.h"
#include "plotgen.h"

namespace {

using prueba::Carpeta;

// Owns the block that gra_escribe_memoria hands out through b and n, and gives it back with
// bv_free. Keep one object per block: a copy would share the pointer and free it a second time.
struct Bytes {
  uint8_t* b = nullptr;
  size_t n = 0;
  ~Bytes() { bv_free(b); }
  // The length comes from n, so zero bytes inside the binary graphic do not cut the string short.
  std::string s() const { return std::string(reinterpret_cast<const char*>(b), n); }
};

// Feeds the bytes of a string to the memory reader and returns its result code. Without g the
// graphic read is released here; with g the caller takes ownership, and gets whatever the reader
// left in x, which starts as null.
int lee_texto(const std::string& s, strGra_Graficoenmemoria** g = nullptr) {
  strGra_Graficoenmemoria* x = nullptr;
  int r = gra_lee_memoria(reinterpret_cast<const uint8_t*>(s.data()), s.size(), &x);
  if (g != nullptr)
    *g = x;
  else
    gra_libera(x);
  return r;
}

// Goes through the file, back into memory, out to a second file and out to a memory block. Fields
// are compared first, then bytes, so a loss that the field comparison overlooks can still show up
// as a difference between the outputs.
TEST(FormatoGra, IdaYVueltaDeCadaGeometria) {
  strGra_Graficoenmemoria* g = prueba::grafico_variado();
  ConfiguracionGrafico c = prueba::configuracion_rica();
  ASSERT_EQ(gra_anade_configuracion(g, &c), 0);
  Carpeta d;
  ASSERT_EQ(gra_escribe(d.de("a.gra").c_str(), g), 0);
  strGra_Graficoenmemoria* h = nullptr;
  ASSERT_EQ(gra_lee(d.de("a.gra").c_str(), &h), 0);
  EXPECT_TRUE(prueba::graficos_iguales(*g, *h));
  ASSERT_EQ(h->n_configuraciones, 1u);
  EXPECT_TRUE(prueba::configuraciones_iguales(c, h->configuraciones[0]));
  EXPECT_EQ(h->configuraciones[0].origen, kOrigenGrafico);
  EXPECT_EQ(h->minimo[2], -1e300);
  EXPECT_EQ(h->maximo[1], 4123400.987654321);
  // Looks at X of the last point. -0 == 0 holds for doubles, so an equality check would miss a
  // lost sign; signbit does not.
  EXPECT_TRUE(std::signbit(h->puntos[3 * (h->n_puntos - 1)]));  // -0 kept
  // Writing what was read gives the same bytes; memory and file forms agree.
  ASSERT_EQ(gra_escribe(d.de("b.gra").c_str(), h), 0);
  EXPECT_EQ(prueba::lee_todo(d.s("a.gra")), prueba::lee_todo(d.s("b.gra")));
  Bytes m;
  ASSERT_EQ(gra_escribe_memoria(h, &m.b, &m.n), 0);
  EXPECT_EQ(m.s(), prueba::lee_todo(d.s("a.gra")));
  // A graphic read can grow.
  const double p[] = {1, 2, 3};
  // Success returns the index of the new element, counted from 0: the graphic read has six
  // elements, so the next one is number 6.
  EXPECT_EQ(gra_anade_elemento(h, 0x1000, kGraFormaPunto, nullptr, 1, p, nullptr), 6);
  gra_libera(g);
  gra_libera(h);
  free_Plotconfig(&c);
  gra_libera(nullptr);
}

// Since success returns an index, the codes for bad elements come back negated, which keeps them
// apart from valid indices. Each call spoils one thing, so the code it returns can be tied to that
// cause.
TEST(FormatoGra, ElementosQueElConstructorRechaza) {
  strGra_Graficoenmemoria* g = gra_nuevo(3, nullptr, 0, 0);
  const double p[] = {1, 2, 3, 4, 5, 6};
  const double malo[] = {1, std::numeric_limits<double>::quiet_NaN(), 3};
  const float v[] = {1, 2, 3, 4, 5, 6};
  const float vmalo[] = {1, std::numeric_limits<float>::infinity(), 3};
  EXPECT_EQ(gra_anade_elemento(g, 0, 4, nullptr, 1, p, nullptr), -kGraTipoDesconocido);
  // p holds two full points, so this is refused for the count alone: a point element takes exactly
  // one.
  EXPECT_EQ(gra_anade_elemento(g, 0, kGraFormaPunto, nullptr, 2, p, nullptr), -kGraElementoErroneo);
  EXPECT_EQ(gra_anade_elemento(g, 0, kGraFormaPunto, nullptr, 1, malo, nullptr), -kGraElementoErroneo);
  EXPECT_EQ(gra_anade_elemento(g, 0, kGraFormaResiduo, nullptr, 1, p, vmalo), -kGraElementoErroneo);
  EXPECT_EQ(gra_anade_elemento(g, 0, kGraFormaResiduo, nullptr, 1, p, nullptr), -kGraElementoErroneo);
  EXPECT_EQ(gra_anade_elemento(g, 0, kGraFormaLinea, nullptr, 0, p, v), -kGraElementoErroneo);
  EXPECT_EQ(gra_anade_elemento(g, 0, kGraFormaPunto, "", 1, p, nullptr), -kGraElementoErroneo);
  EXPECT_EQ(gra_anade_elemento(g, 0, kGraFormaPunto, "a\tb", 1, p, nullptr), -kGraElementoErroneo);
  // 0xC3 opens a two-byte UTF-8 sequence and the string ends before its second byte, so the name
  // is not valid UTF-8.
  EXPECT_EQ(gra_anade_elemento(g, 0, kGraFormaPunto, "\xC3", 1, p, nullptr), -kGraElementoErroneo);
  EXPECT_EQ(gra_anade_elemento(g, 0, kGraFormaPunto, std::string(256, 'a').c_str(), 1, p, nullptr),
            -kGraElementoErroneo);
  // 255 bytes is the longest name accepted, against the 256 refused just above. Its index is 0,
  // which also shows that the ten refusals before it used up no element.
  EXPECT_EQ(gra_anade_elemento(g, 0, kGraFormaPunto, std::string(255, 'a').c_str(), 1, p, nullptr), 0);
  EXPECT_EQ(g->n_elementos, 1u);
  EXPECT_EQ(g->n_puntos, 1u);
  gra_libera(g);
}

// The lists of the block graphic and of the residual graphic, as the block
// adjustment hands them over.
TEST(FormatoGra, ListasDelAjusteVuelvenEnOrden) {
  const double huella[12 * 3] = {0,  0,  10, 1, 0, 10, 2, 0, 10, 3, 0, 10, 3, 1, 10, 3, 2, 10,
                                 3,  3,  10, 2, 3, 10, 1, 3, 10, 0, 3, 10, 0, 2, 10, 0, 1, 10};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first field of a record gives its geometry and comes back as forma; the second comes back
  // as tipo. A record with 0xFFFFFFFF in both ends the list.
  GraRegistroPunto puntos[4] = {{0, 0x1000, "101", 1.5, 2.5, 3.5},
                                {0, 0x2038, "102", 4, 5, 6},
                                {0, 0x1000, "perdido", nan, 0, 0},  // could not be converted: left out
                                {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0, 0, 0}};
  // The list is passed as one address and has no count, so the end mark must lie directly behind
  // the last record. Keep fin as the last member, and size the array to exactly the records it
  // holds.
  struct {
    GraRegistroContorno f[2];
    GraFinLista fin;
  } fotos = {{{2, 0, "foto1", 12, 0, 1.5, 1.5, 1000, huella}, {2, 0, nullptr, 12, 0, 2.5, 1.5, 1001, huella}},
             {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr}};
  struct {
    GraRegistroResiduo r[1];
    GraFinLista fin;
  } residuos = {{{3, 0x4002, "102", 4, 5, 6, {0.01f, std::numeric_limits<float>::quiet_NaN(), 0.03f}, 0}},
                {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr}};
  struct {
    GraRegistroElipsoide e[1];
    GraFinLista fin;
  } elipsoides = {{{7, 0x3000, "foto1", 1.5, 1.5, 1000, {1, 2, 3, 4, 5, 6}}}, {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr}};
  ConfiguracionGrafico c = prueba::configuracion_rica();
  // The entry with a null configuration ends this list; the two before it give the two
  // configurations expected in the file.
  GraAjusteLista ajustes[] = {{0, &c}, {0, &c}, {0, nullptr}};
  Sistema s{};
  s.tipo = kSistemaLambert;
  Carpeta d;
  ASSERT_EQ(Crea_fdibujo(d.de("bloque.gra").c_str(), 2, &s, ajustes, puntos, &fotos, &residuos, &elipsoides, nullptr),
            0);
  strGra_Graficoenmemoria* g = nullptr;
  ASSERT_EQ(gra_lee(d.de("bloque.gra").c_str(), &g), 0);
  ASSERT_EQ(g->n_elementos, 6u);
  EXPECT_EQ(g->decimales, 2);
  EXPECT_EQ(g->tiene_sistema, 1u);
  EXPECT_EQ(g->sistema.tipo, kSistemaLambert);
  EXPECT_EQ(g->n_configuraciones, 2u);
  // Expected elements follow the order of the list arguments: two points, two outlines, a residual
  // and an ellipsoid. The point with the NaN coordinate is missing, which makes six.
  const uint32_t tipos[] = {0x1000, 0x2038, 0, 0, 0x4002, 0x3000};
  const uint8_t formas[] = {0, 0, 2, 2, 3, 7};
  const char* nombres[] = {"101", "102", "foto1", nullptr, "102", "foto1"};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(g->elementos[i].tipo, tipos[i]) << i;
    EXPECT_EQ(g->elementos[i].forma, formas[i]) << i;
    const char* n = gra_nombre(g, i);
    // Both sides turn a missing name into "-", because building a std::string from a null pointer
    // is undefined.
    EXPECT_EQ(n == nullptr ? std::string("-") : n, nombres[i] == nullptr ? "-" : nombres[i]) << i;
  }
  // The outline: reference point, then the twelve corners.
  const GraElemento& f = g->elementos[2];
  // The record counts 12 corners, but its reference point is stored ahead of them as one more
  // point: 1 + 12 = 13.
  EXPECT_EQ(f.n, 13u);
  // punto counts points and puntos is a flat array of doubles, three per point: 3 * punto + 2 is Z
  // of the reference point, and the corners start at 3 * (punto + 1).
  EXPECT_EQ(g->puntos[3 * f.punto + 2], 1000.0);
  EXPECT_EQ(std::memcmp(g->puntos + 3 * (f.punto + 1), huella, sizeof huella), 0);
  const GraElemento& r = g->elementos[4];
  EXPECT_EQ(g->vectores[r.vector + 0], 0.01f);
  EXPECT_EQ(g->vectores[r.vector + 1], 0.0f);  // a non-finite component is written as 0
  EXPECT_EQ(g->puntos[3 * g->elementos[0].punto], 1.5);
  gra_libera(g);

  // The residual graphic: a frame and a distortion line with its vectors.
  const double marco[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  struct {
    GraRegistroContorno m;
    GraFinLista fin;
  } marcos = {{2, 0, nullptr, 4, 0, 0, 0, 0, marco}, {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr}};
  const double lp[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
  const GraVectorLinea lv[] = {{0.1f, 0.2f, 0}, {0.3f, 0.4f, 0}, {0.5f, 0.6f, 0}};
  struct {
    GraRegistroLinea l;
    GraFinLista fin;
  } lineas = {{5, 0x3000, nullptr, 3, lp, lv}, {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr}};
  ASSERT_EQ(Crea_fdibujo(d.de("r_res.gra").c_str(), -1, nullptr, nullptr, &marcos, nullptr, &lineas, nullptr, nullptr),
            0);
  ASSERT_EQ(gra_lee(d.de("r_res.gra").c_str(), &g), 0);
  ASSERT_EQ(g->n_elementos, 2u);
  EXPECT_EQ(g->tiene_sistema, 0u);
  EXPECT_EQ(g->elementos[0].n, 5u);
  EXPECT_EQ(g->elementos[1].n, 3u);
  const float esperados[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  // A line keeps two floats per point. The third member of each GraVectorLinea is left out, so
  // {0.1, 0.2, 0}, {0.3, 0.4, 0} is stored as 0.1, 0.2, 0.3, 0.4.
  EXPECT_EQ(std::memcmp(g->vectores + g->elementos[1].vector, esperados, sizeof esperados), 0);
  gra_libera(g);

  // A record of an unknown type: nothing is written.
  GraRegistroPunto raro[2] = {{9, 0, nullptr, 0, 0, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0, 0, 0}};
  // Here the code comes back as it is, not negated as in gra_anade_elemento, because Crea_fdibujo
  // has no index to return.
  EXPECT_EQ(Crea_fdibujo(d.de("raro.gra").c_str(), 2, nullptr, nullptr, raro, nullptr, nullptr, nullptr, nullptr),
            kGraTipoDesconocido);
  EXPECT_FALSE(std::filesystem::exists(d.ruta / "raro.gra"));
  free_Plotconfig(&c);
}

TEST(FormatoGra, FicherosRotosConSuCodigo) {
  strGra_Graficoenmemoria* g = prueba::grafico_variado();
  ConfiguracionGrafico c = prueba::configuracion_rica();
  gra_anade_configuracion(g, &c);
  Bytes m;
  ASSERT_EQ(gra_escribe_memoria(g, &m.b, &m.n), 0);
  const std::string bueno = m.s();
  // The undamaged bytes must read well first; otherwise the failures below would say nothing about
  // the damage done.
  ASSERT_EQ(lee_texto(bueno), 0);

  // Every truncation: not a graphic below the magic, malformed after it.
  for (size_t n = 0; n < bueno.size(); ++n) {
    int r = lee_texto(bueno.substr(0, n));
    ASSERT_EQ(r, n < 8 ? kGraNoEsGrafico : kGraElementoErroneo) << n;
  }
  // Offsets of the layout (docs/formats/grafico.md).
  const size_t cab = 64, sis = cab + sizeof(Sistema);
  uint32_t largo_conf;
  std::memcpy(&largo_conf, bueno.data() + sis, 4);
  const size_t elem = sis + 4 + largo_conf;
  const size_t puntos = elem + 16 * g->n_elementos;
  // Overwrites k bytes in a fresh copy of the good file. The size stays the same, so the other
  // offsets remain valid and each case carries a single fault.
  auto con = [&](size_t pos, const void* v, size_t k) {
    std::string s = bueno;
    std::memcpy(s.data() + pos, v, k);
    return s;
  };
  auto u32 = [&](size_t pos, uint32_t v) { return con(pos, &v, 4); };
  auto u64 = [&](size_t pos, uint64_t v) { return con(pos, &v, 8); };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Caso {
    const char* nombre;
    std::string datos;
    int codigo;
  };
  // The huge counts are picked to wrap in 64 bits: 2^60 elements of 16 bytes, or 2^62 vector
  // floats of 4 (~0 / 4 + 1), both multiply to 2^64, which is 0. A reader that multiplied before
  // checking would find that they fit. Within an element, the geometry is at +4, the name offset
  // at +8 and the point count at +12.
  const Caso casos[] = {
      {"another magic", con(0, "BVGRB", 5), kGraNoEsGrafico},
      {"a text file", "-configuracion 1\n", kGraNoEsGrafico},
      {"later version", u32(8, 2), kGraDemasiadoReciente},
      {"version 0", u32(8, 0), kGraDemasiadoAntiguo},
      {"version 2^32-1", u32(8, 0xFFFFFFFFu), kGraDemasiadoReciente},
      {"unknown flag", u32(16, 3), kGraElementoErroneo},
      {"element count beyond the file", u64(24, uint64_t{1} << 60), kGraElementoErroneo},
      {"element count one more", u64(24, g->n_elementos + 1), kGraElementoErroneo},
      {"point count beyond the file", u64(32, ~uint64_t{0}), kGraElementoErroneo},
      {"vector count beyond the file", u64(40, ~uint64_t{0} / 4 + 1), kGraElementoErroneo},
      {"configuration count beyond its bytes", u32(20, 1000), kGraElementoErroneo},
      {"configuration length beyond its block", u32(sis, 0x7FFFFFFFu), kGraElementoErroneo},
      {"trailing bytes", bueno + "x", kGraElementoErroneo},
      {"unknown geometry", con(elem + 4, "\x04", 1), kGraTipoDesconocido},
      {"reserved byte", con(elem + 5, "\x01", 1), kGraElementoErroneo},
      {"point with two points", u32(elem + 12, 2), kGraElementoErroneo},
      {"outline with no point", u32(elem + 16 + 12, 0), kGraElementoErroneo},
      {"outline of 2^24+1 points", u32(elem + 16 + 12, (1u << 24) + 1), kGraElementoErroneo},
      {"name beyond the pool", u32(elem + 8, 1u << 20), kGraElementoErroneo},
      {"an offset inside a name is a name", u32(elem + 8, 1), kGraCorrecto},
      {"NaN coordinate", con(puntos + 8, &nan, 8), kGraElementoErroneo},
      {"infinite vector", con(puntos + 24 * g->n_puntos, &inf, 4), kGraElementoErroneo},
      {"names not ended", con(bueno.size() - 1, "x", 1), kGraElementoErroneo},
      {"control byte in a name", con(bueno.size() - 2, "\x07", 1), kGraElementoErroneo},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    EXPECT_EQ(lee_texto(caso.datos), caso.codigo);
  }
  // An embedded configuration that cannot be read is dropped, not fatal.
  std::string roto = con(sis + 4, "-configuraciXn", 14);
  strGra_Graficoenmemoria* h = nullptr;
  ASSERT_EQ(lee_texto(roto, &h), 0);
  EXPECT_EQ(h->n_configuraciones, 0u);
  EXPECT_EQ(h->configuraciones_descartadas, 1u);
  gra_libera(h);

  Carpeta d;
  // h still holds the address released just above, so the null expected below proves that a failed
  // open resets the output.
  EXPECT_EQ(gra_lee(d.de("no.gra").c_str(), &h), kGraNoAbre);
  // The path of the folder itself: it exists but is no file to read, and gives the same code as a
  // missing one.
  EXPECT_EQ(gra_lee(prueba::u16(d.ruta.string()).c_str(), &h), kGraNoAbre);
  EXPECT_EQ(h, nullptr);
  gra_libera(g);
  free_Plotconfig(&c);
}

TEST(FormatoGra, EscrituraFallidaNoDejaMedioFichero) {
  strGra_Graficoenmemoria* g = gra_nuevo(3, nullptr, 0, 0);
  // At 16 bytes per element and 24 per point, 5000 points need at least 200000 bytes, far beyond
  // the limit of 50000 set below, so the write must break off midway.
  for (int i = 0; i < 5000; ++i) {
    const double p[] = {double(i), double(i) * 2, 1};
    gra_anade_elemento(g, 0x1000, kGraFormaPunto, "p", 1, p, nullptr);
  }
  Carpeta d;
  prueba::escribe_todo(d.s("a.gra"), "old");
  {
    // Lives in its own block so that the limit is gone before the folder is inspected.
    prueba::LimiteFichero limite(50000);
    EXPECT_EQ(gra_escribe(d.de("a.gra").c_str(), g), kGraNoAbre);
  }
  EXPECT_EQ(prueba::lee_todo(d.s("a.gra")), "old");
  // One file means that the failed attempt left no temporary one beside the old graphic.
  EXPECT_EQ(d.ficheros(), 1u);
  EXPECT_EQ(gra_escribe(d.de("no/a.gra").c_str(), g), kGraNoAbre);
  gra_libera(g);
}

// A graphic named through a symbolic link replaces the file the link points
// at and keeps the link; a link to a device writes the device itself (here a
// full one: the failure is reported, the link stays and nothing is left over).
TEST(FormatoGra, EscrituraPorEnlaceSimbolico) {
  namespace fs = std::filesystem;
  strGra_Graficoenmemoria* g = gra_nuevo(3, nullptr, 0, 0);
  const double p[] = {1, 2, 3};
  gra_anade_elemento(g, 0x1000, kGraFormaPunto, "p", 1, p, nullptr);
  Carpeta d;
  fs::create_directories(d.ruta / "destino");
  prueba::escribe_todo((d.ruta / "destino" / "real.gra").string(), "old");
  fs::create_symlink(d.ruta / "destino" / "real.gra", d.ruta / "a.gra");
  ASSERT_EQ(gra_escribe(d.de("a.gra").c_str(), g), kGraCorrecto);
  EXPECT_TRUE(fs::is_symlink(d.ruta / "a.gra"));
  EXPECT_NE(prueba::lee_todo((d.ruta / "destino" / "real.gra").string()), "old");
  // Reading through the link and reading the target must agree, which shows that the link still
  // leads to the file just written.
  EXPECT_EQ(prueba::lee_todo(d.s("a.gra")), prueba::lee_todo((d.ruta / "destino" / "real.gra").string()));

  // On Linux, /dev/full opens normally and fails each write with "no space left", so the error
  // arises while writing and not while opening.
  fs::create_symlink("/dev/full", d.ruta / "lleno.gra");
  EXPECT_EQ(gra_escribe(d.de("lleno.gra").c_str(), g), kGraNoAbre);
  EXPECT_TRUE(fs::is_symlink(d.ruta / "lleno.gra"));
  EXPECT_EQ(fs::read_symlink(d.ruta / "lleno.gra"), "/dev/full");
  size_t n = 0;
  // The iterator does not descend into folders, so the two links are all that should be counted; a
  // leftover temporary file would make it three.
  for (const auto& f : fs::directory_iterator(d.ruta)) n += f.path().filename() != "destino";
  EXPECT_EQ(n, 2u);
  gra_libera(g);
}

// Out of memory in turn at each allocation of the writer from lists: either
// the whole graphic is written, or -2 and no file (never a graphic that left
// the element out).
TEST(FormatoGra, CadaAsignacionFallidaDeLaEscrituraDesdeListas) {
  std::vector<GraRegistroPunto> puntos;
  // Sized up front and not resized afterwards: the records keep c_str() pointers into these
  // strings, and growing the vector would move short ones and leave the pointers dangling.
  std::vector<std::string> nombres(200);
  for (uint32_t i = 0; i < nombres.size(); ++i) {
    nombres[i] = "p" + std::to_string(i);
    puntos.push_back({0, 0x1000, nombres[i].c_str(), double(i), 2.0 * i, 1});
  }
  puntos.push_back({0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0, 0, 0});
  Carpeta d;
  ASSERT_EQ(Crea_fdibujo(d.de("completo.gra").c_str(), 2, nullptr, nullptr, puntos.data(), nullptr, nullptr, nullptr,
                         nullptr),
            0);
  const std::string completo = prueba::lee_todo(d.s("completo.gra"));
  // Round k makes the k-th allocation fail. If a full run needs 30, round 31 never reaches its
  // failure, hechas is 30, below 31, and the loop ends with every allocation tried.
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    bvcrt_falla_asignacion(k, 0);
    int r = Crea_fdibujo(d.de("a.gra").c_str(), 2, nullptr, nullptr, puntos.data(), nullptr, nullptr, nullptr, nullptr);
    // Read before the failure is switched off and before the checks below, whose own work must not
    // blur the count.
    uint64_t hechas = bvcrt_cuenta_asignaciones();
    bvcrt_falla_asignacion(0, 0);
    ASSERT_TRUE(r == 0 || r == kGraSinMemoria) << r;
    if (r == 0) {
      // Success is allowed even when an allocation failed, provided that the file is identical to
      // the complete one; a graphic with fewer elements would differ here.
      ASSERT_TRUE(prueba::lee_todo(d.s("a.gra")) == completo);
      // Removed so that, in a later round, finding a.gra can only mean that the failing call left
      // it.
      std::filesystem::remove(d.ruta / "a.gra");
    } else {
      ASSERT_FALSE(std::filesystem::exists(d.ruta / "a.gra"));
    }
    ASSERT_EQ(d.ficheros(), 1u);
    if (hechas < k) break;
  }
  // The constructor itself: -2, and the graphic as it was.
  strGra_Graficoenmemoria* g = gra_nuevo(3, nullptr, 0, 0);
  const double p[] = {1, 2, 3};
  // The same graphic serves all rounds, since a failed call must leave it usable. Unlike the
  // writer above, a call that reached its failing allocation has to report it.
  for (uint64_t k = 1;; ++k) {
    uint64_t antes = g->n_elementos;
    bvcrt_falla_asignacion(k, 0);
    int64_t r = gra_anade_elemento(g, 0x1000, kGraFormaPunto, "n", 1, p, nullptr);
    uint64_t hechas = bvcrt_cuenta_asignaciones();
    bvcrt_falla_asignacion(0, 0);
    if (hechas < k) break;
    // kGraSinMemoria is negative already, so it is compared without the minus sign that the other
    // codes need.
    ASSERT_EQ(r, kGraSinMemoria) << k;
    ASSERT_EQ(g->n_elementos, antes);
  }
  gra_libera(g);
}

TEST(FormatoGra, CadaAsignacionFallidaDeLaLectura) {
  strGra_Graficoenmemoria* g = prueba::grafico_variado();
  ConfiguracionGrafico c = prueba::configuracion_rica();
  gra_anade_configuracion(g, &c);
  Bytes m;
  ASSERT_EQ(gra_escribe_memoria(g, &m.b, &m.n), 0);
  for (uint64_t k = 1;; ++k) {
    strGra_Graficoenmemoria* h = nullptr;
    bvcrt_falla_asignacion(k, 0);
    int r = gra_lee_memoria(m.b, m.n, &h);
    uint64_t hechas = bvcrt_cuenta_asignaciones();
    bvcrt_falla_asignacion(0, 0);
    ASSERT_TRUE(r == 0 || r == kGraSinMemoria) << k;
    if (r == 0) {
      EXPECT_TRUE(prueba::graficos_iguales(*g, *h));
      // A configuration that cannot be parsed is dropped and the read succeeds, but running out of
      // memory must not pass for that: a successful read has to bring the configuration along.
      EXPECT_EQ(h->n_configuraciones, 1u);
    } else
      EXPECT_EQ(h, nullptr);
    gra_libera(h);
    if (r == 0 && hechas < k) break;
  }
  gra_libera(g);
  free_Plotconfig(&c);
}

}  // namespace
