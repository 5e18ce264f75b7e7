// Exchange files: the PAT-B model written and read back bit for bit, the
// model reader's refusals, the per-photograph files and the pair list as
// their format page shows them, and failures that leave no half file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "BVcrt.h"
#include "escritores_intercambio.h"
#include "readlib.h"

namespace {

namespace fs = std::filesystem;

// One scratch folder per process, emptied on construction and removed on destruction. Its name
// depends only on the process id, so two objects alive at once in one process would share the
// folder and the second would wipe the first one's files.
struct Carpeta {
  fs::path p;
  Carpeta() : p(fs::temp_directory_path() / ("intercambio_" + std::to_string(::getpid()))) {
    fs::remove_all(p);
    fs::create_directories(p);
  }
  ~Carpeta() { fs::remove_all(p); }
  std::u16string ruta(const std::string& n) const { return (p / n).u16string(); }
  std::string lee(const std::string& n) const {
    std::ifstream f(p / n, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Counts direct entries only, and a subfolder counts as one. A temporary file left behind by a
  // failed write would show up here.
  size_t entradas() const { return static_cast<size_t>(std::distance(fs::directory_iterator(p), {})); }
};

// The reader is handed this buffer by address in SetUp, so it has static storage and outlives
// every fixture.
char16_t g_buffer[4096];

struct Lector : ::testing::Test {
  void SetUp() override { readlib_set_globals(1, g_buffer, 4096); }
  std::string mensaje() const {
    std::string s;
    // Each UTF-16 unit outside ASCII becomes one question mark. That is enough here because the
    // tests search for ASCII fragments only.
    for (const char16_t* u = g_buffer; *u; ++u) s.push_back(*u < 128 ? static_cast<char>(*u) : '?');
    return s;
  }
};

TEST_F(Lector, PatbModelReadsBackBitForBit) {
  Carpeta d;
  const double izq[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  // 412.25000000000006 is the double right above 412.25, so a writer that kept only 15 significant
  // digits would bring back the wrong value.
  const double der[12] = {412.25000000000006, 1e-7, -0.1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  RegistroPunto p[3] = {};
  const char* nombres[3] = {"P101", "A_b", "ñandú"};
  // Values that are hard to print: thirds with no finite binary form, a very large exponent, a
  // negative zero and the smallest subnormal double.
  const double xyz[3][3] = {{-45.125, 22.5, -100.25}, {1.0 / 3, -2.0 / 3, 1e300}, {-0.0, 123456789.123456789, 5e-324}};
  for (int k = 0; k < 3; ++k) {
    p[k].nombre.nombre = nombres[k];
    p[k].X = xyz[k][0], p[k].Y = xyz[k][1], p[k].Z = xyz[k][2];
  }
  ASSERT_EQ(escribe_patb_mod(d.ruta("1001-1002.mod").c_str(), izq, der, "1001", "1002", p, 3, 1), 0);
  double c1[3], c2[3];
  ListaPuntos l{};
  char* pool = nullptr;
  ASSERT_EQ(lee_ficheromod(d.ruta("1001-1002.mod").c_str(), c1, c2, &l, &pool), 0) << mensaje();
  // sizeof c1 covers three doubles, so only the projection centre is compared. The nine rotation
  // terms that follow in izq and der do not come back through this call.
  EXPECT_EQ(std::memcmp(c1, izq, sizeof c1), 0);
  EXPECT_EQ(std::memcmp(c2, der, sizeof c2), 0);
  ASSERT_EQ(l.n, 3u);
  for (int k = 0; k < 3; ++k) {
    // After reading, the name is an offset into pool rather than a pointer, so pool has to live as
    // long as the points are used.
    EXPECT_STREQ(pool + l.datos[k].nombre.offset(), nombres[k]);
    // The same doubles (a zero is written as 0 whatever its sign).
    EXPECT_EQ(l.datos[k].X, xyz[k][0]) << k;
    EXPECT_EQ(l.datos[k].Y, xyz[k][1]) << k;
    EXPECT_EQ(l.datos[k].Z, xyz[k][2]) << k;
    // The test never sets tipo on the points it writes, so the 7 comes from the reader.
    EXPECT_EQ(l.datos[k].tipo, 7);
  }
  bv_free(l.datos);
  bv_free(pool);
}

TEST_F(Lector, MalformedModelFilesAreRefusedWithTheLine) {
  Carpeta d;
  struct Caso {
    const char* que;
    const char* texto;
    int32_t resultado;
    const char* en_mensaje;
  };
  const Caso casos[] = {
      {"no photographs", "-centros\n0 0 0\n1 0 0\n-puntos\nP 1 2 3\n", kReadlibContenido, "line 5"},
      {"one centre", "-modelo a b\n-centros\n0 0 0\n-puntos\nP 1 2 3\n", kReadlibContenido, "-centros"},
      {"three centres", "-modelo a b\n-centros\n0 0 0\n1 0 0\n2 0 0\n", kReadlibContenido, "line 5"},
      {"bad number", "-modelo a b\n-centros\n0 0 0\n1 0 0\n-puntos\nP 1 x 3\n", kReadlibContenido, "line 6"},
      {"not finite", "-modelo a b\n-centros\n0 0 nan\n1 0 0\n", kReadlibContenido, "line 3"},
      {"unknown marker", "-modelo a b\n-centro\n", kReadlibContenido, "line 2"},
      {"row outside a section", "-modelo a b\nP 1 2 3\n", kReadlibContenido, "line 2"},
      {"photograph name leaving the folder", "-modelo ../a b\n", kReadlibContenido, "line 1"},
      {"short point row", "-modelo a b\n-centros\n0 0 0\n1 0 0\n-puntos\nP 1 2\n", kReadlibContenido, "line 6"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // reader opens the file.
    std::ofstream(d.p / "m.mod") << c.texto;
    double c1[3], c2[3];
    // Both outputs start as non-null junk, so the null checks below prove that a refusal clears
    // them rather than leaving them untouched.
    ListaPuntos l{reinterpret_cast<RegistroPunto*>(1), 9, 9};
    char* pool = reinterpret_cast<char*>(1);
    EXPECT_EQ(lee_ficheromod(d.ruta("m.mod").c_str(), c1, c2, &l, &pool), c.resultado);
    EXPECT_EQ(l.datos, nullptr);
    EXPECT_EQ(pool, nullptr);
    EXPECT_NE(mensaje().find(c.en_mensaje), std::string::npos) << mensaje();
  }
  double c1[3], c2[3];
  ListaPuntos l{};
  char* pool = nullptr;
  EXPECT_EQ(lee_ficheromod(d.ruta("missing.mod").c_str(), c1, c2, &l, &pool), kReadlibNoAbre);
  // Failing every allocation in turn: -2, nothing left to release (ASan's leak check).
  std::ofstream(d.p / "m.mod") << "-modelo a b\n-centros\n0 0 0\n1 0 0\n-puntos\nP 1 2 3\nQ 4 5 6\n";
  // k is the allocation that fails. The loop ends at the first k beyond what the reader needs: if
  // it made four allocations, k = 5 would be the successful pass.
  for (uint64_t k = 1;; ++k) {
    bvcrt_falla_asignacion(k, 0);
    int32_t r = lee_ficheromod(d.ruta("m.mod").c_str(), c1, c2, &l, &pool);
    // The count has to be read before the next call resets the failure hook. A count below k means
    // that the armed failure never happened.
    bool fallo = bvcrt_cuenta_asignaciones() >= k;
    bvcrt_falla_asignacion(0, 0);
    if (!fallo) {
      ASSERT_EQ(r, 0);
      bv_free(l.datos);
      bv_free(pool);
      break;
    }
    EXPECT_EQ(r, kReadlibSinMemoria);
    EXPECT_EQ(l.datos, nullptr);
  }
}

// One photograph with three measurements. f points into this same object's obs, so a copy would
// still refer to the original; use it in place.
struct Foto {
  ObservacionImagen obs[3] = {};
  Fotograma f{};
  char pool[16] = "P1\0P2\0P3\0";
  // Byte offsets of the names in pool, each taking two letters and a zero. Observation 2 goes
  // through offsets[2] = 6 to reach P3.
  uint32_t offsets[3] = {0, 3, 6};
  Foto() {
    f.nombre.nombre = "1001";
    f.observaciones = obs;
    f.n_observaciones = 3;
    obs[0] = {0, {}, -4512.25, 2210.5, 3, {}};
    obs[1] = {1, {}, 1.0, 2.0, 1, {}};  // one coordinate only: not an exchange measurement
    obs[2] = {2, {}, 118.75, -3020, 3, {}};
  }
};

TEST(Intercambio, PerPhotographFilesAsTheFormatPageShowsThem) {
  Carpeta d;
  Foto f;
  ASSERT_EQ(escribe_fpatb(d.ruta("1001.f").c_str(), &f.f, f.pool, f.offsets), 0);
  // P2 is absent because its tipo is 1, while the two measurements with tipo 3 are written in
  // their stored order.
  EXPECT_EQ(d.lee("1001.f"), "1001\nP1 -4512.25 2210.5\nP3 118.75 -3020\n-99\n");
  ASSERT_EQ(escribe_fimaster(d.ruta("1001.imc").c_str(), &f.f, f.pool, f.offsets, 5500.5f, 3750.0f), 0);
  EXPECT_EQ(d.lee("1001.imc"), "1001 5500.5 3750\nP1 -4512.25 2210.5\nP3 118.75 -3020\n");
  RegistroCentro c{};
  c.nombre.nombre = "1001";
  c.X = 500000.125, c.Y = 4100000.5, c.Z = 1300;
  const double R[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  std::memcpy(c.R, R, sizeof R);
  ASSERT_EQ(escribe_imaster_ext(d.ruta("1001.ext").c_str(), &c), 0);
  EXPECT_EQ(d.lee("1001.ext"), "1001\n500000.125 4100000.5 1300\n1 0 0\n0 -1 0\n0 0 -1\n");
}

TEST(Intercambio, PairListKeepsTheClassLimitAndTheOrder) {
  Carpeta d;
  Fotograma f[3] = {};
  RegistroCentro c[3] = {};
  const char* nombres[3] = {"1001", "1002", "2001"};
  for (int k = 0; k < 3; ++k) {
    f[k].nombre.nombre = nombres[k];
    c[k].nombre.foto = &f[k];
  }
  // 0-1 strip neighbours with the order bit (1002 is left), 0-2 secondary geometry.
  const ParLista pares[] = {{1, 1 | 0x80}, {2, 4}, {0xFFFFFFFFu, 0xFFFFFFFFu},
                            {0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  // Start of each centre's run in pares, with the total at the end. Centre 0 owns entries 0 and 1
  // and a closing all-ones entry at 2; centres 1 and 2 have only the closing entry, since each
  // pair is stored once, under its lower index.
  const uint32_t inicios[4] = {0, 3, 4, 5};
  // Strips as runs of centre indices separated by all-ones values. The first number of each
  // pasadas entry is where its run begins: 1 gives centres 0 and 1, and 4 gives centre 2.
  const uint32_t lista[] = {0xFFFFFFFFu, 0, 1, 0xFFFFFFFFu, 2, 0xFFFFFFFFu};
  const PasadaLista pasadas[] = {{1, 0, 1}, {4, 1, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}};
  ASSERT_EQ(escribe_imaster_pairlist(d.ruta("t.pairlist").c_str(), c, 3, pares, inicios, 0, lista, pasadas, 2, 2, 0), 0);
  EXPECT_EQ(d.lee("t.pairlist"),
            "-pasadas x\n1002 1001\n-pasadas_secundarias y\n2001\n-pares\n1002 1001\n1001 2001\n");
  // With one strip and limit 0, the second strip and the pair of class 4 disappear. The remaining
  // pair ends with class 1, without the 0x80 bit, which shows only in 1002 coming first.
  ASSERT_EQ(escribe_imaster_pairlist(d.ruta("t.pairlist").c_str(), c, 3, pares, inicios, 0, lista, pasadas, 1, 0, 1), 0);
  EXPECT_EQ(d.lee("t.pairlist"), "-pasadas x\n1002 1001\n-pares\n1002 1001 1\n");
  // A limit above 3 acts as 3 (every kind).
  ASSERT_EQ(escribe_imaster_pairlist(d.ruta("t.pairlist").c_str(), c, 3, pares, inicios, 0, lista, pasadas, 1, 9, 1), 0);
  EXPECT_NE(d.lee("t.pairlist").find("1001 2001 4\n"), std::string::npos);
}

TEST(Intercambio, VexoFilesCarryTheModelAndReadableNumbers) {
  Carpeta d;
  const double izq[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double der[12] = {0.04, 0.001, -0.0005, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  ObservacionImagen a[2] = {}, b[2] = {};
  a[0].x = -0.045, a[0].y = 0.022, a[1].x = 0.01, a[1].y = 0.02;
  b[0].x = -0.086, b[0].y = 0.0219, b[1].x = -0.03, b[1].y = 0.019;
  // Four numbers per entry, the point first and its observation index last. Point 7 is entry 0 in
  // ta and entry 1 in tb, and both lead to observation 1, so confusing entry with observation
  // would print the wrong coordinates.
  const uint32_t ta[8] = {7, 0, 0, 1, 9, 0, 0, 0}, tb[8] = {9, 0, 1, 0, 7, 0, 1, 1};
  const uint32_t pares[4] = {0, 1, 1, 0};  // point 7: a entry 0, b entry 1; point 9: a entry 1, b entry 0
  // Three coordinates per pair, in the order of pares and nombres rather than of the observations.
  const double modelo[6] = {-0.0113, 0.0052, -0.1002, 0.002, 0.004, -0.1};
  const char* nombres[2] = {"P7", "P9"};
  ASSERT_EQ(escribe_vexo_rel(d.ruta("1001-1002.rel").c_str(), izq, der, 0.1005, modelo, 2, a, b, ta, tb, pares, 3,
                             200 / M_PI, 4, 0.5f, 1.0f, "1001-1002.rel", nombres),
            0);
  std::string t = d.lee("1001-1002.rel");
  EXPECT_NE(t.find("# 1001-1002.rel\n-c 0.1005\n-izquierda 0 0 0 0.0000 0.0000 0.0000\n"), std::string::npos) << t;
  EXPECT_NE(t.find("-puntos 2\nP7 0.01 0.02 -0.03 0.019 -0.0113 0.0052 -0.1002\n"), std::string::npos) << t;
  EXPECT_NE(t.find("P9 -0.045 0.022 -0.086 0.0219 0.002 0.004 -0.1\n"), std::string::npos) << t;
}

TEST(Intercambio, AFailedWriteLeavesNoHalfFileAndTheOldOneIntact) {
  Carpeta d;
  Foto f;
  // A folder already holds the target name, so the finished file cannot take its place.
  fs::create_directory(d.p / "1001.f");
  EXPECT_EQ(escribe_fpatb(d.ruta("1001.f").c_str(), &f.f, f.pool, f.offsets), static_cast<int32_t>(kFlujoEscrituraProhibida));
  EXPECT_EQ(escribe_fpatb(d.ruta("no/1001.f").c_str(), &f.f, f.pool, f.offsets), static_cast<int32_t>(kFlujoNombreInvalido));
  // Only that folder may remain. A leftover temporary file from either call would make the count
  // 2.
  EXPECT_EQ(d.entradas(), 1u);
}

}  // namespace
