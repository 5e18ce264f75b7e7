// Synthetic block -> CHOLMOD matrix (matriz_cholmod.h), through CHOLMOD's own
// triplet form so that duplicates and ordering are CHOLMOD's business.
#include "matriz_cholmod.h"

#include <vector>

namespace prueba_solver {

cholmod_sparse* matriz_cholmod(const BloqueSintetico& b, cholmod_common* c) {
  const std::vector<Triplete> t = tripletes_superiores(b);
  cholmod_triplet* T = cholmod_allocate_triplet(b.orden(), b.orden(), t.size(), 1, CHOLMOD_REAL, c);
  if (!T) return nullptr;
  for (const Triplete& x : t) {
    static_cast<int*>(T->i)[T->nnz] = int(x.fila);
    static_cast<int*>(T->j)[T->nnz] = int(x.columna);
    static_cast<double*>(T->x)[T->nnz] = x.valor;
    ++T->nnz;
  }
  cholmod_sparse* A = cholmod_triplet_to_sparse(T, 0, c);
  cholmod_free_triplet(&T, c);
  return A;
}

}  // namespace prueba_solver
