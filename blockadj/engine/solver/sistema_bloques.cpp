// Status texts, operation slots and array reservation of the block solver
// (sistema_bloques.h).
#include "sistema_bloques.h"

#include "factorizacion_bloques.h"
#include "inversa_seleccionada.h"
#include "memoria_solver.h"
#include "sustitucion_bloques.h"

using namespace solver_bloques;

// Gives the solver's status codes their texts, picks the four operations of a variant, and
// reserves and releases the numeric arrays of a system. The reservation sizes everything from the
// counts and index arrays already in the record, and on failure hands the partly filled record to
// the release function, which also serves as normal teardown.
const char* texto_estado_solver(int32_t estado) {
  switch (estado) {
    case kSolverBien: return "correcto";
    case kSolverSingular: return "bloque singular";
    case kSolverAbortado: return "abortado por el usuario";
    case kSolverSinMemoria: return "sin memoria";
    case kSolverArgumentoInvalido: return "argumento no válido";
    default: return "desconocido";
  }
}

// The braces fill OperacionesSolver by position, so both lists must keep its order: factorise,
// reduce, substitute, invert.
OperacionesSolver operaciones_solver(uint32_t variante_simple) {
  if (variante_simple)
    return {reduce_normales, reduce_termino_independiente, sustitucion_inversa, invierte_normales};
  return {reduce_normales_niveles, reduce_termino_independiente_niveles, sustitucion_inversa_niveles,
          invierte_normales_niveles};
}

// Pointers are overwritten without being freed, so a record that already holds reserved arrays
// must be released first.
int32_t reserva_sistema_bloques(SistemaBloques* s, int en_sitio) {
  const size_t N = s->n, M = s->m, K = s->k;
  const size_t E = entradas_perfil(*s), L = enlaces_nav(*s);
  bool ok = true;
  // A zero count yields null without counting as failure. After a failure the later requests still
  // run, and ok stays false until the single check at the end.
  const auto d = [&](double** p, size_t cuantos) {
    *p = cuantos ? reserva_doubles(cuantos) : nullptr;
    ok = ok && (cuantos == 0 || *p);
  };
  d(&s->bloques_diagonales, 36 * N);
  d(&s->bloques_acoplamiento, 36 * E);
  if (en_sitio)
    s->multiplicadores = s->bloques_acoplamiento;
  else
    d(&s->multiplicadores, 36 * E);
  d(&s->termino, 6 * N);
  d(&s->solucion, 6 * N);
  if (M) {
    d(&s->bloques_nav, 18 * L);
    if (en_sitio)
      s->multiplicadores_nav = s->bloques_nav;
    else
      d(&s->multiplicadores_nav, 18 * L);
    d(&s->orla_nav, M * M);
    d(&s->termino_nav, M);
    d(&s->solucion_nav, M);
    s->marcas_nav = static_cast<uint8_t*>(reserva_bytes(L));
    ok = ok && s->marcas_nav;
  }
  if (K) {
    d(&s->filas_autocal, 6 * N * K);
    if (en_sitio)
      s->multiplicadores_autocal = s->filas_autocal;
    else
      d(&s->multiplicadores_autocal, 6 * N * K);
    d(&s->orla_autocal, K * K);
    d(&s->termino_autocal, K);
    d(&s->solucion_autocal, K);
  }
  if (M && K) d(&s->acoplamiento_orlas, M * K);
  if (!ok) {
    libera_sistema_bloques(s);
    return kSolverSinMemoria;
  }
  return kSolverBien;
}

// In-place storage is recognised by pointer equality, pair by pair, so no flag is kept; two null
// pointers also match, harmlessly.
void libera_sistema_bloques(SistemaBloques* s) {
  // In-place storage: a multiplier array that is its block array is freed once.
  if (s->multiplicadores == s->bloques_acoplamiento) s->multiplicadores = nullptr;
  if (s->multiplicadores_nav == s->bloques_nav) s->multiplicadores_nav = nullptr;
  if (s->multiplicadores_autocal == s->filas_autocal) s->multiplicadores_autocal = nullptr;
  double** dobles[] = {&s->bloques_diagonales, &s->bloques_acoplamiento, &s->multiplicadores, &s->termino,
                       &s->solucion, &s->bloques_nav, &s->multiplicadores_nav, &s->orla_nav, &s->termino_nav,
                       &s->solucion_nav, &s->filas_autocal, &s->multiplicadores_autocal, &s->orla_autocal,
                       &s->termino_autocal, &s->solucion_autocal, &s->acoplamiento_orlas};
  // Aliases must be nulled before this loop, since it frees each block array ahead of its
  // multipliers.
  for (double** p : dobles) {
    libera(*p);
    *p = nullptr;
  }
  libera(s->marcas_nav);
  s->marcas_nav = nullptr;
}
