// Smaller report writers: centre coordinates with their rotation matrices
// (text and HTML), and the HTML sections of the a-posteriori deviations, the
// proportions above each residual level and the zone means.
#include <cmath>

#include "BVcrt.h"
#include "contexto_informe.h"
#include "escritura_informe.h"
#include "servicios_informes.h"

namespace blockadj {

// Writes four report sections: centre coordinates with rotation matrices, a-posteriori deviations,
// percentages above each residual level, and mean residuals per photograph zone. The writers do
// not call one another and share only the stream, whose number format stays in force until
// changed, so each sets decimals or significant figures before the numbers that need them. The
// matrix writer serves text and HTML with one loop; the other three write HTML tables.
void escribe_par_matrices(FlujoSalida* s, const TextosInforme& t, int32_t html, const RegistroCentro* fotos,
                          const RegistroCentro* epocas, uint32_t filas, const int32_t* orden, uint32_t dec_xy,
                          uint32_t dec_z, uint32_t dec_matriz) {
  if (html) escribe_seccion_html(s, 2, t[152], "Par.Matrices"); else towrite8_string(s, t[51]);
  for (uint32_t i = 0; i < filas; ++i) {
    // A negative entry e stands for epoch ~e, so -1 is epoch 0 and -3 is epoch 2. Without an order
    // the row number is the photograph index and no epoch is reached.
    int32_t e = orden != nullptr ? orden[i] : static_cast<int32_t>(i);
    const RegistroCentro* c;
    const char* nombre;
    if (e >= 0) {
      c = &fotos[e];
      if (c->marcas == 0) continue;
      const Fotograma* f = c->nombre.foto;
      nombre = f != nullptr && f->nombre.nombre != nullptr ? f->nombre.nombre : "";
    } else {
      if (epocas == nullptr) continue;
      c = &epocas[~e];
      nombre = c->nombre.nombre != nullptr ? c->nombre.nombre : "";
    }
    if (html) {
      escribe_nombre(s, nombre, 0, 1);
      // Each epoch by its own flag (1 interpolated, other extrapolated).
      if (e < 0) towrite8_string(s, c->estado == 1 ? "&emsp;(interp.)" : "&emsp;(extrap.)");
      towrite8_string(s, "<br>\n\t<pre>\n   ");
    } else {
      towrite8_many_strings(s, "\n    ", nombre, "\n       ", nullptr);
    }
    // The decimals must be set again for each centre, because the previous one left dec_matriz in
    // force.
    pon_decimales(s, dec_xy);
    towrite8_aligned_double(s, c->X, 13);
    towrite8_string(s, " ");
    towrite8_aligned_double(s, c->Y, 13);
    towrite8_string(s, " ");
    pon_decimales(s, dec_z);
    towrite8_aligned_double(s, c->Z, 9);
    towrite8_string(s, "\n\n");
    pon_decimales(s, dec_matriz);
    for (int r = 0; r < 3; ++r) {
      towrite8_string(s, html ? "      " : "          ");
      for (int k = 0; k < 3; ++k) {
        if (k) towrite8_string(s, " ");
        towrite8_aligned_double(s, c->R[3 * r + k], 10);
      }
      towrite8_string(s, "\n");
    }
    if (html) towrite8_string(s, "</pre>\n");
  }
}

void escribe_desviaciones_html(FlujoSalida* s, const ContextoInforme& c, const char* marca) {
  const TextosInforme& t = *c.t;
  const ValoresInforme& v = *c.v;
  escribe_seccion_html(s, 2, t[143], "Desviaciones típicas a posteriori");
  if (v.sin_estadisticas) {
    towrite8_many_strings(s, "\t<p>", texto_sin_estadisticas(c.idioma), "</p>\n", nullptr);
    return;
  }
  towrite8_string(s, t[218]);
  pon_cifras(s, 2);
  towrite8_string(s, "<br>\t<table class=values><col align=right>\n\t\t<tr><td>");
  towrite8_string(s, t[219]);
  towrite8_double(s, v.desviaciones_posteriori[0]);
  towrite8_string(s, " ");
  escribe_unidad_html(s, c.salida->unidad_foto);
  towrite8_string(s, " (");
  towrite8_double(s, v.razones_posteriori[0]);
  towrite8_string(s, ")\n");
  for (int g = 1; g <= 2; ++g) {
    // The negated test also skips a group whose redundancy is NaN.
    if (!(v.redundancias_grupo[g] > 0)) continue;
    towrite8_many_strings(s, "\t\t<tr class=space><td>", t[g == 1 ? 220 : 222], nullptr);
    // Groups 1 and 2 have two deviations each: elements 1 and 2 for g = 1, 3 and 4 for g = 2. Each
    // pair has a single ratio, printed beside its first value.
    towrite8_double(s, v.desviaciones_posteriori[g == 1 ? 1 : 3]);
    towrite8_string(s, " ");
    escribe_unidad_html(s, c.salida->unidad_terreno);
    towrite8_string(s, " (");
    towrite8_double(s, v.razones_posteriori[g]);
    towrite8_string(s, ")\n");
    towrite8_string(s, t[221]);
    towrite8_double(s, v.desviaciones_posteriori[g == 1 ? 2 : 4]);
    towrite8_string(s, " ");
    escribe_unidad_html(s, c.salida->unidad_terreno);
    towrite8_string(s, "\n");
  }
  // The angular group takes deviations 5 and 6, which factor_angulo brings to the run's angle unit
  // before they are narrowed to float.
  if (v.redundancias_grupo[3] > 0) {
    towrite8_many_strings(s, "\t\t<tr class=space><td>", t[223], nullptr);
    escribe_valor_angulo(s, static_cast<float>(v.desviaciones_posteriori[5] * c.factor_angulo), marca,
                         c.nombre_unidad_angulo, escritor_angulo(c));
    towrite8_string(s, " (");
    towrite8_double(s, v.razones_posteriori[3]);
    towrite8_string(s, ")\n\t\t<tr><td>K<td>");
    escribe_valor_angulo(s, static_cast<float>(v.desviaciones_posteriori[6] * c.factor_angulo), marca,
                         c.nombre_unidad_angulo, escritor_angulo(c));
    towrite8_string(s, "\n");
  }
  towrite8_string(s, "\t</table>\n");
}

// Needs counts that are already accumulated, with n + 1 entries per group: entry 0 is the divisor
// and entries 1 to n give one column each.
void escribe_niveles_html(FlujoSalida* s, const TextosInforme& t, const uint32_t* fotos, uint32_t n,
                          const uint32_t* apoyo, const uint32_t* gps, const uint32_t* ins) {
  escribe_seccion_html(s, 2, t[224], "Proporción de residuos que superan cada nivel");
  if (n == 0) {
    towrite8_string(s, t[225]);
    return;
  }
  towrite8_many_strings(s, "\t<table><col align=right>\n\t\t<tr><td>", t[226], nullptr);
  pon_cifras(s, 3);
  towrite8_string(s, "<td><pre class=zero>");
  // The last level is headed by an asterisk instead of its number: n = 4 gives 1, 2, 3 and *, and
  // a single level gives the asterisk alone.
  if (n == 1) {
    towrite8_string(s, "     *");
  } else {
    towrite8_string(s, "     1");
    for (uint32_t k = 2; k < n; ++k) {
      // One blank less from 10 on keeps the step at eight characters, the width of a value below
      // plus its separating blank.
      towrite8_string(s, k < 10 ? "       " : "      ");
      towrite8_uint(s, k);
    }
    towrite8_string(s, "       *");
  }
  towrite8_string(s, "</pre>\n");
  const uint32_t* grupos[4] = {fotos, apoyo, gps, ins};
  for (int g = 0; g < 4; ++g) {
    const uint32_t* c = grupos[g];
    if (c == nullptr) continue;
    towrite8_many_strings(s, g == 0 ? "\t\t<tr class=space><td>" : "\t\t<tr><td>", t[227 + g], "<td><pre class=zero>",
                          nullptr);
    // Set for each row, since the previous one may have ended with two figures.
    pon_cifras(s, 3);
    for (uint32_t k = 1; k <= n; ++k) {
      if (c[0] == 0) {
        // A group without residuals has no proportion to show.
        towrite8_aligned_string(s, "-", 7);
      } else {
        // With 9 of 200 values above the level this gives 9 x (100 / 200) = 4.5 percent.
        float p = static_cast<float>(c[k]) * (100.0f / static_cast<float>(c[0]));
        towrite8_aligned_double(s, p, 7);
        // Accumulated counts never rise along a row, so the switch can stay until its end: 5.27 is
        // still printed with three figures, a following 0.63 with two.
        if (p < 10) pon_cifras(s, 2);
      }
      towrite8_string(s, " ");
    }
    towrite8_string(s, "</pre>\n");
  }
  towrite8_string(s, "\t</table>\n");
}

void escribe_res_zonas_html(FlujoSalida* s, const TextosInforme& t, const ResiduosZonas* z, float escala,
                            int32_t girada) {
  // Decimals from the decade of |scale| / 14 (the a-priori value may be
  // negative: chosen by the run), never below 0 nor above 15.
  float a = std::fabs(escala * 0.071428575f);
  if (std::isfinite(a) && a != 0) {
    int e = 0;
    // A scale of 0.07 gives 0.005, which three multiplications bring to 5 with e = -3, hence three
    // decimals. A scale of 35 gives 2.5, e = 0 and no decimals.
    while (a < 1 && e > -15) { a *= 10; --e; }
    while (a >= 10 && e < 15) { a /= 10; ++e; }
    pon_decimales(s, e >= 0 ? 0u : static_cast<uint32_t>(-e));
  } else {
    pon_cifras(s, 3);
  }
  escribe_seccion_html(s, 2, t[145], "Residuos medios en cada zona del fotograma");
  if (girada) towrite8_string(s, t[232]);
  towrite8_string(s,
                  "\t<table><col><col style=\"padding-left:2em\"><col style=\"padding-left:1.5em\" align=right>"
                  "<col style=\"padding-left:1.5em\" align=right>\n"
                  "\t\t<tr><td><td><td align=center>x<td align=center>y\n"
                  "\t\t<tr class=space>\n"
                  "\t\t\t<td rowspan=9><table class=cuadro>\n"
                  "\t\t\t\t<tr><td>0<td>1<td>2\n"
                  "\t\t\t\t<tr><td>3<td>4<td>5\n"
                  "\t\t\t\t<tr><td>6<td>7<td>8\n"
                  "\t\t\t</table>\n");
  for (int shown = 0; shown < 9; ++shown) {
    // The stored rows run opposite to the shown ones: shown 0 to 2 read stored 6 to 8, the middle
    // row stays, and shown 6 to 8 read stored 0 to 2. Shown zone 1 thus prints media[14] and
    // media[15].
    int interna = shown < 3 ? shown + 6 : shown < 6 ? shown : shown - 6;
    // The first zone continues the table row already opened for the zone diagram, whose cell spans
    // nine rows; the others open their own.
    towrite8_many_strings(s, shown == 0 ? "\t\t\t<td>" : "\t\t<tr><td>", t[231], " ", nullptr);
    towrite8_uint(s, static_cast<uint32_t>(shown));
    for (int comp = 0; comp < 2; ++comp) {
      towrite8_string(s, "<td>");
      float v = z->media[2 * interna + comp];
      if (std::isnan(v)) towrite8_string(s, "-"); else towrite8_double(s, v);
    }
    towrite8_string(s, "\n");
  }
  towrite8_string(s, "\t</table>\n");
}

}  // namespace blockadj
