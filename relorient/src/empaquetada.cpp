// Packed symmetric factorisation and solve, connection bytes (empaquetada.h).
#include "empaquetada.h"

#include <cstring>

#include "arreglo.h"

// Factorises a packed symmetric matrix, solves with the factor, and marks which groups share an
// element. The factorisation leaves reciprocal pivots and negated multipliers that the solve uses
// without dividing, so it must have returned 0 first. The connection bytes are independent of both
// and come from turning elements per group into groups per element.
int32_t factoriza_empaquetada(double* a, int32_t m_) {
  const uint32_t m = static_cast<uint32_t>(m_);
  for (uint32_t i = 0; i < m; ++i) {
    double* fila = a + indice_empaquetado(m, i, i);  // fila[j - i] = a_ij
    double piv = fila[0];
    // Written as a negation so that a NaN pivot is refused too.
    if (!(piv > 0)) return 1;
    double inv = 1.0 / piv;
    for (uint32_t j = i + 1; j < m; ++j) {
      double mij = -fila[j - i] * inv;
      if (mij == 0) continue;
      double* fj = a + indice_empaquetado(m, j, j);
      for (uint32_t k = j; k < m; ++k) fj[k - j] += mij * fila[k - i];
    }
    fila[0] = inv;
    // Scaled last because the updates above read the raw row; the packed matrix 4 2 3 becomes 0.25
    // -0.5 0.5.
    for (uint32_t j = i + 1; j < m; ++j) fila[j - i] *= -inv;
  }
  return 0;
}

void resuelve_empaquetada(const double* f, uint32_t m, double* b) {
  if (m == 0) return;
  for (uint32_t i = 0; i < m; ++i) {
    const double* fila = f + indice_empaquetado(m, i, i);
    double xi = b[i];
    b[i] = xi * fila[0];
    if (xi != 0)
      for (uint32_t j = i + 1; j < m; ++j) b[j] += fila[j - i] * xi;
  }
  // Starts at m - 2, since the last unknown is final after the forward pass.
  for (uint32_t i = m - 1; i-- > 0;) {
    const double* fila = f + indice_empaquetado(m, i, i);
    double s = 0;
    for (uint32_t j = i + 1; j < m; ++j) s += fila[j - i] * b[j];
    b[i] += s;
  }
}

bool matriz_conexion(uint8_t* out, uint32_t n, const uint32_t* fin, const uint32_t* elem, uint32_t n_elementos) {
  // Per element, the last group seen and the list of groups that hold it.
  relorient::Arreglo<uint32_t> cuenta, inicio, grupos;
  if (!cuenta.inicia(n_elementos + 1, 0) || !inicio.inicia(n_elementos + 1, 0)) return false;
  uint32_t total = n > 0 ? fin[n - 1] : 0;
  if (!grupos.inicia(total, 0)) return false;
  for (uint32_t k = 0; k < total; ++k) ++cuenta[elem[k]];
  for (uint32_t e = 0; e < n_elementos; ++e) inicio[e + 1] = inicio[e] + cuenta[e];
  // From here on cuenta is the fill position within each element's slice of grupos.
  std::memset(cuenta.datos(), 0, (static_cast<size_t>(n_elementos) + 1) * sizeof(uint32_t));
  for (uint32_t g = 0, k = 0; g < n; ++g)
    for (; k < fin[g]; ++k) grupos[inicio[elem[k]] + cuenta[elem[k]]++] = g;
  size_t bytes = static_cast<size_t>(n) * (n > 0 ? n - 1 : 0) / 2;
  std::memset(out, 0, bytes);
  auto pos = [n](uint32_t i, uint32_t j) {
    return static_cast<size_t>(i) * n - static_cast<size_t>(i) * (i + 1) / 2 + (j - i - 1);
  };
  // A group that lists an element twice meets itself here, and the inequality skips that pair.
  for (uint32_t e = 0; e < n_elementos; ++e)
    for (uint32_t a = inicio[e]; a < inicio[e + 1]; ++a)
      for (uint32_t b = a + 1; b < inicio[e + 1]; ++b)
        if (grupos[a] != grupos[b]) {
          // The XOR leaves the larger index: 5 and 2 give i = 2, j = 5.
          uint32_t i = grupos[a] < grupos[b] ? grupos[a] : grupos[b], j = grupos[a] ^ grupos[b] ^ i;
          out[pos(i, j)] = 1;
        }
  return true;
}
