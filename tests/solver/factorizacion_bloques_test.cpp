// Factorisation and solution of the block solver against a dense Eigen
// solution of the same normal equations: both variants, with and without
// borders, small fill caps, singular systems, allocation failures, pump counts.
#include "solver/factorizacion_bloques.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "BVcrt.h"
#include "BVmatrices.h"
#include "bloque_sintetico.h"
#include "referencia_densa.h"
#include "solver/despacho_nucleos.h"
#include "solver/pivotes_relativos.h"
#include "solver/sustitucion_bloques.h"

using namespace prueba_solver;
using solver_bloques::fuerza_nucleos;
using solver_bloques::JuegoNucleos;

namespace {

// The synthetic blocks have condition numbers of about 1e3-1e4: a normalised
// error of 1e-11 leaves two orders of magnitude of margin over rounding.
constexpr double kTolSolucion = 1e-11;

// One row of the exact-solution table. `simple` picks the plain variant; its rows pass 0 as
// structure cap, while the level-limited rows pass 255 for both caps so that no update is dropped.
struct CasoSolver {
  const char* nombre;
  OpcionesBloque bloque;
  bool simple;
  uint8_t cota_estructura;   // level-limited only
  uint8_t cota_factorizacion;
};

// Largest absolute difference divided by the largest absolute reference value, so one big
// component sets the scale: a difference of 2e-11 against a reference peaking at 4 gives 5e-12.
// The reference must not be the zero vector.
double error_normalizado(const Eigen::VectorXd& x, const Eigen::VectorXd& ref) {
  return (x - ref).lpNorm<Eigen::Infinity>() / ref.lpNorm<Eigen::Infinity>();
}

// Runs the three steps in their required order: the reduction of the right-hand side uses the
// factor, and the substitution uses the reduced right-hand side. A failed factorisation returns
// its status before either of them, so the solution arrays must not be read then.
int32_t resuelve(SolverPreparado& p) {
  const OperacionesSolver op = operaciones_solver(p.simple);
  const int32_t r = op.factoriza(&p.s);
  if (r != kSolverBien) return r;
  op.reduce_termino(&p.s);
  op.sustituye(&p.s);
  return r;
}

class SolucionExacta : public ::testing::TestWithParam<CasoSolver> {};

// With no update dropped, both variants solve the normal equations exactly.
TEST_P(SolucionExacta, IgualQueEigen) {
  const CasoSolver& c = GetParam();
  const BloqueSintetico b = genera_bloque(c.bloque);
  SolverPreparado p;
  ASSERT_TRUE(prepara_solver(b, c.simple, c.cota_estructura, &p));
  // Set after the preparation and before the factorisation, which is the step that applies it.
  p.s.cota_factorizacion = c.cota_factorizacion;
  ASSERT_EQ(resuelve(p), kSolverBien);
  // The right-hand side holds 6n photograph values, then m navigation values, then k
  // self-calibration values, the same order as the dense matrix and the vector from
  // solucion_solver.
  const Eigen::VectorXd rhs = Eigen::Map<const Eigen::VectorXd>(b.termino.data(), Eigen::Index(b.orden()));
  // The reference is built from b and not from p, because the factorisation works in place on the
  // arrays of p. The Cholesky factorisation needs the generated matrix to be positive definite.
  const Eigen::VectorXd ref = matriz_densa(b).llt().solve(rhs);
  EXPECT_LT(error_normalizado(solucion_solver(p.s), ref), kTolSolucion);
  if (!c.simple && b.m) {
    // Unmarked links read 0.0 after the factorisation, whatever they held.
    for (size_t t = 0; t < enlaces_nav(p.s); ++t) {
      // A link block takes 18 doubles and the check looks at the first one, so it reads offsets 0,
      // 18, 36 and so on.
      if (!p.s.marcas_nav[t]) {
        EXPECT_EQ(p.s.bloques_nav[18 * t], 0.0) << "link " << t;
      }
    }
  }
}

// Some plain and level-limited rows share options and seed (1, 3 and 7), so both variants meet the
// same system there. una_foto is the smallest case: with a single photograph there is no other one
// to couple with, and just the borders remain.
const CasoSolver kCasosExactos[] = {
    {"sin_orlas", OpcionesBloque{.pasadas = 3, .fotos_pasada = 6, .semilla = 1}, true, 0, 255},
    {"sin_orlas_transversal", OpcionesBloque{.pasadas = 4, .fotos_pasada = 6, .orden_por_pasadas = false, .semilla = 2},
     true, 0, 255},
    {"solo_autocal", OpcionesBloque{.pasadas = 3, .fotos_pasada = 5, .k = 7, .semilla = 3}, true, 0, 255},
    {"solo_nav_por_pasada", OpcionesBloque{.pasadas = 4, .fotos_pasada = 5, .grupos_por_pasada = 2, .semilla = 4}, true,
     0, 255},
    {"nav_comun_transversal",
     OpcionesBloque{.pasadas = 3,
                    .fotos_pasada = 6,
                    .orden_por_pasadas = false,
                    .grupos_por_pasada = 1,
                    .grupo_comun = true,
                    .semilla = 5},
     true, 0, 255},
    {"ambas_orlas",
     OpcionesBloque{
         .pasadas = 4, .fotos_pasada = 5, .grupos_por_pasada = 2, .pasadas_sin_nav = 1, .k = 5, .semilla = 6},
     true, 0, 255},
    {"ambas_orlas_transversal",
     OpcionesBloque{
         .pasadas = 3, .fotos_pasada = 6, .orden_por_pasadas = false, .grupos_por_pasada = 2, .k = 12, .semilla = 7},
     true, 0, 255},
    {"una_foto", OpcionesBloque{.pasadas = 1, .fotos_pasada = 1, .grupos_por_pasada = 1, .k = 3, .semilla = 8}, true, 0,
     255},
    {"niveles_sin_orlas", OpcionesBloque{.pasadas = 3, .fotos_pasada = 6, .semilla = 1}, false, 255, 255},
    {"niveles_solo_autocal", OpcionesBloque{.pasadas = 3, .fotos_pasada = 5, .k = 7, .semilla = 3}, false, 255, 255},
    {"niveles_nav_por_pasada",
     OpcionesBloque{.pasadas = 4, .fotos_pasada = 5, .grupos_por_pasada = 2, .pasadas_sin_nav = 1, .semilla = 4}, false,
     255, 255},
    {"niveles_ambas_orlas",
     OpcionesBloque{
         .pasadas = 3, .fotos_pasada = 6, .orden_por_pasadas = false, .grupos_por_pasada = 2, .k = 12, .semilla = 7},
     false, 255, 255},
};
// The row's name becomes the suffix of the test name, so names must be unique within the table and
// use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Casos, SolucionExacta, ::testing::ValuesIn(kCasosExactos),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Without drops the level-limited variant does the same arithmetic in the
// same order as the plain one, zero blocks aside: identical bits, on either
// kernel set.
TEST(Factorizacion, NivelesSinDescartesIgualBitABitQueSimple) {
  const BloqueSintetico b = genera_bloque(OpcionesBloque{
      .pasadas = 4, .fotos_pasada = 6, .grupos_por_pasada = 2, .pasadas_sin_nav = 1, .k = 5, .semilla = 11});
  for (JuegoNucleos juego : {JuegoNucleos::kSimples, JuegoNucleos::kFma}) {
    if (!fuerza_nucleos(juego)) continue;  // no AVX2 and FMA here
    SCOPED_TRACE(juego == JuegoNucleos::kFma ? "fused kernels" : "plain kernels");
    // Both systems are prepared again for each kernel set, since the previous round left factors
    // where the matrix was.
    SolverPreparado simple, niveles;
    ASSERT_TRUE(prepara_solver(b, true, 0, &simple));
    ASSERT_TRUE(prepara_solver(b, false, 255, &niveles));
    ASSERT_EQ(resuelve(simple), kSolverBien);
    ASSERT_EQ(resuelve(niveles), kSolverBien);
    // The comparison is exact equality with no tolerance: a NaN on either side fails, while 0.0
    // and -0.0 count as equal. The stop at the first difference gives its index instead of a long
    // list.
    for (size_t t = 0; t < 6 * size_t{b.n}; ++t) ASSERT_EQ(simple.s.solucion[t], niveles.s.solucion[t]) << t;
    for (uint32_t t = 0; t < b.m; ++t) ASSERT_EQ(simple.s.solucion_nav[t], niveles.s.solucion_nav[t]) << t;
    for (uint32_t t = 0; t < b.k; ++t) ASSERT_EQ(simple.s.solucion_autocal[t], niveles.s.solucion_autocal[t]) << t;
  }
  // The forced kernel set is process-wide state that outlives this test, so automatic selection is
  // put back for the tests that follow.
  fuerza_nucleos(JuegoNucleos::kAutomatico);
}

// The fused kernels are the same algorithm as the plain ones, one rounding
// less per product: both solve the dense reference to the same tolerance and
// agree with each other far inside it.
TEST(Factorizacion, NucleosFusionadosYSimplesDanLaMismaSolucion) {
  // This call serves as the probe for the processor. Once it has succeeded, the loop below can
  // switch sets without looking at the result again.
  if (!fuerza_nucleos(JuegoNucleos::kFma)) GTEST_SKIP() << "no AVX2 and FMA on this processor";
  const BloqueSintetico b = genera_bloque(OpcionesBloque{.pasadas = 5,
                                                         .fotos_pasada = 6,
                                                         .orden_por_pasadas = false,
                                                         .grupos_por_pasada = 2,
                                                         .pasadas_sin_nav = 1,
                                                         .k = 7,
                                                         .semilla = 12});
  const Eigen::VectorXd rhs = Eigen::Map<const Eigen::VectorXd>(b.termino.data(), Eigen::Index(b.orden()));
  const Eigen::VectorXd ref = matriz_densa(b).llt().solve(rhs);
  Eigen::VectorXd x[2];
  // Index 0 runs the plain kernels and index 1 the fused ones, with a newly prepared system each
  // time, so the kernel set is the one thing that differs between x[0] and x[1].
  for (int juego = 0; juego < 2; ++juego) {
    fuerza_nucleos(juego ? JuegoNucleos::kFma : JuegoNucleos::kSimples);
    SolverPreparado p;
    ASSERT_TRUE(prepara_solver(b, true, 0, &p));
    ASSERT_EQ(resuelve(p), kSolverBien);
    x[juego] = solucion_solver(p.s);
    EXPECT_LT(error_normalizado(x[juego], ref), kTolSolucion);
  }
  fuerza_nucleos(JuegoNucleos::kAutomatico);
  // Two results within 1e-11 of the reference could still lie about 2e-11 apart, so the loop's
  // checks do not imply this one, which is a hundred times tighter.
  EXPECT_LT(error_normalizado(x[1], x[0]), 1e-13);  // some 500 ulps on a condition of ~1e4
}

// A photograph that lost all its observations keeps the identity block, no
// coupling and a zero right-hand side: its corrections are exactly zero and
// the others still match the dense solution.
TEST(Factorizacion, FotoSinObservacionesCorreccionNula) {
  BloqueSintetico b = genera_bloque(OpcionesBloque{
      .pasadas = 3, .fotos_pasada = 6, .orden_por_pasadas = false, .grupos_por_pasada = 2, .k = 4, .semilla = 61});
  const uint32_t f = 7;
  b.D[f] = {};
  // In a 6x6 block stored as 36 values the diagonal lies 7 apart: 0, 7, 14, 21, 28, 35. The ones
  // keep this pivot regular; an all-zero block would make the system singular.
  for (int q = 0; q < 6; ++q) b.D[f][7 * q] = 1.0;
  // The photograph can be either end of a pair, so both indices are tested. The pair stays in the
  // list with a zero block, which leaves the stored structure as it was and changes values alone.
  for (Pareja& par : b.parejas)
    if (par.i == f || par.j == f) par.O = {};
  for (EnlaceNav& e : b.enlaces[f]) e.B = {};
  // Each photograph owns 6k consecutive values here. With k = 4 and f = 7 the cleared range is 168
  // to 191.
  for (uint32_t t = 0; t < 6 * b.k; ++t) b.filas_autocal[6 * size_t{f} * b.k + t] = 0.0;
  for (int q = 0; q < 6; ++q) b.termino[6 * f + q] = 0.0;
  for (bool simple : {true, false}) {
    SCOPED_TRACE(simple ? "plain" : "level-limited");
    SolverPreparado p;
    ASSERT_TRUE(prepara_solver(b, simple, 255, &p));
    ASSERT_EQ(resuelve(p), kSolverBien);
    // Exact zero is required, without tolerance: the zero right-hand side meets zero couplings, so
    // no rounding from other photographs can reach these six values.
    for (int q = 0; q < 6; ++q) EXPECT_EQ(p.s.solucion[6 * f + q], 0.0) << q;
    const Eigen::VectorXd rhs = Eigen::Map<const Eigen::VectorXd>(b.termino.data(), Eigen::Index(b.orden()));
    EXPECT_LT(error_normalizado(solucion_solver(p.s), matriz_densa(b).llt().solve(rhs)), kTolSolucion);
  }
}

// Small caps really drop updates: the result is the incomplete factorisation
// computed densely with the same level rule, it differs from the exact
// solution, and as a preconditioner it still converges to it.
struct CasoCota {
  const char* nombre;
  OpcionesBloque bloque;
  // The caps act at different moments: the first goes to the preparation and shapes the stored
  // positions, the second is written into the system before factorising. They differ in the last
  // row of the table, 4 against 6.
  uint8_t cota_estructura, cota_factorizacion;
};

class FactorizacionIncompleta : public ::testing::TestWithParam<CasoCota> {};

TEST_P(FactorizacionIncompleta, IgualQueReferenciaDensaPorNiveles) {
  const CasoCota& c = GetParam();
  const BloqueSintetico b = genera_bloque(c.bloque);
  SolverPreparado p;
  ASSERT_TRUE(prepara_solver(b, false, c.cota_estructura, &p));
  p.s.cota_factorizacion = c.cota_factorizacion;
  ASSERT_EQ(resuelve(p), kSolverBien);
  // A level of 0 marks a band position with no block. Without such gaps the case would not
  // exercise the sparse structure, so the test stops here.
  ASSERT_GT(std::count(p.niveles.begin(), p.niveles.end(), 0), 0) << "the cap must leave band positions empty";

  const Eigen::VectorXd rhs = Eigen::Map<const Eigen::VectorXd>(b.termino.data(), Eigen::Index(b.orden()));
  // Once updates are dropped the solver answers a slightly different system, so the tight
  // tolerance applies against a dense solution with the same drops and not against the exact one.
  const Eigen::VectorXd incompleta = solucion_incompleta_densa(b, p, c.cota_factorizacion, rhs);
  EXPECT_LT(error_normalizado(solucion_solver(p.s), incompleta), kTolSolucion);

  const Eigen::MatrixXd A = matriz_densa(b);
  const Eigen::VectorXd exacta = A.llt().solve(rhs);
  // A lower bound keeps the case meaningful: had no update been dropped, this error would be near
  // rounding, below about 1e-11, and the comparison above would say nothing about the level rule.
  EXPECT_GT(error_normalizado(solucion_solver(p.s), exacta), 1e-6) << "nothing was dropped";

  // x <- x + M^-1 (b - A x) with our incomplete factor M.
  const OperacionesSolver op = operaciones_solver(0);
  // The iteration starts from the first incomplete solution, which equals one step taken from x =
  // 0.
  Eigen::VectorXd x = solucion_solver(p.s);
  const Eigen::Index N6 = 6 * Eigen::Index(b.n);
  // The residual uses the full matrix A while the correction uses the incomplete factor, so the
  // fixed point is the exact solution. The factor is computed once and reused in all 60 steps; the
  // error has to fall from above 1e-6 to below 1e-9.
  for (int it = 0; it < 60; ++it) {
    const Eigen::VectorXd r = rhs - A * x;
    std::memcpy(p.s.termino, r.data(), N6 * sizeof(double));
    // The guards skip an absent border, because memcpy requires valid pointers even when the size
    // is zero.
    if (b.m) std::memcpy(p.s.termino_nav, r.data() + N6, b.m * sizeof(double));
    if (b.k) std::memcpy(p.s.termino_autocal, r.data() + N6 + b.m, b.k * sizeof(double));
    op.reduce_termino(&p.s);
    op.sustituye(&p.s);
    x += solucion_solver(p.s);
  }
  EXPECT_LT(error_normalizado(x, exacta), 1e-9);
}

const CasoCota kCasosCota[] = {
    {"cota4_sin_orlas", OpcionesBloque{.pasadas = 4, .fotos_pasada = 8, .orden_por_pasadas = false, .semilla = 21}, 4,
     4},
    {"cota5_ambas_orlas",
     OpcionesBloque{
         .pasadas = 4, .fotos_pasada = 7, .orden_por_pasadas = false, .grupos_por_pasada = 2, .k = 6, .semilla = 22},
     5, 5},
    {"cota6_fact5_nav",
     OpcionesBloque{.pasadas = 3, .fotos_pasada = 8, .orden_por_pasadas = false, .grupos_por_pasada = 1, .semilla = 23},
     6, 6},
    {"cota4_fact6_autocal",
     OpcionesBloque{.pasadas = 5, .fotos_pasada = 6, .orden_por_pasadas = false, .k = 4, .semilla = 24}, 4, 6},
};
INSTANTIATE_TEST_SUITE_P(Casos, FactorizacionIncompleta, ::testing::ValuesIn(kCasosCota),
                         [](const auto& info) { return std::string(info.param.nombre); });

// ---------------------------------------------------------------------------
// Singular systems: a positive status, never a solution, and the inverse
// flag cleared at once.
// ---------------------------------------------------------------------------
enum class Defecto { kTraslacionLibre, kNaNEnDiagonal, kGrupoNavLibre, kAutocalLibre };

// One defect paired with one variant; the test body turns `defecto` into a concrete change of the
// block.
struct CasoSingular {
  const char* nombre;
  Defecto defecto;
  bool simple;
};

class SistemaSingular : public ::testing::TestWithParam<CasoSingular> {};

TEST_P(SistemaSingular, EstadoPositivoEInversaNoVigente) {
  const CasoSingular& c = GetParam();
  BloqueSintetico b =
      genera_bloque(OpcionesBloque{.pasadas = 3, .fotos_pasada = 5, .grupos_por_pasada = 1, .k = 3, .semilla = 31});
  if (c.defecto == Defecto::kTraslacionLibre) {
    // Same options and seed as the block above, so the free translation is the one setting that
    // changes. It involves the whole system and needs a new block, whereas the other defects are
    // edited into the existing one.
    OpcionesBloque o = OpcionesBloque{.pasadas = 3, .fotos_pasada = 5, .grupos_por_pasada = 1, .k = 3, .semilla = 31};
    o.traslacion_x_libre = true;
    b = genera_bloque(o);
    // The defect is real: the dense matrix has a null vector.
    Eigen::VectorXd v = Eigen::VectorXd::Zero(Eigen::Index(b.orden()));
    // The vector moves the first unknown of every photograph by one, at positions 0, 6, 12 and so
    // on, and leaves the border unknowns at zero.
    for (uint32_t i = 0; i < b.n; ++i) v(6 * i) = 1.0;
    ASSERT_LT((matriz_densa(b) * v).norm(), 1e-12 * v.norm());
  } else if (c.defecto == Defecto::kNaNEnDiagonal) {
    // Element 14 is the third diagonal entry, 2 * 7. Ordered comparisons with NaN are false, so a
    // pivot check of the form "too small" would let it through; the expected singular status
    // demands that it be caught.
    b.D[7][14] = std::numeric_limits<double>::quiet_NaN();
  } else if (c.defecto == Defecto::kGrupoNavLibre) {
    // The first group's second unknown is touched by nothing.
    for (auto& enl : b.enlaces)
      for (EnlaceNav& e : enl)
        if (e.grupo == 0)
          for (int q = 0; q < 6; ++q) e.B[6 + q] = 0.0;
    // Clears row 1 and column 1 of the border, crossing at the diagonal. With m = 9, for example,
    // those are entries 9 to 17 and 1, 10, 19 and so on. Together with the cleared link rows this
    // leaves a pivot of zero.
    for (uint32_t q = 0; q < b.m; ++q) b.orla_nav[1 * b.m + q] = b.orla_nav[q * b.m + 1] = 0.0;
  } else {
    // The values are grouped by photograph, then by self-calibration unknown, six at a time. For k
    // = 3 the third unknown occupies 12 to 17 in photograph 0 and 30 to 35 in photograph 1.
    for (uint32_t i = 0; i < b.n; ++i)
      for (int q = 0; q < 6; ++q) b.filas_autocal[(size_t{i} * b.k + 2) * 6 + q] = 0.0;
    // Row 2 and column 2 of the border go too, diagonal included: for k = 3, entries 6, 7, 8 and
    // 2, 5, 8.
    for (uint32_t q = 0; q < b.k; ++q) b.orla_autocal[2 * b.k + q] = b.orla_autocal[q * b.k + 2] = 0.0;
  }
  SolverPreparado p;
  ASSERT_TRUE(prepara_solver(b, c.simple, 255, &p));
  // The flag is raised by hand beforehand, so finding it at 0 afterwards proves that the
  // factorisation itself cleared it.
  p.s.inversa_vigente = 1;
  const OperacionesSolver op = operaciones_solver(c.simple);
  EXPECT_EQ(op.factoriza(&p.s), kSolverSingular);
  EXPECT_EQ(p.s.inversa_vigente, 0u);
}

const CasoSingular kCasosSingulares[] = {
    {"traslacion_libre", Defecto::kTraslacionLibre, true},
    {"traslacion_libre_niveles", Defecto::kTraslacionLibre, false},
    {"nan_en_diagonal", Defecto::kNaNEnDiagonal, true},
    {"grupo_nav_libre", Defecto::kGrupoNavLibre, true},
    {"autocal_libre", Defecto::kAutocalLibre, false},
};
INSTANTIATE_TEST_SUITE_P(Casos, SistemaSingular, ::testing::ValuesIn(kCasosSingulares),
                         [](const auto& info) { return std::string(info.param.nombre); });

// ---------------------------------------------------------------------------
// Allocation failures: every allocation of a factorisation, transient and
// persistent, gives -2 with the matrix untouched; ASan checks for leaks.
// ---------------------------------------------------------------------------
TEST(Factorizacion, FalloDeCadaAsignacionDevuelveSinMemoria) {
  const BloqueSintetico b =
      genera_bloque(OpcionesBloque{.pasadas = 3, .fotos_pasada = 4, .grupos_por_pasada = 1, .k = 3, .semilla = 41});
  // The bits of caso enumerate the combinations: 1 is the plain variant, 2 the in-place storage, 4
  // the persistent failure. Case 5, for instance, is plain, separate storage, persistent.
  for (int caso = 0; caso < 8; ++caso) {
    const bool simple = caso & 1, en_sitio = caso & 2, persistente = caso & 4;
    // There is no upper limit because the loop ends itself: once k exceeds the number of
    // allocations made, the failure did not fire and the run must succeed. With three work arrays,
    // k = 1, 2 and 3 fail and k = 4 leaves.
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE(testing::Message() << "allocation " << k << (persistente ? " persistent" : "")
                                      << (simple ? " plain" : " level-limited") << (en_sitio ? " in place" : ""));
      SolverPreparado p;
      // Prepared before the failure is armed, so the storage of the system itself neither fails
      // nor enters the count.
      ASSERT_TRUE(prepara_solver(b, simple, 255, &p, en_sitio));
      const std::vector<double> antes_D(p.s.bloques_diagonales, p.s.bloques_diagonales + 36 * size_t{b.n});
      const std::vector<double> antes_O(p.s.bloques_acoplamiento,
                                        p.s.bloques_acoplamiento + 36 * entradas_perfil(p.s));
      p.s.inversa_vigente = 1;
      bvcrt_falla_asignacion(k, persistente);
      const int32_t r = operaciones_solver(simple).factoriza(&p.s);
      // The count runs from the arming call, so it has to be read before the next such call, which
      // disarms the failure.
      const uint64_t hechas = bvcrt_cuenta_asignaciones();
      bvcrt_falla_asignacion(0, 0);
      EXPECT_EQ(p.s.inversa_vigente, 0u);
      if (k > hechas) {
        ASSERT_EQ(r, kSolverBien);
        EXPECT_EQ(k, 4u) << "three work arrays expected";
        break;
      }
      ASSERT_EQ(r, kSolverSinMemoria);
      // A byte comparison is stricter than comparing values: even a changed sign of zero would
      // show up.
      EXPECT_EQ(std::memcmp(antes_D.data(), p.s.bloques_diagonales, antes_D.size() * sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(antes_O.data(), p.s.bloques_acoplamiento, antes_O.size() * sizeof(double)), 0);
    }
  }
}

TEST(Factorizacion, FalloDeReservaNoDejaNada) {
  const BloqueSintetico b =
      genera_bloque(OpcionesBloque{.pasadas = 2, .fotos_pasada = 3, .grupos_por_pasada = 1, .k = 2, .semilla = 42});
  for (bool en_sitio : {false, true}) {
    // Here the failure is armed before the preparation, so k walks through the storage arrays
    // themselves. The last round is k = 18 with separate storage and k = 15 in place.
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE(testing::Message() << "allocation " << k << (en_sitio ? " in place" : ""));
      SolverPreparado p;
      bvcrt_falla_asignacion(k, 0);
      const bool ok = prepara_solver(b, false, 255, &p, en_sitio);
      const uint64_t hechas = bvcrt_cuenta_asignaciones();
      bvcrt_falla_asignacion(0, 0);
      if (k > hechas) {
        ASSERT_TRUE(ok);
        EXPECT_EQ(hechas, en_sitio ? 14u : 17u);  // 17 arrays, three of them shared in place
        break;
      }
      ASSERT_FALSE(ok);
      // Null pointers after the failure show that a half-reserved system is left empty, with no
      // pointer to memory already released.
      EXPECT_EQ(p.s.bloques_diagonales, nullptr);
      EXPECT_EQ(p.s.orla_autocal, nullptr);
      EXPECT_EQ(p.s.multiplicadores, nullptr);
    }
  }
}

// ---------------------------------------------------------------------------
// Pump: counted in coupling blocks, never called when absent, -1 at once.
// ---------------------------------------------------------------------------
int g_llamadas = 0;
// Number of the call that answers -1. The counter is incremented before the comparison, so 0
// matches no call and lets the run finish.
int g_aborta_en = 0;
// The callback takes no arguments, hence the two globals; a test must reset both before it
// installs the pump.
int bomba_contadora() {
  ++g_llamadas;
  return g_llamadas == g_aborta_en ? -1 : 0;
}

// Polls the rule gives for row starts f: first threshold, then the step from
// the row start at each poll.
int sondeos_esperados(const std::vector<uint32_t>& f, uint32_t n, size_t primero, size_t paso) {
  // Example with row starts 0, 3000, 5000, 8000, 9500 and both thresholds 4000: 5000 reaches 4000
  // and moves the threshold to 9000, 8000 stays below it, 9500 passes, so the result is 2.
  int c = 0;
  size_t umbral = primero;
  for (uint32_t i = 0; i < n; ++i)
    if (f[i] >= umbral) {
      ++c;
      // Counted from the row start and not from the old threshold: in that example 9000, not 8000.
      // A long row therefore causes one poll, however many steps it spans.
      umbral = f[i] + paso;
    }
  return c;
}

TEST(Factorizacion, BombaContadaEnBloquesDeAcoplamiento) {
  // 24 strips across: about 49 entries per row, some 12000 entries in all.
  const BloqueSintetico b =
      genera_bloque(OpcionesBloque{.pasadas = 24, .fotos_pasada = 12, .orden_por_pasadas = false, .semilla = 51});
  for (bool simple : {true, false}) {
    SCOPED_TRACE(simple ? "plain" : "level-limited");
    SolverPreparado p;
    ASSERT_TRUE(prepara_solver(b, simple, 255, &p));
    // Both variants have the same first threshold; the later step is 4000 in the plain one and
    // 4096 in the level-limited one.
    const int esperadas =
        simple ? sondeos_esperados(p.inicio_fila, b.n, 4000, 4000) : sondeos_esperados(p.inicio_fila, b.n, 4000, 4096);
    // The second half aborts at call 2, so a block too small to reach it would leave the abort
    // untested.
    ASSERT_GE(esperadas, 2);
    g_llamadas = 0;
    g_aborta_en = 0;
    p.s.bomba = bomba_contadora;
    ASSERT_EQ(operaciones_solver(simple).factoriza(&p.s), kSolverBien);
    EXPECT_EQ(g_llamadas, esperadas);

    // The abort needs a system of its own, since the completed factorisation above has overwritten
    // the matrix in p.
    SolverPreparado q;
    ASSERT_TRUE(prepara_solver(b, simple, 255, &q));
    g_llamadas = 0;
    g_aborta_en = 2;
    q.s.bomba = bomba_contadora;
    EXPECT_EQ(operaciones_solver(simple).factoriza(&q.s), kSolverAbortado);
    // Exactly two calls: after the -1 the pump is not asked again.
    EXPECT_EQ(g_llamadas, 2);
    EXPECT_EQ(q.s.inversa_vigente, 0u);
  }
}

}  // namespace

namespace {

TEST(EstadoSolver, TextoDeCadaCodigoYDeUnoDesconocido) {
  // The last two entries, one negative and one positive, are codes without a text of their own.
  // The comparison is by content and byte by byte, so the accented text must have the same
  // encoding here and in the solver.
  const std::pair<int32_t, const char*> tabla[] = {{kSolverBien, "correcto"},
                                                   {kSolverSingular, "bloque singular"},
                                                   {kSolverAbortado, "abortado por el usuario"},
                                                   {kSolverSinMemoria, "sin memoria"},
                                                   {kSolverArgumentoInvalido, "argumento no válido"},
                                                   {-10, "desconocido"},
                                                   {2, "desconocido"}};
  for (const auto& [codigo, texto] : tabla) EXPECT_STREQ(texto_estado_solver(codigo), texto) << codigo;
}

// Only BVinvsim_dbl's singular status means singular: any other refusal is a
// fault of ours and must reach the caller as such, not as a datum defect.
TEST(EstadoSolver, FallosDeLaInversionNoSeConfundenConSingular) {
  // The values 2 and -1 match neither named status, so they cover the remaining outcomes on both
  // sides of zero.
  const std::pair<int, int32_t> tabla[] = {{kBVMatricesHecho, kSolverBien},
                                           {kBVMatricesSingular, kSolverSingular},
                                           {2, kSolverArgumentoInvalido},
                                           {-1, kSolverArgumentoInvalido}};
  for (const auto& [bvinvsim, solver] : tabla)
    EXPECT_EQ(solver_bloques::estado_inversion(bvinvsim), solver) << bvinvsim;
}

}  // namespace
