// The adjustment's run values (valores_ajuste.h).
#include "precisiones/valores_ajuste.h"

#include <cstring>

namespace blockadj {

// Fills the report values in three stages: what every run has, what needs statistics, and what
// needs cofactors. Each early return leaves the later fields as they were. Arrays are linked by
// pointer, not copied, so their blocks must outlive the report writers.
void vincula_valores_ajuste(EstadoAjuste& e) {
  ValoresInforme& v = e.informe;
  const DatosAjuste& a = e.ajuste;
  const DatosConjunto& j = a.conj;
  v.alturas_medias = a.profundidadMediana;
  v.fotos_giradas = a.giro_ejes;
  const PrecisionSalida& p = a.precision;
  // For centres and points the xy decimals come from the _grados members and the z decimals from
  // the plain ones.
  v.decimales_xy_centros = static_cast<uint32_t>(p.centros_grados);
  v.decimales_z_centros = static_cast<uint32_t>(p.centros);
  v.decimales_xy_puntos = static_cast<uint32_t>(p.puntos_grados);
  v.decimales_z_puntos = static_cast<uint32_t>(p.puntos);
  v.decimales_angulos = static_cast<uint32_t>(p.angulos);
  v.decimales_matrices = static_cast<uint32_t>(p.matriz);
  v.decimales_gpsins = static_cast<uint32_t>(p.coordenadas);
  v.decimales_camara = static_cast<uint32_t>(p.fotocoordenadas);
  v.precision_res_fotos = p.residuos_foto;
  v.precision_res_apoyo = p.residuos_apoyo;
  v.precision_res_gps = p.residuos_gps;
  v.precision_res_ins = p.residuos_ins;
  // Image observations (the calibration report prints them); every observation
  // component of the adjustment goes to the redundancy (.ajs, result set).
  v.n_observaciones = a.no;
  v.n_componentes = a.nObservaciones;
  v.n_parametros = a.nIncognitas;
  v.n_parametros_autocal = a.k;
  v.correcciones_autocal = e.modelo.bloque.valores_autocal;
  // The flag is inverted here: estadisticas = 1 becomes sin_estadisticas = 0.
  v.sin_estadisticas = a.estadisticas ? 0u : 1u;
  if (!a.estadisticas) return;
  v.residuos_fotos = a.residuos_fotos;
  // v_foto is in measurement units only after unidades_medida has converted it; when that step
  // converts nothing, both arrays hold the same photo-unit values.
  v.residuos_fotos_medida = a.v_foto;
  v.residuos_fotos_norm = a.u_foto;
  v.residuos_apoyo = a.v_apoyo;
  v.residuos_apoyo_norm = a.u_apoyo;
  v.residuos_control = a.residuos_control;
  v.residuos_control_norm = a.residuos_control_norm;
  v.residuos_gps = a.v_gps;
  v.residuos_gps_norm = a.u_gps;
  v.residuos_ins = a.v_ins;
  v.residuos_ins_norm = a.u_ins;
  v.sigma0_final = a.sigma0;
  // A sigma0 of 0.006 against an a-priori 0.005 reads 1.2; without a positive a-priori sigma the
  // ratio is 0.
  v.sigma0_relativa = a.sigmaFoto > 0 ? a.sigma0 / a.sigmaFoto : 0.0f;
  // The sizes are those of the source arrays, so the report fields must keep the same element
  // types and at least as many elements.
  std::memcpy(v.desviaciones_posteriori, a.desviaciones, sizeof a.desviaciones);
  std::memcpy(v.razones_posteriori, a.factores_grupo, sizeof a.factores_grupo);
  std::memcpy(v.redundancias_grupo, a.redundancias, sizeof a.redundancias);
  v.niveles = CuentasNiveles{a.cuentas_niveles[0], a.cuentas_niveles[1], a.cuentas_niveles[2], a.cuentas_niveles[3]};
  if (!a.con_precisiones) return;  // no solution (run mode 3): no cofactors
  v.cofactores_centros = j.inversa_diagonal;
  v.cofactores_puntos = j.S_pp;
  // Null without self-calibration parameters, so a reader must check it first.
  v.cofactores_autocal = a.k ? j.s.orla_autocal : nullptr;
  v.varianzas_gps_despl = j.var_gps[0];
  v.varianzas_gps_deriva = j.var_gps[2];
  v.cofactores_ins = a.grupo_ins;
}

}  // namespace blockadj
