// The block solver on a block of a thousand photographs against CHOLMOD on
// the same matrix: solution, and sampled columns of the inverse at every
// stored position of the selected inverse.
#include <gtest/gtest.h>

#include <cholmod.h>

#include <cmath>
#include <vector>

#include "bloque_sintetico.h"
#include "matriz_cholmod.h"
#include "referencia_densa.h"

using namespace prueba_solver;

namespace {

constexpr double kTolCholmod = 1e-10;  // normalised; condition ~1e4, 6000+ unknowns

// Owns the matrix and the factor together with the common they were allocated on, so the
// destructor frees both before cholmod_finish. Call factoriza once, and resuelve only after it has
// succeeded.
struct Cholmod {
  cholmod_common c;
  cholmod_sparse* A = nullptr;
  cholmod_factor* L = nullptr;
  Cholmod() {
    cholmod_start(&c);
    c.print = 0;
  }
  ~Cholmod() {
    cholmod_free_factor(&L, &c);
    cholmod_free_sparse(&A, &c);
    cholmod_finish(&c);
  }
  bool factoriza(const BloqueSintetico& b) {
    A = matriz_cholmod(b, &c);
    if (!A) return false;
    L = cholmod_analyze(A, &c);
    // The status is checked as well because cholmod_factorize can return true on a matrix that is
    // not positive definite and report it only there.
    return L && cholmod_factorize(A, L, &c) && c.status == CHOLMOD_OK;
  }
  Eigen::VectorXd resuelve(const Eigen::VectorXd& rhs) {
    cholmod_dense* B = cholmod_allocate_dense(rhs.size(), 1, rhs.size(), CHOLMOD_REAL, &c);
    std::copy(rhs.data(), rhs.data() + rhs.size(), static_cast<double*>(B->x));
    cholmod_dense* X = cholmod_solve(CHOLMOD_A, L, B, &c);
    // The map only views CHOLMOD's memory. Assigning it to a vector copies the values, which must
    // happen before X is freed.
    Eigen::VectorXd x = Eigen::Map<Eigen::VectorXd>(static_cast<double*>(X->x), rhs.size());
    cholmod_free_dense(&X, &c);
    cholmod_free_dense(&B, &c);
    return x;
  }
};

// Eight strips of 125 give 1000 photographs, hence 6000 unknowns before the border, too many for
// the dense references, so single columns of the inverse are solved for instead.
TEST(SolverContraCholmod, SolucionEInversaSeleccionadaEnMilFotos) {
  OpcionesBloque o;
  o.pasadas = 8;
  o.fotos_pasada = 125;
  o.orden_por_pasadas = false;
  o.grupos_por_pasada = 2;
  o.k = 12;
  o.semilla = 77;
  const BloqueSintetico b = genera_bloque(o);
  Cholmod ch;
  ASSERT_TRUE(ch.factoriza(b));

  SolverPreparado p;
  ASSERT_TRUE(prepara_solver(b, true, 0, &p));
  const OperacionesSolver op = operaciones_solver(1);
  ASSERT_EQ(op.factoriza(&p.s), kSolverBien);
  op.reduce_termino(&p.s);
  op.sustituye(&p.s);
  const Eigen::VectorXd rhs = Eigen::Map<const Eigen::VectorXd>(b.termino.data(), Eigen::Index(b.orden()));
  const Eigen::VectorXd ref = ch.resuelve(rhs);
  EXPECT_LT((solucion_solver(p.s) - ref).lpNorm<Eigen::Infinity>() / ref.lpNorm<Eigen::Infinity>(), kTolCholmod);

  // From here on the diagonal, coupling and border arrays are read as blocks of the inverse, and
  // so the solution is compared before this call.
  ASSERT_EQ(op.invierte(&p.s, p.s.bloques_diagonales), kSolverBien);
  // Column q of the inverse from a unit right-hand side, for the six unknowns
  // of a few photographs and a few border unknowns.
  const Eigen::Index N6 = 6 * Eigen::Index(b.n), M = b.m, K = b.k;
  // Takes both ends of the order as well as the middle. The last photograph has no later
  // neighbours, so only its diagonal and border parts are compared.
  const uint32_t muestras[] = {0, 1, 137, 500, b.n - 9, b.n - 1};
  double escala = 0.0, error = 0.0;
  for (uint32_t i : muestras) {
    for (int u = 0; u < 6; ++u) {
      Eigen::VectorXd e = Eigen::VectorXd::Zero(rhs.size());
      e(6 * i + u) = 1.0;
      const Eigen::VectorXd z = ch.resuelve(e);  // column 6i+u of the inverse
      escala = std::max(escala, z.cwiseAbs().maxCoeff());
      // Blocks are stored by rows, so index 6 r + u walks down column u, matching the solved
      // column z.
      for (int r = 0; r < 6; ++r)
        error = std::max(error, std::fabs(p.s.bloques_diagonales[36 * size_t{i} + 6 * r + u] - z(6 * i + r)));
      for (size_t t = p.s.inicio_fila[i]; t < p.s.inicio_fila[i + 1]; ++t) {
        // Takes the coupling blocks of row i as contiguous, the first one belonging to photograph
        // i + 1.
        const Eigen::Index j = i + 1 + Eigen::Index(t - p.s.inicio_fila[i]);
        for (int r = 0; r < 6; ++r)
          error = std::max(error, std::fabs(p.s.bloques_acoplamiento[36 * t + 6 * r + u] - z(6 * j + r)));
      }
      const uint32_t ci = p.s.inicio_enlaces_nav[i + 1] - p.s.inicio_enlaces_nav[i];
      const double* Ni = p.s.bloques_nav + 18 * size_t{p.s.inicio_enlaces_nav[i]};
      for (uint32_t r = 0; r < 3 * ci; ++r)
        error = std::max(error, std::fabs(Ni[6 * r + u] - z(N6 + M - 3 * ci + r)));
      for (Eigen::Index t = 0; t < K; ++t)
        error = std::max(error, std::fabs(p.s.filas_autocal[(size_t{i} * K + t) * 6 + u] - z(N6 + M + t)));
    }
  }
  // The first and last navigation unknowns and the last self-calibration one. For q >= M the
  // column comes from the coupling between the borders: with K = 12, q = M + 11 reads its column
  // 11.
  for (Eigen::Index q : {Eigen::Index(0), M - 1, M + K - 1}) {
    Eigen::VectorXd e = Eigen::VectorXd::Zero(rhs.size());
    e(N6 + q) = 1.0;
    const Eigen::VectorXd z = ch.resuelve(e);
    for (Eigen::Index r = 0; r < M; ++r)
      error = std::max(error, std::fabs((q < M ? p.s.orla_nav[r * M + q] : p.s.acoplamiento_orlas[r * K + q - M]) -
                                        z(N6 + r)));
  }
  // One scale, the largest entry of the sampled photograph columns, normalises every difference,
  // including those of the border columns.
  EXPECT_LT(error / escala, kTolCholmod);
}

}  // namespace
