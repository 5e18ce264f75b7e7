// Selected inverse of the block solver against the dense Eigen inverse at
// every stored position, in both variants and with both borders, its pump
// counts, and the factorisation left usable for later solves.
#include "solver/inversa_seleccionada.h"

#include <gtest/gtest.h>

#include <vector>

#include "BVcrt.h"
#include "bloque_sintetico.h"
#include "solver/factorizacion_bloques.h"
#include "referencia_densa.h"

using namespace prueba_solver;

namespace {

// Normalised by max |Z|; the blocks have condition numbers of 1e3-1e4.
constexpr double kTolInversa = 1e-11;

// The table fills these fields by position, so their order matters. For example, 4, 5, true, 2,
// false, 1, 5, true means four strips of five photographs ordered by strip, two groups per strip,
// no common group, one strip without navigation, k = 5, plain variant.
struct CasoInversa {
  const char* nombre;
  uint32_t pasadas, fotos;
  bool por_pasadas;
  uint32_t grupos;
  bool comun;
  uint32_t sin_nav, k;
  bool simple;
};

// Translates a table row into generator options; options not assigned here keep their defaults.
OpcionesBloque opciones(const CasoInversa& c, uint64_t semilla) {
  OpcionesBloque o;
  o.pasadas = c.pasadas;
  o.fotos_pasada = c.fotos;
  o.orden_por_pasadas = c.por_pasadas;
  o.grupos_por_pasada = c.grupos;
  o.grupo_comun = c.comun;
  o.pasadas_sin_nav = c.sin_nav;
  o.k = c.k;
  o.semilla = semilla;
  return o;
}

class InversaSeleccionada : public ::testing::TestWithParam<CasoInversa> {};

TEST_P(InversaSeleccionada, IgualQueInversaDensa) {
  const CasoInversa& c = GetParam();
  // The seed depends on k alone: rows with k = 5 share seed 105, so the plain and level-limited
  // rows for both borders work on the same block.
  const BloqueSintetico b = genera_bloque(opciones(c, 100 + c.k));
  SolverPreparado p;
  ASSERT_TRUE(prepara_solver(b, c.simple, 255, &p));
  const OperacionesSolver op = operaciones_solver(c.simple);
  ASSERT_EQ(op.factoriza(&p.s), kSolverBien);
  op.reduce_termino(&p.s);
  op.sustituye(&p.s);
  // Kept from before the inversion, as the reference for the repeated solve at the end.
  const Eigen::VectorXd antes = solucion_solver(p.s);

  // On a copy of the pivot inverses, as the redundancy stage does.
  std::vector<double> copia(p.s.bloques_diagonales, p.s.bloques_diagonales + 36 * size_t{b.n});
  // The inverse overwrites the diagonal array it is given. Passing the copy keeps the pivot
  // inverses in the system, and later solves still need them.
  ASSERT_EQ(op.invierte(&p.s, copia.data()), kSolverBien);
  EXPECT_EQ(p.s.inversa_vigente, 1u);
  const Eigen::MatrixXd Z = matriz_densa(b).inverse();
  EXPECT_LT(error_inversa_seleccionada(p.s, copia.data(), Z), kTolInversa);

  // The factorisation still solves a new right-hand side.
  std::copy(b.termino.begin(), b.termino.begin() + 6 * b.n, p.s.termino);
  std::copy(b.termino.begin() + 6 * b.n, b.termino.begin() + 6 * b.n + b.m, p.s.termino_nav);
  std::copy(b.termino.begin() + 6 * b.n + b.m, b.termino.end(), p.s.termino_autocal);
  op.reduce_termino(&p.s);
  op.sustituye(&p.s);
  // Exact equality is justified because the same operations run on the same input; any change the
  // inversion made to data read by the solve could show up here.
  EXPECT_EQ((solucion_solver(p.s) - antes).lpNorm<Eigen::Infinity>(), 0.0);
}

const CasoInversa kCasos[] = {
    {"sin_orlas", 3, 6, true, 0, false, 0, 0, true},
    {"sin_orlas_transversal", 4, 5, false, 0, false, 0, 0, true},
    {"solo_autocal", 3, 5, true, 0, false, 0, 6, true},
    {"solo_nav_anidada", 4, 5, true, 2, false, 1, 0, true},
    {"nav_comun", 3, 6, false, 1, true, 0, 0, true},
    {"ambas_orlas", 4, 5, true, 2, false, 1, 5, true},
    {"ambas_orlas_transversal", 3, 6, false, 2, false, 0, 9, true},
    {"niveles_ambas_orlas", 4, 5, true, 2, false, 1, 5, false},
    {"niveles_transversal", 3, 6, false, 1, false, 0, 4, false},
};
INSTANTIATE_TEST_SUITE_P(Casos, InversaSeleccionada, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST(InversaSeleccionada, NivelesSinDescartesIgualBitABitQueSimple) {
  OpcionesBloque o;
  o.pasadas = 4;
  o.fotos_pasada = 6;
  o.grupos_por_pasada = 2;
  o.pasadas_sin_nav = 1;
  o.k = 4;
  const BloqueSintetico b = genera_bloque(o);
  SolverPreparado simple, niveles;
  ASSERT_TRUE(prepara_solver(b, true, 0, &simple));
  ASSERT_TRUE(prepara_solver(b, false, 255, &niveles));
  // Here the inverse goes straight into the diagonal blocks of each system, which ends their use
  // for solving but lets the results be compared in place.
  for (SolverPreparado* p : {&simple, &niveles}) {
    const OperacionesSolver op = operaciones_solver(p->simple);
    ASSERT_EQ(op.factoriza(&p->s), kSolverBien);
    ASSERT_EQ(op.invierte(&p->s, p->s.bloques_diagonales), kSolverBien);
  }
  // True for a count of zero, so absent borders pass; a NaN in either array makes it false.
  const auto iguales = [](const double* a, const double* c, size_t cuantos) {
    for (size_t t = 0; t < cuantos; ++t)
      if (a[t] != c[t]) return false;
    return true;
  };
  EXPECT_TRUE(iguales(simple.s.bloques_diagonales, niveles.s.bloques_diagonales, 36 * size_t{b.n}));
  EXPECT_TRUE(iguales(simple.s.filas_autocal, niveles.s.filas_autocal, 6 * size_t{b.n} * b.k));
  EXPECT_TRUE(iguales(simple.s.bloques_nav, niveles.s.bloques_nav, 18 * enlaces_nav(simple.s)));
  for (uint32_t i = 0; i < b.n; ++i)
    for (size_t e = niveles.s.inicio_fila[i]; e < niveles.s.inicio_fila[i + 1]; ++e) {
      // The two variants index a row differently: the plain one stores every column from i + 1 on,
      // the level-limited one lists its columns. With i = 2, a plain row start of 10 and column 5,
      // the plain entry is 10 + (5 - 2 - 1) = 12.
      const size_t e_simple = simple.s.inicio_fila[i] + (niveles.s.columnas[e] - i - 1);
      ASSERT_TRUE(iguales(simple.s.bloques_acoplamiento + 36 * e_simple, niveles.s.bloques_acoplamiento + 36 * e, 36))
          << i << " " << niveles.s.columnas[e];
    }
}

// Small caps: the level-limited selected inverse is the recurrence with the
// same drops as a dense reference, and it differs from the exact inverse.
struct CasoCota {
  const char* nombre;
  uint32_t pasadas, fotos, grupos, k;
  // Three separate caps: for the stored structure, for the updates of the factorisation and for
  // those of the inversion.
  uint8_t cota_estructura, cota_factorizacion, cota_inversa;
};

class InversaIncompleta : public ::testing::TestWithParam<CasoCota> {};

TEST_P(InversaIncompleta, IgualQueReferenciaDensaPorNiveles) {
  const CasoCota& c = GetParam();
  OpcionesBloque o;
  o.pasadas = c.pasadas;
  o.fotos_pasada = c.fotos;
  o.orden_por_pasadas = false;
  o.grupos_por_pasada = c.grupos;
  o.k = c.k;
  o.semilla = 300 + c.cota_inversa;
  const BloqueSintetico b = genera_bloque(o);
  SolverPreparado p;
  ASSERT_TRUE(prepara_solver(b, false, c.cota_estructura, &p));
  p.s.cota_factorizacion = c.cota_factorizacion;
  // Both caps must be in place before the step that reads them; the dense reference below receives
  // the same two values, so it drops the same terms.
  p.s.cota_inversa = c.cota_inversa;
  const OperacionesSolver op = operaciones_solver(0);
  ASSERT_EQ(op.factoriza(&p.s), kSolverBien);
  ASSERT_EQ(op.invierte(&p.s, p.s.bloques_diagonales), kSolverBien);
  const Eigen::MatrixXd Z = inversa_incompleta_densa(b, p, c.cota_factorizacion, c.cota_inversa);
  EXPECT_LT(error_inversa_seleccionada(p.s, p.s.bloques_diagonales, Z), kTolInversa);
  // Guards against an empty test: without drops the distance to the exact inverse would be near
  // rounding, far below 1e-6.
  EXPECT_GT(error_inversa_seleccionada(p.s, p.s.bloques_diagonales, matriz_densa(b).inverse()), 1e-6);
}

// The inversion cap is equal to the factorisation cap in the first row, above it in the second and
// below it in the other two.
const CasoCota kCasosCota[] = {
    {"cota4", 4, 8, 0, 0, 4, 4, 4},
    {"cota5_inversa6_orlas", 4, 7, 2, 5, 5, 5, 6},
    {"cota6_inversa4_nav", 3, 8, 1, 0, 6, 6, 4},
    {"cota4_fact6_inversa5_autocal", 5, 6, 0, 4, 4, 6, 5},
};
INSTANTIATE_TEST_SUITE_P(Casos, InversaIncompleta, ::testing::ValuesIn(kCasosCota),
                         [](const auto& info) { return std::string(info.param.nombre); });

// The in-place storage does the same arithmetic from copies of the row: the
// factorisation, the solution and the selected inverse give the same bits.
TEST(InversaSeleccionada, EnSitioIgualBitABitQueSeparado) {
  OpcionesBloque o;
  o.pasadas = 4;
  o.fotos_pasada = 6;
  o.orden_por_pasadas = false;
  o.grupos_por_pasada = 2;
  o.pasadas_sin_nav = 1;
  o.k = 5;
  const BloqueSintetico b = genera_bloque(o);
  for (bool simple : {true, false}) {
    SCOPED_TRACE(simple ? "plain" : "level-limited");
    SolverPreparado separado, en_sitio;
    ASSERT_TRUE(prepara_solver(b, simple, 5, &separado));
    ASSERT_TRUE(prepara_solver(b, simple, 5, &en_sitio, true));
    // Confirms that the multipliers and the coupling blocks share one array. Otherwise the test
    // would compare two separate layouts and prove nothing.
    ASSERT_EQ(en_sitio.s.multiplicadores, en_sitio.s.bloques_acoplamiento);
    for (SolverPreparado* p : {&separado, &en_sitio}) {
      // The caps of 6 exceed the structure cap of 5, and both systems get the same values, so the
      // storage layout is the one difference between them.
      p->s.cota_factorizacion = 6;
      p->s.cota_inversa = 6;
      const OperacionesSolver op = operaciones_solver(simple);
      ASSERT_EQ(op.factoriza(&p->s), kSolverBien);
      op.reduce_termino(&p->s);
      op.sustituye(&p->s);
      ASSERT_EQ(op.invierte(&p->s, p->s.bloques_diagonales), kSolverBien);
    }
    const auto iguales = [](const double* a, const double* c, size_t cuantos) {
      for (size_t t = 0; t < cuantos; ++t)
        if (!(a[t] == c[t])) return false;
      return true;
    };
    const SistemaBloques &x = separado.s, &y = en_sitio.s;
    EXPECT_TRUE(iguales(x.solucion, y.solucion, 6 * size_t{b.n}));
    EXPECT_TRUE(iguales(x.solucion_nav, y.solucion_nav, b.m));
    EXPECT_TRUE(iguales(x.solucion_autocal, y.solucion_autocal, b.k));
    EXPECT_TRUE(iguales(x.bloques_diagonales, y.bloques_diagonales, 36 * size_t{b.n}));
    // No index translation is needed here, unlike between variants: both systems were prepared
    // with the same variant and cap, so entry e is the same position in both.
    EXPECT_TRUE(iguales(x.bloques_acoplamiento, y.bloques_acoplamiento, 36 * entradas_perfil(x)));
    EXPECT_TRUE(iguales(x.bloques_nav, y.bloques_nav, 18 * enlaces_nav(x)));
    EXPECT_TRUE(iguales(x.filas_autocal, y.filas_autocal, 6 * size_t{b.n} * b.k));
  }
}

TEST(InversaSeleccionada, EnSitioFalloDeAsignacion) {
  OpcionesBloque o;
  o.pasadas = 2;
  o.fotos_pasada = 4;
  o.grupos_por_pasada = 1;
  o.k = 2;
  const BloqueSintetico b = genera_bloque(o);
  SolverPreparado p;
  ASSERT_TRUE(prepara_solver(b, true, 0, &p, true));
  // The factorisation finishes before the failure is armed, so the allocation that fails belongs
  // to the inversion.
  ASSERT_EQ(reduce_normales(&p.s), kSolverBien);
  // Set to 0 explicitly, so the last check shows that a failed inversion does not mark the inverse
  // as current.
  p.s.inversa_vigente = 0;
  bvcrt_falla_asignacion(1, 0);
  EXPECT_EQ(invierte_normales(&p.s, p.s.bloques_diagonales), kSolverSinMemoria);
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(p.s.inversa_vigente, 0u);
}

// Shared with the callback, which has no arguments; a value of 0 in g_aborta_en below means that
// no call aborts.
int g_llamadas = 0;
int g_aborta_en = 0;
int bomba_contadora() {
  ++g_llamadas;
  return g_llamadas == g_aborta_en ? -1 : 0;
}

// Plain: polls when the row start falls below the threshold (first the last
// row's start, then 3000 below the row start, or 0). Level-limited: whenever
// floor(start of the next row / 2048) drops.
int sondeos_simple(const std::vector<uint32_t>& f, uint32_t n) {
  // Example with row starts 0, 2500, 5000, 7000, 9000: the threshold begins at 9000, 7000 falls
  // below it and sets 4000, 5000 does not, 2500 does and sets 0, so the result is 2.
  int c = 0;
  size_t umbral = f[n - 1];
  for (uint32_t i = n; i-- > 0;)
    if (f[i] < umbral) {
      ++c;
      // The threshold is unsigned, so the subtraction is cut off at 0 instead of wrapping round;
      // after that no row start can be smaller and polling ends.
      umbral = f[i] < 3000 ? 0 : f[i] - 3000;
    }
  return c;
}
// Needs n + 1 row starts, as it reads f[n]. With 0, 1000, 2500, 5000 the quotients going backwards
// are 2, 1, 0: two drops, two polls. A row that crosses several multiples of 2048 counts once.
int sondeos_niveles(const std::vector<uint32_t>& f, uint32_t n) {
  int c = 0;
  size_t tramo = f[n] / 2048;
  for (uint32_t i = n; i-- > 0;)
    if (f[i + 1] / 2048 < tramo) {
      ++c;
      tramo = f[i + 1] / 2048;
    }
  return c;
}

TEST(InversaSeleccionada, BombaContadaEnBloquesDeAcoplamiento) {
  OpcionesBloque o;
  o.pasadas = 24;
  o.fotos_pasada = 8;
  o.orden_por_pasadas = false;
  const BloqueSintetico b = genera_bloque(o);
  for (bool simple : {true, false}) {
    SCOPED_TRACE(simple ? "plain" : "level-limited");
    SolverPreparado p;
    ASSERT_TRUE(prepara_solver(b, simple, 255, &p));
    const OperacionesSolver op = operaciones_solver(simple);
    // Factorised before the pump is installed, so the calls counted are those of the inversion.
    ASSERT_EQ(op.factoriza(&p.s), kSolverBien);
    const int esperadas = simple ? sondeos_simple(p.inicio_fila, b.n) : sondeos_niveles(p.inicio_fila, b.n);
    ASSERT_GE(esperadas, 2);
    g_llamadas = 0;
    g_aborta_en = 0;
    p.s.bomba = bomba_contadora;
    ASSERT_EQ(op.invierte(&p.s, p.s.bloques_diagonales), kSolverBien);
    EXPECT_EQ(g_llamadas, esperadas);

    // A second system is prepared and factorised because the finished inversion has replaced the
    // factor's diagonal blocks in p.
    SolverPreparado q;
    ASSERT_TRUE(prepara_solver(b, simple, 255, &q));
    ASSERT_EQ(op.factoriza(&q.s), kSolverBien);
    g_llamadas = 0;
    g_aborta_en = 2;
    q.s.bomba = bomba_contadora;
    EXPECT_EQ(op.invierte(&q.s, q.s.bloques_diagonales), kSolverAbortado);
    EXPECT_EQ(g_llamadas, 2);
    // The flag was last cleared by the factorisation, and an aborted inversion must leave it so,
    // because the blocks are then only partly converted.
    EXPECT_EQ(q.s.inversa_vigente, 0u);
  }
}

}  // namespace
