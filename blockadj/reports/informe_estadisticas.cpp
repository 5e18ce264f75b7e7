// The statistics file (.std): the a-priori and a-posteriori standard
// deviations, then the level proportions and zone means, the precision
// tables and the covariance and correlation matrices that the statistics
// content word asks for.
#include <cmath>

#include "BVcrt.h"
#include "contexto_informe.h"
#include "escritura_informe.h"
#include "servicios_informes.h"
#include "tablas_precision.h"
#include "tablas_residuos.h"

namespace blockadj {

// Writes the statistics text to the stream in one pass. escribe_informe_estadisticas collects the
// seven a-priori sigmas, hands them with the a-posteriori ones to escribe_desviaciones_std, and
// then adds blocks as the bits of the content word ask. Both arrays share one index order: 0
// photo, 1 and 2 ground control, 3 and 4 GPS, 5 and 6 INS. The number format lives in the stream,
// so escribe_desviaciones_std sets it before each of its two lists.
void escribe_desviaciones_std(FlujoSalida* s, const TextosInforme& t, int32_t apoyo, int32_t gps, int32_t ins,
                              const float apriori[7], const float posteriori[7], int32_t unidad_angulo, float factor,
                              const char16_t* unidad_foto, const char16_t* unidad_terreno, const char* marca,
                              const char* nombre_unidad) {
  // Unit 2 passes the sexagesimal writer to escribe_valor_angulo; other units pass null and rely
  // on factor, marca and nombre_unidad.
  EscritorAngulo escritor = unidad_angulo == 2 ? escribe_angulo_sexagesimal : nullptr;
  // razon is read only when con_razon is true, so callers without a ratio pass 0 as a filler.
  auto linea = [&](int texto, float v, const char16_t* unidad, float razon, bool con_razon) {
    towrite8_string(s, t[texto]);
    towrite8_double(s, v);
    towrite8_string(s, " ");
    escribe_unidad(s, unidad);
    if (con_razon) {
      towrite8_string(s, " (");
      towrite8_double(s, razon);
      towrite8_string(s, ")");
    }
    towrite8_string(s, "\n");
  };
  // The a-priori list uses three figures. These settings stay in the stream until the a-posteriori
  // list replaces them below.
  s->formato |= kFormatoSinCerosFinales | kFormatoCifras;
  s->cifras = 3;
  towrite8_string(s, t[129]);
  // An a-priori sigma can carry a negative sign. This list drops it, whereas valor_html in the
  // HTML report writes a text in front of such values.
  linea(43, std::fabs(apriori[0]), unidad_foto, 0, false);
  if (apoyo) {
    linea(44, std::fabs(apriori[1]), unidad_terreno, 0, false);
    linea(45, std::fabs(apriori[2]), unidad_terreno, 0, false);
  }
  if (gps) {
    linea(46, std::fabs(apriori[3]), unidad_terreno, 0, false);
    linea(45, std::fabs(apriori[4]), unidad_terreno, 0, false);
  }
  if (ins) {
    towrite8_string(s, t[47]);
    escribe_valor_angulo(s, std::fabs(apriori[5]) * factor, marca, nombre_unidad, escritor);
    towrite8_string(s, "\n                           K: ");
    escribe_valor_angulo(s, std::fabs(apriori[6]) * factor, marca, nombre_unidad, escritor);
    towrite8_string(s, "\n");
  }
  // The ratios are formed here, against the absolute a-priori values.
  auto razon = [&](int i) { return posteriori[i] / std::fabs(apriori[i]); };
  // The a-posteriori values and their ratios get two figures, with the flag for final zeros
  // cleared.
  s->formato &= ~kFormatoSinCerosFinales;
  s->cifras = 2;
  towrite8_string(s, t[42]);
  // An a-priori value of -0.005 and an a-posteriori one of 0.006 give a ratio of 1.2, because the
  // sign is removed before dividing.
  linea(43, posteriori[0], unidad_foto, razon(0), true);
  if (apoyo) {
    linea(44, posteriori[1], unidad_terreno, razon(1), true);
    // Within a group the ratio stands on the first line alone; the second component (height, or K
    // for INS) is written without one.
    linea(45, posteriori[2], unidad_terreno, 0, false);
  }
  if (gps) {
    linea(46, posteriori[3], unidad_terreno, razon(3), true);
    linea(45, posteriori[4], unidad_terreno, 0, false);
  }
  if (ins) {
    towrite8_string(s, t[47]);
    escribe_valor_angulo(s, posteriori[5] * factor, marca, nombre_unidad, escritor);
    towrite8_string(s, " (");
    // The angle factor is left out of the ratio because it would multiply both deviations and
    // cancel.
    towrite8_double(s, razon(5));
    towrite8_string(s, ")\n                           K: ");
    escribe_valor_angulo(s, posteriori[6] * factor, marca, nombre_unidad, escritor);
    towrite8_string(s, "\n");
  }
}

void escribe_informe_estadisticas(FlujoSalida* s, const ContextoInforme& c) {
  const TextosInforme& t = *c.t;
  const ValoresInforme& v = *c.v;
  const OpcionesSalida* o = c.salida;
  uint32_t ce = o->contenido_estadisticas;
  towrite8_string(s, t[246]);
  const float apriori[7] = {c.entradas.sigmas.foto,           c.entradas.sigmas.apoyo_planimetrico,
                            c.entradas.sigmas.apoyo_altimetrico, c.entradas.sigmas.gps_planimetrico,
                            c.entradas.sigmas.gps_altimetrico,  c.entradas.sigmas.ins_omega_phi,
                            c.entradas.sigmas.ins_kappa};
  if (v.sin_estadisticas) {
    towrite8_string(s, texto_sin_estadisticas(c.idioma));
    return;  // nothing else of the file exists without an adjustment
  }
  // A group's lines appear only if its redundancy is above zero. The photo group, index 0, has no
  // such switch and is written in every adjusted run.
  escribe_desviaciones_std(s, t, v.redundancias_grupo[1] > 0, v.redundancias_grupo[2] > 0,
                           v.redundancias_grupo[3] > 0, apriori, v.desviaciones_posteriori, c.unidad_angulo,
                           c.factor_angulo_fl, o->unidad_foto, o->unidad_terreno, c.marca_angulo,
                           c.nombre_unidad_angulo);
  // The zone means hang on the same bit as the level proportions, so con_zonas alone does not
  // bring them out.
  if (ce & kStdNivelesZonas) {
    towrite8_string(s, "\n\n");
    escribe_dist_res(s, c.idioma, v.niveles.fotocoordenadas, c.n_niveles, v.niveles.apoyo, v.niveles.gps,
                     v.niveles.ins);
    if (v.con_zonas) {
      towrite8_string(s, "\n\n");
      escribe_res_zonas(s, c.idioma, &v.residuos_zonas, c.entradas.sigmas.foto, static_cast<int32_t>(v.fotos_giradas),
                        o->unidad_foto);
    }
  }
  // The heading depends on the request alone, while each table below also needs its own bit and
  // its data.
  if (pide_precisiones_std(o)) {
    towrite8_string(s, t[62]);
    if ((ce & kStdPrecCentros) && v.cofactores_centros != nullptr) {
      towrite8_string(s, "\n\n");
      // The second argument is 0 in this file and 1 in the HTML report, which calls the same table
      // writers.
      escribe_precisiones_centros(s, 0, c.idioma, v.centros_ajustados, v.n_centros_ajustados, v.orden_centros, 1,
                                  v.cofactores_centros, v.sigma0_final, v.decimales_z_centros, c.factor_angulo,
                                  v.decimales_angulos, o->unidad_terreno, c.nombre_unidad_angulo);
    }
    if ((ce & kStdPrecPuntos) && v.cofactores_puntos != nullptr) {
      towrite8_string(s, "\n\n");
      escribe_precisiones_puntos(s, 0, c.idioma, v.puntos_ajustados, v.n_puntos_ajustados, v.orden_puntos, 1,
                                 v.indice_apoyo, v.puntos_apoyo, static_cast<int32_t>(v.apoyo_variable),
                                 v.cofactores_puntos, v.sigma0_final, v.decimales_z_puntos, 1, v.prefijo_rayos,
                                 &v.precisiones_medianas, o->unidad_terreno);
    }
    if ((ce & kStdPrecGrupos) && hay_parametros_grupo(v)) {
      towrite8_string(s, "\n\n");
      escribe_precisiones_grupos(s, t, 0, v.conjuntos_gpsins, v.n_conjuntos, v.numero_conjunto, v.grupo_gps,
                                 v.grupo_ins, v.fin_observaciones, v.observaciones_gpsins, v.decimales_gpsins,
                                 v.varianzas_gps_despl, v.varianzas_gps_deriva, v.cofactores_ins,
                                 c.factor_angulo_fl, v.sigma0_final);
    }
  }
  if (pide_covarianzas_std(o)) {
    towrite8_string(s, t[247]);
    // var picks the content bit and is also passed on to the writer. With only kStdCovCentros1
    // set, pass 0 is skipped and pass 1 writes the centres with var = 1.
    for (int var = 0; var < 2; ++var) {
      if (!(ce & (var == 0 ? kStdCovCentros0 : kStdCovCentros1)) || v.cofactores_centros == nullptr) continue;
      towrite8_string(s, "\n\n");
      escribe_matrices_centros(s, c.idioma, v.centros_ajustados, v.n_centros_ajustados, v.orden_centros,
                               v.cofactores_centros, v.sigma0_final, c.factor_angulo, var);
    }
    for (int var = 0; var < 2; ++var) {
      if (!(ce & (var == 0 ? kStdCovPuntos0 : kStdCovPuntos1)) || v.cofactores_puntos == nullptr) continue;
      towrite8_string(s, "\n\n");
      escribe_matrices_puntos(s, c.idioma, v.puntos_ajustados, v.n_puntos_ajustados, v.orden_puntos,
                              static_cast<int32_t>(v.apoyo_variable), v.indice_apoyo, v.cofactores_puntos,
                              v.sigma0_final, v.puntos_apoyo, var);
    }
  }
}

}  // namespace blockadj
