// UTF-16 text helpers (see cadenas16.h): in-place prefixes, comparison, length
// and bounded copies.
#include "cadenas16.h"

#include <cstring>

#include "BVcrt.h"

namespace {

bool es_alta(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// Units of s[0..n) that can be kept within `cabe` units without splitting a pair.
size_t corte(const char16_t* s, size_t n, size_t cabe) {
  if (n <= cabe) return n;
  return cabe > 0 && es_alta(s[cabe - 1]) ? cabe - 1 : cabe;
}

}  // namespace

extern "C" {

uint64_t longitud_cadena16(const char16_t* s) { return strlen16(s); }

void antepone_cadena16(const char16_t* prefijo, char16_t* texto, size_t capacidad) {
  if (capacidad == 0) return;
  const size_t cabe = capacidad - 1;
  const size_t lp = corte(prefijo, longitud_cadena16(prefijo), cabe);
  const size_t lt = corte(texto, longitud_cadena16(texto), cabe - lp);
  std::memmove(texto + lp, texto, lt * sizeof(char16_t));  // from its end backwards
  std::memcpy(texto, prefijo, lp * sizeof(char16_t));
  texto[lp + lt] = 0;
}

void antepone_dos_cadenas16(const char16_t* a, const char16_t* b, char16_t* texto, size_t capacidad) {
  // Cutting b + texto and then a + (b + texto) at the same capacity cuts
  // a + b + texto there.
  antepone_cadena16(b, texto, capacidad);
  antepone_cadena16(a, texto, capacidad);
}

int32_t compara_cadena16(const char16_t* a, const char16_t* b) {
  size_t i = 0;
  while (a[i] != 0 && a[i] == b[i]) ++i;
  return static_cast<int32_t>(static_cast<uint16_t>(a[i])) - static_cast<int32_t>(static_cast<uint16_t>(b[i]));
}

char16_t* copia_cadena16(char16_t* destino, size_t capacidad, const char16_t* origen) {
  if (capacidad == 0) return destino;
  const size_t n = corte(origen, longitud_cadena16(origen), capacidad - 1);
  std::memmove(destino, origen, n * sizeof(char16_t));
  destino[n] = 0;
  return destino + n;
}

char* copia_cadena8(char* destino, size_t capacidad, const char* origen) {
  if (capacidad == 0) return destino;
  size_t n = 0;
  while (n + 1 < capacidad && origen[n] != 0) ++n;
  std::memmove(destino, origen, n);
  destino[n] = 0;
  return destino + n;
}

}  // extern "C"
