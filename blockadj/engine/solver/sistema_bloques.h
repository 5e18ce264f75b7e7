// The reduced normal equations of the joint adjustment as the sparse block
// solver stores them: 6 x 6 photograph blocks on a profile, a dense navigation
// border and a dense self-calibration border, plus the solver's status table.
// docs/solver.md draws the layout and walks a small example to array offsets.
#pragma once
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Status codes of every solver operation. Zero is success, negative codes end
// the run (the caller turns them into its exits), positive codes are results
// of the data (a singular or non-positive pivot: datum defect, NaN input).
// New codes are added, never renumbered.
// ---------------------------------------------------------------------------
inline constexpr int32_t kSolverBien = 0;         // done
inline constexpr int32_t kSolverSingular = 1;     // a pivot block or a border is singular (the BVinvsim_dbl status)
inline constexpr int32_t kSolverAbortado = -1;    // the pump asked to stop; arrays are left half done
inline constexpr int32_t kSolverSinMemoria = -2;  // an allocation through the door failed; nothing was changed
inline constexpr int32_t kSolverArgumentoInvalido = -3;  // the symmetric inversion refused its arguments (our
                                                         // own fault, never the data's); arrays half done

// Short text of a status, for logs and test messages ("desconocido" for a
// code not in the table).
const char* texto_estado_solver(int32_t estado);

// The user-abort pump: 0 = go on, -1 = stop. Null means the run has no
// progress window, and the solver never pumps.
typedef int (*BombaMensajes)(void);

// ---------------------------------------------------------------------------
// SistemaBloques: every array of the solver, borrowed from the caller (the run
// owns them through its memory list; reserva_sistema_bloques below is a
// convenience for tests, benchmarks and callers without a list).
//
// n photographs, m navigation unknowns (3 per group, G = m / 3 groups), k
// self-calibration unknowns. All matrices double, blocks row-major.
//
//  niveles / inicio_niveles[n+1]  level band: row i covers photographs
//      i+1 .. i+L(i), L(i) = inicio_niveles[i+1] - inicio_niveles[i]; byte
//      inicio_niveles[i] + (j - i - 1) is the level of (i, j); 0 = no block.
//      Must be an envelope: for i < j <= i+L(i), j+L(j) >= i+L(i).
//  inicio_fila[n+1], columnas[entries]  the profile: entries of row i are
//      inicio_fila[i] .. inicio_fila[i+1]-1. Plain variant: inicio_fila may be
//      inicio_niveles and entry t of row i is (i, i+1+t); columnas unused.
//      Level-limited variant: columnas[e] = photograph j of entry e, increasing
//      within a row; exactly the band positions with a non-zero level.
//  bloques_diagonales[n][36]  D(i); in: upper triangle (diagonal included);
//      out of the factorisation: the full inverse of the pivot block.
//  bloques_acoplamiento[entries][36]  O(i, j), rows = unknowns of the later
//      photograph j, columns = unknowns of i. The selected inverse overwrites
//      it with the inverse block S(j, i).
//  multiplicadores[entries][36]  E(i, j) = -O(i, j) D(i)^-1.
//  inicio_enlaces_nav[n+1]  photograph i links the last c(i) groups,
//      c(i) = inicio_enlaces_nav[i+1] - inicio_enlaces_nav[i], never
//      decreasing along the order; link t is group G - c(i) + t, whose border
//      rows are m - 3 c(i) + 3 t .. +2.
//  bloques_nav[links][18]  3 x 6 per link (group rows x photograph columns);
//      the selected inverse overwrites it with the inverse rows N(i).
//  marcas_nav[links]  1 = link structurally non-zero (level-limited only).
//  multiplicadores_nav[links][18]  -block D^-1 (zero for unmarked links).
//  orla_nav[m][m]  border matrix, upper triangle significant; out: the
//      navigation part Q_nav of the border inverse (both triangles).
//  filas_autocal[n*k][6]  row t of photograph i at i*k + t; overwritten by
//      the selected inverse with the inverse rows A(i).
//  multiplicadores_autocal[n*k][6]  -row D^-1.
//  orla_autocal[k][k]  upper triangle significant; out: Q_auto.
//  acoplamiento_orlas[m][k]  zero on input; out: Q_c.
//  termino[6n], termino_nav[m], termino_autocal[k]  right-hand sides,
//      reduced in place; solucion[6n], solucion_nav[m], solucion_autocal[k].
//
// In-place storage (half the memory): multiplicadores may be the same array
// as bloques_acoplamiento, multiplicadores_nav as bloques_nav and
// multiplicadores_autocal as filas_autocal (each pair on its own). The
// factorisation then writes the multipliers over the blocks and solves as
// usual; the selected inverse writes the inverse blocks over the multipliers,
// so no solve may follow it with that factorisation, and it allocates copies
// of one row (result kSolverSinMemoria when that fails).
//
// Index products (entry x 36, link x 18) are formed in size_t: a u32 product
// overflows above 119 million entries.
// ---------------------------------------------------------------------------
struct SistemaBloques {
  uint32_t n = 0, m = 0, k = 0;

  uint8_t* niveles = nullptr;
  uint32_t* inicio_niveles = nullptr;
  uint32_t* inicio_fila = nullptr;
  uint32_t* columnas = nullptr;

  double* bloques_diagonales = nullptr;
  double* bloques_acoplamiento = nullptr;
  double* multiplicadores = nullptr;

  uint32_t* inicio_enlaces_nav = nullptr;
  double* bloques_nav = nullptr;
  uint8_t* marcas_nav = nullptr;
  double* multiplicadores_nav = nullptr;
  double* orla_nav = nullptr;

  double* filas_autocal = nullptr;
  double* multiplicadores_autocal = nullptr;
  double* orla_autocal = nullptr;
  double* acoplamiento_orlas = nullptr;

  double* termino = nullptr;
  double* termino_nav = nullptr;
  double* termino_autocal = nullptr;
  double* solucion = nullptr;
  double* solucion_nav = nullptr;
  double* solucion_autocal = nullptr;

  // Caps of the factorisation and of the selected inverse (level-limited
  // variant; the first byte of their OpcionesNiveles triples).
  uint8_t cota_factorizacion = 255;
  uint8_t cota_inversa = 255;

  BombaMensajes bomba = nullptr;

  // 1 while the coupling, link and border arrays hold the selected inverse
  // of the current factorisation. Every factorisation clears it before it
  // touches an array (also when it then fails), the selected inverse sets it
  // when it completes. Callers read inverse blocks only while it is 1.
  uint32_t inversa_vigente = 0;
};

// The four operations bound once per run, plain or level-limited.
typedef int32_t (*OperacionFactorizacion)(SistemaBloques* s);
typedef void (*OperacionSustitucion)(SistemaBloques* s);
typedef int32_t (*OperacionInversa)(SistemaBloques* s, double* diagonales);

struct OperacionesSolver {
  OperacionFactorizacion factoriza;
  OperacionSustitucion reduce_termino;
  OperacionSustitucion sustituye;
  OperacionInversa invierte;
};

// The slots of a variant: plain = 1 (whole envelope), 0 = level-limited.
OperacionesSolver operaciones_solver(uint32_t variante_simple);

// Number of profile entries (inicio_fila[n]) and of navigation links.
inline size_t entradas_perfil(const SistemaBloques& s) { return s.inicio_fila ? s.inicio_fila[s.n] : 0; }
inline size_t enlaces_nav(const SistemaBloques& s) {
  return (s.m && s.inicio_enlaces_nav) ? s.inicio_enlaces_nav[s.n] : 0;
}

// Allocates, through the allocation door and zero-filled, every numeric array
// of s whose size follows from n, m, k, inicio_fila and inicio_enlaces_nav
// (which the caller has set); en_sitio != 0 gives the in-place storage
// above. Returns kSolverBien, or kSolverSinMemoria with nothing left
// allocated. The structure arrays stay the caller's.
int32_t reserva_sistema_bloques(SistemaBloques* s, int en_sitio = 0);

// Releases what reserva_sistema_bloques allocated and nulls the pointers.
// Accepts a record on which nothing was reserved.
void libera_sistema_bloques(SistemaBloques* s);
