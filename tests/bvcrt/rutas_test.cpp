// Paths of BVcrt: relative and absolute forms, directory part and parent as
// tables; outputs longer than their buffer are an error, never an overflow;
// directory creation, file class, file copy and the sorted directory search.
#include <gtest/gtest.h>
#include <filesystem>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fnmatch.h>
#include <random>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "BVcrt.h"

namespace {

// Each UTF-8 byte gives at most one UTF-16 unit, so s.size() + 1 units hold any result and its
// terminator. The second resize cuts the string to the length the conversion reports: a two-byte
// "é" ends as one unit.
std::u16string u16(const std::string& s) {
  std::u16string r(s.size() + 1, 0);
  r.resize(str16___str8(r.data(), r.size(), s.c_str(), nullptr));
  return r;
}

// The last component of the base counts as a file and is dropped, so "/a/b/fotos.txt" and "/a/b/"
// both mean the directory "/a/b/". From there "/x.txt" takes two steps up, giving "../../x.txt".
// Results use "/" even when the base is written with backslashes.
TEST(Paths, RelativePath) {
  struct Caso {
    const char16_t* base;
    const char16_t* path;
    const char16_t* esperado;
  } casos[] = {
      {u"/a/b/fotos.txt", u"/a/b/c/x.txt", u"c/x.txt"},
      {u"/a/b/fotos.txt", u"/a/b/x.txt", u"x.txt"},
      {u"/a/b/fotos.txt", u"/a/x/y.txt", u"../x/y.txt"},
      {u"/a/b/", u"/x.txt", u"../../x.txt"},
      {u"\\a\\b\\f.txt", u"/a/b/./c/../d.txt", u"d.txt"},
      {u"/a//b/f.txt", u"/a/b/dir/", u"dir/"},
      {u"/a/b/f.txt", u"/a/b", u"."},
      {u"/A/b/f.txt", u"/a/b/x", u"../../a/b/x"},  // case counts
      {u"a/b/f.txt", u"/a/b/x", u""},               // base not absolute: none
      {u"/a/b/f.txt", u"x", u""},
      {u"", u"/x", u""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << std::string(c.esperado, c.esperado + strlen16(c.esperado)).c_str());
    // The '?' makes the rows that expect an empty text meaningful: a call that returned 0 without
    // writing a terminator would leave "?" behind.
    char16_t out[64] = {u'?'};
    // Having no relative form is not an error: those rows also return 0, with an empty text. Here
    // 1 is reserved for a result that does not fit.
    EXPECT_EQ(relative_path16(out, 64, c.base, c.path), 0);
    EXPECT_EQ(std::u16string(out), c.esperado);
  }
  char16_t corto[5];
  // "bcdef" needs 6 units with its terminator and only 5 are there. The output is emptied instead
  // of holding a cut path that could name another file.
  EXPECT_EQ(relative_path16(corto, 5, u"/a/f", u"/a/bcdef"), 1);
  EXPECT_EQ(corto[0], 0);
  EXPECT_EQ(relative_path16(corto, 5, u"/a/f", u"/a/bcde"), 0);  // 4 units + terminator: exactly fits
  EXPECT_EQ(std::u16string(corto), u"bcde");
}

// The two functions differ on a path that ends in a separator: remove_filename leaves "/a/b/"
// alone, while path_go_back16 climbs to "/a/". With a file name at the end they agree, and the
// root stays the root for both.
TEST(Paths, RemoveFilenameAndGoBack) {
  struct Caso {
    const char16_t* path;
    const char16_t* directorio;
    const char16_t* padre;
  } casos[] = {
      {u"/a/b/c.txt", u"/a/b/", u"/a/b/"},
      {u"C:\\x\\y.txt", u"C:/x/", u"C:/x/"},
      {u"/a/b/", u"/a/b/", u"/a/"},
      {u"/a/", u"/a/", u"/"},
      {u"/", u"/", u"/"},
      {u"name", u"", u""},
      {u"", u"", u""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.path, c.path + strlen16(c.path)).c_str());
    char16_t out[32];
    char16_t* fin = nullptr;
    EXPECT_EQ(remove_filename(out, 32, c.path, &fin), 0);
    EXPECT_EQ(std::u16string(out), c.directorio);
    EXPECT_EQ(fin, out + strlen16(out));
    char16_t p[32];
    // path_go_back16 shortens the path in place, so it needs a writable copy of the literal. The +
    // 1 carries the terminator along.
    std::char_traits<char16_t>::copy(p, c.path, strlen16(c.path) + 1);
    char16_t* t = path_go_back16(p);
    EXPECT_EQ(std::u16string(p), c.padre);
    EXPECT_EQ(t, p + strlen16(p));
  }
  char16_t corto[4];
  char16_t* fin = nullptr;
  // The directory part "/abc/" needs 6 units with its terminator, against a capacity of 4. On this
  // failure the end pointer is still set, to the start of the emptied buffer.
  EXPECT_EQ(remove_filename(corto, 4, u"/abc/x", &fin), 1);
  EXPECT_EQ(corto[0], 0);
  EXPECT_EQ(fin, corto);
  EXPECT_EQ(path_go_back16(nullptr), nullptr);
}

// Unlike in relative_path16, the whole base is a directory here, with or without a final slash. An
// absolute text replaces the base, and an empty text, "." or ".." gives a result that ends in a
// slash. Code 2 marks a base that is not absolute.
TEST(Paths, MakeFromCurrentPath) {
  struct Caso {
    const char16_t* base;
    const char16_t* texto;
    int codigo;
    const char16_t* esperado;
  } casos[] = {
      {u"/home/u/block", u"out", 0, u"/home/u/block/out"},
      {u"/home/u/block/", u"out\\", 0, u"/home/u/block/out/"},
      {u"/home/u/block/", u"../res/", 0, u"/home/u/res/"},
      {u"/home/u/block", u"..", 0, u"/home/u/"},
      {u"/home/u/block", u".", 0, u"/home/u/block/"},
      {u"/home/u/block", u"", 0, u"/home/u/block/"},
      {u"/home", u"../../../x", 0, u"/x"},           // never above the root
      {u"/home", u"/abs//p/./q", 0, u"/abs/p/q"},
      {u"rel", u"x", 2, u""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.texto, c.texto + strlen16(c.texto)).c_str());
    char16_t out[64];
    // Starting at 99 shows that the length is written on failure too, where it must become 0.
    size_t n = 99;
    EXPECT_EQ(make_from_currentpath16(out, 64, c.base, c.texto, &n), c.codigo);
    EXPECT_EQ(std::u16string(out), c.esperado);
    EXPECT_EQ(n, c.codigo == 0 ? strlen16(c.esperado) : 0u);
  }
  // A path longer than its buffer is an error: a long base into the classic 260 units.
  const std::u16string largo = u"/" + std::u16string(300, u'd');
  auto out = std::unique_ptr<char16_t[]>(new char16_t[260]);
  size_t n = 1;
  // The full result would take 301 units of base, 2 for "/x" and a terminator, 304 in all against
  // 260.
  EXPECT_EQ(make_from_currentpath16(out.get(), 260, largo.c_str(), u"x", &n), 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(n, 0u);
}

// Each test gets its own new directory, so exact listings and file counts do not depend on what
// other tests left.
class Disk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, which is why this is a writable array and not a pointer
    // to a literal.
    char plantilla[] = "/tmp/bvcrt_rutas_XXXXXX";
    ASSERT_NE(mkdtemp(plantilla), nullptr);
    dir_ = plantilla;
  }
  void TearDown() override {
    // The failure hook outlives a test, so it is disarmed here, even after a test that stopped
    // early.
    bvcrt_falla_asignacion(0, 0);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  // The temporary stream closes at the end of the statement, so the content is in the file before
  // the next call looks at it. An existing file is truncated.
  void crea(const std::string& nombre, const std::string& contenido = "x") {
    std::ofstream(dir_ + "/" + nombre, std::ios::binary) << contenido;
  }
  // A file that cannot be opened reads as an empty string, so a comparison of two lee() results
  // alone does not prove that either file exists.
  std::string lee(const std::string& nombre) {
    std::ifstream f(dir_ + "/" + nombre, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // Collects bare names, without the directory, in the order the search gives them. The loop ends
  // at any result other than 1, so a name refused with -1 would also cut the list short.
  std::vector<std::u16string> busca(const std::string& patron) {
    std::vector<std::u16string> r;
    BusquedaFicheros* h = findnextfile_start16(u16(dir_ + "/" + patron).c_str());
    EXPECT_NE(h, nullptr);
    char16_t out[kBvRutaMax];
    while (findnextfile16(h, out, kBvRutaMax) == 1) r.push_back(out);
    findnextfile_end16(h);
    return r;
  }
  std::string dir_;
};

// Letter case is ignored for matching but not for ordering: "A.IMM" comes before "a1.imm" because
// 'A' sorts below 'a', and "É" comes after the ASCII names. The pattern must cover the whole name,
// which leaves out "c.imm.bak", and directories such as "sub.imm" are listed too.
TEST_F(Disk, DirectorySearchIsSortedAndCaseInsensitive) {
  for (const char* n : {"b.imm", "A.IMM", "c.imm.bak", "a1.imm", "\xc3\x89t\xc3\xa9.imm", "x.txt", "ab.imm"}) crea(n);
  mkdir((dir_ + "/sub.imm").c_str(), 0755);
  const std::vector<std::u16string> esperado = {u"A.IMM", u"a1.imm", u"ab.imm", u"b.imm", u"sub.imm", u"\u00c9t\u00e9.imm"};
  EXPECT_EQ(busca("*.imm"), esperado);
  EXPECT_EQ(busca("?.imm"), (std::vector<std::u16string>{u"A.IMM", u"b.imm"}));
  EXPECT_EQ(busca("\u00e9T\u00c9*"), (std::vector<std::u16string>{u"\u00c9t\u00e9.imm"}));
  EXPECT_EQ(busca("*"), (std::vector<std::u16string>{u"A.IMM", u"a1.imm", u"ab.imm", u"b.imm", u"c.imm.bak",
                                                     u"sub.imm", u"x.txt", u"\u00c9t\u00e9.imm"}));
  EXPECT_TRUE(busca("*.none").empty());
  // A directory that cannot be searched gives a null handle, whereas a pattern without matches
  // gives a valid handle and no names.
  EXPECT_EQ(findnextfile_start16(u"/no/such/dir/*"), nullptr);
  EXPECT_EQ(findnextfile16(nullptr, nullptr, 0), 0);
  findnextfile_end16(nullptr);
  // A name that does not fit is skipped with -1, the next one still comes.
  BusquedaFicheros* h = findnextfile_start16(u16(dir_ + "\\*.imm").c_str());
  char16_t corto[6];
  // "A.IMM" is 5 units, so with its terminator it fills the buffer exactly.
  EXPECT_EQ(findnextfile16(h, corto, 6), 1);   // "A.IMM"
  EXPECT_EQ(findnextfile16(h, corto, 6), -1);  // "a1.imm" needs 7
  EXPECT_EQ(corto[0], 0);
  EXPECT_EQ(findnextfile16(h, corto, 6), -1);  // "ab.imm"
  EXPECT_EQ(findnextfile16(h, corto, 6), 1);
  EXPECT_EQ(std::u16string(corto), u"b.imm");
  findnextfile_end16(h);
  // Only allocations through BVcrt's own door are counted, so the strings built for the argument
  // do not use up the failure meant for the search.
  bvcrt_falla_asignacion(1, 0);
  EXPECT_EQ(findnextfile_start16(u16(dir_ + "/*").c_str()), nullptr);
}

// On ASCII names the search agrees with fnmatch(FNM_CASEFOLD), and its order is the byte order.
TEST_F(Disk, DirectorySearchAgreesWithFnmatch) {
  std::mt19937 rng(8);
  const std::string letras = "aAbB.x";
  std::vector<std::string> nombres;
  while (nombres.size() < 40) {
    std::string n;
    for (size_t k = 0, l = 1 + rng() % 5; k < l; ++k) n += letras[rng() % letras.size()];
    // "." and ".." cannot be created as files, and a repeated name would be one file on disk but
    // two entries in the expected list.
    if (n == "." || n == ".." || std::find(nombres.begin(), nombres.end(), n) != nombres.end()) continue;
    nombres.push_back(n);
    crea(n);
  }
  std::sort(nombres.begin(), nombres.end());
  // Brackets and backslashes are left out because fnmatch gives them a meaning of their own, while
  // the search takes a backslash as a separator.
  const std::string simbolos = "ab*?.";
  for (int i = 0; i < 200; ++i) {
    std::string patron;
    for (size_t k = 0, l = 1 + rng() % 4; k < l; ++k) patron += simbolos[rng() % simbolos.size()];
    SCOPED_TRACE(patron);
    std::vector<std::u16string> esperado;
    for (const std::string& n : nombres)
      if (fnmatch(patron.c_str(), n.c_str(), FNM_CASEFOLD) == 0) esperado.push_back(u16(n));
    ASSERT_EQ(busca(patron), esperado);
  }
}

// The classes seen here are 0 for nothing there, 1 for a regular file, 2 for a directory and 3 for
// something else, such as a device.
TEST_F(Disk, FileClassCreateDirectoryAndCopy) {
  crea("f.txt", "content");
  EXPECT_EQ(fileclass16(u16(dir_ + "/f.txt").c_str()), 1);
  EXPECT_EQ(fileclass16(u16(dir_).c_str()), 2);
  EXPECT_EQ(fileclass16(u16(dir_ + "/none").c_str()), 0);
  EXPECT_EQ(fileclass16(u"/dev/null"), 3);
  EXPECT_EQ(fileclass16(u""), 0);
  EXPECT_EQ(fileclass16(nullptr), 0);

  EXPECT_EQ(BVCreateDirectory16(u16(dir_ + "/d\u00f1").c_str()), 0);
  EXPECT_EQ(fileclass16(u16(dir_ + "/d\u00f1").c_str()), 2);
  EXPECT_EQ(BVCreateDirectory16(u16(dir_ + "/d\u00f1/").c_str()), 0);  // already there
  EXPECT_EQ(BVCreateDirectory16(u16(dir_ + "/f.txt").c_str()), 1);    // a file of that name
  EXPECT_EQ(BVCreateDirectory16(u16(dir_ + "/x/y").c_str()), 1);      // parent missing

  crea("big.bin", std::string(100000, 'z') + "end");
  crea("old.bin", "previous content that is longer");
  EXPECT_EQ(BVCopyFile16(u16(dir_ + "/big.bin").c_str(), u16(dir_ + "/old.bin").c_str()), 0);
  EXPECT_EQ(lee("old.bin"), lee("big.bin"));
  // Opening the target for writing with truncation would empty the source, so the copy has to be
  // refused before that; the content is checked afterwards.
  EXPECT_EQ(BVCopyFile16(u16(dir_ + "/f.txt").c_str(), u16(dir_ + "/f.txt").c_str()), 1);  // onto itself
  EXPECT_EQ(lee("f.txt"), "content");
  EXPECT_EQ(BVCopyFile16(u16(dir_ + "/none").c_str(), u16(dir_ + "/n2").c_str()), 1);
  EXPECT_EQ(fileclass16(u16(dir_ + "/n2").c_str()), 0);
  EXPECT_EQ(BVCopyFile16(u16(dir_ + "/f.txt").c_str(), u16(dir_ + "/no/dir/x").c_str()), 1);
  EXPECT_EQ(BVCopyFile16(u16(dir_ + "/f.txt").c_str(), u"/dev/full"), 1);
}

// A copy that fails half-way (a full disk: writes past a size limit fail)
// leaves the file it was to replace as it was, and nothing else behind.
TEST_F(Disk, ACopyThatFailsHalfWayKeepsTheOldFile) {
  crea("big.bin", std::string(200000, 'z'));
  crea("old.bin", "previous content");
  rlimit antes{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  // By default SIGXFSZ ends the process. Ignored, it lets the write beyond the limit fail with an
  // error that the copy can report.
  auto senal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limite = antes;
  // Only the soft limit goes down, so an unprivileged process can raise it again. At 50000 bytes
  // the 200000-byte copy fails after it has begun.
  limite.rlim_cur = 50000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  // The result is kept and checked only after the limit and the signal are restored, since both
  // affect the whole process.
  const int r = BVCopyFile16(u16(dir_ + "/big.bin").c_str(), u16(dir_ + "/old.bin").c_str());
  ::setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, senal);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(lee("old.bin"), "previous content");
  size_t n = 0;
  // Just big.bin and old.bin may remain; a partial copy left under another name would make the
  // count 3.
  for (const auto& e : std::filesystem::directory_iterator(dir_)) n += e.is_regular_file();
  EXPECT_EQ(n, 2u);
}

TEST_F(Disk, MoveDeleteAndSameFile) {
  crea("a.txt", "new");
  crea("b.txt", "old");
  const std::u16string a = u16(dir_ + "/a.txt"), b = u16(dir_ + "/b.txt");
  // Two spellings of one file, a hard link and a symbolic link are the same file.
  EXPECT_EQ(BVSameFile16(a.c_str(), u16(dir_ + "/./x/../a.txt").c_str()), 0);  // "x" does not exist
  EXPECT_EQ(BVSameFile16(a.c_str(), u16(dir_ + "//a.txt").c_str()), 1);
  ASSERT_EQ(::link((dir_ + "/a.txt").c_str(), (dir_ + "/enlace").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ + "/a.txt").c_str(), (dir_ + "/simbolico").c_str()), 0);
  EXPECT_EQ(BVSameFile16(a.c_str(), u16(dir_ + "/enlace").c_str()), 1);
  EXPECT_EQ(BVSameFile16(u16(dir_ + "/simbolico").c_str(), a.c_str()), 1);
  EXPECT_EQ(BVSameFile16(a.c_str(), b.c_str()), 0);
  EXPECT_EQ(BVSameFile16(a.c_str(), u16(dir_ + "/none").c_str()), 0);
  EXPECT_EQ(BVSameFile16(a.c_str(), nullptr), 0);
  // Equal texts are not enough: both paths must lead to an existing file.
  EXPECT_EQ(BVSameFile16(u"", u""), 0);

  EXPECT_EQ(BVMoveFile16(a.c_str(), b.c_str()), 0);  // replaces b
  EXPECT_EQ(lee("b.txt"), "new");
  EXPECT_EQ(fileclass16(a.c_str()), 0);
  EXPECT_EQ(BVMoveFile16(a.c_str(), b.c_str()), 1);  // a is gone
  EXPECT_EQ(lee("b.txt"), "new");
  // A move that fails must leave its source in place, which the next check confirms.
  EXPECT_EQ(BVMoveFile16(b.c_str(), u16(dir_ + "/no/dir/b").c_str()), 1);
  EXPECT_EQ(fileclass16(b.c_str()), 1);

  EXPECT_EQ(BVDeleteFile16(b.c_str()), 0);
  EXPECT_EQ(fileclass16(b.c_str()), 0);
  EXPECT_EQ(BVDeleteFile16(b.c_str()), 1);
  EXPECT_EQ(BVDeleteFile16(u16(dir_).c_str()), 1);  // a directory is not removed
  EXPECT_EQ(fileclass16(u16(dir_).c_str()), 2);
  EXPECT_EQ(BVDeleteFile16(nullptr), 1);
}

}  // namespace
