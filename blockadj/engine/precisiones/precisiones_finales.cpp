// Final precisions and statistics (precisiones_finales.h).
#include "precisiones/precisiones_finales.h"

#include <cmath>
#include <cstring>

#include "BVcrt.h"
#include "BVsistemas.h"
#include "distorsion.h"
#include "ecuaciones/ecuaciones_observacion.h"
#include "preparacion/preparacion.h"
#include "preparacion/reserva_arreglos.h"
#include "precisiones/epocas_navegacion.h"
#include "precisiones/valores_ajuste.h"
#include "redundancia/redundancia.h"
#include "servicios_informes.h"

namespace blockadj {
namespace {

float normaliza(float x, float sigma0, float r) { return sigma0 > 0 ? x / (sigma0 * r) : 0.0f; }

// 6. Normalised residuals of every group.
void normaliza_residuos(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosNavegacion& v = e.modelo.navegacion;
  float s0 = a.sigma0;
  // A first pass over every photo component with the residual as it stands; components with a
  // factor of their own are overwritten below.
  for (size_t i = 0; i < 2 * size_t{a.no}; ++i) a.u_foto[i] = residuo_normalizado_foto(a.v_foto[i], s0, a.r_foto[i]);
  if (e.fotogramas.factores != nullptr)
    for (const FactorPrecisionFoto* f = e.fotogramas.factores; f->nombre.nombre != nullptr; ++f) {
      if (f->punto < 0) continue;
      // punto indexes components, not observations: punto = 10 rewrites elements 10 and 11, the x
      // and y of one image point.
      for (int c = 0; c < 2; ++c) {
        size_t i = size_t(f->punto) + c;
        a.u_foto[i] = residuo_normalizado_foto(a.v_foto[i] * f->factor, s0, a.r_foto[i]);
      }
    }
  if (a.nc > 0) {
    // Components that are not observed, and the whole group when its redundancy sum is not
    // positive, must read as 0 in the counts and reports.
    std::memset(a.u_apoyo, 0, 3 * size_t{a.nc} * sizeof(float));
    if (a.redundancias[1] > 0)
      for (uint32_t i = 0; i < a.nc; ++i) {
        // The three low bits select X, Y and Z: a value of 5 normalises X and Z and leaves Y at 0.
        uint32_t t = e.apoyo.puntos.datos[i].tipo & 7u;
        for (int c = 0; c < 3; ++c)
          if (t & (1u << c))
            a.u_apoyo[3 * i + c] = normaliza(a.v_apoyo[3 * i + c] * a.f_apoyo[3 * i + c], s0, a.r_apoyo[3 * i + c]);
      }
  }
  if (!e.modelo.datum.filas_navegacion) return;
  for (uint32_t k = 0; k < a.ng; ++k) {
    if (!v.gpss[k].con_gps) continue;
    for (int c = 0; c < 3; ++c) {
      size_t i = 3 * size_t{k} + c;
      a.u_gps[i] = normaliza(a.v_gps[i] * a.f_gps[i], s0, a.r_gps[i]);
    }
  }
  for (uint32_t q = 0; q < a.ni; ++q) {
    // The INS arrays run by q, while the flag belongs to the observation that lista_ins points to.
    if (!v.gpss[v.lista_ins[q]].con_ins) continue;
    for (int c = 0; c < 3; ++c) {
      size_t i = 3 * size_t{q} + c;
      a.u_ins[i] = normaliza(a.v_ins[i] * a.f_ins[i], s0, a.r_ins[i]);
    }
  }
}

// 7. Photo residuals: a copy in photo units; the working array in measurement
// units when the photo coordinates came from measurements.
Fin unidades_medida(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  if (!pide(e, a.residuos_fotos, 2 * size_t{a.no})) return Fin::kMemoria;
  // The copy has to be taken before v_foto is overwritten below. The normalised residuals must
  // also exist by then, since they are formed from photo units.
  if (a.no > 0) std::memcpy(a.residuos_fotos, a.v_foto, 2 * size_t{a.no} * sizeof(float));
  if (!(e.camara.camara.marcas & 1u)) return Fin::kSigue;
  RelacionMedida rel = relacion_medida(e.camara.camara);
  double det = rel.a * rel.d - rel.b * rel.c;
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) return Fin::kSigue;  // a singular relation converts nothing
  for (size_t o = 0; o < a.no; ++o) {
    // Both components are read first because each result needs the two old values. This applies
    // the inverse of the 2 x 2 relation: a = 2, d = 4, b = c = 0 turns (0.2, 0.4) into (0.1, 0.1).
    double vx = a.v_foto[2 * o], vy = a.v_foto[2 * o + 1];
    a.v_foto[2 * o] = static_cast<float>((rel.d * vx - rel.b * vy) / det);
    a.v_foto[2 * o + 1] = static_cast<float>((-rel.c * vx + rel.a * vy) / det);
  }
  return Fin::kSigue;
}

// 10. Check points: residuals against the adjusted points in the internal frame.
Fin puntos_de_control(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  uint32_t n = e.apoyo.n_control;
  if (n == 0) return Fin::kSigue;
  if (!pide(e, a.residuos_control, 3 * size_t{n}) || !pide(e, a.residuos_control_norm, 3 * size_t{n}))
    return Fin::kMemoria;
  RegistroPunto* copia = static_cast<RegistroPunto*>(bv_malloc(size_t{n} * sizeof(RegistroPunto)));
  if (copia == nullptr) return Fin::kMemoria;
  // The conversion works in place, so it runs on a copy and the check points keep their own
  // coordinates.
  std::memcpy(copia, e.apoyo.control, size_t{n} * sizeof(RegistroPunto));
  XYZlocal_a_proy_0(&copia[0].X, sizeof(RegistroPunto), n, e.argumentos.sistema);
  const float* tabla = e.apoyo.precisiones.datos;
  float g[3] = {a.pesos.apoyo_plani, a.pesos.apoyo_plani, a.pesos.apoyo_alti};
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t p = e.modelo.datum.puntosC_a_PuntosM ? e.modelo.datum.puntosC_a_PuntosM[i] : kNinguno;
    if (p == kNinguno) continue;
    const RegistroPunto& pt = e.modelo.bloque.puntos[p];
    const double d[3] = {copia[i].X - pt.X, copia[i].Y - pt.Y, copia[i].Z - pt.Z};
    for (int c = 0; c < 3; ++c) {
      if (!(copia[i].tipo & (1u << c))) continue;
      float f = (tabla != nullptr && copia[i].precision < e.apoyo.precisiones.n) ? tabla[3 * copia[i].precision + c] : 1.0f;
      // 4 * c steps along the diagonal of the point's 3 x 3 block: elements 0, 4 and 8. Without
      // cofactors only the check point's own precision counts.
      double q = a.con_precisiones ? a.conj.S_pp[9 * size_t{p} + 4 * c] : 0.0;
      // Adds the variance of the adjusted point to that of the check point: q = 9 and f / g = 4
      // give 5, so with sigma0 = 0.01 the divisor is 0.05 and a difference of 0.1 becomes 2.
      double den = a.sigma0 * std::sqrt(q + double(f / g[c]) * (f / g[c]));
      a.residuos_control[3 * i + c] = static_cast<float>(d[c]);
      a.residuos_control_norm[3 * i + c] = den > 0 ? static_cast<float>(d[c] / den) : 0.0f;
    }
  }
  bv_free(copia);
  return Fin::kSigue;
}

// 9. Level-count arrays, sized for the counters' own level count.
Fin cuentas_de_niveles(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  uint32_t L = e.n_limites_finitos > e.n_niveles ? e.n_limites_finitos : e.n_niveles;
  // At least 8 entries: 3 levels give 8, 9 levels give 10.
  a.n_cuentas = L + 1 > 8 ? L + 1 : 8;
  const float* niveles = e.argumentos.limites_niveles;
  uint32_t Lc = niveles_finitos(niveles);  // the counters' own count sizes the arrays
  if (Lc + 1 > a.n_cuentas) a.n_cuentas = Lc + 1;
  for (int g = 0; g < 4; ++g) {
    bool existe = g == 0 || a.redundancias[g] > 0;
    // A group without redundancy gets no array, and the null pointer is what skips its counting
    // below.
    if (existe && !pide(e, a.cuentas_niveles[g], a.n_cuentas)) return Fin::kMemoria;
  }
  const DatosNavegacion& v = e.modelo.navegacion;
  cuenta_niveles_fotocoordenadas(a.cuentas_niveles[0], a.u_foto, a.no, niveles);
  if (a.cuentas_niveles[1] != nullptr) {
    uint32_t* incluye = static_cast<uint32_t*>(bv_malloc((size_t{a.nc} + 1) * sizeof(uint32_t)));
    if (incluye == nullptr) return Fin::kMemoria;
    for (uint32_t i = 0; i < a.nc; ++i) {
      uint32_t p = e.modelo.datum.enlace_apoyo[i].punto;
      // A control point counts only if it is linked to a model point whose type is not 0.
      incluye[i] = p != kNinguno && e.modelo.bloque.puntos[p].tipo != 0;
    }
    cuenta_niveles_apoyo(a.cuentas_niveles[1], a.u_apoyo, a.nc, niveles, e.apoyo.puntos.datos, incluye);
    bv_free(incluye);
  }
  if (a.cuentas_niveles[2] != nullptr) cuenta_niveles_gps(a.cuentas_niveles[2], a.u_gps, a.ng, niveles, v.gpss);
  if (a.cuentas_niveles[3] != nullptr)
    cuenta_niveles_ins(a.cuentas_niveles[3], a.u_ins, a.ni, niveles, v.gpss, v.lista_ins);
  // Runs after all counting and up to Lc, the level count of the counters, not up to the possibly
  // longer array.
  for (uint32_t* c : a.cuentas_niveles)
    if (c != nullptr) a_sumas_acumuladas(c, Lc);
  return Fin::kSigue;
}

// Declared ahead because fase_precisiones calls it before its definition in the reopened unnamed
// namespace.
Fin precisiones(EstadoAjuste& e);

}  // namespace

float sigma0_final(float objetivo, int64_t redundancia, float sigma_foto) {
  if (redundancia <= 0) return sigma_foto;
  // An objective of 50 with redundancy 200 gives 0.5.
  return std::sqrt(objetivo / static_cast<float>(redundancia));
}

float residuo_normalizado_foto(float v, float sigma0, float r) {
  if (!(sigma0 > 0)) return 0.0f;
  float u = v / (sigma0 * r), s = v / sigma0;
  // With v = 0.2, sigma0 = 1 and r = 0.01, u would be 20 although the residual is only 0.2 sigma0;
  // it is reported as 1 so that it does not pass for a gross error.
  if (u > 3.0f && s < 0.5f) return 1.0f;
  if (u < -3.0f && s > -0.5f) return -1.0f;
  return u;
}

// The values are linked whatever the outcome, so run mode 2 and an early memory exit also reach
// the report values; the result of the computation is returned unchanged.
Fin fase_precisiones(EstadoAjuste& e) {
  Fin f = precisiones(e);
  vincula_valores_ajuste(e);
  return f;
}

namespace {

// The order matters: weights feed the redundancies, these feed sigma0 and the group factors,
// sigma0 feeds the normalised residuals, and those feed the level counts.
Fin precisiones(EstadoAjuste& e) {
  // Leaves before estadisticas is set, which is how vincula_valores_ajuste learns that there is
  // nothing to report.
  if (e.argumentos.modo == 2) return Fin::kSigue;  // no adjustment, no statistics
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  Fin f = Fin::kSigue;
  a.estadisticas = 1;
  a.con_precisiones = e.argumentos.modo != 3 && j.s.inversa_vigente && j.inversa_diagonal != nullptr;
  // 1 to 3. Final redundancy terms from the weighted rows (the misclosures stay raw).
  bool activa = j.it.autocal_activa != 0;
  pondera_filas(e, activa, false);
  double sumas[4] = {0, 0, 0, 0};
  if (a.con_precisiones) {
    bool conserva = j.redundancias_gps_ins_hechas != 0;
    calcula_redundancias(e, conserva, sumas);
    // When the GPS and INS redundancies were already formed, the sums of groups 1 to 3 come from
    // the joint adjustment and only the photo sum is taken from this call.
    if (conserva)
      for (int g = 1; g < 4; ++g) sumas[g] = j.it.redundancias[g];
  }
  // Without cofactors all four sums are 0: the photo factor falls back to sigmaFoto, the other
  // factors keep their value and only the photo group gets level counts.
  for (int g = 0; g < 4; ++g) a.redundancias[g] = sumas[g];
  // 4. sigma0.
  a.sigma0 = sigma0_final(j.it.objetivo, redundancia(a), a.sigmaFoto);
  a.inverso_sigma0 = a.sigma0 > 0 ? 1.0f / a.sigma0 : 0.0f;
  // 5. Group factors; a redundancy sum that is not positive keeps the group's value.
  a.factores_grupo[0] = a.redundancias[0] > 0 ? static_cast<float>(std::sqrt(j.it.sumas[0] / a.redundancias[0]))
                                              : a.sigmaFoto;
  for (int g = 1; g < 4; ++g)
    if (a.redundancias[g] > 0) a.factores_grupo[g] = static_cast<float>(std::sqrt(j.it.sumas[g] / a.redundancias[g]));
  // 6, 7.
  normaliza_residuos(e);
  f = unidades_medida(e);
  if (f != Fin::kSigue) return f;
  // 8. Final a-posteriori sigmas.
  const SigmasApriori& s = *e.argumentos.sigmas;
  // Makes the factors relative to the photo a-priori sigma: 0.012 over 0.01 gives 1.2, and an
  // a-priori sigma of 0.05 then becomes 0.06. This must follow step 5, which still works with the
  // absolute factors.
  float k = a.sigmaFoto > 0 ? 1.0f / a.sigmaFoto : 0.0f;
  for (float& x : a.factores_grupo) x *= k;
  // Only the size of an a-priori sigma counts, so its sign is dropped. Planimetric and altimetric
  // sigmas of a group share one factor, as do the INS angles.
  a.desviaciones[0] = std::fabs(s.foto) * a.factores_grupo[0];
  a.desviaciones[1] = std::fabs(s.apoyo_planimetrico) * a.factores_grupo[1];
  a.desviaciones[2] = std::fabs(s.apoyo_altimetrico) * a.factores_grupo[1];
  a.desviaciones[3] = std::fabs(s.gps_planimetrico) * a.factores_grupo[2];
  a.desviaciones[4] = std::fabs(s.gps_altimetrico) * a.factores_grupo[2];
  a.desviaciones[5] = std::fabs(s.ins_omega_phi) * a.factores_grupo[3];
  a.desviaciones[6] = std::fabs(s.ins_kappa) * a.factores_grupo[3];
  // 9, 10.
  f = cuentas_de_niveles(e);
  if (f != Fin::kSigue) return f;
  f = puntos_de_control(e);
  if (f != Fin::kSigue) return f;
  // 11.
  return orientaciones_epocas(e);
}

}  // namespace

}  // namespace blockadj
