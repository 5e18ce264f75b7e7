// The command-line tokenizer, the PostScript scale text and bounded dialog
// paths of the viewer panel.
#include <cmath>
#include <cstring>

#include "BVcrt.h"
#include "panel_comandos.h"

namespace plotpanel {

namespace {

bool separador(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// The one scanner of a command line: with tokens null it only counts; with
// tokens it also writes the terminators and records each token. Both runs
// visit the same positions, since every write lands at or behind the scan.
size_t explora(char16_t* s, char16_t** tokens) {
  size_t n = 0, i = 0;
  for (;;) {
    while (s[i] != 0 && separador(s[i])) ++i;
    if (s[i] == 0) break;
    if (s[i] == u'"') {
      // Quoted: to the next '"' not preceded by '\' (or the end of the line);
      // \" becomes ", one space before the closing quote is dropped.
      size_t inicio = i + 1, r = inicio, w = inicio;
      while (s[r] != 0 && s[r] != u'"') {
        if (s[r] == u'\\' && s[r + 1] == u'"') {
          if (tokens != nullptr) s[w] = u'"';
          r += 2;
        } else {
          if (tokens != nullptr) s[w] = s[r];
          ++r;
        }
        ++w;
      }
      bool cerrado = s[r] == u'"';
      if (tokens != nullptr) {
        s[i] = 0;
        if (w > inicio && s[w - 1] == u' ')
          s[w - 1] = 0;
        else
          s[w] = 0;
        tokens[n] = s + inicio;
      }
      ++n;
      i = cerrado ? r + 1 : r;
      continue;
    }
    // Unquoted: to a separator, a '"' or the end; '\' keeps the next
    // character, and a '\' that ends the line is dropped.
    size_t j = i;
    if (tokens != nullptr) tokens[n] = s + i;
    ++n;
    bool fin = false;
    while (s[j] != 0 && !separador(s[j]) && s[j] != u'"') {
      if (s[j] == u'\\') {
        if (s[j + 1] == 0) {
          if (tokens != nullptr) s[j] = 0;
          fin = true;  // the line ends here, in both runs
          break;
        }
        j += 2;
      } else {
        ++j;
      }
    }
    if (fin || s[j] == 0) break;
    if (separador(s[j])) {
      if (tokens != nullptr) s[j] = 0;
      i = j + 1;
    } else {
      i = j;  // a '"': the next quoted token writes the terminator over it
    }
  }
  return n;
}

}  // namespace

char16_t** divide_linea_comandos(char16_t* linea) {
  if (linea == nullptr) return nullptr;
  size_t n = explora(linea, nullptr);
  auto** t = static_cast<char16_t**>(bv_malloc((n + 1) * sizeof(char16_t*)));
  if (t == nullptr) return nullptr;
  size_t m = explora(linea, t);
  t[m] = nullptr;
  return t;
}

float escala_postscript(const char* texto) {
  constexpr float kPredeterminada = 0.0001f;  // 1:10000
  if (texto == nullptr) return kPredeterminada;
  char b[12];
  std::strncpy(b, texto, 11);
  b[11] = 0;
  const char* p = b;
  float n = static_cast<float>(vfdouble___str8(&p));
  if (!(n > 0) || !std::isfinite(n)) return kPredeterminada;
  float s = 1.0f / n;
  return std::isfinite(s) && s > 0 ? s : kPredeterminada;
}

bool compone_ruta(char16_t* dst, size_t capacidad, const char16_t* a, const char16_t* b, const char16_t* c) {
  size_t la = a ? strlen16(a) : 0, lb = b ? strlen16(b) : 0, lc = c ? strlen16(c) : 0;
  if (capacidad == 0) return false;
  if (la + lb + lc + 1 > capacidad) {
    dst[0] = 0;
    return false;
  }
  if (la) std::memmove(dst, a, la * sizeof(char16_t));
  if (lb) std::memmove(dst + la, b, lb * sizeof(char16_t));
  if (lc) std::memmove(dst + la + lb, c, lc * sizeof(char16_t));
  dst[la + lb + lc] = 0;
  return true;
}

bool cambia_extension(char16_t* ruta, uint32_t* pos, const char16_t* ext) {
  size_t n = strlen16(ruta), p = *pos, le = strlen16(ext);
  if (p > n) p = n;
  bool punto = p == n;
  if (p + (punto ? 1 : 0) + le + 1 > kRutaDialogo) return false;
  if (punto) ruta[p++] = u'.';
  std::memcpy(ruta + p, ext, le * sizeof(char16_t));
  ruta[p + le] = 0;
  *pos = static_cast<uint32_t>(p);
  return true;
}

uint32_t posicion_nombre(const char16_t* ruta) {
  uint32_t p = 0;
  for (uint32_t i = 0; ruta != nullptr && ruta[i]; ++i)
    if (ruta[i] == u'/' || ruta[i] == u'\\') p = i + 1;
  return p;
}

}  // namespace plotpanel
