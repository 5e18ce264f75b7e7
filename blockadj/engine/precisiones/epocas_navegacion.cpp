// Orientations at the navigation epochs (epocas_navegacion.h).
#include "precisiones/epocas_navegacion.h"

#include <algorithm>
#include <cstring>

#include "BV2D3D.h"
#include "BVcrt.h"
#include "BVsistemas.h"
#include "gpsins/modelo_gpsins.h"
#include "preparacion/reserva_arreglos.h"
#include "productos_3x3.h"

namespace blockadj {
namespace {

// Linear interpolation in time of a residual triple of the linked neighbours.
struct Vecinos {
  // t0 and t1 carry a meaning only while v0 and v1 are set; a null pointer, not a zero time, marks
  // a side without a neighbour.
  double t0 = 0, t1 = 0;
  const float* v0 = nullptr;
  const float* v1 = nullptr;
  void mira(double t, double dt, const float* v) {
    // The strict comparisons keep the first record seen among equal times. A record exactly at dt
    // fills both sides, so t1 equals t0 and interpola returns its residuals unchanged.
    if (t <= dt && (v0 == nullptr || t > t0)) t0 = t, v0 = v;
    if (t >= dt && (v1 == nullptr || t < t1)) t1 = t, v1 = v;
  }
  bool interpola(double dt, double out[3]) const {
    // With no neighbour at all out stays unwritten, so callers must test the result before using
    // it.
    if (v0 == nullptr && v1 == nullptr) return false;
    const float* a = v0 ? v0 : v1;
    const float* b = v1 ? v1 : v0;
    // With neighbours at 10 and 14 and dt = 11, f = 0.25 and a quarter of the step from a to b is
    // added. With one neighbour a and b are the same triple and f is 0, which holds its value
    // constant and avoids a division by zero.
    double f = (v0 && v1 && t1 > t0) ? (dt - t0) / (t1 - t0) : 0.0;
    for (int c = 0; c < 3; ++c) out[c] = a[c] + f * (double{b[c]} - a[c]);
    return true;
  }
};

}  // namespace

// Works out R first, because the centre needs it to turn the antenna offset into the frame of the
// position. R must not share storage with A: the product below still reads A after the first
// elements of R are written.
void orientacion_epoca(const GrupoNAV& g, uint32_t codigo, double dt, const double antena[3], const double A[9],
                       double X[3], double R[9]) {
  uint32_t TG = g.con_gps ? triples_tipo(g.tipo_gps) : 0, TI = triples_tipo(g.tipo_ins);
  double P[3] = {antena[0], antena[1], antena[2]};
  // The signs undo the set's correction: with a shift of 0.5, a drift of 0.01 and dt = 20, a type
  // 2 set loses 0.2 + 0.5 = 0.7.
  for (int c = 0; c < 3; ++c) {
    if (TG > 1) P[c] -= g.deriva[c] * dt;
    if (TG > 0) P[c] -= g.desplazamiento[c];
  }
  if (g.tipo_ins == 0 && (codigo == 0x01000001u || codigo == 0)) {
    std::memcpy(R, A, 9 * sizeof(double));
  } else {
    double K[9];
    if (TI <= 1) {
      std::memcpy(K, g.montaje, sizeof K);
    } else {
      // The drift turns the mounting matrix from the left, and its angles grow with dt, so at dt =
      // 0 they are all zero.
      double v[3] = {dt * g.deriva_ins[0], dt * g.deriva_ins[1], dt * g.deriva_ins[2]}, D[9];
      MatrizRot_26(v, D);
      multiplica_3x3(D, g.montaje, K);
    }
    for (int i = 0; i < 3; ++i)  // R = K^T A
      for (int j = 0; j < 3; ++j) R[3 * i + j] = K[i] * A[j] + K[3 + i] * A[3 + j] + K[6 + i] * A[6 + j];
  }
  for (int c = 0; c < 3; ++c) X[c] = P[c] - (R[c] * g.antena[0] + R[3 + c] * g.antena[1] + R[6 + c] * g.antena[2]);
}

// Reserves one block for the largest possible number of epochs, then goes set by set: it finds the
// linked span, filters the read observations, brings each into the internal frame, takes off the
// residuals if asked and lets orientacion_epoca form the centre and rotation.
Fin orientaciones_epocas(EstadoAjuste& e) {
  DatosSistemaInterno& si = e.modelo.sistema_interno;
  const DatosNavegacion& v = e.modelo.navegacion;
  const DatosAjuste& a = e.ajuste;
  const DatosDatum& d = e.modelo.datum;
  // Cleared before any exit, so a skipped or failed step leaves no epochs behind.
  si.epocas = nullptr;
  si.n_epocas = 0;
  int32_t modo = e.argumentos.orientaciones_epocas;
  if (d.cuentas.obs_gps == 0 || d.cuentas.obs_ins == 0 || modo == 0 || v.n_grupos == 0) return Fin::kSigue;
  if (si.sistema_en_uso != nullptr && si.sistema_en_uso != e.argumentos.sistema) return Fin::kSigue;
  const ObservacionGPS* leidas = e.gps_ins.observaciones.datos;
  const GrupoNAV* fichero = e.gps_ins.grupos.datos;
  // Start of every set of the file among the read observations.
  uint32_t nf = e.gps_ins.grupos.n;
  // The extra entry holds the end of the last set, and the one in enlazadas keeps the request
  // above zero bytes.
  uint32_t* inicio = static_cast<uint32_t*>(bv_malloc((size_t{nf} + 1) * sizeof(uint32_t)));
  const char** enlazadas = static_cast<const char**>(bv_malloc((size_t{v.n_gpss} + 1) * sizeof(const char*)));
  if (inicio == nullptr || enlazadas == nullptr) {
    bv_free(inicio), bv_free(enlazadas);
    return Fin::kMemoria;
  }
  inicio[0] = 0;
  // Running offsets: file sets of 3, 5 and 2 observations give 0, 3, 8, 10, so file set s occupies
  // inicio[s] up to but not including inicio[s + 1].
  for (uint32_t s = 0; s < nf; ++s) inicio[s + 1] = inicio[s] + fichero[s].n_observaciones;
  size_t total = 0;
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    uint32_t fs = v.calc_a_orig[s];
    uint32_t leidas_s = fichero[fs].n_observaciones;
    // An upper bound, since the filters below can only drop more epochs; it relies on each linked
    // record being a read observation of its set. The comparison keeps the unsigned difference
    // from wrapping.
    if (leidas_s > v.grupos[s].n_observaciones) total += leidas_s - v.grupos[s].n_observaciones;
  }
  RegistroCentro* ep = nullptr;
  if (!pide(e, ep, total)) {
    bv_free(inicio), bv_free(enlazadas);
    return Fin::kMemoria;
  }
  uint32_t n = 0;
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    const GrupoNAV& g = v.grupos[s];
    uint32_t fs = v.calc_a_orig[s], r0 = inicio[fs], r1 = inicio[fs + 1];
    // acumulado holds the end of each set: with 4 and 9, set 1 owns gpss 4 to 8.
    uint32_t k0 = s == 0 ? 0 : v.acumulado[s - 1], k1 = v.acumulado[s];
    if (!g.con_gps || !g.con_ins || r1 - r0 <= k1 - k0) continue;
    // The photo-linked observations, by the identity of their name field.
    uint32_t ne = 0;
    for (uint32_t k = k0; k < k1; ++k) enlazadas[ne++] = v.gpss[k].nombre.nombre;
    // Sorted by pointer value, not by text, so the search recognises an observation only if both
    // records hold the very same name pointer.
    std::sort(enlazadas, enlazadas + ne);
    auto enlazada = [&](const ObservacionGPS& o) { return std::binary_search(enlazadas, enlazadas + ne, o.nombre.nombre); };
    // First and last linked epochs with GPS and with INS, as read positions.
    auto posicion = [&](const char* nombre) {
      for (uint32_t i = r0; i < r1; ++i)
        if (leidas[i].nombre.nombre == nombre) return i;
      return r1;
    };
    // The limits start inverted, so the first hit sets both ends of its span.
    uint32_t pg = r1, pi = r1, ug = r0, ui = r0;
    bool hay_g = false, hay_i = false;
    for (uint32_t k = k0; k < k1; ++k) {
      uint32_t i = posicion(v.gpss[k].nombre.nombre);
      if (i == r1) continue;
      if (v.gpss[k].con_gps) pg = std::min(pg, i), ug = std::max(ug, i), hay_g = true;
      if (v.gpss[k].con_ins) pi = std::min(pi, i), ui = std::max(ui, i), hay_i = true;
    }
    if (!hay_g || !hay_i) continue;
    // The overlap of both spans: GPS at 5 to 20 and INS at 8 to 25 give 8 to 20. Disjoint spans
    // give primera > ultima, so no epoch counts as inside.
    uint32_t primera = std::max(pg, pi), ultima = std::min(ug, ui);
    for (uint32_t i = r0; i < r1; ++i) {
      const ObservacionGPS& o = leidas[i];
      bool dentro = i >= primera && i <= ultima;
      if ((modo == 1 && !dentro) || enlazada(o) || !o.con_gps || !o.con_ins) continue;
      RegistroCentro& rc = ep[n];
      rc = RegistroCentro{};
      rc.nombre.nombre = o.nombre.nombre;
      double pos[3] = {o.posicion[0], o.posicion[1], o.posicion[2]}, A[9];
      std::memcpy(A, o.actitud, sizeof A);
      rc.X = pos[0], rc.Y = pos[1], rc.Z = pos[2];
      std::memcpy(rc.R, A, sizeof A);
      // The conversion gets only the address of X, the record stride and a count of one, so
      // position and attitude travel through the record and are read back afterwards; the adjusted
      // values overwrite them further down.
      XYZlocal_a_proy_1(&rc.X, sizeof(RegistroCentro), 1, e.argumentos.sistema);
      pos[0] = rc.X, pos[1] = rc.Y, pos[2] = rc.Z;
      std::memcpy(A, rc.R, sizeof A);
      double dt = o.tiempo - g.t0;
      if (e.argumentos.residuos_epocas != 0) {
        Vecinos vg, vi;
        for (uint32_t k = k0; k < k1; ++k)
          if (v.gpss[k].con_gps) vg.mira(v.gpss[k].tiempo, dt, a.v_gps + 3 * size_t{k});
        // INS residuals are stored by position q in the INS list, not by k, so lista_ins is needed
        // to find the observation's time and set.
        for (uint32_t q = 0; q < a.ni; ++q) {
          uint32_t k = v.lista_ins[q];
          if (k >= k0 && k < k1 && v.gpss[k].con_ins) vi.mira(v.gpss[k].tiempo, dt, a.v_ins + 3 * size_t{q});
        }
        double r[3];
        if (vg.interpola(dt, r))
          for (int c = 0; c < 3; ++c) pos[c] -= r[c];
        if (vi.interpola(dt, r)) {
          // The negated residual angles turn the observed attitude from the left, the counterpart
          // of subtracting the GPS residuals from the position.
          float gr[3] = {static_cast<float>(-r[0]), static_cast<float>(-r[1]), static_cast<float>(-r[2])};
          double dR[9], B[9];
          MatrizDeltafl_dbl(gr, dR);
          multiplica_3x3(dR, A, B);
          std::memcpy(A, B, sizeof A);
        }
      }
      double X[3], R[9];
      orientacion_epoca(g, v.codigoEjes[s], dt, pos, A, X, R);
      rc.X = X[0], rc.Y = X[1], rc.Z = X[2];
      std::memcpy(rc.R, R, sizeof R);
      // 1 marks an epoch inside the linked span, 2 one outside it, which modo 1 never lets
      // through.
      rc.estado = dentro ? 1 : 2;
      ++n;
    }
  }
  bv_free(inicio), bv_free(enlazadas);
  si.epocas = ep;
  si.n_epocas = n;
  return Fin::kSigue;
}

}  // namespace blockadj
