// The stereo model of a candidate pair (modelo_par.h).
#include "modelo_par.h"

#include <cmath>
#include <cstring>

#include "BV2D3D.h"
#include "BVcrt.h"
#include "BVsistemas.h"
#include "interseccion_rayos.h"
#include "pares/pares_estereo.h"
#include "productos_3x3.h"
#include "tabla_nombres.h"

namespace blockadj {
namespace {

constexpr double kMilesimas = 0.001;  // model files hold the model times 1000
constexpr uint32_t kPuntosMinimosFichero = 3;
// Fewer name matches than this skip the similarity, and the scale comes from the ratio of the two
// base lengths.
constexpr uint32_t kParesMinimosSemejanza = 4;

// A zero count still requests one element, so a pair without common points is not taken for an
// allocation failure.
template <typename T>
T* bloque(size_t n) {
  return static_cast<T*>(bv_calloc(n ? n : 1, sizeof(T)));
}

double norma(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

// Leaves null pointers and a zero count, so it can run repeatedly. The pointers must be null or
// owned before the first call, because forma_modelo_par starts with this release.
void libera_modelo_par(ModeloPar* m) {
  bv_free(m->pares);
  bv_free(m->modelo);
  bv_free(m->puntos);
  bv_free(m->puntos_par);
  m->pares = nullptr;
  m->modelo = nullptr;
  m->puntos = m->puntos_par = nullptr;
  m->n = 0;
}

// Builds the unscaled model in the left photograph's frame; orden makes j the left one. On false,
// the arrays already allocated stay in m until libera_modelo_par runs.
bool forma_modelo_par(const DatosParesModelo& d, uint32_t i, uint32_t j, bool orden, ModeloPar* m) {
  libera_modelo_par(m);
  const uint32_t L = orden ? j : i, R = orden ? i : j;
  m->izquierda = L;
  m->derecha = R;
  const RegistroCentro& cl = d.centros[L];
  const RegistroCentro& cr = d.centros[R];
  // The pair's system: the job's with its local origin between the two centres.
  m->sistema = *d.sistema;
  // Centres at X 1000 and 1600 give an origin X of 1300. The origin has to be set before
  // setup_Sistema, and both before the conversions below.
  m->sistema.X0 = 0.5 * (cl.X + cr.X);
  m->sistema.Y0 = 0.5 * (cl.Y + cr.Y);
  setup_Sistema(&m->sistema);
  // Copies position and rotation in one block, so RegistroCentro must keep the matrix directly
  // behind X, Y, Z.
  std::memcpy(m->centro_izq, &cl.X, sizeof m->centro_izq);
  std::memcpy(m->centro_der, &cr.X, sizeof m->centro_der);
  XYZlocal_a_proy_1(m->centro_izq, sizeof m->centro_izq, 1, &m->sistema);
  XYZlocal_a_proy_1(m->centro_der, sizeof m->centro_der, 1, &m->sistema);
  const double* RL = m->centro_izq + 3;
  multiplica_3x3_traspuesta(m->centro_der + 3, RL, m->R2);
  for (int k = 0; k < 3; ++k) m->b[k] = m->centro_der[k] - m->centro_izq[k];
  // The base is turned into the left photograph's axes, which lets that photograph take the zero
  // origin and identity rotation below.
  rota_punto_matriz(m->b, RL);
  static const double kIdentidad[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memset(m->foto_izq, 0, 3 * sizeof(double));
  std::memcpy(m->foto_izq + 3, kIdentidad, sizeof kIdentidad);
  std::memcpy(m->foto_der, m->b, 3 * sizeof(double));
  std::memcpy(m->foto_der + 3, m->R2, sizeof m->R2);
  // The common points: the two photographs' observation-table entries paired by point.
  uint32_t dl = L == 0 ? 0 : d.fin_observaciones[L - 1], nl = d.fin_observaciones[L] - dl;
  // The table holds cumulative ends: with ends 5 and 12, photograph 1 starts at entry 5 and has 7
  // entries.
  uint32_t dr = R == 0 ? 0 : d.fin_observaciones[R - 1], nr = d.fin_observaciones[R] - dr;
  m->pares = bloque<uint32_t>(2 * size_t{nl < nr ? nl : nr});
  if (m->pares == nullptr) return false;
  // The matches are positions within each photograph's own stretch, hence dl and dr are added
  // again when they are read.
  m->n = empareja_identificadores(reinterpret_cast<const uint32_t*>(d.observaciones + dl), nl,
                                  reinterpret_cast<const uint32_t*>(d.observaciones + dr), nr, m->pares);
  m->modelo = bloque<double>(3 * size_t{m->n});
  m->puntos = bloque<RegistroPunto>(m->n);
  m->puntos_par = bloque<RegistroPunto>(m->n);
  if (m->modelo == nullptr || m->puntos == nullptr || m->puntos_par == nullptr) return false;
  const double c_l = cl.nombre.foto->distancia_principal, c_r = cr.nombre.foto->distancia_principal;
  for (uint32_t k = 0; k < m->n; ++k) {
    const ObservacionTabla& ol = d.observaciones[dl + m->pares[2 * k]];
    const ObservacionTabla& orr = d.observaciones[dr + m->pares[2 * k + 1]];
    const ObservacionImagen& il = d.fotocoordenadas[L][ol.medida];
    const ObservacionImagen& ir = d.fotocoordenadas[R][orr.medida];
    // Dividing by each photograph's own principal distance gives ray slopes: 15 over 150 becomes
    // 0.1. Cameras with different principal distances can thus be intersected together.
    const double pl[2] = {il.x / c_l, il.y / c_l}, pr[2] = {ir.x / c_r, ir.y / c_r};
    interseca_rayos_par(pl, m->b, m->R2, pr, m->modelo + 3 * size_t{k});
    m->puntos[k] = d.puntos[ol.punto];
    // puntos keeps the job's coordinates, while this copy is converted to the pair's system after
    // the loop.
    m->puntos_par[k] = m->puntos[k];
  }
  if (m->n > 0) XYZlocal_a_proy_0(&m->puntos_par[0].X, sizeof(RegistroPunto), m->n, &m->sistema);
  std::memcpy(m->pose, m->centro_izq, sizeof m->pose);
  m->escala = 0;
  m->desde_fichero = 0;
  return true;
}

// Finds the scale k from the file's points, else from the file's base, else from the mean model
// height. Returns 0 when scaled, 1 without a usable scale, -2 without memory. The model is
// multiplied in place, so call it once per forma_modelo_par.
int32_t escala_modelo_par(ModeloPar* m, double c_izquierda, const double c1[3], const double c2[3],
                          const RegistroPunto* fichero, const char* pool, uint32_t n_fichero) {
  double k = 0;
  std::memcpy(m->pose, m->centro_izq, sizeof m->pose);
  m->desde_fichero = 0;
  if (fichero != nullptr && n_fichero >= kPuntosMinimosFichero) {
    // The file's points by name, matched to the pair's common points.
    TablaNombres t{};
    uint32_t tam = n_fichero > 4 ? n_fichero : 4;
    if (!crea_tabla_nombres(&t, tam)) return -2;
    // The stored value is the point's index in fichero, used below to fetch its coordinates.
    for (uint32_t q = 0; q < n_fichero; ++q) inserta_nombre_tabla(&t, {pool + fichero[q].nombre.offset(), kFinCadena, q});
    auto* ptrs = bloque<double*>(2 * size_t{m->n});
    auto* modelo_fichero = bloque<double>(3 * size_t{m->n});
    if (ptrs == nullptr || modelo_fichero == nullptr) {
      bv_free(ptrs);
      bv_free(modelo_fichero);
      libera_tabla_nombres(&t);
      return -2;
    }
    uint32_t np = 0;
    for (uint32_t q = 0; q < m->n; ++q) {
      const uint32_t* v = busca_valor_tabla(&t, m->puntos[q].nombre.nombre);
      if (v == nullptr) continue;
      double* x = modelo_fichero + 3 * size_t{np};
      x[0] = fichero[*v].X * kMilesimas, x[1] = fichero[*v].Y * kMilesimas, x[2] = fichero[*v].Z * kMilesimas;
      // The pointers alternate ground point and file point; this order makes h.s model over
      // ground. Both arrays must live until the similarity is computed.
      ptrs[2 * size_t{np}] = &m->puntos_par[q].X;
      ptrs[2 * size_t{np} + 1] = x;
      ++np;
    }
    libera_tabla_nombres(&t);
    Hel3Dg h{};
    // Too few matches yield 1, which takes the same base-length fallback as a failed similarity;
    // only -2 ends the call.
    int32_t r = np >= kParesMinimosSemejanza ? Hel3Dg___ptr_dbl(ptrs, np, &h, 0, 0, nullptr) : 1;
    bv_free(ptrs);
    bv_free(modelo_fichero);
    if (r == -2) return -2;
    if (r == 0) {
      // The similarity carries ground onto the file's model: its scale is
      // model over ground, the model scale itself (its inverse would square
      // the ground's units); the model's origin is where the file's origin lies.
      k = h.s;
      double o[3] = {h.c2[0], h.c2[1], h.c2[2]};
      double Rt_c2[3];
      for (int a = 0; a < 3; ++a) Rt_c2[a] = h.R[a] * o[0] + h.R[3 + a] * o[1] + h.R[6 + a] * o[2];
      // Solves s R (X - c1) + c2 = 0 for X. With s 0.001, R the identity, c2 0.01 and c1 500, the
      // origin lies at 490.
      for (int a = 0; a < 3; ++a) m->pose[a] = h.c1[a] - Rt_c2[a] / h.s;
      std::memcpy(m->pose + 3, h.R, sizeof h.R);
      m->desde_fichero = 1;
    } else {
      const double base_fichero[3] = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
      // Rotation leaves the length of b unchanged, so it is still the ground base: 100 in the file
      // over 500 on the ground gives 0.0002.
      k = kMilesimas * norma(base_fichero) / norma(m->b);
    }
  } else if (fichero != nullptr && c1 != nullptr && c2 != nullptr) {
    const double base_fichero[3] = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
    k = kMilesimas * norma(base_fichero) / norma(m->b);
  } else {
    double z = 0;
    for (uint32_t q = 0; q < m->n; ++q) z += m->modelo[3 * size_t{q} + 2];
    z = m->n > 0 ? z / m->n : 0;
    // Puts the mean model height at minus the principal distance in thousandths: c 150 and mean z
    // -1500 give 0.0001. Without points z is zero and the check below rejects the result.
    k = -kMilesimas * c_izquierda / z;
  }
  // A zero base or a zero mean height gives no scale: the pair gets no files.
  if (!std::isfinite(k) || k == 0) return 1;
  m->escala = k;
  for (uint32_t q = 0; q < 3 * m->n; ++q) m->modelo[q] *= k;
  // Only the right photograph's position is scaled, not its rotation; b keeps its ground length.
  for (int a = 0; a < 3; ++a) m->foto_der[a] *= k;
  return 0;
}

}  // namespace blockadj
