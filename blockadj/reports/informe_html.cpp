// The HTML report (.html): head with the fixed style sheet, title block,
// index of links, and the chapters of the text report in DIV elements. One
// record of section conditions decides both the index and the sections, so
// that every index link has exactly one heading to go to. Outside text
// (paths, the work name, every record name) is HTML-escaped.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "BVcrt.h"
#include "contexto_informe.h"
#include "cuentas_informe.h"
#include "escritura_informe.h"
#include "servicios_informes.h"
#include "tablas_precision.h"
#include "tablas_residuos.h"

namespace blockadj {
namespace {

// Builds the HTML report as one forward pass over the stream. escribe_informe_html has
// decide_secciones work out which parts the run can show, writes head, title and index, and then
// calls a writer for each chapter; tables shared with the text reports are told by an argument to
// write HTML. Number format and decimals are state of the stream that helpers change and leave
// changed, so the order of calls matters. The anchor strings in the index must equal those given
// to the section headings.
constexpr char kMarcaGon[] = "<sup>g</sup>";

// The style sheet; the zone grid's rule is here, in the head, not in the body.
constexpr const char* kEstilo[] = {
    "\n<style>\n",
    "body{background:white; color:black; font-family:Verdana, Helvetica, sans-serif; font-size:small;\n",
    "\t\tmargin-left:5%; margin-right:5%}\n",
    "DIV#Title{font-family:Times, serif; font-size:x-large; text-align:center}\n",
    "span#tt{font-family:Sylfaen, Times, serif; font-size:xx-large}\n",
    "span.color{color:#F04B2C}\n",
    "A{text-decoration:none}\n",
    "\np{margin:0}\n",
    "DIV#Index{font-family:Times, serif; font-size:medium}\n",
    "p.Index1{margin-top:2em; color:#000058; font-weight:bold}\t/*Al ponerlo en negrita lo mezcla con blanco y parece #00088*/\n",
    "p.Index2{margin-left:1.85em; margin-top:0.6em; color:#000058; font-weight:bold;}\n",
    "p.Index3{margin-left:3.25em; margin-top:0.4em; color:#000088}\n",
    "DIV#Index A{color:inherit}\n",
    "\nH1, H2{font-family:Times, serif}\n",
    "H1{margin-top:2.5em; font-size:large}\n",
    "H2{margin-top:1.7em; font-size:large}\n",
    "H3{margin-top:1.5em; font-family:Verdana, Helvetica, sans-serif; font-style:oblique; font-weight:normal; font-size:small}\n",
    "H1+H2{margin-top:1.6em}\n",
    "H2+H3{margin-top:auto}\n",
    "\ntable{border-collapse:collapse}\n",
    "table.values{margin-left:1.5em}\n",
    "table.values td{padding-left:2em}\n",
    "tr.intermezzo td{padding-top:0.6em; padding-bottom:0.25em; padding-left:0em; padding-right:-1000mm}\n",
    "tr.space td{padding-top:0.5em;}\n",
    "tr td.indent{padding-left:3.5em}\n",
    "table+table{margin-top:1em}\n",
    "pre{font-family:Courier, monospace}\n",
    ".zero{margin:0}\n",
    ".margin{margin-left:1.5em}\n",
    ".right{text-align:right}\n",
    "table.cuadro td{padding:1em 1.2em; border:1px solid black}\n",
    "</style>\n",
};

// Which sections the page holds; the index lists exactly these.
struct Secciones {
  uint32_t local = 0;  // the content word reduced to what the run has
  bool avisos = false, residuos = false, res_fotos = false, res_apoyo = false, res_control = false;
  bool res_gpsins = false, niveles = false, elevados = false;
  bool parametros = false, autocal = false, autocal_fpp = false, centros = false, puntos = false;
  bool grupos = false, matrices = false;
  bool precisiones = false, prec_centros = false, prec_puntos = false, prec_grupos = false;
  // The result of codigo_datum; any value but 0 also makes the warnings section appear.
  int datum = 0;
};

// Returns 0 when the datum is not free, 1 when it is free although ground control or GPS
// observations took part, and 2 when it is free and neither did. escribe_avisos_html picks its
// sentence by this code.
int codigo_datum(const ValoresInforme& v) {
  if (!v.datum_libre) return 0;
  return (v.cuentas_calculadas.apoyo != 0 || v.cuentas_calculadas.obs_gps != 0) ? 1 : 2;
}

// Works in two stages: first it clears the content bits whose data the run lacks, then it joins
// each remaining bit with the chapter request and, where a writer needs an array, with a test that
// the pointer is not null. A new section needs its flag here, its index entry and its writer call,
// all under the same condition.
Secciones decide_secciones(const ContextoInforme& c) {
  const ValoresInforme& v = *c.v;
  const OpcionesSalida* o = c.salida;
  Secciones x;
  uint32_t l = o->contenido_informe;
  if (!v.con_apoyo) l &= ~kInfResApoyo;
  if (v.n_control == 0) l &= ~kInfResControl;
  // Without GPS/INS three bits go at once, so its residuals, group parameters and group precisions
  // all disappear from index and body.
  if (!v.con_gpsins) l &= ~(kInfResGpsIns | kInfGrupos | kInfPrecGrupos);
  x.local = l;
  x.datum = codigo_datum(v);
  // These conditions must stay equal to the early return in escribe_avisos_html; otherwise the
  // index would link to a heading that is never written, or miss one that is.
  x.avisos = c.registro.palabras[kPalabraCamara] != 0 || c.registro.palabras[kPalabraIteraciones] != 0 ||
             pide_leyenda(o) || x.datum != 0;
  // The chapter request is read from the options and not from the reduced word l, so clearing a
  // bit above removes a section but does not close its chapter.
  x.residuos = pide_residuos(o);
  x.res_fotos = x.residuos && (l & kInfResFotos) && v.residuos_fotos != nullptr;
  x.res_apoyo = x.residuos && (l & kInfResApoyo) && v.residuos_apoyo != nullptr;
  x.res_control = x.residuos && (l & kInfResControl) && v.residuos_control != nullptr;
  x.res_gpsins = x.residuos && (l & kInfResGpsIns) && v.residuos_gps != nullptr;
  x.niveles = x.residuos && (l & kInfNivelesZonas);
  x.elevados = x.residuos && (l & kInfElevados) && v.lista_elevados != nullptr;
  x.autocal = v.n_parametros_autocal != 0 && v.correcciones_autocal != nullptr;
  x.autocal_fpp = x.autocal && (c.entradas.autocal_focal || c.entradas.autocal_xp || c.entradas.autocal_yp);
  // Self-calibration corrections open the parameters chapter even if no parameters were requested.
  x.parametros = pide_parametros(o) || x.autocal;
  x.centros = (l & kInfCentros) != 0;
  x.puntos = (l & kInfPuntos) != 0;
  x.grupos = (l & kInfGrupos) && v.conjuntos_gpsins != nullptr;
  x.matrices = (l & kInfMatrices) != 0;
  x.precisiones = pide_precisiones(o);
  x.prec_centros = x.precisiones && (l & kInfPrecCentros) && v.cofactores_centros != nullptr;
  x.prec_puntos = x.precisiones && (l & kInfPrecPuntos) && v.cofactores_puntos != nullptr;
  x.prec_grupos = x.precisiones && (l & kInfPrecGrupos) && hay_parametros_grupo(v);
  return x;
}

// nivel ends up in the class name, so level 2 gives Index2, and the style sheet has rules for 1 to
// 3. The anchor goes through escribe_href because anchors contain blanks and accents, while the
// title is written as it is and must already be valid HTML.
void entrada_indice(FlujoSalida* s, int nivel, const char* ancla, const char* titulo) {
  towrite8_string(s, "\t<p class=Index");
  towrite8_uint(s, static_cast<uint32_t>(nivel));
  towrite8_string(s, "><A href=\"#");
  escribe_href(s, ancla);
  towrite8_many_strings(s, "\">", titulo, "</A>\n", nullptr);
}

// The caller has to write the closing tag after the chapter's last section.
void abre_div(FlujoSalida* s, const char* id) { towrite8_many_strings(s, "\n", "<DIV id=\"", id, "\">\n", nullptr); }

// texto carries the table markup of the row and is written raw; only the path is escaped.
void fila_ruta(FlujoSalida* s, const char* texto, const char16_t* ruta) {
  towrite8_string(s, texto);
  escribe_html16(s, ruta);
  towrite8_string(s, "\n");
}

// Writes the absolute value and puts t[21] in front when the sigma is negative, so -0.02 becomes
// that text followed by 0.02. The negated comparison also catches NaN, which a plain test for less
// than zero would miss.
void valor_html(FlujoSalida* s, const TextosInforme& t, float v, const char16_t* unidad) {
  if (!(v >= 0)) towrite8_string(s, t[21]);
  towrite8_double(s, std::fabs(v));
  towrite8_string(s, " ");
  escribe_unidad_html(s, unidad);
  towrite8_string(s, "\n");
}

// Writes the coordinate system table by one of three routes: a local system gets just a text, a
// conformal one its radii, ondulacion and scale factor, and the others a projection name, an
// ellipsoid and the projection's parameters. Decimals are set again before each kind of value,
// since metres, factors and eccentricity need different precision.
void sistema_html(FlujoSalida* s, const ContextoInforme& c) {
  const TextosInforme& t = *c.t;
  const Sistema& k = c.entradas.sistema;
  const char16_t* u = c.salida->unidad_terreno;
  uint32_t cd = c.v->decimales_gpsins;
  auto valor = [&](const char* etiqueta, double v, bool con_unidad) {
    towrite8_string(s, etiqueta);
    towrite8_double(s, v);
    if (con_unidad) {
      towrite8_string(s, " ");
      escribe_unidad_html(s, u);
    }
    towrite8_string(s, "\n");
  };
  // The header chapter has just set three figures with pon_cifras; the flag is cleared because
  // this table counts decimals.
  s->formato &= ~kFormatoCifras;
  towrite8_many_strings(s, "\t<table class=values>\n\t\t<tr class=intermezzo><td colspan=2>", t[187], nullptr);
  if (k.tipo == kSistemaLocal) {
    towrite8_string(s, t[114]);
  } else if (k.tipo == kSistemaConforme) {
    towrite8_string(s, t[115]);
    pon_decimales(s, 0);
    // Equal radii mean a single sphere: with N and rho both 6370000 one row named a is written.
    // When they differ, both appear together with the convergence.
    if (k.N != k.rho) {
      valor("\t\t<tr><td>N<td>", k.N, true);
      valor("\t\t<tr><td>rho<td>", k.rho, true);
      pon_cifras(s, 2);
      towrite8_string(s, t[188]);
      escribe_angulo_sexagesimal(s, k.parametro.convergencia, 0x2019, 0x201D);
      towrite8_string(s, "\n");
      // The figures were needed for the convergence angle alone; the values that follow go by
      // decimals again.
      s->formato &= ~kFormatoCifras;
    } else {
      valor("\t\t<tr><td>a<td>", k.N, true);
    }
    pon_decimales(s, menos_dos(cd));
    towrite8_string(s, "\t\t<tr><td style=\"padding-bottom:0.4em\">\n");
    valor(t[189], k.ondulacion, true);
    pon_decimales(s, 7);
    valor("\t\t<tr><td>k<td>", k.factor_escala, false);
  } else {
    switch (k.tipo) {
      case kSistemaLambert: towrite8_string(s, t[118]); break;
      case kSistemaMercator: towrite8_string(s, t[119]); break;
      case kSistemaEstereografica: case kSistemaPolar: towrite8_string(s, t[120]); break;
      case kSistemaUTM: towrite8_string(s, t[121]); break;
      case kSistemaGeografico: towrite8_string(s, t[122]); break;
      // A type without a case gets no projection name, but its ellipsoid and parameters are still
      // written below.
      default: break;
    }
    towrite8_string(s, "\n\n");
    towrite8_string(s, t[190]);
    // The buffer holds 40 characters plus a terminator. It starts zeroed and the loop stops at 40,
    // so the copy is terminated even when the source fills all 40 places without a zero.
    char elipsoide[41] = {};
    for (int i = 0; i < 40 && k.elipsoide[i] != 0; ++i) elipsoide[i] = k.elipsoide[i];
    // The ellipsoid name is outside text and is therefore escaped; an empty name is replaced by
    // t[83].
    if (elipsoide[0] != 0) escribe_html(s, elipsoide); else towrite8_string(s, t[83]);
    towrite8_string(s, "\n");
    pon_decimales(s, 0);
    // A zero e2 is a sphere, which gets one radius R instead of a semi-axis and an eccentricity.
    if (k.e2 != 0) {
      valor("\t\t<tr><td class=indent>a<td>", k.a, true);
      pon_decimales(s, 9);
      valor("\t\t<tr><td class=indent>e<sup>2</sup><td>", k.e2, false);
    } else {
      valor("\t\t<tr><td class=indent>R<td>", k.a, true);
    }
    pon_decimales(s, menos_dos(cd));
    valor(t[191], k.ondulacion, true);
    towrite8_string(s, "\t\t<tr><td style=\"padding-bottom:0.4em\">\n");
    // Geographic coordinates have no projection parameters. Of the rest, only Lambert shows a
    // latitude and only Mercator omits falso_este, so UTM gives scale factor, falso_este and
    // falso_norte.
    if (k.tipo != kSistemaGeografico) {
      pon_decimales(s, 6);
      if (k.tipo == kSistemaLambert) {
        towrite8_string(s, t[192]);
        escribe_angulo_sexagesimal(s, k.parametro.latitud, 0x2019, 0x201D);
        towrite8_string(s, "\n");
      }
      valor(t[193], k.factor_escala, false);
      pon_decimales(s, cd);
      if (k.tipo != kSistemaMercator) valor(t[194], k.falso_este, true);
      valor(t[195], k.falso_norte, true);
    }
  }
  towrite8_string(s, "\t</table>\n");
}

}  // namespace

// Formats the instant as local time with its numeric offset from UTC. The result is exactly 25
// characters and a terminator, which is why out has 26 places.
void fecha_iso8601(std::time_t instante, char out[26]) {
  std::tm local{};
  localtime_r(&instante, &local);
  long desfase = local.tm_gmtoff;  // seconds east of UTC, daylight saving included
  // The sign is taken off before dividing so that hours and minutes come from a positive number:
  // -12600 seconds give '-', 210 minutes and so 03:30.
  char signo = desfase < 0 ? '-' : '+';
  long minutos = (desfase < 0 ? -desfase : desfase) / 60;
  // Folds a field into 0 to m - 1, also when it is negative: -1 with m = 100 gives 99. No field
  // can then outgrow its printed width.
  auto d = [](long v, long m) { return static_cast<unsigned>(((v % m) + m) % m); };
  char texto[64];
  std::snprintf(texto, sizeof texto, "%04u-%02u-%02uT%02u:%02u:%02u%c%02u:%02u", d(local.tm_year + 1900L, 10000),
                d(local.tm_mon + 1L, 100), d(local.tm_mday, 100), d(local.tm_hour, 100), d(local.tm_min, 100),
                d(local.tm_sec, 100), signo, d(minutos / 60, 100), d(minutos % 60, 100));
  // Copying a fixed 25 bytes relies on those fixed widths: 19 for date and time, one for the sign
  // and five for the offset.
  std::memcpy(out, texto, 25);
  out[25] = 0;
}

// Writes the first chapter's heading and its input section: files, type of adjustment, sigmas,
// angle unit and coordinate system. Rows for ground control, GPS and INS follow the observation
// counts of the calculated adjustment and not the mere presence of a file.
void escribe_cabecera_html(FlujoSalida* s, const ContextoInforme& c, const char* marca) {
  const TextosInforme& t = *c.t;
  const EntradasInforme& e = c.entradas;
  const CuentasAjuste& k = c.v->cuentas_calculadas;
  bool apoyo_variable = c.v->apoyo_variable != 0;
  escribe_seccion_html(s, 1, t[134], "CABECERA");
  escribe_seccion_html(s, 2, t[135], "Datos de entrada");
  escribe_seccion_html(s, 3, t[158], "Ficheros de entrada");
  towrite8_string(s, "\t<table class=values>\n");
  fila_ruta(s, t[159], e.fotogramas);
  fila_ruta(s, t[160], e.aproximados);
  // Ground control, GPS and camera files are optional, and a null path leaves out the row. The
  // first two paths are written without a test.
  if (e.apoyo != nullptr) fila_ruta(s, t[161], e.apoyo);
  if (e.gps != nullptr) fila_ruta(s, t[162], e.gps);
  if (e.camara != nullptr) fila_ruta(s, t[163], e.camara);
  towrite8_string(s, "\t</table>\n\n");
  escribe_seccion_html(s, 3, t[164], "Tipo de ajuste");
  // Estimator types below 4 take texts 79 to 82, and all higher ones share 83; type 7, for
  // example, gives 79 + 4 = 83.
  towrite8_many_strings(s, "\t<table class=values>\n", "\t\t<tr><td colspan=2 style=\"padding-bottom:1em\">Estimador: ",
                        t[79 + (e.tipo_estimador < 4 ? e.tipo_estimador : 4)], "\n", nullptr);
  if (e.autocalibracion) towrite8_string(s, t[166]);
  if (k.apoyo != 0) towrite8_many_strings(s, t[167], t[apoyo_variable ? 85 : 86], "\n", nullptr);
  else towrite8_string(s, t[168]);
  // GPS and INS follow the same pattern, so one loop serves both. No observations writes the text
  // sin, a zero offset writes the type number, and any other offset writes t[91] in its place.
  const struct { uint32_t obs, tipo; int32_t offset; int titulo, sin; } nav[] = {
      {k.obs_gps, e.tipo_gps, e.gps_offset, 169, 170}, {k.obs_ins, e.tipo_ins, e.ins_offset, 171, 172}};
  for (const auto& n : nav) {
    if (n.obs == 0) {
      towrite8_string(s, t[n.sin]);
      continue;
    }
    towrite8_string(s, t[n.titulo]);
    if (n.offset == 0) {
      towrite8_uint(s, n.tipo);
      towrite8_string(s, "\n");
    } else {
      towrite8_string(s, t[91]);
    }
  }
  // Estimator 0 gets no robust rows. The two entries for ground control also need it to be
  // variable and to have observations.
  if (e.tipo_estimador != 0) {
    towrite8_many_strings(s, t[173], t[174], t[e.robusto[0] ? 98 : 97], nullptr);
    if (apoyo_variable && k.apoyo != 0)
      towrite8_many_strings(s, t[175], t[e.robusto[1] ? 98 : 97], t[176], t[e.robusto[2] ? 98 : 97], nullptr);
  }
  towrite8_string(s, "\t</table>\n");
  pon_cifras(s, 3);
  escribe_seccion_html(s, 3, t[177], "Precisiones");
  towrite8_many_strings(s, "\t<table class=values>\n", t[178], nullptr);
  valor_html(s, t, e.sigmas.foto, c.salida->unidad_foto);
  if (k.apoyo != 0) {
    towrite8_string(s, t[179]);
    valor_html(s, t, e.sigmas.apoyo_planimetrico, c.salida->unidad_terreno);
    towrite8_string(s, t[180]);
    valor_html(s, t, e.sigmas.apoyo_altimetrico, c.salida->unidad_terreno);
  }
  if (k.obs_gps != 0) {
    towrite8_string(s, t[181]);
    valor_html(s, t, e.sigmas.gps_planimetrico, c.salida->unidad_terreno);
    towrite8_string(s, t[182]);
    valor_html(s, t, e.sigmas.gps_altimetrico, c.salida->unidad_terreno);
  }
  if (k.obs_ins != 0) {
    // The index ties value and label together: 0 takes the omega-phi sigma with t[183], 1 the
    // kappa sigma with t[184]. Sign handling matches valor_html, but the value is scaled to the
    // angle unit.
    for (int i = 0; i < 2; ++i) {
      float v = i == 0 ? e.sigmas.ins_omega_phi : e.sigmas.ins_kappa;
      towrite8_string(s, t[183 + i]);
      if (!(v >= 0)) towrite8_string(s, t[21]);
      escribe_valor_angulo(s, std::fabs(v) * c.factor_angulo_fl, marca, c.nombre_unidad_angulo, escritor_angulo(c));
      towrite8_string(s, "\n");
    }
  }
  towrite8_string(s, "\t</table>\n");
  // Angle unit 1 is named by t[111], unit 2 by t[112], and anything else by t[110].
  escribe_seccion_html(s, 3, t[185], "Otros");
  towrite8_many_strings(s, "\t<table class=values><tr>\n", t[186],
                        t[c.unidad_angulo == 1 ? 111 : c.unidad_angulo == 2 ? 112 : 110], "\t</table>\n", nullptr);
  // This comes last because it switches the stream from figures to decimals, which would spoil the
  // sigmas above.
  sistema_html(s, c);
}

// lineas_cuentas does the counting and says which lines are present; this function only pairs each
// line with its text.
void escribe_estadisticas_html(FlujoSalida* s, const TextosInforme& t, const CuentasAjuste* k, uint32_t obs_imagen,
                               const CuentasAjuste* totales) {
  LineasCuentas l = lineas_cuentas(k, obs_imagen, totales);
  auto fila = [&](int n, uint32_t v) {
    towrite8_string(s, t[n]);
    towrite8_uint(s, v);
    towrite8_string(s, "\n");
  };
  escribe_seccion_html(s, 2, t[136], "Estadísticas");
  towrite8_string(s, "\t<table class=values><col><col align=right>\n");
  // Line i uses text 196 + i, so the eight texts 196 to 203 must keep the order of the arrays in
  // LineasCuentas.
  for (int i = 0; i < 8; ++i)
    if (l.presente[i]) fila(196 + i, l.valor[i]);
  towrite8_string(s, "\t</table>\n");
  // The second table lists what is missing against the totals, with texts 204 to 210, and is left
  // out when no count differs.
  if (!l.alguna_difiere) return;
  towrite8_string(s, "\t<table class=values><col><col align=right>\n");
  for (int i = 0; i < 7; ++i)
    if (l.difiere[i]) fila(204 + i, l.faltan[i]);
  towrite8_string(s, "\t</table>\n");
}

// Writes how many points were measured in how many photos, one row per multiplicity. The row for 1
// is written even if its count is zero.
void escribe_multiplicidad_html(FlujoSalida* s, const TextosInforme& t, const uint32_t* prefijo, uint32_t n) {
  Multiplicidad m = multiplicidad(prefijo, n);
  towrite8_many_strings(s, "\t<table class=values><col><col align=right>\n\t\t<tr class=intermezzo><td colspan=2>",
                        t[211], "\t\t<tr><td>", t[212], nullptr);
  towrite8_uint(s, m.bins[1]);
  towrite8_string(s, "\n");
  for (uint32_t k = 2; k <= m.ultima; ++k) {
    towrite8_string(s, "\t\t<tr><td>");
    towrite8_uint(s, k);
    towrite8_string(s, t[213]);
    towrite8_uint(s, m.bins[k]);
    towrite8_string(s, "\n");
  }
  // Bin 20 is kept apart from the loop because its row is labelled 20+, and it appears only when
  // it is not empty.
  if (m.bins[20] != 0) {
    towrite8_many_strings(s, "\t\t<tr><td>20+ ", t[214], nullptr);
    towrite8_uint(s, m.bins[20]);
    towrite8_string(s, "\n");
  }
  towrite8_string(s, "\t</table>");
}

// Writes one list item per kind of warning. The camera word is treated in two ways:
// kCamaraDesajuste is compared as a whole value, while other nonzero values are read as bits.
void escribe_avisos_html(FlujoSalida* s, const TextosInforme& t, const RegistroEjecucion* r, int32_t leyenda,
                         int32_t datum) {
  uint32_t camara = r->palabras[kPalabraCamara], iter = r->palabras[kPalabraIteraciones];
  if (camara == 0 && iter == 0 && leyenda == 0 && datum == 0) return;
  escribe_seccion_html(s, 2, t[137], "Avisos");
  towrite8_string(s, "\t<ul>\n");
  if (camara == kCamaraDesajuste) {
    towrite8_many_strings(s, "\t\t<li>", t[24], "\t\t", t[25], nullptr);
  } else if (camara != 0) {
    // Separated by blanks: the texts are sentences of one item.
    towrite8_many_strings(s, "\t\t<li>", t[26], nullptr);
    // Both bits may be set, and then both sentences join the same item.
    if (camara & kCamaraMuyPequena) towrite8_many_strings(s, " ", t[27], nullptr);
    if (camara & kCamaraMuyGrande) towrite8_many_strings(s, " ", t[28], nullptr);
    towrite8_string(s, t[216]);
  }
  if (iter != 0) towrite8_string(s, t[217]);
  if (datum == 1) towrite8_many_strings(s, "\t\t<li>", t[249], nullptr);
  if (datum == 2) towrite8_many_strings(s, "\t\t<li>", t[248], nullptr);
  if (leyenda) towrite8_many_strings(s, "\t\t<li>", t[32], nullptr);
  towrite8_string(s, "\t</ul>\n");
}

// Runs the whole page in order. v and c must outlive the call only, since all output goes straight
// to the stream.
void escribe_informe_html(FlujoSalida* s, const ContextoInforme& c) {
  const TextosInforme& t = *c.t;
  const ValoresInforme& v = *c.v;
  Secciones x = decide_secciones(c);
  // Gives the stream a known starting format, whatever an earlier report left in it.
  s->formato = (s->formato | kFormatoSinCerosFinales) & ~kFormatoCifras;
  s->decimales = 3;
  // For gons the mark becomes a superscript tag; the context's own mark serves the other units.
  const char* marca = c.unidad_angulo == 1 ? kMarcaGon : c.marca_angulo;
  // Head.
  towrite8_string(s, "<!Doctype html public \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                     "\"http://www.w3.org/TR/html4/loose.dtd\">\n");
  towrite8_many_strings(s, t[130], "<meta http-equiv=Content-Type content=\"text/html; charset=UTF-8\">\n", t[131],
                        "<meta name=Author content=\"Belvane\">\n<meta name=Date content=\"", nullptr);
  char fecha[26];
  fecha_iso8601(c.instante, fecha);
  towrite8_many_strings(s, fecha, "\">\n", nullptr);
  for (const char* l : kEstilo) towrite8_string(s, l);
  // Title.
  towrite8_many_strings(s, "\n<body>\n<DIV id=Title>\n\t<br>\n", t[132],
                        "\t<br>\n\t<span id=tt><span class=color>B</span>elv<span class=color>a</span>ne</span><br>\n"
                        "\t<br>\n\t<span style=\"font-variant:small-caps; color:#580028\"><b>&bull;&ensp;"
                        "<span style=\"letter-spacing:1pt\">",
                        nullptr);
  escribe_html16(s, c.nombre_trabajo);
  towrite8_string(s, "</span>&ensp;&bull;</b></span>\n</DIV>\n");
  // Index.
  towrite8_string(s, "<br>\n<DIV id=Index>\n");
  // The first string is the anchor, fixed in Spanish whatever the report language, and the second
  // is the translated title. Changing an anchor here means changing it in the section writer too.
  entrada_indice(s, 1, "CABECERA", t[134]);
  entrada_indice(s, 2, "Datos de entrada", t[135]);
  entrada_indice(s, 2, "Estadísticas", t[136]);
  if (x.avisos) entrada_indice(s, 2, "Avisos", t[137]);
  if (x.residuos) {
    entrada_indice(s, 1, "RESIDUOS", t[138]);
    if (x.res_fotos) entrada_indice(s, 2, "Res.Fotocoordenadas", t[139]);
    if (x.res_apoyo) entrada_indice(s, 2, "Res.Apoyo", t[140]);
    if (x.res_control) entrada_indice(s, 2, "Res.Puntos de control", t[141]);
    if (x.res_gpsins) entrada_indice(s, 2, "Res.GPS/INS", t[142]);
    // Has no condition of its own, because the deviations section below is written whenever the
    // residuals chapter is.
    entrada_indice(s, 2, "Desviaciones típicas a posteriori", t[143]);
    if (x.niveles) {
      entrada_indice(s, 2, "Proporción de residuos que superan cada nivel", t[144]);
      if (v.con_zonas) entrada_indice(s, 2, "Residuos medios en cada zona del fotograma", t[145]);
    }
    if (x.elevados) entrada_indice(s, 2, "Puntos con algún residuo elevado", t[146]);
  }
  if (x.parametros) {
    entrada_indice(s, 1, "PARÁMETROS AJUSTADOS", t[147]);
    if (x.autocal) entrada_indice(s, 2, "Par.Autocalibración", t[148]);
    if (x.centros) entrada_indice(s, 2, "Par.Centros de proyección", t[149]);
    if (x.puntos) entrada_indice(s, 2, "Par.Puntos", t[150]);
    if (x.grupos) entrada_indice(s, 2, "Par.GPS/INS", t[151]);
    if (x.matrices) entrada_indice(s, 2, "Par.Matrices", t[152]);
  }
  if (x.precisiones) {
    entrada_indice(s, 1, "PRECISIONES", t[153]);
    if (x.prec_centros) entrada_indice(s, 2, "Prec.cc.pp.", t[149]);
    if (x.prec_puntos) {
      entrada_indice(s, 2, "Prec.Puntos", t[150]);
      // This level 3 entry shares the condition of the points table, whose writer receives the
      // median precisions.
      entrada_indice(s, 3, "Precisiones medianas", t[154]);
    }
    if (x.prec_grupos) entrada_indice(s, 2, "Prec.GPS/INS", t[155]);
  }
  towrite8_string(s, "</DIV>\n");
  // Header chapter.
  abre_div(s, "Cap.Cabecera");
  s->decimales = 3;
  escribe_cabecera_html(s, c, marca);
  escribe_estadisticas_html(s, t, &v.cuentas_calculadas, v.n_obs_imagen, &v.cuentas_totales);
  escribe_multiplicidad_html(s, t, v.prefijo_rayos, v.n_puntos_ajustados);
  escribe_avisos_html(s, t, &c.registro, static_cast<int32_t>(pide_leyenda(c.salida)), x.datum);
  towrite8_string(s, "</DIV>\n");
  pon_recorte(s, false);
  // Residuals.
  if (x.residuos) {
    abre_div(s, "Cap.Residuos");
    escribe_seccion_html(s, 1, t[138], "RESIDUOS");
    // The writer takes the image observations as 32-bit words, hence the cast; the element type
    // must keep a layout that can be read that way.
    if (x.res_fotos)
      escribe_res_fotogramas(s, 1, c.idioma, v.centros_ajustados, v.n_centros_ajustados, v.orden_centros,
                             v.incidencia_fotos, v.puntos_ajustados,
                             reinterpret_cast<const uint32_t*>(v.observaciones_imagen), residuos_fotos_listados(v),
                             v.residuos_fotos_norm, 1, v.prefijo_rayos, v.indice_apoyo, v.puntos_apoyo, c.niveles,
                             c.n_niveles, v.precision_res_fotos, c.salida->unidad_foto);
    if (x.res_apoyo)
      escribe_res_apoyo(s, 1, c.idioma, v.puntos_apoyo, v.n_apoyo, nullptr, v.ajustado_de_apoyo, v.residuos_apoyo,
                        v.residuos_apoyo_norm, 1, c.niveles, c.n_niveles, v.precision_res_apoyo,
                        c.salida->unidad_terreno);
    // Control points reuse precision_res_apoyo, so their residuals show the same precision as
    // those of ground control.
    if (x.res_control)
      escribe_res_control(s, 1, c.idioma, v.puntos_control, v.n_control, v.indice_control, v.residuos_control,
                          v.residuos_control_norm, c.niveles, c.n_niveles, v.precision_res_apoyo,
                          c.salida->unidad_terreno);
    if (x.res_gpsins)
      escribe_res_gps_ins(s, t, 1, v.conjuntos_gpsins, v.n_conjuntos, v.numero_conjunto, v.fin_observaciones,
                          v.observaciones_gpsins, v.residuos_gps, v.residuos_gps_norm, v.residuos_ins,
                          v.residuos_ins_norm, c.factor_angulo_fl, 1, c.niveles, c.n_niveles, v.precision_res_gps,
                          v.precision_res_ins);
    escribe_desviaciones_html(s, c, marca);
    if (x.niveles) {
      escribe_niveles_html(s, t, v.niveles.fotocoordenadas, c.n_niveles, v.niveles.apoyo, v.niveles.gps,
                           v.niveles.ins);
      if (v.con_zonas)
        escribe_res_zonas_html(s, t, &v.residuos_zonas, c.entradas.sigmas.foto,
                               static_cast<int32_t>(v.fotos_giradas));
    }
    // The element after the n_puntos_ajustados regular places is read and passed ahead of the
    // list, so lista_elevados must have n_puntos_ajustados + 1 elements.
    if (x.elevados)
      escribe_res_puntos_elevados(s, 1, c.idioma, v.centros_ajustados,
                                  reinterpret_cast<const uint32_t*>(v.observaciones_punto), v.prefijo_rayos,
                                  v.lista_elevados[v.n_puntos_ajustados], v.lista_elevados, v.puntos_ajustados,
                                  residuos_fotos_listados(v), v.residuos_fotos_norm, v.indice_apoyo, v.puntos_apoyo,
                                  c.niveles, c.n_niveles, v.precision_res_fotos, c.salida->unidad_foto);
    towrite8_string(s, "</DIV>\n");
  }
  // Parameters.
  if (x.parametros) {
    abre_div(s, "Cap.Parametros");
    escribe_seccion_html(s, 1, t[147], "PARÁMETROS AJUSTADOS");
    if (x.autocal) escribe_autocalibracion(s, c, true);
    // With a listing order the number of rows is n_listado; without one, all adjusted centres are
    // listed. The matrices below choose in the same way, so both sections cover the same photos.
    if (x.centros)
      escribe_par_centros_informe(s, t, 1, "    ", v.centros_ajustados, v.centros_navegacion,
                                  v.orden_listado ? v.n_listado : v.n_centros_ajustados, v.orden_listado, 0,
                                  v.alturas_medias, v.tamano_pixel, v.decimales_xy_centros, v.decimales_z_centros,
                                  c.factor_angulo, v.decimales_angulos, 0, 1, 0);
    if (x.puntos)
      escribe_par_puntos_informe(s, t, 1, v.puntos_ajustados, v.n_puntos_ajustados, v.orden_puntos,
                                 v.decimales_xy_puntos, v.decimales_z_puntos, 0, 1, v.prefijo_rayos, v.indice_apoyo,
                                 v.puntos_apoyo, 0);
    if (x.grupos)
      escribe_par_grupos(s, t, 1, v.conjuntos_gpsins, v.n_conjuntos, v.numero_conjunto, v.fin_observaciones,
                         v.observaciones_gpsins, v.decimales_gpsins, c.factor_angulo);
    if (x.matrices)
      escribe_par_matrices(s, t, 1, v.centros_ajustados, v.centros_navegacion,
                           v.orden_listado ? v.n_listado : v.n_centros_ajustados, v.orden_listado,
                           v.decimales_xy_centros, v.decimales_z_centros, v.decimales_matrices);
    towrite8_string(s, "</DIV>\n");
  }
  // Precisions.
  if (x.precisiones) {
    abre_div(s, "Cap.Precisiones");
    escribe_seccion_html(s, 1, t[153], "PRECISIONES");
    towrite8_string(s, t[242]);
    // The option bit comes from the original content word and not from x.local; it changes how the
    // table is written, not whether it is. The points table does likewise with kInfOpcionPuntos.
    if (x.prec_centros)
      escribe_precisiones_centros(s, 1, c.idioma, v.centros_ajustados, v.n_centros_ajustados, v.orden_centros,
                                  (c.salida->contenido_informe & kInfOpcionCentros) ? 1 : 0, v.cofactores_centros,
                                  v.sigma0_final, v.decimales_z_centros, c.factor_angulo, v.decimales_angulos,
                                  c.salida->unidad_terreno, c.nombre_unidad_angulo);
    if (x.prec_puntos)
      escribe_precisiones_puntos(s, 1, c.idioma, v.puntos_ajustados, v.n_puntos_ajustados, v.orden_puntos,
                                 (c.salida->contenido_informe & kInfOpcionPuntos) ? 1 : 0, v.indice_apoyo,
                                 v.puntos_apoyo, static_cast<int32_t>(v.apoyo_variable), v.cofactores_puntos,
                                 v.sigma0_final, v.decimales_z_puntos, 1, v.prefijo_rayos, &v.precisiones_medianas,
                                 c.salida->unidad_terreno);
    // hay_parametros_grupo was already tested in decide_secciones, so the group arrays are passed
    // on without another check here.
    if (x.prec_grupos)
      escribe_precisiones_grupos(s, t, 1, v.conjuntos_gpsins, v.n_conjuntos, v.numero_conjunto, v.grupo_gps,
                                 v.grupo_ins, v.fin_observaciones, v.observaciones_gpsins, v.decimales_gpsins,
                                 v.varianzas_gps_despl, v.varianzas_gps_deriva, v.cofactores_ins,
                                 c.factor_angulo_fl, v.sigma0_final);
    towrite8_string(s, "</DIV>\n");
  }
  towrite8_string(s, "</body>\n</html>\n");
}

}  // namespace blockadj
