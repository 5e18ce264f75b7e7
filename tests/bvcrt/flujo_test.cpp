// FlujoSalida streams of BVcrt: files written and read back with their byte
// counts, the caller's direct-append protocol, a full device reported after
// close, the open codes, absent streams, the memory formatter and the writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <fcntl.h>
#include <unistd.h>

#include "BVcrt.h"

namespace {

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }  // ASCII only

std::string lee(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class Streams : public ::testing::Test {
 protected:
  void SetUp() override {
    char plantilla[] = "/tmp/bvcrt_flujo_XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    dir_ = plantilla;
  }
  void TearDown() override {
    bvcrt_falla_asignacion(0, 0);
    std::string orden = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(orden.c_str()), 0);
  }
  std::string dir_;
};

// Direct append the way callers outside the runtime do it.
void anade_directo(FlujoSalida* s, uint8_t b) {
  if (s->posicion == s->fin) {
    to_internalflush(s);
    s->escritos += static_cast<uint32_t>(s->posicion - s->inicio);
    s->posicion = s->inicio;
  }
  *s->posicion++ = b;
}

TEST_F(Streams, WrittenAndReadBackWithByteCounts) {
  const std::string ruta = dir_ + "/a.txt";
  FlujoSalida s{};
  ASSERT_EQ(toopen_mixed(&s, u16(ruta).c_str()), 0);
  EXPECT_EQ(s.relleno, ' ');
  EXPECT_EQ(s.signo, 0);
  EXPECT_EQ(s.formato, 0u);
  std::string esperado;
  // Enough to pass through the buffer several times, mixing writers with direct appends.
  for (int i = 0; i < 30000; ++i) {
    towrite8(&s, 'u', static_cast<unsigned>(i), ' ', 's', "ab", 'c', 'Z', '\n', 0);
    esperado += std::to_string(i) + " abZ\n";
    anade_directo(&s, static_cast<uint8_t>('0' + i % 10));
    esperado += static_cast<char>('0' + i % 10);
  }
  const uint64_t total = s.escritos + static_cast<uint64_t>(s.posicion - s.inicio);
  EXPECT_EQ(total, esperado.size());
  EXPECT_EQ(toclose_generic(&s), 0);
  EXPECT_EQ(s.estado, 0u);
  EXPECT_EQ(s.escritos, esperado.size());
  EXPECT_EQ(lee(ruta), esperado);
  // Closed: further writes are harmless and change nothing on disk.
  towrite8_string(&s, "more");
  EXPECT_EQ(toclose_generic(&s), 0);
  EXPECT_EQ(lee(ruta), esperado);
}

TEST_F(Streams, FlushTouchesNoCounterOrPointer) {
  FlujoSalida s{};
  ASSERT_EQ(toopen_mixed(&s, u16(dir_ + "/b.txt").c_str()), 0);
  towrite8_string(&s, "hello");
  const FlujoSalida antes = s;
  to_internalflush(&s);
  EXPECT_EQ(s.posicion, antes.posicion);
  EXPECT_EQ(s.inicio, antes.inicio);
  EXPECT_EQ(s.escritos, antes.escritos);
  s.escritos += static_cast<uint32_t>(s.posicion - s.inicio);
  s.posicion = s.inicio;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/b.txt"));  // a file appears only when complete, at the close
  EXPECT_EQ(toclose_generic(&s), 0);
  EXPECT_EQ(lee(dir_ + "/b.txt"), "hello");
}

TEST_F(Streams, FullDeviceShowsInStatusAfterClose) {
  FlujoSalida s{};
  ASSERT_EQ(toopen_mixed(&s, u"/dev/full"), 0);
  towrite8_string(&s, "x");
  EXPECT_EQ(toclose_generic(&s), static_cast<int>(kFlujoDiscoLleno));
  EXPECT_EQ(s.estado, kFlujoDiscoLleno);
}

constexpr unsigned long kSysfsMagic = 0x62656572;  // f_type of sysfs (linux/magic.h)

TEST_F(Streams, OpenCodes) {
  {
    std::ofstream(dir_ + "/fichero") << "x";
  }
  mkdir((dir_ + "/sub").c_str(), 0755);
  struct Caso {
    std::string ruta;
    int codigo;
  };
  std::vector<Caso> casos = {
      {dir_ + "/missing/x.txt", 2},           // ENOENT
      {dir_ + "/fichero/x.txt", 2},           // ENOTDIR: a regular file as a directory
      {dir_ + "/" + std::string(300, 'n'), 2},  // ENAMETOOLONG
      {"", 2},                                // empty name
      {dir_ + "/sub", 4},                     // EISDIR
      {dir_ + "\\sub\\ok.txt", 0},            // backslashes accepted
  };
  // Writing not allowed, even for root: sysfs takes no new files. Only where
  // /sys really is sysfs (a bare chroot has a plain folder there).
  struct statfs fs {};
  if (statfs("/sys", &fs) == 0 && static_cast<unsigned long>(fs.f_type) == kSysfsMagic)
    casos.push_back({"/sys/bvcrt_no_such_file", 4});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ruta);
    FlujoSalida s{};
    EXPECT_EQ(toopen_mixed(&s, u16(c.ruta).c_str()), c.codigo);
    EXPECT_EQ(s.estado, static_cast<uint32_t>(c.codigo));
    // Writes after a failed open are harmless, direct appends included.
    towrite8_string(&s, "text");
    for (int i = 0; i < 500; ++i) anade_directo(&s, 'q');
    EXPECT_EQ(toclose_generic(&s), c.codigo);
  }
  EXPECT_EQ(lee(dir_ + "/sub/ok.txt"), "text" + std::string(500, 'q'));
}

TEST_F(Streams, AbsentStreamIsNeverTouched) {
  FlujoSalida s;
  std::memset(&s, 0xAB, sizeof s);
  s.manejador = kFlujoAusente;
  FlujoSalida copia;
  std::memcpy(&copia, &s, sizeof s);
  towrite8_string(&s, "a");
  towrite8(&s, 's', "b", 'u', 1u, 'f', 1.0, 'w', u"c", 'c', 'd', 0);
  towrite8_many_strings(&s, "a", "b", nullptr);
  towrite8_double(&s, 1.5);
  towrite8_aligned_string(&s, "x", 10);
  towrite8_string16_utf8(&s, u"x");
  toput_utf8char(&s, 0x20AC);
  to_internalflush(&s);
  toclose_generic(&s);
  EXPECT_EQ(std::memcmp(&s, &copia, sizeof s), 0);
  towrite8_string(nullptr, "a");
}

// A zero-filled record that was never opened: nothing is written through its
// null pointers, and closing it neither closes descriptor 0 nor reports success.
TEST_F(Streams, NeverOpenedRecordIsSafe) {
  FlujoSalida s{};
  towrite8_string(&s, "a");
  towrite8(&s, 'f', 1.0, '\n', 0);
  to_internalflush(&s);
  EXPECT_EQ(formatter_text(&s, nullptr), nullptr);
  EXPECT_EQ(toclose_generic(&s), static_cast<int>(kFlujoCerrado));
  EXPECT_NE(fcntl(0, F_GETFD), -1);
}

TEST_F(Streams, WritersThroughFormatter) {
  FlujoSalida s{};
  ASSERT_EQ(SetupFormatter(&s), 0);
  struct Caso {
    void (*escribe)(FlujoSalida*);
    const char* esperado;
  } casos[] = {
      {[](FlujoSalida* f) { towrite8_string(f, "abc"); }, "abc"},
      {[](FlujoSalida* f) { towrite8_many_strings(f, "a", "", "bc", nullptr); }, "abc"},
      {[](FlujoSalida* f) { towrite8_uint(f, 4294967295u); }, "4294967295"},
      {[](FlujoSalida* f) { towrite8_aligned_uint(f, 42, 5); }, "   42"},
      {[](FlujoSalida* f) { towrite8_aligned_string(f, "abc", 2); }, "abc"},
      {[](FlujoSalida* f) { f->relleno = '*'; towrite8_aligned_string(f, "ab", 4); f->relleno = ' '; }, "**ab"},
      {[](FlujoSalida* f) { towrite8_aligned_double(f, -1.5, 8); }, "  -1.500"},
      {[](FlujoSalida* f) { towrite8_double(f, 2.0); }, "2.000"},
      {[](FlujoSalida* f) { towrite8_string16_utf8(f, u"\u00f1\u20ac\U0001F600"); }, "\xc3\xb1\xe2\x82\xac\xf0\x9f\x98\x80"},
      {[](FlujoSalida* f) { towrite8_string16_utf8(f, u"a\xD800z"); }, "a\xef\xbf\xbdz"},
      {[](FlujoSalida* f) { towrite8_string16_charred(f, u"a\u00e9\u0141"); }, "a\xe9\x41"},
      {[](FlujoSalida* f) { toput_utf8char(f, 0x10FFFF); toput_utf8char(f, 0xDC00); }, "\xf4\x8f\xbf\xbf\xef\xbf\xbd"},
      {[](FlujoSalida* f) { towrite8(f, 's', "x=", 'f', 0.25, ' ', 'u', 7u, 'w', u"\u00e9", 'c', '!', '\n', 0x20AC, 0); },
       "x=0.250 7\xc3\xa9!\n\xe2\x82\xac"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.esperado);
    formatter_restart(&s);
    c.escribe(&s);
    size_t n = 0;
    const char* t = formatter_text(&s, &n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t, n), c.esperado);
  }
  EXPECT_EQ(toclose_generic(&s), 0);
}

TEST_F(Streams, FormatterGrowsAndSurvivesAllocationFailure) {
  FlujoSalida s{};
  ASSERT_EQ(SetupFormatter(&s), 0);
  std::string esperado;
  for (int i = 0; i < 5000; ++i) {
    towrite8_uint(&s, static_cast<uint32_t>(i));
    esperado += std::to_string(i);
  }
  size_t n = 0;
  EXPECT_EQ(std::string(formatter_text(&s, &n)), esperado);
  EXPECT_EQ(n, esperado.size());
  toclose_generic(&s);

  // No heap buffer at all: the record's own buffer is used; growth of the
  // memory then fails and shows in the status.
  bvcrt_falla_asignacion(1, 1);
  FlujoSalida f{};
  EXPECT_EQ(SetupFormatter(&f), 0);
  for (int i = 0; i < 100; ++i) towrite8_string(&f, "0123456789");
  EXPECT_EQ(f.estado, kFlujoSinMemoria);
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(toclose_generic(&f), static_cast<int>(kFlujoSinMemoria));
}

TEST_F(Streams, FileWithoutHeapBufferStillWritesEverything) {
  const std::string ruta = dir_ + "/c.txt";
  bvcrt_falla_asignacion(1, 1);
  FlujoSalida s{};
  ASSERT_EQ(toopen_mixed(&s, u16(ruta).c_str()), 0);
  std::string esperado;
  for (int i = 0; i < 1000; ++i) {
    towrite8_uint(&s, static_cast<uint32_t>(i));
    esperado += std::to_string(i);
  }
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(toclose_generic(&s), 0);
  EXPECT_EQ(lee(ruta), esperado);
}

}  // namespace

namespace {

size_t entradas(const std::string& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++n;
  return n;
}

TEST_F(Streams, SafeFileAppearsWholeOrNotAtAll) {
  const std::string ruta = dir_ + "/r.bin";
  {
    std::ofstream(ruta) << "previous";
    SalidaSegura s;
    ASSERT_EQ(toopen_safe(&s, u16(ruta).c_str()), 0);
    const char bytes[] = {'a', 0, 'b', '\n'};
    towrite8_bytes(&s.flujo, bytes, sizeof bytes);
    // Until the close the old file is untouched.
    EXPECT_EQ(lee(ruta), "previous");
    EXPECT_EQ(toclose_safe(&s), 0);
    EXPECT_EQ(lee(ruta), std::string(bytes, sizeof bytes));
    EXPECT_EQ(entradas(dir_), 1u);
  }
  {
    // A failed write: the old file stays, no temporary is left.
    SalidaSegura s;
    ASSERT_EQ(toopen_safe(&s, u16(ruta).c_str()), 0);
    towrite8_string(&s.flujo, "new");
    s.flujo.estado = kFlujoErrorEscritura;
    EXPECT_EQ(toclose_safe(&s), static_cast<int>(kFlujoErrorEscritura));
    EXPECT_EQ(lee(ruta), std::string("a\0b\n", 4));
    EXPECT_EQ(entradas(dir_), 1u);
  }
  {
    // A folder of that name: writing not allowed, nothing left.
    std::filesystem::create_directory(dir_ + "/carpeta");
    SalidaSegura s;
    ASSERT_EQ(toopen_safe(&s, u16(dir_ + "/carpeta").c_str()), 0);
    towrite8_string(&s.flujo, "x");
    EXPECT_EQ(toclose_safe(&s), static_cast<int>(kFlujoEscrituraProhibida));
    EXPECT_EQ(entradas(dir_), 2u);
  }
  {
    // A missing folder: the open code, and closing returns it.
    SalidaSegura s;
    EXPECT_EQ(toopen_safe(&s, u16(dir_ + "/no/x").c_str()), static_cast<int>(kFlujoNombreInvalido));
    towrite8_string(&s.flujo, "x");
    EXPECT_EQ(toclose_safe(&s), static_cast<int>(kFlujoNombreInvalido));
    // A path that leaves no room for the temporary ending.
    std::u16string larga(kBvRutaMax - 3, u'a');
    EXPECT_EQ(toopen_safe(&s, larga.c_str()), static_cast<int>(kFlujoNombreInvalido));
    EXPECT_EQ(toclose_safe(&s), static_cast<int>(kFlujoNombreInvalido));
  }
}

}  // namespace

namespace {
// Every name in a folder.
std::vector<std::string> nombres_en(const std::string& dir) {
  std::vector<std::string> n;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}
}  // namespace

TEST_F(Streams, AFailedWriteLeavesTheTargetAsItWasAndNoTemporaryFile) {
  // Regression: a marked copy that failed half-way (full device) was left
  // truncated, and an existing one was overwritten in place.
  const std::string f = dir_ + "/copia.prm";
  std::ofstream(f) << "the complete copy of an earlier run\n";
  // Writes beyond 4 KiB fail (EFBIG) as on a full device; the signal they raise is ignored.
  struct rlimit antes {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
  auto senal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limite = antes;
  limite.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  FlujoSalida s{};
  ASSERT_EQ(toopen_mixed(&s, u16(f).c_str()), 0);
  for (int i = 0; i < 2000; ++i) towrite8_string(&s, "0123456789\n");
  const int cierre = toclose_generic(&s);
  setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, senal);
  EXPECT_NE(cierre, 0);
  EXPECT_EQ(lee(f), "the complete copy of an earlier run\n");
  EXPECT_EQ(nombres_en(dir_), std::vector<std::string>{"copia.prm"});
  // A complete write replaces it in one step; a new name appears only when complete.
  ASSERT_EQ(toopen_mixed(&s, u16(f).c_str()), 0);
  towrite8_string(&s, "new\n");
  EXPECT_EQ(lee(f), "the complete copy of an earlier run\n");  // not yet
  EXPECT_EQ(toclose_generic(&s), 0);
  EXPECT_EQ(lee(f), "new\n");
  EXPECT_EQ(nombres_en(dir_), std::vector<std::string>{"copia.prm"});
}

TEST_F(Streams, ALinkKeepsItsTargetAndDevicesAreWrittenDirectly) {
  mkdir((dir_ + "/datos").c_str(), 0755);
  std::ofstream(dir_ + "/datos/real.log") << "old";
  ASSERT_EQ(symlink((dir_ + "/datos/real.log").c_str(), (dir_ + "/enlace.log").c_str()), 0);
  FlujoSalida s{};
  ASSERT_EQ(toopen_mixed(&s, u16(dir_ + "/enlace.log").c_str()), 0);
  towrite8_string(&s, "through the link");
  EXPECT_EQ(toclose_generic(&s), 0);
  struct stat st {};
  ASSERT_EQ(lstat((dir_ + "/enlace.log").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(lee(dir_ + "/datos/real.log"), "through the link");
  EXPECT_EQ(nombres_en(dir_ + "/datos"), std::vector<std::string>{"real.log"});
  ASSERT_EQ(toopen_mixed(&s, u"/dev/null"), 0);  // no temporary file in /dev
  towrite8_string(&s, "x");
  EXPECT_EQ(toclose_generic(&s), 0);
}

namespace {

TEST(ExactNumbers, ShortestFormsReadBackAsTheSameValue) {
  FlujoSalida s{};
  SetupFormatter(&s);
  for (double v : {0.1, -0.0, 0.0, 1e-7, 412.25000000000006, -1.0 / 3, 5e-324, 1e300}) {
    towrite8_double_exact(&s, v);
    towrite8_string(&s, " ");
  }
  towrite8_float_exact(&s, 0.1f);
  towrite8_string(&s, " ");
  towrite8_double_exact(&s, NAN);
  towrite8_string(&s, " ");
  towrite8_double_exact(&s, -INFINITY);
  EXPECT_STREQ(formatter_text(&s, nullptr),
               "0.1 0 0 1e-07 412.25000000000006 -0.3333333333333333 5e-324 1e+300 0.1 nan -inf");
  toclose_generic(&s);
  // Random doubles through strtod.
  uint64_t x = 88172645463325252ull;
  for (int k = 0; k < 20000; ++k) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    double v;
    std::memcpy(&v, &x, sizeof v);
    if (!std::isfinite(v)) continue;
    FlujoSalida f{};
    SetupFormatter(&f);
    towrite8_double_exact(&f, v);
    double r = std::strtod(formatter_text(&f, nullptr), nullptr);
    EXPECT_EQ(r, v == 0 ? 0.0 : v);
    toclose_generic(&f);
  }
}

}  // namespace
