// The text report (.inf): header, counts, multiplicity, warnings, legend and
// the residual, parameter and precision chapters the content word asks for;
// and the reduced report of a failed adjustment. The stage driver opens and
// closes the file; the listings and tables come from the listing writers
// here and from the result-table library.
#include <cmath>

#include "BVcrt.h"
#include "calibrep.h"
#include "contexto_informe.h"
#include "cuentas_informe.h"
#include "escritura_informe.h"
#include "servicios_informes.h"
#include "tablas_precision.h"
#include "tablas_residuos.h"

namespace blockadj {
namespace {

// Writes a block adjustment's results as plain text onto one output stream, taking values, options
// and message texts from a context it only reads. The main function runs the sections in a fixed
// order and skips those whose content bit is clear or whose data is absent. Number format
// (decimals, significant figures, sign) is state held in the stream and outlives each call, so a
// section sets what it needs before printing and the order of calls matters. The autocalibration
// section serves HTML as well, chosen by a flag. Helpers at the top depend on angle functions
// defined further down.
constexpr char kSeparador[] =
    "\n\n   */^^\\__/^^\\__/^^\\__/^^\\__/^^\\__/^^\\__/^^\\__/^^\\__/^^\\__/^^\\__/^^\\__/^^\\__/^^\\__/^^\\__/"
    "^^\\__/^^\\__/^^\\*\n";

const char16_t* unidad_foto(const ContextoInforme& c) { return c.salida->unidad_foto; }
const char16_t* unidad_camara(const ContextoInforme& c) { return c.salida->unidad_medida; }
const char16_t* unidad_terreno(const ContextoInforme& c) { return c.salida->unidad_terreno; }

// The coordinate-system block of the header (text), by the system's kind.
void escribe_sistema(FlujoSalida* s, const ContextoInforme& c) {
  const TextosInforme& t = *c.t;
  const Sistema& k = c.entradas.sistema;
  uint32_t cd = c.v->decimales_gpsins;
  towrite8_string(s, t[113]);
  // A local system has nothing but its title: no ellipsoid, undulation, scale or false origin
  // follows.
  if (k.tipo == kSistemaLocal) {
    towrite8_string(s, t[114]);
    return;
  }
  if (k.tipo == kSistemaConforme) {
    towrite8_string(s, t[115]);
    pon_decimales(s, 0);
    // An exact comparison: when N and rho hold the same value, one figure labelled a replaces the
    // pair, and the convergence angle is left out too.
    if (k.N != k.rho) {
      towrite8_string(s, "         N= ");
      towrite8_double(s, k.N);
      towrite8_string(s, " ");
      escribe_unidad(s, unidad_terreno(c));
      towrite8_string(s, "\n       rho= ");
      towrite8_double(s, k.rho);
      towrite8_string(s, " ");
      escribe_unidad(s, unidad_terreno(c));
      towrite8_string(s, "\n");
      pon_cifras(s, 2);
      towrite8_string(s, t[116]);
      escribe_angulo_sexagesimal(s, k.parametro.convergencia, 0x2019, 0x201D);
      towrite8_string(s, "\n");
      // Leaves the significant-figure mode used for the angle, so that the undulation and scale
      // below are written with a count of decimals. The other branch never enters that mode.
      s->formato &= ~kFormatoCifras;
    } else {
      towrite8_string(s, "         a= ");
      towrite8_double(s, k.N);
      towrite8_string(s, " ");
      escribe_unidad(s, unidad_terreno(c));
      towrite8_string(s, "\n");
    }
    pon_decimales(s, menos_dos(cd));
    towrite8_string(s, t[117]);
    towrite8_double(s, k.ondulacion);
    towrite8_string(s, " ");
    escribe_unidad(s, unidad_terreno(c));
    towrite8_string(s, "\n");
    pon_decimales(s, 7);
    towrite8_string(s, "         k= ");
    towrite8_double(s, k.factor_escala);
    towrite8_string(s, "\n");
    return;
  }
  // Only the name of the projection is chosen here. A kind with no case prints no name but still
  // goes on to the ellipsoid and the projection constants below.
  switch (k.tipo) {
    case kSistemaLambert: towrite8_string(s, t[118]); break;
    case kSistemaMercator: towrite8_string(s, t[119]); break;
    case kSistemaEstereografica: towrite8_string(s, t[120]); break;
    case kSistemaUTM: towrite8_string(s, t[121]); break;
    case kSistemaPolar: towrite8_string(s, t[120]); break;  // the conic's polar form is a stereographic projection
    case kSistemaGeografico: towrite8_string(s, t[122]); break;
    default: break;
  }
  towrite8_string(s, "\n\n");
  towrite8_string(s, t[123]);
  // The buffer starts zeroed and has one byte more than the copy limit, so the text is terminated
  // even when the record fills all 40 characters without a terminator. An empty name falls back to
  // text 83.
  char elipsoide[41] = {};
  for (int i = 0; i < 40 && k.elipsoide[i] != 0; ++i) elipsoide[i] = k.elipsoide[i];
  towrite8_string(s, elipsoide[0] != 0 ? elipsoide : t[83]);
  towrite8_string(s, "\n");
  pon_decimales(s, 0);
  // An e2 of exactly zero means a sphere: the same field a is then printed as R and the e^2 line
  // is dropped.
  if (k.e2 != 0) {
    towrite8_string(s, "          a= ");
    towrite8_double(s, k.a);
    towrite8_string(s, " ");
    escribe_unidad(s, unidad_terreno(c));
    towrite8_string(s, "\n");
    pon_decimales(s, 9);
    towrite8_string(s, "        e^2= ");
    towrite8_double(s, k.e2);
    towrite8_string(s, "\n");
  } else {
    towrite8_string(s, "          R= ");
    towrite8_double(s, k.a);
    towrite8_string(s, " ");
    escribe_unidad(s, unidad_terreno(c));
    towrite8_string(s, "\n");
  }
  pon_decimales(s, menos_dos(cd));
  towrite8_string(s, t[117]);
  towrite8_double(s, k.ondulacion);
  towrite8_string(s, " ");
  escribe_unidad(s, unidad_terreno(c));
  towrite8_string(s, "\n\n");
  // Geographic coordinates have no projection constants, so the block ends after the undulation.
  if (k.tipo == kSistemaGeografico) return;
  pon_decimales(s, 6);
  if (k.tipo == kSistemaLambert) {
    towrite8_string(s, t[125]);
    escribe_angulo_sexagesimal(s, k.parametro.latitud, 0x2019, 0x201D);  // the record keeps degrees
    towrite8_string(s, "\n");
  }
  towrite8_string(s, t[126]);
  towrite8_double(s, k.factor_escala);
  towrite8_string(s, "\n");
  pon_decimales(s, cd);
  // Mercator shows a false northing but no false easting; the other projections that get this far
  // show both.
  if (k.tipo != kSistemaMercator) {
    towrite8_string(s, t[127]);
    towrite8_double(s, k.falso_este);
    towrite8_string(s, " ");
    escribe_unidad(s, unidad_terreno(c));
    towrite8_string(s, "\n");
  }
  towrite8_string(s, t[128]);
  towrite8_double(s, k.falso_norte);
  towrite8_string(s, " ");
  escribe_unidad(s, unidad_terreno(c));
  towrite8_string(s, "\n");
}

// An INS a-priori value: text 21 when chosen by the run, then |v| x factor.
void escribe_apriori_ins(FlujoSalida* s, const ContextoInforme& c, float v, const char* marca) {
  // The sign is a flag and the magnitude is the value: -0.005 prints text 21 and then 0.005 times
  // the angle factor, while 0.005 prints the number alone. The negated test makes NaN take the
  // flagged path too.
  if (!(v >= 0)) towrite8_string(s, (*c.t)[21]);
  escribe_valor_angulo(s, std::fabs(v) * c.factor_angulo_fl, marca, c.nombre_unidad_angulo, escritor_angulo(c));
  towrite8_string(s, "\n");
}

// The two arrays are indexed differently. Ratios have one entry per group, 0 to 3, while
// deviations have one for the image group and then two for each later group, 0 to 6. Groups 1 and
// 2 print in terrain units and group 3 as angles. The two-figure mode set at the start is still on
// at return.
void escribe_desviaciones_posteriori(FlujoSalida* s, const ContextoInforme& c) {
  const TextosInforme& t = *c.t;
  const ValoresInforme& v = *c.v;
  pon_cifras(s, 2);
  towrite8_string(s, t[42]);
  // Without statistics a single message in the report language replaces all the figures, and the
  // deviations are not read.
  if (v.sin_estadisticas) {
    towrite8_string(s, texto_sin_estadisticas(c.idioma));
    return;
  }
  towrite8_string(s, t[43]);
  towrite8_double(s, v.desviaciones_posteriori[0]);
  towrite8_string(s, " ");
  escribe_unidad(s, unidad_foto(c));
  towrite8_string(s, " (");
  towrite8_double(s, v.razones_posteriori[0]);
  towrite8_string(s, ")\n");
  for (int g = 1; g <= 2; ++g) {
    // A group with zero, negative or NaN redundancy has no meaningful deviation and is left out
    // whole, heading included.
    if (!(v.redundancias_grupo[g] > 0)) continue;
    towrite8_string(s, "\n");
    towrite8_string(s, t[g == 1 ? 44 : 46]);
    // Group 1 reads deviations 1 and 2, group 2 reads 3 and 4; the ratio printed after the first
    // of them is indexed by the group itself.
    towrite8_double(s, v.desviaciones_posteriori[g == 1 ? 1 : 3]);
    towrite8_string(s, " ");
    escribe_unidad(s, unidad_terreno(c));
    towrite8_string(s, " (");
    towrite8_double(s, v.razones_posteriori[g]);
    towrite8_string(s, ")\n");
    towrite8_string(s, t[45]);
    towrite8_double(s, v.desviaciones_posteriori[g == 1 ? 2 : 4]);
    towrite8_string(s, " ");
    escribe_unidad(s, unidad_terreno(c));
    towrite8_string(s, "\n");
  }
  if (v.redundancias_grupo[3] > 0) {
    towrite8_string(s, "\n");
    towrite8_string(s, t[47]);
    // The product is formed with the unnarrowed factor and cut to float only for the writer;
    // entries 5 and 6 are the two angle deviations of group 3.
    escribe_valor_angulo(s, static_cast<float>(v.desviaciones_posteriori[5] * c.factor_angulo), c.marca_angulo,
                         c.nombre_unidad_angulo, escritor_angulo(c));
    towrite8_string(s, " (");
    towrite8_double(s, v.razones_posteriori[3]);
    towrite8_string(s, ")\n                           K: ");
    escribe_valor_angulo(s, static_cast<float>(v.desviaciones_posteriori[6] * c.factor_angulo), c.marca_angulo,
                         c.nombre_unidad_angulo, escritor_angulo(c));
    towrite8_string(s, "\n");
  }
}

void capitulo_residuos(FlujoSalida* s, const ContextoInforme& c) {
  const TextosInforme& t = *c.t;
  const ValoresInforme& v = *c.v;
  uint32_t ci = c.salida->contenido_informe;
  towrite8_string(s, t[37]);
  towrite8_string(s, t[38]);
  // The content bit alone is not enough: the residual array must exist as well. The listings below
  // pair their bit with a data test in the same way, so a request for something not computed is
  // passed over silently.
  if ((ci & kInfResFotos) && v.residuos_fotos != nullptr) {
    towrite8_string(s, "\n");
    escribe_res_fotogramas(s, 0, c.idioma, v.centros_ajustados, v.n_centros_ajustados, v.orden_centros,
                           v.incidencia_fotos, v.puntos_ajustados,
                           reinterpret_cast<const uint32_t*>(v.observaciones_imagen), residuos_fotos_listados(v),
                           v.residuos_fotos_norm, 1, v.prefijo_rayos, v.indice_apoyo, v.puntos_apoyo, c.niveles,
                           c.n_niveles, v.precision_res_fotos, unidad_foto(c));
  }
  // Control residuals when control points took part (whether weighted or not:
  // the same condition as the HTML report and its index).
  if ((ci & kInfResApoyo) && v.con_apoyo && v.residuos_apoyo != nullptr) {
    towrite8_string(s, "\n");
    escribe_res_apoyo(s, 0, c.idioma, v.puntos_apoyo, v.n_apoyo, nullptr, v.ajustado_de_apoyo, v.residuos_apoyo,
                      v.residuos_apoyo_norm, 1, c.niveles, c.n_niveles, v.precision_res_apoyo, unidad_terreno(c));
  }
  if ((ci & kInfResControl) && v.n_control != 0 && v.residuos_control != nullptr) {
    towrite8_string(s, "\n");
    escribe_res_control(s, 0, c.idioma, v.puntos_control, v.n_control, v.indice_control, v.residuos_control,
                        v.residuos_control_norm, c.niveles, c.n_niveles, v.precision_res_apoyo, unidad_terreno(c));
  }
  if ((ci & kInfResGpsIns) && v.con_gpsins && v.residuos_gps != nullptr) {
    towrite8_string(s, "\n");
    escribe_res_gps_ins(s, t, 0, v.conjuntos_gpsins, v.n_conjuntos, v.numero_conjunto, v.fin_observaciones,
                        v.observaciones_gpsins, v.residuos_gps, v.residuos_gps_norm, v.residuos_ins,
                        v.residuos_ins_norm, c.factor_angulo_fl, 1, c.niveles, c.n_niveles, v.precision_res_gps,
                        v.precision_res_ins);
  }
  // Written whenever the chapter is, whichever listings were asked for.
  escribe_desviaciones_posteriori(s, c);
  if (ci & kInfNivelesZonas) {
    towrite8_string(s, "\n\n");
    escribe_dist_res(s, c.idioma, v.niveles.fotocoordenadas, c.n_niveles, v.niveles.apoyo, v.niveles.gps,
                     v.niveles.ins);
    // The zone table has no content bit of its own; it needs the levels bit and zones that were
    // really computed.
    if (v.con_zonas) {
      towrite8_string(s, "\n\n");
      escribe_res_zonas(s, c.idioma, &v.residuos_zonas, c.entradas.sigmas.foto, static_cast<int32_t>(v.fotos_giradas),
                        unidad_foto(c));
    }
  }
  if ((ci & kInfElevados) && v.lista_elevados != nullptr) {
    towrite8_string(s, "\n\n");
    // The list is read one place past the range of adjusted points and that entry is passed as a
    // separate argument before the list itself. With 100 adjusted points it is element 100, so the
    // array must hold at least 101.
    escribe_res_puntos_elevados(s, 0, c.idioma, v.centros_ajustados,
                                reinterpret_cast<const uint32_t*>(v.observaciones_punto), v.prefijo_rayos,
                                v.lista_elevados[v.n_puntos_ajustados], v.lista_elevados, v.puntos_ajustados,
                                residuos_fotos_listados(v), v.residuos_fotos_norm, v.indice_apoyo, v.puntos_apoyo, c.niveles,
                                c.n_niveles, v.precision_res_fotos, unidad_foto(c));
  }
  towrite8_string(s, "\n");
}

}  // namespace

// Unknowns sit in the corrections and cofactors in the order f, xp, yp, then distortion, with
// unselected ones taking no place. The counter k walks that order: with only xp and yp selected,
// xp is 0, yp is 1 and distortion starts at 2. The corrections array is indexed without a null
// test, so the caller must check it whenever the parameter count is not zero.
void escribe_autocalibracion(FlujoSalida* s, const ContextoInforme& c, bool html) {
  const TextosInforme& t = *c.t;
  const ValoresInforme& v = *c.v;
  const EntradasInforme& e = c.entradas;
  const char16_t* u = unidad_camara(c);
  auto unidad = [&] {
    if (html) escribe_unidad_html(s, u); else escribe_unidad(s, u);
  };
  const bool elegidos[3] = {e.autocal_focal != 0, e.autocal_xp != 0, e.autocal_yp != 0};
  const char* nombres[3] = {t[67], "xp", "yp"};
  if (html) escribe_seccion_html(s, 2, t[148], "Par.Autocalibración"); else towrite8_string(s, t[66]);
  if (elegidos[0] || elegidos[1] || elegidos[2]) {
    // Heading of the f/xp/yp block: the names of the unknowns joined by ", ".
    if (html) {
      towrite8_string(s, "\t<H3 id=\"Autocalib.fpp\">");
    } else {
      towrite8_string(s, "\n         ");
    }
    bool primero = true;
    for (int i = 0; i < 3; ++i) {
      // The separator depends on what has been written, not on the index, so xp and yp without f
      // give "xp, yp" with no leading comma.
      if (!elegidos[i]) continue;
      if (!primero) towrite8_string(s, ", ");
      towrite8_string(s, nombres[i]);
      primero = false;
    }
    towrite8_string(s, t[68]);
    towrite8_string(s, html ? "</H3>\n" : "\n\n");
  }
  uint32_t k = 0;
  auto sigma = [&](uint32_t i) {
    // Takes the diagonal element of a square matrix stored flat; for 5 parameters, i = 2 reads
    // element 12. A cofactor of 0.04 with a sigma0 of 3 gives 0.2 x 3 = 0.6. The index is computed
    // in size_t, and a missing matrix yields NaN instead of a null read.
    double q = v.cofactores_autocal != nullptr ? v.cofactores_autocal[size_t{i} * v.n_parametros_autocal + i] : NAN;
    return std::sqrt(static_cast<float>(q)) * v.sigma0_final;
  };
  const char* abre = html ? " (" : "  (";
  if (elegidos[0] && k < v.n_parametros_autocal) {
    // The adjusted principal distance: that of the first computed photograph.
    double c_ajustada = 0;
    for (uint32_t i = 0; i < v.n_centros_ajustados; ++i) {
      const RegistroCentro& r = v.centros_ajustados[i];
      // Skips centres with no marks or no linked photograph; if none qualifies, the distance is
      // printed as 0.
      if (r.marcas != 0 && r.nombre.foto != nullptr) {
        c_ajustada = r.nombre.foto->distancia_principal;
        break;
      }
    }
    pon_decimales(s, v.decimales_camara);
    towrite8_string(s, html ? "\t\t<p class=margin>f= " : "               f= ");
    towrite8_double(s, c_ajustada);
    towrite8_string(s, " ");
    unidad();
    towrite8_string(s, t[69]);
    pon_cifras(s, 3);
    // Makes the correction carry an explicit sign. It is put back to 0 straight after because the
    // setting stays in the stream and would reach the deviation that follows.
    s->signo = '+';
    towrite8_double(s, v.correcciones_autocal[k]);
    s->signo = 0;
    towrite8_string(s, abre);
    pon_cifras(s, 2);
    towrite8_double(s, sigma(k));
    towrite8_string(s, ")\n");
    ++k;
  }
  for (int i = 1; i < 3; ++i) {
    if (!elegidos[i] || k >= v.n_parametros_autocal) continue;
    // Set again on each turn, since the deviation printed by the previous unknown leaves the
    // stream in two-figure mode. Unlike f, which shows the adjusted distance and its correction,
    // xp and yp show the correction as the value.
    pon_decimales(s, v.decimales_camara);
    towrite8_string(s, html ? (i == 1 ? "\t\t<p class=margin>xp= " : "\t\t<p class=margin>yp= ")
                            : (i == 1 ? "              xp= " : "              yp= "));
    towrite8_double(s, v.correcciones_autocal[k]);
    towrite8_string(s, " ");
    unidad();
    towrite8_string(s, abre);
    pon_cifras(s, 2);
    towrite8_double(s, sigma(k));
    towrite8_string(s, ")\n");
    ++k;
  }
  // Whatever is left after f, xp and yp is distortion. The writers get k as the index of the first
  // such parameter, and they use the cofactores_autocal_fl matrix, not the one read by the lambda
  // above.
  if (k < v.n_parametros_autocal) {
    if (!html) {
      towrite8_many_strings(s, t[70], t[71], nullptr);
      unidad();
      towrite8_string(s, ".\n\n");
      escribe_todo_dist(s, c.idioma, c.camara_incremento, v.sigma0_final, v.cofactores_autocal_fl,
                        v.n_parametros_autocal, k, 0, u, v.decimales_camara);
    } else {
      escribe_todo_dist_html(s, c.idioma, c.camara_incremento, v.sigma0_final, v.cofactores_autocal_fl,
                             v.n_parametros_autocal, k, 0, u, v.decimales_camara);
    }
  }
  if (!html) towrite8_string(s, "\n");
  // Hands the stream back with three decimals, whichever branch set the format last.
  pon_decimales(s, 3);
}

EscritorAngulo escritor_angulo(const ContextoInforme& c) {
  // Unit 2 is the sexagesimal one and needs its own writer; for other units the null is passed on
  // to the angle printing function as it is.
  return c.unidad_angulo == 2 ? escribe_angulo_sexagesimal : nullptr;
}

// Lengths follow the same sign convention as the INS values: a negative or NaN input puts text 21
// before the magnitude. The number format is the one the caller has set.
void escribe_valor_automatico(FlujoSalida* s, const TextosInforme& t, float v, const char16_t* unidad) {
  if (!(v >= 0)) towrite8_string(s, t[21]);
  towrite8_double(s, std::fabs(v));
  towrite8_string(s, " ");
  escribe_unidad(s, unidad);
  towrite8_string(s, "\n");
}

// The counts of observations used in the computation, not the presence of an input file, decide
// which control, GPS and INS lines appear. Control precisions also need control to be variable.
void escribe_cabecera(FlujoSalida* s, const ContextoInforme& c) {
  const TextosInforme& t = *c.t;
  const EntradasInforme& e = c.entradas;
  const CuentasAjuste& k = c.v->cuentas_calculadas;
  bool apoyo_variable = c.v->apoyo_variable != 0;
  // 1. Input files.
  towrite8_string(s, t[72]);
  towrite8_string16_utf8(s, e.fotogramas);
  towrite8_string(s, "\n");
  towrite8_string(s, t[73]);
  towrite8_string16_utf8(s, e.aproximados);
  towrite8_string(s, "\n");
  const struct { int n; const char16_t* ruta; } opcionales[] = {{74, e.apoyo}, {75, e.gps}, {76, e.camara}};
  for (const auto& o : opcionales) {
    // A null path means the optional input was not given, so its label is dropped with it.
    if (o.ruta == nullptr) continue;
    towrite8_string(s, t[o.n]);
    towrite8_string16_utf8(s, o.ruta);
    towrite8_string(s, "\n");
  }
  // 2. Adjustment type.
  towrite8_string(s, t[77]);
  towrite8_string(s, t[78]);
  // Types 0 to 3 select texts 79 to 82, and 4 or more share text 83; the cap keeps a larger type
  // from running into unrelated texts.
  towrite8_string(s, t[79 + (e.tipo_estimador < 4 ? e.tipo_estimador : 4)]);
  towrite8_string(s, "\n");
  if (e.autocalibracion) towrite8_string(s, t[87]);
  towrite8_string(s, "\n");
  // 3-4. Control, GPS, INS.
  if (k.apoyo != 0) {
    towrite8_many_strings(s, t[88], t[apoyo_variable ? 85 : 86], "\n", nullptr);
  } else {
    towrite8_string(s, t[89]);
  }
  const struct { uint32_t obs, tipo; int32_t offset; int titulo, sin; } nav[] = {
      {k.obs_gps, e.tipo_gps, e.gps_offset, 90, 92}, {k.obs_ins, e.tipo_ins, e.ins_offset, 93, 94}};
  for (const auto& n : nav) {
    if (n.obs == 0) {
      towrite8_string(s, t[n.sin]);
      continue;
    }
    towrite8_string(s, t[n.titulo]);
    // The type number is printed only with a zero offset; any other offset replaces it with text
    // 91.
    if (n.offset == 0) {
      towrite8_uint(s, n.tipo);
      towrite8_string(s, "\n");
    } else {
      towrite8_string(s, t[91]);
    }
  }
  // 5. Robust treatment.
  if (e.tipo_estimador != 0) {
    towrite8_many_strings(s, t[95], t[96], t[e.robusto[0] ? 98 : 97], nullptr);
    // The two control flags are shown only when control is variable and was used, as fixed control
    // has no weights to treat.
    if (apoyo_variable && k.apoyo != 0)
      towrite8_many_strings(s, t[99], t[e.robusto[1] ? 98 : 97], t[100], t[e.robusto[2] ? 98 : 97], nullptr);
  }
  // 6. A-priori precisions, three significant figures (set here, not left to
  // whatever the stream held).
  pon_cifras(s, 3);
  towrite8_many_strings(s, t[101], t[102], nullptr);
  escribe_valor_automatico(s, t, e.sigmas.foto, unidad_foto(c));
  if (apoyo_variable && k.apoyo != 0) {
    towrite8_string(s, t[103]);
    escribe_valor_automatico(s, t, e.sigmas.apoyo_planimetrico, unidad_terreno(c));
    towrite8_string(s, t[104]);
    escribe_valor_automatico(s, t, e.sigmas.apoyo_altimetrico, unidad_terreno(c));
  }
  if (k.obs_gps != 0) {
    towrite8_string(s, t[105]);
    escribe_valor_automatico(s, t, e.sigmas.gps_planimetrico, unidad_terreno(c));
    towrite8_string(s, t[106]);
    escribe_valor_automatico(s, t, e.sigmas.gps_altimetrico, unidad_terreno(c));
  }
  if (k.obs_ins != 0) {
    towrite8_string(s, t[107]);
    escribe_apriori_ins(s, c, e.sigmas.ins_omega_phi, c.marca_angulo);
    towrite8_string(s, t[108]);
    escribe_apriori_ins(s, c, e.sigmas.ins_kappa, c.marca_angulo);
  }
  // 7. Angle unit.
  towrite8_string(s, t[109]);
  // Units 1 and 2 have their own names; every other value falls to text 110.
  towrite8_string(s, t[c.unidad_angulo == 1 ? 111 : c.unidad_angulo == 2 ? 112 : 110]);
  towrite8_string(s, "\n\n\n");
  // 8. Datum note.
  if (c.v->datum_libre) towrite8_string(s, t[(k.apoyo != 0 || k.obs_gps != 0) ? 249 : 248]);
  // 9. Coordinate system.
  s->formato &= ~kFormatoCifras;
  escribe_sistema(s, c);
  towrite8_string(s, "\n\n\n");
}

// The comparison is done by lineas_cuentas; here its result is only laid out. Up to eight counts
// come first, then a line for each of the seven kinds whose computed count differs from the total.
// Shortfall i uses text 8 + i, so i = 3 takes text 11.
void escribe_estadisticas(FlujoSalida* s, const TextosInforme& t, const CuentasAjuste* k, uint32_t obs_imagen,
                          const CuentasAjuste* totales) {
  LineasCuentas l = lineas_cuentas(k, obs_imagen, totales);
  for (int i = 0; i < 8; ++i) {
    if (!l.presente[i]) continue;
    towrite8_string(s, t[i]);
    towrite8_aligned_uint(s, l.valor[i], 5);
    towrite8_string(s, "\n");
  }
  towrite8_string(s, "\n");
  for (int i = 0; i < 7; ++i) {
    if (!l.difiere[i]) continue;
    towrite8_string(s, t[8 + i]);
    towrite8_aligned_uint(s, l.faltan[i], 4);
    towrite8_string(s, "\n");
  }
  // The closing blank line belongs to the shortfall block and is left out when nothing differs.
  if (l.alguna_difiere) towrite8_string(s, "\n");
}

void escribe_multiplicidad(FlujoSalida* s, const TextosInforme& t, const uint32_t* prefijo_rayos, uint32_t n) {
  Multiplicidad m = multiplicidad(prefijo_rayos, n);
  towrite8_string(s, t[17]);
  towrite8_string(s, t[18]);
  towrite8_aligned_uint(s, m.bins[1], 4);
  towrite8_string(s, "\n");
  // Rows run without gaps up to the last multiplicity, so one with no points still prints a 0. Bin
  // 1 is written before the loop because its label is a text of its own.
  for (uint32_t k = 2; k <= m.ultima; ++k) {
    towrite8_string(s, "                     ");
    towrite8_aligned_uint(s, k, 2);
    towrite8_string(s, t[19]);
    towrite8_aligned_uint(s, m.bins[k], 4);
    towrite8_string(s, "\n");
  }
  // Bin 20 has its own wording and, unlike the rows above, is omitted when empty.
  if (m.bins[20] != 0) {
    towrite8_string(s, t[20]);
    towrite8_aligned_uint(s, m.bins[20], 4);
    towrite8_string(s, "\n");
  }
}

void escribe_informe_error(FlujoSalida* s, const TextosInforme& t, const RegistroEjecucion* registro,
                           const uint32_t* puntuacion, uint32_t n_apoyo, const RegistroPunto* apoyo) {
  escribe_avisos(s, t, registro);
  // The list of erroneous control points follows the warnings only if the camera word is 0 or 1,
  // there are control points and their scores were supplied.
  if (registro->palabras[kPalabraCamara] <= 1 && n_apoyo != 0 && puntuacion != nullptr)
    escribe_apoyo_erroneo(s, t, puntuacion, n_apoyo, apoyo);
}

void escribe_informe_texto(FlujoSalida* s, const ContextoInforme& c) {
  const TextosInforme& t = *c.t;
  const ValoresInforme& v = *c.v;
  const OpcionesSalida* o = c.salida;
  uint32_t ci = o->contenido_informe;
  // 1.
  towrite8_string(s, t[16]);
  // The header and counts drop trailing zeros and use decimals, not significant figures. Both
  // settings are made here so the result does not depend on how the stream arrived.
  s->formato = (s->formato | kFormatoSinCerosFinales) & ~kFormatoCifras;
  s->decimales = 3;
  // 2.
  escribe_cabecera(s, c);
  escribe_estadisticas(s, t, &v.cuentas_calculadas, v.n_obs_imagen, &v.cuentas_totales);
  escribe_multiplicidad(s, t, v.prefijo_rayos, v.n_puntos_ajustados);
  // 3.
  towrite8_string(s, kSeparador);
  // From here on numbers keep their trailing zeros, so the change must come after the header and
  // before the first listing.
  s->formato = (s->formato & ~kFormatoSinCerosFinales) | kFormatoSalida;
  // 4-5.
  if (c.registro.palabras[kPalabraCamara] != 0 || c.registro.palabras[kPalabraIteraciones] != 0)
    escribe_avisos(s, t, &c.registro);
  if (pide_leyenda(o)) towrite8_many_strings(s, "\n\n    ", t[32], nullptr);
  // 6. Residuals.
  if (pide_residuos(o)) capitulo_residuos(s, c);
  // 7. Parameters.
  bool autocal = v.n_parametros_autocal != 0 && v.correcciones_autocal != nullptr;
  if (pide_parametros(o) || autocal) {
    towrite8_string(s, t[48]);
    if (autocal) escribe_autocalibracion(s, c, false);
    // One heading serves both tables. The centre heading already includes X, Y and Z, so the short
    // one is used only when points are listed without centres.
    if (ci & kInfCentros) {
      towrite8_string(s, "\n                      X             Y              Z           W          PHI          K");
      towrite8_string(s, t[250]);
    } else if (ci & kInfPuntos) {
      towrite8_string(s, "\n                      X             Y              Z");
    }
    if (ci & kInfCentros) {
      towrite8_string(s, "\n");
      // The count and the order array must come from the same choice: with 500 centres and a list
      // of 120, 120 goes with the list. Without a list, the full count goes with a null order. The
      // matrices below choose in the same way.
      escribe_par_centros_informe(s, t, 0, "    ", v.centros_ajustados, v.centros_navegacion,
                                  v.orden_listado ? v.n_listado : v.n_centros_ajustados, v.orden_listado, 0,
                                  v.alturas_medias, v.tamano_pixel, v.decimales_xy_centros, v.decimales_z_centros,
                                  c.factor_angulo, v.decimales_angulos, 0, 1, 1);
    }
    if (ci & kInfPuntos) {
      towrite8_string(s, "\n");
      escribe_par_puntos_informe(s, t, 0, v.puntos_ajustados, v.n_puntos_ajustados, v.orden_puntos,
                                 v.decimales_xy_puntos, v.decimales_z_puntos, 0, 1, v.prefijo_rayos, v.indice_apoyo,
                                 v.puntos_apoyo, 1);
    }
    if ((ci & kInfGrupos) && v.con_gpsins && v.conjuntos_gpsins != nullptr) {
      towrite8_string(s, "\n\n");
      escribe_par_grupos(s, t, 0, v.conjuntos_gpsins, v.n_conjuntos, v.numero_conjunto, v.fin_observaciones,
                         v.observaciones_gpsins, v.decimales_gpsins, c.factor_angulo);
    }
    if (ci & kInfMatrices) {
      towrite8_string(s, "\n\n");
      escribe_par_matrices(s, t, 0, v.centros_ajustados, v.centros_navegacion,
                           v.orden_listado ? v.n_listado : v.n_centros_ajustados, v.orden_listado,
                           v.decimales_xy_centros, v.decimales_z_centros, v.decimales_matrices);
    }
  }
  // 8. Precisions.
  if (pide_precisiones(o)) {
    // The chapter title depends only on the request; each table below also needs its computed
    // values, so the title can stand alone.
    towrite8_string(s, t[62]);
    if ((ci & kInfPrecCentros) && v.cofactores_centros != nullptr) {
      towrite8_string(s, "\n\n");
      // Precisions cover all adjusted centres in orden_centros order, not the listed subset used
      // for the parameters. The option bit is reduced to 0 or 1 before it is passed.
      escribe_precisiones_centros(s, 0, c.idioma, v.centros_ajustados, v.n_centros_ajustados, v.orden_centros,
                                  (ci & kInfOpcionCentros) ? 1 : 0, v.cofactores_centros, v.sigma0_final,
                                  v.decimales_z_centros, c.factor_angulo, v.decimales_angulos, unidad_terreno(c),
                                  c.nombre_unidad_angulo);
    }
    if ((ci & kInfPrecPuntos) && v.cofactores_puntos != nullptr) {
      towrite8_string(s, "\n\n");
      escribe_precisiones_puntos(s, 0, c.idioma, v.puntos_ajustados, v.n_puntos_ajustados, v.orden_puntos,
                                 (ci & kInfOpcionPuntos) ? 1 : 0, v.indice_apoyo, v.puntos_apoyo,
                                 static_cast<int32_t>(v.apoyo_variable), v.cofactores_puntos, v.sigma0_final,
                                 v.decimales_z_puntos, 1, v.prefijo_rayos, &v.precisiones_medianas,
                                 unidad_terreno(c));
    }
    // Tests for group parameters and not merely for GPS or INS data, because this table reports
    // the precision of those parameters.
    if ((ci & kInfPrecGrupos) && hay_parametros_grupo(v)) {
      towrite8_string(s, "\n\n");
      escribe_precisiones_grupos(s, t, 0, v.conjuntos_gpsins, v.n_conjuntos, v.numero_conjunto, v.grupo_gps,
                                 v.grupo_ins, v.fin_observaciones, v.observaciones_gpsins, v.decimales_gpsins,
                                 v.varianzas_gps_despl, v.varianzas_gps_deriva, v.cofactores_ins,
                                 c.factor_angulo_fl, v.sigma0_final);
    }
  }
}

}  // namespace blockadj
