// Right-hand-side reduction and back substitution of the block solver
// (sustitucion_bloques.h), one template for both variants.
#include "sustitucion_bloques.h"

#include <cstddef>
#include <cstring>

#include "nucleos_bloques.h"
#include "perfil_bloques.h"

using namespace solver_bloques;

namespace {

// Carries each photograph's right-hand side forward in one ascending pass, leaving the reduced
// values that sustituye reads. When row i is reached, the earlier rows have already added their
// share to it, so bi is final and can be passed on to later photographs and both borders. This
// needs every entry's column to be greater than i.
template <bool kNiveles>
void reduce(SistemaBloques* s) {
  const Perfil<kNiveles> perfil{*s};
  const size_t M = s->m, K = s->k;
  for (uint32_t i = 0; i < s->n; ++i) {
    const double* bi = s->termino + 6 * size_t{i};
    for (size_t e = perfil.inicio(i); e < perfil.fin(i); ++e)
      suma_Ax(s->termino + 6 * size_t{perfil.columna(i, e)}, bloque36(s->multiplicadores, e), bi);
    if (M) {
      // Photograph i touches only the last 3ci navigation elements: with M = 12 and ci = 2 the
      // offset is 6 and elements 6 to 11 change. 3ci must not exceed M, or the unsigned
      // subtraction wraps.
      const size_t ci = s->inicio_enlaces_nav[i + 1] - s->inicio_enlaces_nav[i];
      suma_filas_x(s->termino_nav + (M - 3 * ci), bloque18(s->multiplicadores_nav, s->inicio_enlaces_nav[i]), bi,
                   3 * ci);
    }
    if (K) suma_filas_x(s->termino_autocal, s->multiplicadores_autocal + 6 * K * i, bi, K);
  }
}

template <bool kNiveles>
void sustituye(SistemaBloques* s) {
  const Perfil<kNiveles> perfil{*s};
  const size_t M = s->m, K = s->k;
  // Borders: x = Q t over the whole bordered border.
  for (size_t r = 0; r < M; ++r) {
    double x = 0.0;
    for (size_t c = 0; c < M; ++c) x += s->orla_nav[r * M + c] * s->termino_nav[c];
    for (size_t t = 0; t < K; ++t) x += s->acoplamiento_orlas[r * K + t] * s->termino_autocal[t];
    s->solucion_nav[r] = x;
  }
  for (size_t t = 0; t < K; ++t) {
    double x = 0.0;
    for (size_t u = 0; u < K; ++u) x += s->orla_autocal[t * K + u] * s->termino_autocal[u];
    // The coupling block is stored once, M rows by K columns; here it is read down column t, as
    // its transpose.
    for (size_t r = 0; r < M; ++r) x += s->acoplamiento_orlas[r * K + t] * s->termino_nav[r];
    s->solucion_autocal[t] = x;
  }
  // Descending order, because row i needs the finished solution of its later columns. The test
  // precedes the decrement, so the unsigned counter stops after row 0 and n = 0 does nothing.
  for (uint32_t i = s->n; i-- > 0;) {
    double* xi = s->solucion + 6 * size_t{i};
    // The products below accumulate into xi, so it must start from zero.
    std::memset(xi, 0, 6 * sizeof(double));
    suma_Ax(xi, bloque36(s->bloques_diagonales, i), s->termino + 6 * size_t{i});
    for (size_t e = perfil.inicio(i); e < perfil.fin(i); ++e)
      suma_Atx(xi, bloque36(s->multiplicadores, e), s->solucion + 6 * size_t{perfil.columna(i, e)}, 6);
    if (M) {
      const size_t ci = s->inicio_enlaces_nav[i + 1] - s->inicio_enlaces_nav[i];
      suma_Atx(xi, bloque18(s->multiplicadores_nav, s->inicio_enlaces_nav[i]), s->solucion_nav + (M - 3 * ci),
               3 * ci);
    }
    if (K) suma_Atx(xi, s->multiplicadores_autocal + 6 * K * i, s->solucion_autocal, K);
  }
}

}  // namespace

void reduce_termino_independiente(SistemaBloques* s) { reduce<false>(s); }
void reduce_termino_independiente_niveles(SistemaBloques* s) { reduce<true>(s); }
void sustitucion_inversa(SistemaBloques* s) { sustituye<false>(s); }
void sustitucion_inversa_niveles(SistemaBloques* s) { sustituye<true>(s); }
