// The conversion exports: records (positions, optionally with a rotation
// matrix after them) into a system's local frame and back, by stride or
// through a pointer list, and the adapters with the mode in their names.
#include <cmath>
#include <cstring>
#include <limits>

#include "BVsistemas.h"
#include "marco_local.h"

namespace {

using bvsistemas::MarcoLocal;

constexpr uint32_t kBytesPosicion = 3 * sizeof(double);
constexpr uint32_t kBytesConGiro = 12 * sizeof(double);

void anula(double* r) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  r[0] = r[1] = r[2] = nan;
}

// C = A B^T (a_local) or C = A B (back), 3x3 row-major; C may not alias.
void producto(const double* A, const double* B, bool traspuesta, double* C) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += A[3 * i + k] * (traspuesta ? B[3 * j + k] : B[3 * k + j]);
      C[3 * i + j] = s;
    }
}

// Converts one record; false when it cannot be converted (then X, Y, Z = NaN).
bool convierte_registro(const MarcoLocal& m, bool a_local, bool con_giro, double* r) {
  double p[3];
  std::memcpy(p, r, sizeof p);
  double q[3];
  bool ok = a_local ? bvsistemas::punto_a_local(m, p, q) : bvsistemas::punto_a_sistema(m, p, q);
  double L[9];
  // The axes rotation is always taken at the system's point: before the
  // conversion going in, after it coming back, so the two directions are
  // exact inverses of each other.
  if (ok && con_giro) ok = bvsistemas::giro_sistema_a_local(m, a_local ? p : q, L);
  if (!ok) {
    anula(r);
    return false;
  }
  std::memcpy(r, q, sizeof q);
  if (con_giro) {
    double R[9];
    producto(r + 3, L, a_local, R);
    std::memcpy(r + 3, R, sizeof R);
  }
  return true;
}

// The common body: validates, prepares the frame, converts each record.
template <typename Registro>
int32_t convierte(uint32_t modo, uint32_t n, const Sistema* s, bool a_local, Registro registro) {
  if (n == 0) return kSistemasBien;
  if (!s || modo > 1) return kSistemasArgumentos;
  for (uint32_t i = 0; i < n; ++i)
    if (!registro(i)) return kSistemasArgumentos;
  if (s->tipo == kSistemaLocal) return kSistemasBien;
  MarcoLocal m;
  if (!bvsistemas::prepara_marco(*s, &m)) {
    for (uint32_t i = 0; i < n; ++i) anula(registro(i));
    return kSistemasNoValido;
  }
  int32_t estado = kSistemasBien;
  for (uint32_t i = 0; i < n; ++i)
    if (!convierte_registro(m, a_local, modo == 1, registro(i))) estado = kSistemasPuntoFuera;
  return estado;
}

int32_t por_paso(uint32_t modo, double* x, uint32_t paso, uint32_t n, const Sistema* s, bool a_local) {
  // Records must not overlap, and each X must be a double's address.
  if (n > 1 && (paso < (modo == 1 ? kBytesConGiro : kBytesPosicion) || paso % alignof(double) != 0))
    return kSistemasArgumentos;
  if (n > 0 && !x) return kSistemasArgumentos;
  auto* base = reinterpret_cast<unsigned char*>(x);
  return convierte(modo, n, s, a_local,
                   [&](uint32_t i) { return reinterpret_cast<double*>(base + static_cast<std::size_t>(i) * paso); });
}

int32_t por_punteros(uint32_t modo, double* const* r, uint32_t n, const Sistema* s, bool a_local) {
  if (n > 0 && !r) return kSistemasArgumentos;
  return convierte(modo, n, s, a_local, [&](uint32_t i) { return r[i]; });
}

}  // namespace

BV_EXPORT int32_t XYZlocal___proy(uint32_t modo, double* x, uint32_t paso, uint32_t n, const Sistema* s) {
  return por_paso(modo, x, paso, n, s, true);
}
BV_EXPORT int32_t proy___XYZlocal(uint32_t modo, double* x, uint32_t paso, uint32_t n, const Sistema* s) {
  return por_paso(modo, x, paso, n, s, false);
}
BV_EXPORT int32_t XYZlocal___proy_p(uint32_t modo, double* const* r, uint32_t n, const Sistema* s) {
  return por_punteros(modo, r, n, s, true);
}
BV_EXPORT int32_t proy___XYZlocal_p(uint32_t modo, double* const* r, uint32_t n, const Sistema* s) {
  return por_punteros(modo, r, n, s, false);
}
BV_EXPORT int32_t XYZlocal_a_proy_0(double* x, uint32_t paso, uint32_t n, const Sistema* s) {
  return por_paso(0, x, paso, n, s, true);
}
BV_EXPORT int32_t XYZlocal_a_proy_1(double* x, uint32_t paso, uint32_t n, const Sistema* s) {
  return por_paso(1, x, paso, n, s, true);
}
BV_EXPORT int32_t proy_a_XYZlocal_0(double* x, uint32_t paso, uint32_t n, const Sistema* s) {
  return por_paso(0, x, paso, n, s, false);
}
BV_EXPORT int32_t proy_a_XYZlocal_1(double* x, uint32_t paso, uint32_t n, const Sistema* s) {
  return por_paso(1, x, paso, n, s, false);
}
