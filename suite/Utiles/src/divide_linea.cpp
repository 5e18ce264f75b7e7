// The command-line splitter (rules in Utiles.h). Two passes over the line: the
// first counts the arguments and their units, the second fills one block.
#include <cstddef>
#include <cstring>
#include <new>

#include "Utiles.h"
#include "bvcrt_memoria.h"

namespace {

bool es_blanco(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Walks the line once. With `lista` NULL it only counts; otherwise it writes
// the pointers into lista[0..] and the texts into `texto`.
void recorre(const char16_t* linea, size_t* argumentos, size_t* unidades, char16_t** lista, char16_t* texto) {
  size_t n = 0, u = 0;
  const char16_t* p = linea;
  for (;;) {
    while (es_blanco(*p)) ++p;
    if (*p == 0) break;
    if (lista) lista[n] = texto + u;
    bool citado = false;
    while (*p != 0 && (citado || !es_blanco(*p))) {
      if (*p == u'"') {
        if (citado && p[1] == u'"') {
          if (lista) texto[u] = u'"';
          ++u;
          p += 2;
          continue;
        }
        citado = !citado;
        ++p;
        continue;
      }
      if (lista) texto[u] = *p;
      ++u;
      ++p;
    }
    if (lista) texto[u] = 0;
    ++u;
    ++n;
  }
  if (lista) lista[n] = nullptr;
  *argumentos = n;
  *unidades = u;
}

}  // namespace

BV_EXPORT char16_t** split_cmdline(const char16_t* linea) {
  if (!linea) return nullptr;
  size_t argumentos = 0, unidades = 0;
  recorre(linea, &argumentos, &unidades, nullptr, nullptr);
  // The texts follow the pointers in the same pointer array, so that one
  // array delete of the list releases everything.
  const size_t punteros = argumentos + 1;
  constexpr size_t por_puntero = sizeof(void*) / sizeof(char16_t);  // units in one pointer slot
  const size_t total = punteros + (unidades + por_puntero - 1) / por_puntero;
  if (!bv_puerta_abierta()) return nullptr;
  char16_t** lista = new (std::nothrow) char16_t*[total];
  if (!lista) return nullptr;
  char16_t* texto = reinterpret_cast<char16_t*>(lista + punteros);
  recorre(linea, &argumentos, &unidades, lista, texto);
  return lista;
}
