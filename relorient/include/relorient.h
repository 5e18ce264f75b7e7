// Pairwise orientations: the records the host passes to relorient and the four
// exports fotfot, ajusmod, modfot, modmod. relorient keeps no state between
// calls; every export works in place on the host's records. Guide and the
// mathematics: docs/relorient.md.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"
#include "registros_bloque.h"

// ---- Id index: coalesced chaining with a cellar ------------------------------
//
// One table layout serves three entry sizes. Every entry opens with {clave,
// siguiente}; clave 0xFFFFFFFF is an empty slot, siguiente 0xFFFFFFFF ends a
// chain. The home slot of key K is K mod modulo; slots [modulo, capacidad) are
// the cellar (a quarter of modulo), taken from the top down when a chain needs
// a free slot, through the cursor `libre`.
//
//   modulo 4, libre 5, capacidad 5; insert keys 1, 5, 9, 3:
//   key 1: home slot 1 is empty                     -> slot 1
//   key 5: home 1 taken; f = libre-1 = 4 is empty     -> slot 4, 1.siguiente = 4, libre = 4
//   key 9: walk 1 -> 4 (chain end); f = 3 is empty    -> slot 3, 4.siguiente = 3, libre = 3
//   key 3: home 3 holds 9 (end of 1's chain); f = 2   -> slot 2, 3.siguiente = 2, libre = 2
//   look-up of 3: slot 3 (9) -> slot 2 (3): found.
struct TablaHash {
  uint32_t n;          // entries in use
  uint32_t capacidad;  // entries allocated
  void* entradas;      // entry array (malloc block)
  uint32_t modulo;     // home slot = key mod modulo
  uint32_t libre;      // the free-slot search starts just below this index
};
static_assert(sizeof(TablaHash) == 24);
static_assert(offsetof(TablaHash, entradas) == 8);
static_assert(offsetof(TablaHash, modulo) == 16);
static_assert(offsetof(TablaHash, libre) == 20);

inline constexpr uint32_t kSinIndice = 0xFFFFFFFFu;  // empty key, end of chain, "none"

// Kinds of an id in a model's index.
inline constexpr uint32_t kTipoPunto = 0;      // posicion into puntos
inline constexpr uint32_t kTipoRechazado = 1;  // posicion into rechazados
inline constexpr uint32_t kTipoRayo = 2;       // posicion into rayos_simples

struct EntradaIndice {  // 16 bytes: the index of a model
  uint32_t clave;
  uint32_t siguiente;
  uint32_t posicion;
  uint32_t tipo;
};
struct EntradaPosicion {  // 12 bytes: temporary id -> position tables
  uint32_t clave;
  uint32_t siguiente;
  uint32_t posicion;
};
struct EntradaClave {  // 8 bytes: temporary id sets
  uint32_t clave;
  uint32_t siguiente;
};
static_assert(sizeof(EntradaIndice) == 16);
static_assert(sizeof(EntradaPosicion) == 12);
static_assert(sizeof(EntradaClave) == 8);

// ---- Model records ----------------------------------------------------------

// One photograph of a model (112 bytes, the layout of RegistroCentro, so that
// the helpers over projection centres serve both). From X on, X, Y, Z, R form
// the 12-double relative orientation (base, then rotation) of the pair routines.
struct FotoDeModelo {
  Fotograma* foto;  // host's photograph (observations, principal distance); borrowed
  double X, Y, Z;   // projection centre, model system
  double R[9];      // rotation, row-major; image vector = R (point - centre)
  uint8_t mascara;  // 63 at creation; not read
  uint8_t marca;    // 0 at creation; not read
  uint8_t activa;   // 1 at creation; 0 once a join has placed it in the other model
  uint8_t reservado;
  float auxiliar;   // 0 at creation; not read
};
static_assert(sizeof(FotoDeModelo) == 112);
static_assert(offsetof(FotoDeModelo, X) == offsetof(RegistroCentro, X));
static_assert(offsetof(FotoDeModelo, R) == offsetof(RegistroCentro, R));
static_assert(offsetof(FotoDeModelo, mascara) == 104);
static_assert(offsetof(FotoDeModelo, activa) == 106);
static_assert(offsetof(FotoDeModelo, auxiliar) == 108);

// One intersected model point (40 bytes).
struct PuntoDeModelo {
  uint32_t id;  // point id as in ObservacionImagen
  uint32_t reservado;
  double X, Y, Z;  // model coordinates; points in front of the cameras have Z < 0
  float calidad;   // intersection quality
  float residuo;   // intersection residual (fotfot: divided by sigma^2)
};
static_assert(sizeof(PuntoDeModelo) == 40);
static_assert(offsetof(PuntoDeModelo, X) == 8);
static_assert(offsetof(PuntoDeModelo, calidad) == 32);
static_assert(offsetof(PuntoDeModelo, residuo) == 36);

// An observation whose point only one photograph of the model sees (12 bytes).
struct RayoSimple {
  uint32_t id;
  uint32_t foto;         // index in fotos
  uint32_t observacion;  // index in that photograph's observations
};
static_assert(sizeof(RayoSimple) == 12);

// A point seen twice whose intersection was rejected (24 bytes). Its slot in
// puntos stays allocated and keeps the coordinates.
struct PuntoRechazado {
  uint32_t id;
  uint32_t punto;  // slot in puntos
  uint32_t foto_a, observacion_a;
  uint32_t foto_b, observacion_b;
};
static_assert(sizeof(PuntoRechazado) == 24);

// A model: photographs oriented in one local system, with their points. The
// five arrays are malloc blocks that fotfot creates and the host frees with
// free(); the other exports enlarge them in place with realloc.
struct Modelo {
  uint64_t anfitrion;  // the host's; never read or written
  FotoDeModelo* fotos;  // photograph 0 is the datum photograph
  uint32_t n_fotos, cap_fotos;
  PuntoDeModelo* puntos;
  uint32_t n_puntos, cap_puntos;
  TablaHash indice;  // EntradaIndice: every id of the model with its list
  RayoSimple* rayos_simples;
  uint32_t n_rayos_simples, cap_rayos_simples;
  PuntoRechazado* rechazados;  // null, 0, 0 until the first rejected point
  uint32_t n_rechazados, cap_rechazados;
};
static_assert(sizeof(Modelo) == 96);
static_assert(offsetof(Modelo, fotos) == 8);
static_assert(offsetof(Modelo, n_fotos) == 16);
static_assert(offsetof(Modelo, puntos) == 24);
static_assert(offsetof(Modelo, indice) == 40);
static_assert(offsetof(Modelo, rayos_simples) == 64);
static_assert(offsetof(Modelo, n_rayos_simples) == 72);
static_assert(offsetof(Modelo, rechazados) == 80);
static_assert(offsetof(Modelo, n_rechazados) == 88);

// ---- Status of one export call ------------------------------------------------
//
// codigo: negative = resource (-2 out of memory), 0 success, positive = a
// result of the data the caller can act on. New codes are added, never renumbered.
//   -2  out of memory (every export)
//    0  success
//    1  fotfot: the final relative-orientation adjustment diverged, or fewer
//       than 5 common points; ajusmod: photographs not connected (or fewer than
//       two photographs, or no points); modfot: too few common points; modmod:
//       the models share nothing, or too few common points. The code is one
//       for all of them (callers rely on it); iteraciones tells the cause:
//       kRelCausaNoConectado, kRelCausaPocosComunes, or >= 0 for a diverged
//       adjustment (the iterations it made), and relorient_mensaje_estado
//       says it in words
//    2  fotfot: a point intersects at a vanishing angle (weak geometry)
//    3  fotfot: fewer good points than the caller's minimum
//    4  fotfot: too many points behind the cameras
//    5  invalid input: inconsistent Modelo counts/capacities/pointers, an id
//       0xFFFFFFFF or at or above 2^31 in a photograph, the same photograph
//       twice (fotfot's two, or modfot's new one already in the model)
//   10  adjustment ended on its initial state (no update improved it)
//   11  ended on its best iterate: the sum of squares at the stop was not
//       finite and the best iterate was the first update
//   12  as 11 with a later best iterate
//   13  ended on its best iterate: the last one was worse by 1 % or more
struct EstadoAjuste {
  int32_t codigo;
  int32_t iteraciones;
  float sigma0;
  uint32_t punto_peor;      // id of the point with the largest residual
  float razon;              // largest residual / second largest (another point)
  float residuo_maximo;
};
static_assert(sizeof(EstadoAjuste) == 24);

inline constexpr int32_t kRelSinMemoria = -2;
inline constexpr int32_t kRelExito = 0;
inline constexpr int32_t kRelDivergencia = 1;  // also "not connected" / "too few points"
// Causes of code 1, in EstadoAjuste::iteraciones (no adjustment ran for them).
inline constexpr int32_t kRelCausaNoConectado = -1;   // photographs or models not connected by common points
inline constexpr int32_t kRelCausaPocosComunes = -2;  // too few common points to orient or join
inline constexpr int32_t kRelInterseccionDebil = 2;
inline constexpr int32_t kRelPocosBuenos = 3;
inline constexpr int32_t kRelDetras = 4;
inline constexpr int32_t kRelEntradaInvalida = 5;
inline constexpr int32_t kRelMejorInicial = 10;
inline constexpr int32_t kRelMejorNoFinito1 = 11;
inline constexpr int32_t kRelMejorNoFinito = 12;
inline constexpr int32_t kRelMejorPeor = 13;

// English text of a status code of relorient ("unknown status code" for any
// other value). Static text; never null.
BV_EXPORT const char* relorient_mensaje(int32_t codigo);
// The same for a whole status record: code 1 says its cause (not connected,
// too few common points, or diverged); a null record gives the text of an
// unknown code. Static text; never null.
BV_EXPORT const char* relorient_mensaje_estado(const EstadoAjuste* estado);

// ---- Exports ------------------------------------------------------------------
//
// Common conventions:
// - image coordinates are in the host's units; a photograph whose principal
//   distance c is not exactly 1 is worked in units of c (coordinates / c) and
//   the host's coordinates are left bit-identical on every exit;
// - sigma is the a-priori standard deviation of an image coordinate in the
//   host's units;
// - ids 0xFFFFFFFF and ids >= 2^31 are refused (codigo 5); a repeated id within
//   one photograph counts only at its first observation;
// - Fotograma records are borrowed; they must stay alive as long as a model
//   refers to them.

// Orients foto2 relative to foto1 and fills *modelo from scratch (anfitrion
// untouched): photograph 0 = foto1 at the origin with R = I, photograph 1 =
// foto2 with base and rotation, common points intersected and scaled so that
// the median depth is 1 (points in front have Z < 0), other observations as
// single rays. metodo: 0 automatic, 1 iterative, 2 direct. minimo_puntos: bit
// 15 set = no per-point checks (codes 2-4 never), else the least number of good
// points. n_comunes: 0 or a hint; the common points are always counted.
// sigma0 and residuo_maximo are in units of foto1's principal distance.
// Codes 0, 1 (model complete), -2, 1 with fewer than 5 common points, 2, 3, 4,
// 5 (model arrays released; the Modelo must then be treated as empty: its
// pointers are null). Returns modelo.
BV_EXPORT Modelo* fotfot(Modelo* modelo, EstadoAjuste* estado, Fotograma* foto1, Fotograma* foto2,
                         int32_t metodo, uint32_t minimo_puntos, float sigma, uint32_t n_comunes);

// Bundle adjustment of the whole model in place: photograph 0 fixed, one base
// component fixed where a photograph hangs on the model by one neighbour.
// sigma0 and residuo_maximo in the host's image units of photograph 0. Codes
// 0, 10-13 (best iterate kept), 1 and -2 and 5 (model unchanged).
// no_leido, no_leido2: not read.
BV_EXPORT void ajusmod(EstadoAjuste* estado, Modelo* modelo, void* no_leido, float no_leido2);

// Adds foto to the model and adjusts it: the whole model (ajusmod) when the
// model had fewer than limite_ajuste_global photographs or the photographs
// around the new one are most of the model, else only those. modo 1: more
// permissive choice of the relative-orientation approximation. X: not read.
// Codes: as ajusmod after a whole-model adjustment (sigma0 then negative when
// the code is not 0), 10-13 from the local adjustment, 1 too few common points,
// -2, 5: on 1, -2 and 5 the model is left as on entry.
BV_EXPORT void modfot(EstadoAjuste* estado, Modelo* modelo, Fotograma* foto, uint32_t limite_ajuste_global,
                      int32_t modo, void* X, float sigma);

// Joins model b into model a (a extended in place, b used up). n sets the
// size threshold of the join class; metodo goes to every pair orientation.
BV_EXPORT void modmod(EstadoAjuste* estado, Modelo* a, Modelo* b, uint32_t n, int32_t metodo, void* X,
                      float sigma);
