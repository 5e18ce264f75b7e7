// Dense references of the solver tests (referencia_densa.h).
#include "referencia_densa.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace prueba_solver {

Eigen::MatrixXd matriz_densa(const BloqueSintetico& b) {
  const Eigen::Index N = Eigen::Index(b.orden());
  Eigen::MatrixXd A = Eigen::MatrixXd::Zero(N, N);
  for (const Triplete& t : tripletes_superiores(b)) {
    A(t.fila, t.columna) += t.valor;
    // Repeated triplets add up. Each off-diagonal one goes into both triangles because the
    // elimination reads blocks from either side, while a diagonal one is added once or it would
    // count double.
    if (t.fila != t.columna) A(t.columna, t.fila) += t.valor;
  }
  return A;
}

namespace {

// Dense incomplete block factorisation by levels (see the header): the
// multipliers L(r, i) = A(r, i) P(i)^-1 stored in the lower blocks of A, the
// pivot inverses, the profile rows and the inverse of the border's Schur
// complement.
struct FactorDenso {
  Eigen::MatrixXd A;
  std::vector<Eigen::Matrix<double, 6, 6>> Pinv;
  std::vector<std::vector<Eigen::Index>> filas;
  Eigen::MatrixXd Qb;
  std::function<int(Eigen::Index, Eigen::Index)> nivel;
};

// Eliminates photograph by photograph: row i is finished first, then pushes its updates into the
// later rows and the border. The lower blocks end up holding multipliers, while the upper blocks
// hold the unscaled transposes that the next updates need.
FactorDenso factoriza_denso(const BloqueSintetico& b, const SolverPreparado& p, int C1) {
  FactorDenso f;
  Eigen::MatrixXd& A = f.A;
  A = matriz_densa(b);
  const Eigen::Index n = b.n, N6 = 6 * n, NB = Eigen::Index(b.m + b.k);
  // Returns 0 for the diagonal, for the lower side and for positions past the envelope of row i,
  // so callers can ask for any pair. The lambda keeps a reference to p, which must outlive the
  // returned factor.
  f.nivel = [&p](Eigen::Index i, Eigen::Index j) -> int {
    const uint32_t L = p.inicio_niveles[i + 1] - p.inicio_niveles[i];
    if (j <= i || uint32_t(j - i - 1) >= L) return 0;
    return p.niveles[p.inicio_niveles[i] + (j - i - 1)];
  };
  const auto& nivel = f.nivel;
  f.Pinv.resize(n);
  f.filas.resize(n);
  for (Eigen::Index i = 0; i < n; ++i) {
    // Every earlier row has already subtracted its kept updates from this block, so it is the
    // final pivot of row i.
    f.Pinv[i] = A.block<6, 6>(6 * i, 6 * i).inverse();
    for (Eigen::Index j = i + 1; j < n; ++j)
      if (nivel(i, j) > 0) f.filas[i].push_back(j);
    // Only the lower copy is scaled. A(i, j) above the diagonal stays as it was, so the product
    // L(l, i) A(i, j) further down carries the pivot inverse exactly once.
    for (Eigen::Index j : f.filas[i]) A.block<6, 6>(6 * j, 6 * i) = A.block<6, 6>(6 * j, 6 * i) * f.Pinv[i];
    Eigen::MatrixXd Lb = A.block(N6, 6 * i, NB, 6) * f.Pinv[i];
    for (Eigen::Index j : f.filas[i]) {
      const Eigen::Matrix<double, 6, 6> Oij = A.block<6, 6>(6 * i, 6 * j);  // the upper copy, unscaled
      for (Eigen::Index l : f.filas[i]) {
        if (l < j) continue;
        const int lj = nivel(i, j), ll = nivel(i, l);
        // With levels 1 for j and 2 for l and C1 = 3, the update of (j, l) has sum 3 and is kept
        // if that position has a level. The diagonal update of j costs 2 and is kept, but that of
        // l costs 4 and is dropped.
        const bool guarda = (l == j) ? 2 * lj <= C1 : (nivel(j, l) > 0 && lj + ll <= C1);
        if (guarda) A.block<6, 6>(6 * l, 6 * j) -= A.block<6, 6>(6 * l, 6 * i) * Oij;
      }
      A.block(N6, 6 * j, NB, 6) -= Lb * Oij;
    }
    // The border Schur complement builds up here one photograph at a time, from the upper copy of
    // the border columns that earlier rows left refreshed.
    A.block(N6, N6, NB, NB) -= Lb * A.block(6 * i, N6, 6, NB);
    A.block(N6, 6 * i, NB, 6) = Lb;
    // Later rows read the upper copies: refresh them from what changed.
    for (Eigen::Index j : f.filas[i]) {
      // Updates were written only below the diagonal. Without this copy a later pivot row would
      // take a stale A(i, j) as its unscaled factor.
      for (Eigen::Index l : f.filas[i])
        if (l > j) A.block<6, 6>(6 * j, 6 * l) = A.block<6, 6>(6 * l, 6 * j).transpose();
      A.block(6 * j, N6, 6, NB) = A.block(N6, 6 * j, NB, 6).transpose();
    }
  }
  // Without a border Qb stays empty, so its users test NB before touching it.
  if (NB) {
    Eigen::MatrixXd S = A.block(N6, N6, NB, NB);
    S = S.selfadjointView<Eigen::Lower>();
    f.Qb = S.inverse();
  }
  return f;
}

}  // namespace

Eigen::VectorXd solucion_incompleta_densa(const BloqueSintetico& b, const SolverPreparado& p, int C1,
                                          const Eigen::VectorXd& rhs) {
  const FactorDenso f = factoriza_denso(b, p, C1);
  const Eigen::MatrixXd& A = f.A;
  const Eigen::Index n = b.n, N6 = 6 * n, NB = Eigen::Index(b.m + b.k);
  Eigen::VectorXd y = rhs;
  // Forward step with L. Going upwards, y of row i is final when it is read, since only earlier
  // rows subtract from it.
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index j : f.filas[i]) y.segment<6>(6 * j) -= A.block<6, 6>(6 * j, 6 * i) * y.segment<6>(6 * i);
    y.segment(N6, NB) -= A.block(N6, 6 * i, NB, 6) * y.segment<6>(6 * i);
  }
  Eigen::VectorXd x(rhs.size());
  if (NB) x.segment(N6, NB) = f.Qb * y.segment(N6, NB);
  // Backward step with the transpose of L. The border part is solved first and the rows run
  // downwards, because row i needs x of the border and of its later photographs.
  for (Eigen::Index i = n - 1; i >= 0; --i) {
    Eigen::Matrix<double, 6, 1> xi = f.Pinv[i] * y.segment<6>(6 * i);
    for (Eigen::Index j : f.filas[i]) xi -= A.block<6, 6>(6 * j, 6 * i).transpose() * x.segment<6>(6 * j);
    if (NB) xi -= A.block(N6, 6 * i, NB, 6).transpose() * x.segment(N6, NB);
    x.segment<6>(6 * i) = xi;
  }
  return x;
}

// Works from the last photograph to the first, since column i is built from inverse blocks of
// later rows and the border. Between photographs only the lower blocks and the diagonal are
// filled; the border block is stored whole.
Eigen::MatrixXd inversa_incompleta_densa(const BloqueSintetico& b, const SolverPreparado& p, int C1, int C2) {
  const FactorDenso f = factoriza_denso(b, p, C1);
  const Eigen::Index n = b.n, N6 = 6 * n, NB = Eigen::Index(b.m + b.k);
  Eigen::MatrixXd Z = Eigen::MatrixXd::Zero(N6 + NB, N6 + NB);
  if (NB) Z.block(N6, N6, NB, NB) = f.Qb;
  // E = -L.
  const auto E = [&](Eigen::Index j, Eigen::Index i) -> Eigen::Matrix<double, 6, 6> {
    return -f.A.block<6, 6>(6 * j, 6 * i);
  };
  for (Eigen::Index i = n - 1; i >= 0; --i) {
    const Eigen::MatrixXd Eb = -f.A.block(N6, 6 * i, NB, 6);
    for (Eigen::Index j : f.filas[i]) {
      Z.block<6, 6>(6 * j, 6 * i).setZero();
      if (2 * f.nivel(i, j) <= C2) Z.block<6, 6>(6 * j, 6 * i) = Z.block<6, 6>(6 * j, 6 * j) * E(j, i);
    }
    // Each pair j < l is visited once and serves two blocks: Z(l, j) contributes to Z(l, i), and
    // its transpose, standing for Z(j, l), to Z(j, i).
    for (Eigen::Index j : f.filas[i])
      for (Eigen::Index l : f.filas[i]) {
        if (l <= j || f.nivel(j, l) == 0 || f.nivel(i, j) + f.nivel(i, l) > C2) continue;
        const Eigen::Matrix<double, 6, 6> Zlj = Z.block<6, 6>(6 * l, 6 * j);
        Z.block<6, 6>(6 * l, 6 * i) += Zlj * E(j, i);
        Z.block<6, 6>(6 * j, 6 * i) += Zlj.transpose() * E(l, i);
      }
    Eigen::MatrixXd Zbi = Eigen::MatrixXd::Zero(NB, 6);
    if (NB) Zbi = f.Qb * Eb;
    for (Eigen::Index j : f.filas[i]) {
      // Border terms are added outside the level test, so a pair dropped by C2 still receives its
      // navigation and self-calibration part.
      if (NB) Z.block<6, 6>(6 * j, 6 * i) += Z.block(N6, 6 * j, NB, 6).transpose() * Eb;
      Zbi += Z.block(N6, 6 * j, NB, 6) * E(j, i);
    }
    Z.block(N6, 6 * i, NB, 6) = Zbi;
    Eigen::Matrix<double, 6, 6> Zii = f.Pinv[i];
    // Needs the finished Z(j, i), so the diagonal block comes after all the terms of the column,
    // including those of the border.
    for (Eigen::Index j : f.filas[i]) Zii += Z.block<6, 6>(6 * j, 6 * i).transpose() * E(j, i);
    if (NB) Zii += Zbi.transpose() * Eb;
    Z.block<6, 6>(6 * i, 6 * i) = Zii;
  }
  return Z;
}

Eigen::VectorXd solucion_solver(const SistemaBloques& s) {
  const Eigen::Index N6 = 6 * Eigen::Index(s.n);
  Eigen::VectorXd x(N6 + s.m + s.k);
  for (Eigen::Index t = 0; t < N6; ++t) x(t) = s.solucion[t];
  for (uint32_t t = 0; t < s.m; ++t) x(N6 + t) = s.solucion_nav[t];
  for (uint32_t t = 0; t < s.k; ++t) x(N6 + s.m + t) = s.solucion_autocal[t];
  return x;
}

double error_inversa_seleccionada(const SistemaBloques& s, const double* diagonales, const Eigen::MatrixXd& Z) {
  const Eigen::Index N6 = 6 * Eigen::Index(s.n), M = s.m, K = s.k;
  double e = 0.0;
  const auto mira = [&](double nuestro, Eigen::Index r, Eigen::Index c) { e = std::max(e, std::fabs(nuestro - Z(r, c))); };
  for (uint32_t i = 0; i < s.n; ++i) {
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) mira(diagonales[36 * size_t{i} + 6 * r + c], 6 * i + r, 6 * i + c);
    for (size_t t = s.inicio_fila[i]; t < s.inicio_fila[i + 1]; ++t) {
      // A null columnas means a contiguous envelope: the block at offset 2 of row 5 belongs to
      // photograph 8. Otherwise the photograph is looked up.
      const uint32_t j = s.columnas ? s.columnas[t] : i + 1 + uint32_t(t - s.inicio_fila[i]);
      for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) mira(s.bloques_acoplamiento[36 * t + 6 * r + c], 6 * j + r, 6 * i + c);
    }
    if (M) {
      // The ci links of a photograph are the last ci navigation groups, three rows each. With M =
      // 12 and ci = 2 they are compared with border rows 6 to 11.
      const uint32_t ci = s.inicio_enlaces_nav[i + 1] - s.inicio_enlaces_nav[i];
      const double* Ni = s.bloques_nav + 18 * size_t{s.inicio_enlaces_nav[i]};
      for (uint32_t r = 0; r < 3 * ci; ++r)
        for (int c = 0; c < 6; ++c) mira(Ni[6 * r + c], N6 + M - 3 * ci + r, 6 * i + c);
    }
    for (Eigen::Index t = 0; t < K; ++t)
      for (int c = 0; c < 6; ++c) mira(s.filas_autocal[(size_t{i} * K + t) * 6 + c], N6 + M + t, 6 * i + c);
  }
  for (Eigen::Index r = 0; r < M; ++r) {
    for (Eigen::Index c = 0; c < M; ++c) mira(s.orla_nav[r * M + c], N6 + r, N6 + c);
    // This part lies above the diagonal of Z and can be compared because Qb is stored whole.
    for (Eigen::Index t = 0; t < K; ++t) mira(s.acoplamiento_orlas[r * K + t], N6 + r, N6 + M + t);
  }
  for (Eigen::Index r = 0; r < K; ++r)
    for (Eigen::Index c = 0; c < K; ++c) mira(s.orla_autocal[r * K + c], N6 + M + r, N6 + M + c);
  return e / Z.cwiseAbs().maxCoeff();
}

}  // namespace prueba_solver
