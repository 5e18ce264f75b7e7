// Directory search of BVcrt (findnextfile*16): every entry of one directory
// whose name matches a '*'/'?' pattern case-insensitively, in ascending order
// of the UTF-8 name bytes, so "the first match" is the same on every machine.
#include <algorithm>
#include <dirent.h>
#include <new>
#include <string>
#include <vector>

#include "bvcrt_memoria.h"
#include "bvcrt_rutas.h"
#include "rutas_interno.h"
#include "utf.h"

// Lists the directory entries that match a pattern, as a snapshot: the start call reads, filters
// and sorts the names into the handle, and later calls only step through them. Entries created or
// removed after the start are therefore not noticed. The handle must go back to
// findnextfile_end16.
struct BusquedaFicheros {
  std::vector<std::u16string> nombres;
  size_t siguiente = 0;
};

namespace bvcrt {
namespace {

// Simple case folding of ASCII and Latin-1 capitals (U+00C0..U+00DE, not U+00D7).
uint32_t pliega(uint32_t c) {
  // U+00D7 is the multiplication sign; adding 32 would make it equal to the division sign U+00F7.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  return c;
}

// Works in code points, so that '?' takes a whole surrogate pair; siguiente16 sets k, the units to
// advance.
std::u32string puntos(const std::u16string& s) {
  std::u32string r;
  size_t k;
  for (size_t i = 0; i < s.size(); i += k) r.push_back(pliega(siguiente16(s.c_str() + i, &k)));
  return r;
}

// Glob match with '*' and '?', iterative with one backtrack point.
bool coincide(const std::u32string& patron, const std::u32string& nombre) {
  size_t p = 0, n = 0, estrella = std::u32string::npos, desde = 0;
  while (n < nombre.size()) {
    if (p < patron.size() && (patron[p] == U'?' || patron[p] == nombre[n])) {
      ++p, ++n;
    } else if (p < patron.size() && patron[p] == U'*') {
      // The star first takes nothing; on a later mismatch it takes one more character and matching
      // resumes after it. With "*ab" and "aab", 'b' fails against the second 'a', desde becomes 1
      // and "ab" then matches.
      estrella = p++;
      desde = n;
    } else if (estrella != std::u32string::npos) {
      p = estrella + 1;
      n = ++desde;
    } else {
      return false;
    }
  }
  while (p < patron.size() && patron[p] == U'*') ++p;
  return p == patron.size();
}

}  // namespace
}  // namespace bvcrt

using namespace bvcrt;

BV_EXPORT BusquedaFicheros* findnextfile_start16(const char16_t* pattern) {
  void* sitio = bv_malloc(sizeof(BusquedaFicheros));
  if (sitio == nullptr) return nullptr;
  BusquedaFicheros* h = new (sitio) BusquedaFicheros;
  DIR* d = nullptr;
  try {
    const std::u16string p = con_barras(pattern);
    const size_t barra = p.rfind(u'/');
    std::u16string dir = barra == std::u16string::npos ? u"." : p.substr(0, barra + 1);
    const std::u32string patron = puntos(barra == std::u16string::npos ? p : p.substr(barra + 1));
    d = ::opendir(a_utf8(dir.c_str()).c_str());
    if (d == nullptr) throw 0;
    std::vector<std::string> nombres;
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      if (coincide(patron, puntos(a_utf16(n.c_str(), n.size())))) nombres.push_back(n);
    }
    ::closedir(d);
    // Cleared so that an exception below does not close the directory twice.
    d = nullptr;
    // Sorted before conversion because UTF-16 order differs: U+10000 sorts before U+FFFD in UTF-16
    // units but after it in UTF-8 bytes.
    std::sort(nombres.begin(), nombres.end());
    for (const auto& n : nombres) h->nombres.push_back(a_utf16(n.c_str(), n.size()));
    return h;
  } catch (...) {
    if (d != nullptr) ::closedir(d);
    findnextfile_end16(h);
    return nullptr;
  }
}

BV_EXPORT int findnextfile16(BusquedaFicheros* h, char16_t* out, size_t capacidad) {
  if (out != nullptr && capacidad > 0) out[0] = 0;
  if (h == nullptr || h->siguiente >= h->nombres.size()) return 0;
  // Advances before the size check, so a name that does not fit is skipped, not offered again.
  const std::u16string& n = h->nombres[h->siguiente++];
  if (out == nullptr || n.size() + 1 > capacidad) return -1;
  n.copy(out, n.size());
  out[n.size()] = 0;
  return 1;
}

BV_EXPORT void findnextfile_end16(BusquedaFicheros* h) {
  if (h == nullptr) return;
  // The object was built by placement new in a bv_malloc block, so it is destroyed explicitly and
  // then freed.
  h->~BusquedaFicheros();
  bv_free(h);
}
