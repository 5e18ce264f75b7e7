// Paths of BVcrt on UTF-16 text: relative and absolute forms, directory part
// and parent, directory creation, file class and file copy. The work is done
// on std::u16string ('/' separators); the result is copied into the caller's
// bounded buffer only when it fits whole.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bvcrt_flujo.h"
#include "bvcrt_rutas.h"
#include "rutas_interno.h"
#include "utf.h"

namespace bvcrt {

// A null pointer gives the same empty string as an empty text, so callers test only for empty.
std::u16string con_barras(const char16_t* p) {
  std::u16string r;
  if (p == nullptr) return r;
  for (; *p != 0; ++p) r.push_back(*p == u'\\' ? u'/' : *p);
  return r;
}

// Replacing after the conversion is sound: in UTF-8 the bytes of a multibyte sequence, like the
// raw bytes of file names, are all 0x80 or above, so a byte equal to '\\' is a real backslash.
// Null gives an empty path, which callers refuse before any system call.
std::string ruta_disco(const char16_t* p) {
  std::string r = a_utf8(p);
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

namespace {

// Works on the text alone, without looking at links on disk: "/a//b/../c/" gives {a, c}. Leading
// and trailing '/' leave no trace in the result, so callers that need them must add them again.
std::vector<std::u16string> componentes(const std::u16string& p) {
  std::vector<std::u16string> r;
  size_t i = 0;
  // The bound is <= so that i == p.size() is still a valid pass: it yields an empty component,
  // which is dropped, and i then moves past the size and ends the loop.
  while (i <= p.size()) {
    size_t j = p.find(u'/', i);
    if (j == std::u16string::npos) j = p.size();
    std::u16string c = p.substr(i, j - i);
    if (c.empty() || c == u".") {
    } else if (c == u"..") {
      if (!r.empty()) r.pop_back();  // never above the root
    } else {
      r.push_back(std::move(c));
    }
    i = j + 1;
  }
  return r;
}

// Puts '/' between components but at neither end; when desde reaches the size the result is empty.
std::u16string une(const std::vector<std::u16string>& c, size_t desde = 0) {
  std::u16string r;
  for (size_t i = desde; i < c.size(); ++i) {
    if (i > desde) r.push_back(u'/');
    r += c[i];
  }
  return r;
}

// Copies r into out when it fits whole; else out empty. 0 or 1.
int copia(char16_t* out, size_t capacidad, const std::u16string& r, char16_t** fin = nullptr) {
  if (out == nullptr || capacidad == 0) return 1;
  // The +1 is the terminator: a text of 4 units needs a capacity of 5.
  if (r.size() + 1 > capacidad) {
    out[0] = 0;
    if (fin) *fin = out;
    return 1;
  }
  r.copy(out, r.size());
  out[r.size()] = 0;
  if (fin) *fin = out + r.size();
  return 0;
}

}  // namespace
}  // namespace bvcrt

using namespace bvcrt;

// Drops the directories both paths share, climbs out of the rest of base and goes down into path.
// With base "/a/b/x.txt" and path "/a/c/y.txt" the lists are {a, b} and {a, c, y.txt}, one
// component is shared, and the result is "../c/y.txt".
BV_EXPORT int relative_path16(char16_t* out, size_t capacidad, const char16_t* base, const char16_t* path) {
  try {
    const std::u16string b = con_barras(base), p = con_barras(path);
    // Two paths can be compared only from the root, so a relative or empty one gives an empty out;
    // the return is still 0 if out has room for the terminator.
    if (b.empty() || p.empty() || b[0] != u'/' || p[0] != u'/') return copia(out, capacidad, u"");
    // What follows the last '/' of base counts as a file name: "/a/b" is measured from "/a", but
    // "/a/b/" from "/a/b".
    const auto cb = componentes(b.substr(0, b.rfind(u'/') + 1));
    const auto cp = componentes(p);
    size_t comun = 0;
    while (comun < cb.size() && comun < cp.size() && cb[comun] == cp[comun]) ++comun;
    std::u16string r;
    for (size_t i = comun; i < cb.size(); ++i) r += u"../";
    r += une(cp, comun);
    // componentes lost the final '/' of path, so it is restored here, unless the result is empty
    // or already ends in "../".
    if (!r.empty() && r.back() != u'/' && p.back() == u'/') r.push_back(u'/');
    // Nothing is left when path is the directory of base itself, as with "/a/x" and "/a/".
    if (r.empty()) r = u".";
    return copia(out, capacidad, r);
  } catch (...) {
    // The copy of an empty text can itself return 0; the | 1 keeps the failure visible.
    return copia(out, capacidad, u"") | 1;
  }
}

// Keeps the last '/', so "/a/b.txt" gives "/a/" and a bare "b.txt" gives an empty text. fin
// receives the position of the terminator, where a caller can append another name.
BV_EXPORT int remove_filename(char16_t* out, size_t capacidad, const char16_t* path, char16_t** fin) {
  try {
    const std::u16string p = con_barras(path);
    const size_t i = p.rfind(u'/');
    return copia(out, capacidad, i == std::u16string::npos ? u"" : p.substr(0, i + 1), fin);
  } catch (...) {
    copia(out, capacidad, u"", fin);
    return 1;
  }
}

// Shortens the text in place and returns its new terminator. For "/a/b/" the final '/' is skipped,
// the scan stops after the one before "b", and "/a/" remains.
BV_EXPORT char16_t* path_go_back16(char16_t* path) {
  if (path == nullptr) return nullptr;
  size_t n = 0;
  for (; path[n] != 0; ++n)
    if (path[n] == u'\\') path[n] = u'/';
  // Requiring n > 1 protects the root: "/" stays "/" instead of becoming empty.
  if (n > 1 && path[n - 1] == u'/') --n;
  size_t i = n;
  while (i > 0 && path[i - 1] != u'/') --i;
  path[i] = 0;
  return path + i;
}

// Returns 0 when done, 1 when the result does not fit or memory runs out, and 2 when text is
// relative and base_dir is not absolute. longitud is nonzero only on success.
BV_EXPORT int make_from_currentpath16(char16_t* out, size_t capacidad, const char16_t* base_dir,
                                      const char16_t* text, size_t* longitud) {
  if (longitud) *longitud = 0;
  try {
    const std::u16string t = con_barras(text);
    std::u16string completo;
    if (!t.empty() && t[0] == u'/') {
      completo = t;
    } else {
      const std::u16string b = con_barras(base_dir);
      if (b.empty() || b[0] != u'/') {
        copia(out, capacidad, u"");
        return 2;
      }
      // A doubled '/' here does no harm, since componentes drops empty components.
      completo = b + u"/" + t;
    }
    const size_t ultima = t.rfind(u'/');
    const std::u16string cola = ultima == std::u16string::npos ? t : t.substr(ultima + 1);
    // Texts that name a directory by their form get a final '/': with base "/a/b", ".." gives
    // "/a/" while "c" gives "/a/b/c".
    const bool barra_final = t.empty() || cola.empty() || cola == u"." || cola == u"..";
    const auto c = componentes(completo);
    std::u16string r = u"/" + une(c);
    // r starts with '/', so back() is valid, and a result that is just the root does not get a
    // second one.
    if (barra_final && r.back() != u'/') r.push_back(u'/');
    const int e = copia(out, capacidad, r);
    if (e == 0 && longitud) *longitud = r.size();
    return e;
  } catch (...) {
    copia(out, capacidad, u"");
    return 1;
  }
}

// Creates only the last component, so the parent must exist. A directory that is already there
// counts as success.
BV_EXPORT int BVCreateDirectory16(const char16_t* path) {
  try {
    const std::string p = ruta_disco(path);
    if (p.empty()) return 1;
    if (::mkdir(p.c_str(), 0777) == 0) return 0;
    struct stat st;
    // errno has to be tested before stat runs, because stat may overwrite it.
    return (errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

// Returns 1 for a regular file, 2 for a directory, 3 for anything else that exists and 0 when stat
// fails. Links are followed, so a dangling one gives 0.
BV_EXPORT int fileclass16(const char16_t* path) {
  try {
    const std::string p = ruta_disco(path);
    struct stat st;
    if (p.empty() || ::stat(p.c_str(), &st) != 0) return 0;
    if (S_ISREG(st.st_mode)) return 1;
    if (S_ISDIR(st.st_mode)) return 2;
    return 3;
  } catch (...) {
    return 0;
  }
}

BV_EXPORT int BVCopyFile16(const char16_t* src, const char16_t* dst) {
  std::string a, b;
  try {
    a = ruta_disco(src);
    b = ruta_disco(dst);
  } catch (...) {
    return 1;
  }
  if (a.empty() || b.empty()) return 1;
  // The source is opened before the output, so a missing source fails with the destination
  // untouched.
  const int in = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  struct stat sa, sb;
  const bool existia = ::stat(b.c_str(), &sb) == 0;
  // Copying a file onto itself would truncate it first and lose it.
  if (::fstat(in, &sa) != 0 || (existia && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)) {
    ::close(in);
    return 1;
  }
  // Written as every output is (complete or nothing): a copy that fails
  // half-way leaves the file it was to replace as it was, and no half file.
  FlujoSalida out{};
  if (toopen_mixed(&out, dst) != 0) {
    ::close(in);
    return 1;
  }
  char buffer[16384];
  // Tells the end of the source (read returns 0) from a read error, since both leave the loop.
  bool leido = true;
  for (;;) {
    const ssize_t r = ::read(in, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      leido = r == 0;
      break;
    }
    towrite8_bytes(&out, buffer, static_cast<size_t>(r));
    if (out.estado != kFlujoBien) break;
  }
  ::close(in);
  // Must be set before toclose_generic, whose result decides what this function returns.
  if (!leido && out.estado == kFlujoBien) out.estado = kFlujoErrorDesconocido;  // the source could not be read
  return toclose_generic(&out) == 0 ? 0 : 1;
}

// A plain rename: an existing destination file is replaced in one step, and a move between file
// systems fails with 1, as there is no fallback to copying.
BV_EXPORT int BVMoveFile16(const char16_t* src, const char16_t* dst) {
  std::string a, b;
  try {
    a = bvcrt::ruta_disco(src);
    b = bvcrt::ruta_disco(dst);
  } catch (...) {
    return 1;
  }
  if (a.empty() || b.empty()) return 1;
  return ::rename(a.c_str(), b.c_str()) == 0 ? 0 : 1;
}

// unlink removes the name itself, so for a symbolic link the link goes and its target stays.
BV_EXPORT int BVDeleteFile16(const char16_t* path) {
  std::string a;
  try {
    a = bvcrt::ruta_disco(path);
  } catch (...) {
    return 1;
  }
  if (a.empty()) return 1;
  return ::unlink(a.c_str()) == 0 ? 0 : 1;
}

// Compares device and inode, not text, so different spellings, links and hard links of one file
// give 1. If either path cannot be examined the answer is 0.
BV_EXPORT int BVSameFile16(const char16_t* p, const char16_t* q) {
  std::string a, b;
  try {
    a = bvcrt::ruta_disco(p);
    b = bvcrt::ruta_disco(q);
  } catch (...) {
    return 0;
  }
  if (a.empty() || b.empty()) return 0;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 1 : 0;
}
