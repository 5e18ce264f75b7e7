// Synthetic reduced normal equations of an aerial block with known structure:
// strips of photographs with about 14 neighbours each, optional GPS/INS
// navigation groups per strip or shared, optional self-calibration. The
// matrix is kept in block form (the truth) and can be poured into the
// solver's arrays, a dense Eigen matrix or CHOLMOD triplets. Shared by the
// solver tests and the solver benchmark.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "solver/sistema_bloques.h"

namespace prueba_solver {

struct OpcionesBloque {
  uint32_t pasadas = 3;              // strips
  uint32_t fotos_pasada = 6;         // photographs per strip
  bool orden_por_pasadas = true;     // true: strip after strip; false: across the strips
  uint32_t grupos_por_pasada = 0;    // 3-unknown navigation groups per parameter group (0: no border)
  bool grupo_comun = false;          // one parameter group for the whole block instead of one per strip
  uint32_t pasadas_sin_nav = 0;      // the first strips carry no GPS/INS (their photographs link nothing)
  uint32_t k = 0;                    // self-calibration unknowns
  uint64_t semilla = 1;
  // Datum defect: no observation sees a common X translation of all the
  // projection centres (the matrix is singular in that direction).
  bool traslacion_x_libre = false;
  // Solver position of the photograph of strip s, place p at s * fotos_pasada
  // + p (a permutation); empty: the order orden_por_pasadas gives.
  std::vector<uint32_t> posicion = {};
};

// The order the block adjustment itself gives the photographs of such a
// block (strips of fotos_pasada photographs, base along the strip, strips
// side by side; one tie point per neighbouring pair, seen by those two
// only), starting from a numbering shuffled with semilla: the engine's first
// ordering and breadth-first final order (modelo/orden_centros.h). Returns
// OpcionesBloque::posicion, or an empty vector when memory ran out.
std::vector<uint32_t> orden_del_proyecto(uint32_t pasadas, uint32_t fotos_pasada, uint64_t semilla);

struct Pareja {
  uint32_t i, j;                // i < j in the solver order
  uint8_t nivel;                // initial level 1..4
  std::array<double, 36> O;     // rows = unknowns of j, columns = unknowns of i
};

struct EnlaceNav {
  uint32_t grupo;               // border group 0..G-1
  std::array<double, 18> B;     // rows = group unknowns, columns = photograph unknowns
};

struct BloqueSintetico {
  uint32_t n = 0, m = 0, k = 0;
  std::vector<std::array<double, 36>> D;        // full symmetric diagonal blocks
  std::vector<Pareja> parejas;                   // sorted by (i, j)
  std::vector<uint32_t> inicio_enlaces_nav;      // n + 1
  std::vector<std::vector<EnlaceNav>> enlaces;   // per photograph, the links its observations touch
  std::vector<double> orla_nav;                  // m x m full
  std::vector<double> filas_autocal;             // n x k x 6
  std::vector<double> orla_autocal;              // k x k full
  std::vector<double> termino;                   // 6n + m + k right-hand side
  std::vector<uint32_t> inicio_niveles;          // n + 1: the envelope
  std::vector<uint8_t> niveles;                  // initial levels (before propagation)

  size_t orden() const { return 6 * size_t{n} + m + k; }
};

BloqueSintetico genera_bloque(const OpcionesBloque& o);

// Upper-triangle triplets (row <= column) of the whole matrix, unknowns in
// the order photographs, navigation border, self-calibration border.
struct Triplete {
  uint32_t fila, columna;
  double valor;
};
std::vector<Triplete> tripletes_superiores(const BloqueSintetico& b);

// The solver's arrays for one variant, owned here. For the plain variant the
// profile is the whole band; for the level-limited one the band levels are
// propagated with cota_estructura and the profile built from them, marks set
// from the observations and propagated.
struct SolverPreparado {
  SistemaBloques s;
  std::vector<uint8_t> niveles;
  std::vector<uint32_t> inicio_niveles, inicio_fila, columnas, inicio_enlaces_nav;
  bool simple = true;
  SolverPreparado() = default;
  SolverPreparado(const SolverPreparado&) = delete;
  SolverPreparado& operator=(const SolverPreparado&) = delete;
  ~SolverPreparado();
};

// Fills p from b. Lower triangles of D and of both border matrices are
// filled with NaN, since the solver must read the upper ones only; navigation
// blocks of unmarked links hold a stale value (level-limited variant), which
// must never be read. Returns false when the reservation failed.
// en_sitio: the in-place storage (multipliers over the blocks).
bool prepara_solver(const BloqueSintetico& b, bool simple, uint8_t cota_estructura, SolverPreparado* p,
                    bool en_sitio = false);

// The numeric part of prepara_solver again on arrays it reserved, as the
// assembly of the normal equations leaves them: every coupling block zeroed,
// then the matrix and right-hand sides of b poured in.
void vierte_en_solver(const BloqueSintetico& b, SolverPreparado* p);

// Bytes of the solver arrays (profile, multipliers, links, borders, levels),
// counting an in-place multiplier array once.
size_t bytes_solver(const SistemaBloques& s);

}  // namespace prueba_solver
