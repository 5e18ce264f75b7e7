// GPS/INS set listings of the reports: the set parameters (antenna offset,
// shift, drift, mounting angles, attitude drift), their precisions with the
// ratio to the value, and the residuals of every GPS/INS observation with
// level marks. Text and HTML (html flag), names escaped in HTML.
#include <cmath>
#include <numbers>

#include "BVcrt.h"
#include "BV2D3D.h"
#include "contexto_informe.h"
#include "escritura_informe.h"
#include "servicios_informes.h"

namespace blockadj {
namespace {

// Three listings walk the same array of sets and cut one shared observation array by cumulative
// ends: set i owns the entries from fines[i-1], or 0 for the first set, up to fines[i]. The
// parameter and precision listings open a block per set through cabecera_conjunto and fill it with
// small number writers; the residual listing prints one row per observation. Number formatting is
// state kept in the stream, so decimals, digits, sign and trimming must be set before a value is
// written and last until changed. The number of a set comes from numeros, not from its position.
constexpr double kPi = std::numbers::pi;
// Fills the place of three residuals: its 32 characters equal three fields of 10 plus the two
// blanks between them, so later columns stay aligned. Keep the length in step with the field width
// used in escribe_res_gps_ins.
constexpr char kSinDato[] = "     --         --         --   ";

// Fewer decimals as the output unit gets smaller, so that the printed angle keeps a similar
// resolution: radians (factor 1) get 6, degrees (factor about 57.3) get 4.
uint32_t decimales_angulo(double factor) { return factor > 50 ? 4 : factor > 5 ? 5 : 6; }

const char* nombre_obs(const ObservacionGPS& o) { return o.nombre.nombre != nullptr ? o.nombre.nombre : ""; }

// Sets with neither kind of data are left out of the parameter and residual listings, heading
// included.
bool con_datos(const GrupoNAV& g) { return g.con_gps || g.con_ins; }

// Time span of a set's observations of one kind (GPS or INS); 0 without any.
float intervalo(const ObservacionGPS* obs, uint32_t desde, uint32_t hasta, bool gps) {
  // Takes the first and last matching times in array order, so the observations of a set must be
  // in time order for this to be its span. A single match gives 0. Both ends are rounded to float
  // before the subtraction, so the result has the resolution of a float of that magnitude: near
  // 400000 the step is 1/32.
  bool hay = false;
  double primero = 0, ultimo = 0;
  for (uint32_t k = desde; k < hasta; ++k) {
    if (!(gps ? obs[k].con_gps : obs[k].con_ins)) continue;
    if (!hay) primero = obs[k].tiempo;
    ultimo = obs[k].tiempo;
    hay = true;
  }
  return hay ? static_cast<float>(ultimo) - static_cast<float>(primero) : 0.0f;
}

// The set number is stored from zero and printed from one. In HTML this leaves a table open, which
// the caller must close once the rows of the set are written.
void cabecera_conjunto(FlujoSalida* s, const TextosInforme& t, int32_t html, uint32_t numero,
                       const ObservacionGPS* obs, uint32_t desde, uint32_t hasta) {
  if (html) towrite8_many_strings(s, "\t<br>\n", t[234], nullptr); else towrite8_string(s, t[54]);
  towrite8_uint(s, numero + 1);
  // A set without observations has no range to show.
  if (hasta > desde) {
    towrite8_string(s, html ? "&nbsp;&nbsp;(" : "  (");
    escribe_nombre(s, nombre_obs(obs[desde]), 0, html);
    towrite8_string(s, "-");
    escribe_nombre(s, nombre_obs(obs[hasta - 1]), 0, html);
    towrite8_string(s, ")");
  }
  towrite8_string(s, html ? "<br>\n\t<br>\n\t<table class=margin>\n" : "\n\n");
}

// Uses whatever decimals the stream holds, so the caller sets them first. The scale is applied
// only to the printed value.
void tres_valores(FlujoSalida* s, const double* v, double escala, uint32_t ancho = 11) {
  for (int k = 0; k < 3; ++k) {
    if (k) towrite8_string(s, " ");
    towrite8_aligned_double(s, v[k] * escala, ancho);
  }
}

// The bracketed drift span: dt x drift in the given decimals.
void tramo(FlujoSalida* s, const double* deriva, float dt, double factor, uint32_t dec) {
  pon_decimales(s, dec);
  // The first value is written without padding because it follows the opening bracket directly;
  // the other two are padded to line up. The drift comes in unscaled, even where the column beside
  // it shows it multiplied by 1e6.
  float f = static_cast<float>(factor) * dt;
  towrite8_double(s, f * deriva[0]);
  towrite8_string(s, " ");
  towrite8_aligned_double(s, f * deriva[1], 9);
  towrite8_string(s, " ");
  towrite8_aligned_double(s, f * deriva[2], 9);
}

// Kappa with the removed turn as a prefix ("PI/2", "PI", "-PI/2", or its value
// in the output unit when the factor is not 1) and the signed remainder.
void kappa_con_prefijo(FlujoSalida* s, double resto, int vuelta, double factor, uint32_t dec) {
  // The codes of the removed turn are 0 for none, 1 for a quarter turn, 2 for a half turn and 3
  // for minus a quarter turn. Both ways of splitting kappa in escribe_par_grupos deliver these
  // codes.
  if (vuelta == 0) {
    pon_decimales(s, dec);
    towrite8_aligned_double(s, resto * factor, 11);
    return;
  }
  // Position in the whole output: what has already left the buffer plus what is still in it.
  // Measuring the prefix this way stays right if the buffer is emptied between the two readings.
  uint32_t antes = s->escritos + static_cast<uint32_t>(s->posicion - s->inicio);
  bool recorte = (s->formato & kFormatoSinCerosFinales) != 0;
  // Trailing zeros are trimmed for the prefix only, so a quarter turn in degrees shows as 90
  // rather than 90.0000. The previous setting is restored before the remainder, which keeps its
  // full decimals.
  pon_recorte(s, true);
  if (vuelta == 3) towrite8_string(s, "-");
  if (static_cast<float>(factor) == 1.0f) {
    towrite8_string(s, vuelta == 2 ? "PI" : "PI/2");
  } else {
    pon_decimales(s, dec);
    towrite8_double(s, static_cast<float>(factor) * (vuelta == 2 ? kPi : kPi / 2));
  }
  pon_recorte(s, recorte);
  uint32_t largo = s->escritos + static_cast<uint32_t>(s->posicion - s->inicio) - antes;
  pon_decimales(s, dec);
  // The forced plus sign joins the remainder to the prefix, as in PI/2+0.0292. The remainder takes
  // what is left of 11 characters: after the 4 of PI/2 it gets 7. A prefix of 11 or more gives
  // width 0 instead of an unsigned wrap. The sign must be cleared again or later numbers would
  // carry it too.
  s->signo = '+';
  towrite8_aligned_double(s, resto * factor, largo < 11 ? 11 - largo : 0);
  s->signo = 0;
}

// b_k of the mounting-angle ratio: the angle less its nearest quarter turn.
double reducido(double a) {
  // Works on the magnitude, which is enough because razones takes the absolute value again. For
  // example 1.6 gives 1.6 - 1.5708 = 0.0292, and -3.0 gives 3.0 - 3.1416 = -0.1416.
  double m = std::fabs(a);
  return m <= kPi / 4 ? m : m <= 3 * kPi / 4 ? m - kPi / 2 : m - kPi;
}

// Divides each precision by the size of its value, so both must be in the same unit and scale. In
// HTML it first closes the cell that the caller left open after sigmas, then opens and closes its
// own.
void razones(FlujoSalida* s, const float* sigma, const double* valor, int32_t html) {
  towrite8_string(s, html ? "</pre><td><pre class=zero>       (" : "      (");
  for (int k = 0; k < 3; ++k) {
    float r = static_cast<float>(sigma[k] / std::fabs(valor[k]));
    // The digits depend on the ratio: 0.02 against 0.05 gives 0.4 and asks for 2, while 0.004
    // against 0.05 gives 0.08 and asks for 1. This changes the stream's number format, so the next
    // writer has to set its own decimals.
    pon_cifras(s, r >= 0.1f ? 2 : 1);
    if (k) towrite8_string(s, " ");
    if (k) towrite8_aligned_double(s, r, 6); else towrite8_double(s, r);
  }
  towrite8_string(s, html ? ")</pre>\n" : ")\n");
}

void sigmas(FlujoSalida* s, const float* v, uint32_t dec) {
  pon_decimales(s, dec);
  for (int k = 0; k < 3; ++k) {
    if (k) towrite8_string(s, " ");
    towrite8_aligned_double(s, v[k], 9);
  }
}

}  // namespace

// Requires the set array as well as at least one group of either kind, so a project with only GPS
// groups or only INS groups still qualifies.
bool hay_parametros_grupo(const ValoresInforme& v) {
  return v.con_gpsins && v.conjuntos_gpsins != nullptr && (v.n_grupos_gps != 0 || v.n_grupos_ins != 0);
}

void escribe_par_grupos(FlujoSalida* s, const TextosInforme& t, int32_t html, const GrupoNAV* sets, uint32_t n,
                        const uint32_t* numeros, const uint32_t* fines, const ObservacionGPS* obs, uint32_t dec,
                        double factor) {
  // The note is printed once under the heading if at least one set has a drift, that is a type
  // above 1 for a kind of data it really holds.
  bool nota = false;
  for (uint32_t i = 0; i < n; ++i)
    if ((sets[i].con_gps && sets[i].tipo_gps > 1) || (sets[i].con_ins && sets[i].tipo_ins > 1)) nota = true;
  if (html) {
    escribe_seccion_html(s, 2, t[151], "Par.GPS/INS");
    if (nota) towrite8_string(s, t[233]);
  } else {
    towrite8_string(s, t[52]);
    if (nota) towrite8_string(s, t[53]);
  }
  uint32_t da = decimales_angulo(factor);
  for (uint32_t i = 0; i < n; ++i) {
    const GrupoNAV& g = sets[i];
    // With ends 4 and 9, set 0 owns observations 0 to 3 and set 1 owns 4 to 8. Equal consecutive
    // ends mean an empty set, which gets a heading without a name range and a drift span of 0.
    uint32_t desde = i == 0 ? 0 : fines[i - 1], hasta = fines[i];
    if (!con_datos(g)) continue;
    cabecera_conjunto(s, t, html, numeros[i], obs, desde, hasta);
    const char* abre = html ? "<td><pre class=zero> " : "";
    const char* cierra = html ? "</pre>\n" : "\n";
    if (g.con_gps) {
      pon_decimales(s, dec);
      towrite8_many_strings(s, html ? t[235] : t[55], abre, nullptr);
      tres_valores(s, g.antena, 1.0);
      towrite8_string(s, cierra);
      // The types are cumulative: 0 prints only the antenna offset, 1 adds the shift, and 2 or
      // more adds the drift as well.
      if (g.tipo_gps >= 1) {
        if (html) towrite8_string(s, "\t\t<tr><td><td>");
        towrite8_many_strings(s, t[html ? (g.tipo_gps == 1 ? 236 : 237) : (g.tipo_gps == 1 ? 56 : 57)], abre, nullptr);
        tres_valores(s, g.desplazamiento, 1.0);
        towrite8_string(s, cierra);
      }
      if (g.tipo_gps >= 2) {
        // A path length other than zero selects the drift labels and scale for that case: the
        // values are multiplied by 1e6 and shown with 1 decimal, so 0.0000123 prints as 12.3.
        // Otherwise they are shown as stored with two more decimals than the shift.
        bool escala = g.longitud_camino != 0;
        if (html) towrite8_string(s, "\t\t<tr><td><td>");
        towrite8_many_strings(s, t[html ? (escala ? 239 : 238) : (escala ? 59 : 58)], abre, nullptr);
        pon_decimales(s, escala ? 1 : dec + 2);
        tres_valores(s, g.deriva, escala ? 1e6 : 1.0);
        towrite8_string(s, html ? "</pre>\n<td><pre class=zero>       (" : "      (");
        tramo(s, g.deriva, intervalo(obs, desde, hasta, true), 1.0, dec);
        towrite8_string(s, html ? ")</pre>\n" : ")\n");
      }
    }
    if (g.con_ins) {
      towrite8_string(s, html ? "\t\t<tr class=space><td>" : t[60]);
      if (html) towrite8_many_strings(s, t[240], "<td>", nullptr);
      if (g.tipo_ins == 0) {
        towrite8_string(s, t[html ? 241 : 61]);
      } else {
        // Both branches below must leave omega and phi in a[0] and a[1], and kappa as a turn code
        // plus remainder in vuelta and resto. Everything after them prints from these alone.
        double a[3];
        int vuelta = 0;
        double resto = 0;
        if (html) {
          // The mounting matrix itself; kappa split by its nearest quarter turn.
          Gmatriz_ωφκ_seg(a, g.montaje);
          // A kappa of 1.6 becomes code 1 with remainder 0.0292. Near a half turn the sign of
          // kappa decides whether a half turn is taken off or added: -3.0 becomes code 2 with
          // remainder 0.1416, the same direction one full turn further on.
          double k = a[2], m = std::fabs(k);
          if (m < kPi / 4) { vuelta = 0; resto = k; }
          else if (m > 3 * kPi / 4) { vuelta = 2; resto = k > 0 ? k - kPi : k + kPi; }
          else if (k > 0) { vuelta = 1; resto = k - kPi / 2; }
          else { vuelta = 3; resto = k + kPi / 2; }
        } else {
          towrite8_string(s, "\n");
          uint32_t codigo = 0;
          Getoffset_matriz(a, g.montaje, Gmatriz_ωφκ_seg, &codigo);
          // The turn sits in the low two bits of the code, and a[2] is used directly as the
          // remainder, so no further split is made here.
          vuelta = static_cast<int>(codigo & 3u);
          resto = a[2];
        }
        towrite8_many_strings(s, t[html ? (g.tipo_ins == 1 ? 236 : 237) : (g.tipo_ins == 1 ? 56 : 57)], abre, nullptr);
        pon_decimales(s, da);
        towrite8_aligned_double(s, a[0] * factor, 11);
        towrite8_string(s, " ");
        towrite8_aligned_double(s, a[1] * factor, 11);
        towrite8_string(s, " ");
        kappa_con_prefijo(s, resto, vuelta, factor, da);
        towrite8_string(s, cierra);
        if (g.tipo_ins >= 2) {
          bool escala = g.longitud_camino != 0;
          if (html) towrite8_string(s, "\t\t<tr><td><td>");
          towrite8_many_strings(s, t[html ? (escala ? 239 : 238) : (escala ? 59 : 58)], abre, nullptr);
          // The decimals follow the scale: values multiplied by 1e6 use the count from menos_dos,
          // the others get two more than the angles. The drift is also converted to the output
          // unit by the factor.
          pon_decimales(s, escala ? menos_dos(da) : da + 2);
          tres_valores(s, g.deriva_ins, factor * (escala ? 1e6 : 1.0));
          towrite8_string(s, html ? "</pre>\n<td><pre class=zero>       (" : "      (");
          tramo(s, g.deriva_ins, intervalo(obs, desde, hasta, false), factor, da);
          towrite8_string(s, html ? ")</pre>\n" : ")\n");
        }
      }
    }
    if (html) towrite8_string(s, "\t</table>\n");
  }
}

// Takes variances or cofactors that do not yet include sigma0: each standard deviation is the
// square root times sigma0, so 0.0004 with sigma0 0.5 gives 0.02 x 0.5 = 0.01. Null arrays drop
// the corresponding rows.
void escribe_precisiones_grupos(FlujoSalida* s, const TextosInforme& t, int32_t html, const GrupoNAV* sets, uint32_t n,
                                const uint32_t* numeros, const uint32_t* grupo_gps, const uint32_t* grupo_ins,
                                const uint32_t* fines, const ObservacionGPS* obs, uint32_t dec,
                                const double* var_despl, const double* var_deriva, const double* const* cof_ins,
                                float factor, float sigma0) {
  if (html) {
    escribe_seccion_html(s, 2, t[155], "Prec.GPS/INS");
    towrite8_string(s, t[243]);
  } else {
    towrite8_string(s, t[63]);
  }
  uint32_t da = decimales_angulo(factor);
  const char* abre = html ? "<td><pre class=zero> " : "";
  for (uint32_t i = 0; i < n; ++i) {
    const GrupoNAV& g = sets[i];
    uint32_t desde = i == 0 ? 0 : fines[i - 1], hasta = fines[i];
    // Type 0 has no estimated parameters of that kind and so no precision. Sets with nothing to
    // show are skipped before the heading, which avoids an empty table.
    bool gps = g.con_gps && g.tipo_gps != 0 && var_despl != nullptr;
    bool ins = g.con_ins && g.tipo_ins != 0 && cof_ins != nullptr;
    if (!gps && !ins) continue;
    cabecera_conjunto(s, t, html, numeros[i], obs, desde, hasta);
    if (gps) {
      // The variance arrays are ordered by GPS group, three values each, and not by set; the set
      // reaches its own through this index.
      uint32_t k = grupo_gps[i];
      float sd[3];
      for (int c = 0; c < 3; ++c) sd[c] = std::sqrt(static_cast<float>(var_despl[3 * size_t{k} + c])) * sigma0;
      towrite8_many_strings(s, html ? "\t\t<tr><td>GPS:<td>" : t[64], t[html ? 236 : 56], abre, nullptr);
      sigmas(s, sd, dec);
      razones(s, sd, g.desplazamiento, html);
      if (g.tipo_gps >= 2 && var_deriva != nullptr) {
        bool escala = g.longitud_camino != 0;
        for (int c = 0; c < 3; ++c)
          sd[c] = std::sqrt(static_cast<float>(var_deriva[3 * size_t{k} + c])) * sigma0 * (escala ? 1e6f : 1.0f);
        if (html) towrite8_string(s, "\t\t<tr><td><td>");
        towrite8_many_strings(s, t[html ? (escala ? 239 : 238) : (escala ? 59 : 58)], abre, nullptr);
        sigmas(s, sd, escala ? 1 : dec + 2);
        // The value is scaled like its precision, so the factor 1e6 cancels in the ratio.
        double d[3] = {g.deriva[0] * (escala ? 1e6 : 1), g.deriva[1] * (escala ? 1e6 : 1), g.deriva[2] * (escala ? 1e6 : 1)};
        razones(s, sd, d, html);
      }
    }
    if (ins) {
      const double* q = cof_ins[grupo_ins[i]];
      // The matrix has order 3 x min(INS type, 2): mounting angles, then drifts.
      uint32_t orden = g.tipo_ins >= 2 ? 6 : 3;
      double a[3];
      Gmatriz_ωφκ_seg(a, g.montaje);
      float sd[3];
      double b[3];
      for (int c = 0; c < 3; ++c) {
        // Picks the diagonal of a square matrix stored in full: with order 3 the entries are 0, 4
        // and 8, with order 6 they are 0, 7 and 14. Using the wrong order would read covariances.
        sd[c] = std::sqrt(static_cast<float>(q[c * (orden + 1)])) * factor * sigma0;
        // The ratio is taken against the departure from the nearest quarter turn. Against the full
        // angle, a mounting turned by 90 degrees would make the ratio look small whatever the size
        // of the actual misalignment.
        b[c] = reducido(a[c]) * factor;
      }
      if (html) towrite8_many_strings(s, "\t\t<tr class=space><td>", t[240], "<td>", t[236], abre, nullptr);
      else towrite8_many_strings(s, t[65], t[56], nullptr);
      sigmas(s, sd, da);
      razones(s, sd, b, html);
      if (g.tipo_ins >= 2) {
        bool escala = g.longitud_camino != 0;
        // The drifts follow the three angles on the diagonal of the order 6 matrix, at entries 21,
        // 28 and 35.
        for (int c = 0; c < 3; ++c)
          sd[c] = std::sqrt(static_cast<float>(q[(3 + c) * (orden + 1)])) * factor * sigma0 * (escala ? 1e6f : 1.0f);
        if (html) towrite8_string(s, "\t\t<tr><td><td>");
        towrite8_many_strings(s, t[html ? (escala ? 239 : 238) : (escala ? 59 : 58)], abre, nullptr);
        sigmas(s, sd, escala ? menos_dos(da) : da + 2);
        double d[3];
        for (int c = 0; c < 3; ++c) d[c] = g.deriva_ins[c] * factor * (escala ? 1e6 : 1);
        razones(s, sd, d, html);
      }
    }
    if (html) towrite8_string(s, "\t</table>\n");
  }
}

void escribe_res_gps_ins(FlujoSalida* s, const TextosInforme& t, int32_t html, const GrupoNAV* sets, uint32_t n,
                         const uint32_t* numeros, const uint32_t* fines, const ObservacionGPS* obs,
                         const float* res_gps, const float* norm_gps, const float* res_ins, const float* norm_ins,
                         float factor, int32_t marcas, const float* niveles, uint32_t n_niveles, int32_t prec_gps,
                         int32_t prec_ins) {
  // -127 asks for the default, which has the same steps as decimales_angulo but with negative
  // sign.
  if (prec_ins == -127) prec_ins = factor > 50 ? -4 : factor > 5 ? -5 : -6;
  if (html) {
    escribe_seccion_html(s, 2, t[39], "Res.GPS/INS");
    towrite8_string(s, "\t<pre>");
  } else {
    towrite8_string(s, t[40]);
  }
  // GPS residuals are indexed by observation over all sets, but INS residuals are packed: only
  // sets with INS take up room. If set 0 has 4 observations with GPS only, the first one of a
  // following GPS/INS set reads res_gps from 12 and res_ins from 0.
  uint32_t fila_ins = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const GrupoNAV& g = sets[i];
    uint32_t desde = i == 0 ? 0 : fines[i - 1], hasta = fines[i];
    if (!con_datos(g)) continue;
    towrite8_string(s, t[41]);
    towrite8_uint(s, numeros[i] + 1);
    towrite8_string(s, "  -");
    if (g.con_gps) towrite8_string(s, "gps");
    if (g.con_ins) towrite8_string(s, "ins");
    towrite8_string(s, "\n\n");
    for (uint32_t k = desde; k < hasta; ++k) {
      const ObservacionGPS& o = obs[k];
      towrite8_string(s, "    ");
      escribe_nombre(s, nombre_obs(o), 9, html);
      towrite8_string(s, " ");
      uint32_t ins_k = fila_ins;
      // Advances for every observation of an INS set, including those without INS data, because
      // their three places exist in the array. Moving this under the data test would shift all
      // later rows.
      if (g.con_ins) fila_ins += 3;
      if (g.con_gps) {
        if (!o.con_gps || res_gps == nullptr) {
          towrite8_string(s, kSinDato);
        } else {
          pon_precision(s, prec_gps);
          for (int c = 0; c < 3; ++c) {
            if (c) towrite8_string(s, " ");
            towrite8_aligned_double(s, res_gps[3 * size_t{k} + c], 10);
          }
        }
      }
      if (g.con_ins) {
        if (!o.con_ins || res_ins == nullptr) {
          towrite8_string(s, kSinDato);
        } else {
          pon_precision(s, prec_ins);
          for (int c = 0; c < 3; ++c) {
            if (c) towrite8_string(s, " ");
            // Only the INS residuals are angles, so only they are converted by the factor.
            towrite8_aligned_double(s, res_ins[ins_k + c] * factor, 10);
          }
        }
      }
      // The marks come after the residuals of both kinds and use the normalized values unscaled,
      // with the same indices as the residuals. Dots stand in where an observation has no such
      // data or no normalized values were given.
      if (marcas) {
        if (g.con_gps) {
          if (!o.con_gps || norm_gps == nullptr) {
            towrite8_string(s, "   .   .   .");
          } else {
            for (int c = 0; c < 3; ++c) {
              towrite8_string(s, "  ");
              escribe_marca_nivel(s, norm_gps[3 * size_t{k} + c], niveles, n_niveles);
            }
          }
        }
        if (g.con_gps && g.con_ins) towrite8_string(s, "    ");
        if (g.con_ins) {
          if (!o.con_ins || norm_ins == nullptr) {
            towrite8_string(s, "   .   .   .");
          } else {
            for (int c = 0; c < 3; ++c) {
              towrite8_string(s, "  ");
              escribe_marca_nivel(s, norm_ins[ins_k + c], niveles, n_niveles);
            }
          }
        }
      }
      towrite8_string(s, "\n");
    }
  }
  if (html) towrite8_string(s, "</pre>\n");
}

}  // namespace blockadj
