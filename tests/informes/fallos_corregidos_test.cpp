// Faults of the report writers that the writers mend, one case each: the UTC
// offset of the HTML date (daylight saving, "+00:00" for UTC), counts that
// would wrap, decimal counts that would wrap or run away, unit texts without
// a terminator, a photograph without observations, epochs labelled by their
// own flag, the zone scale's decade (negative, zero, infinite), the legend
// of the point listing's marks, the a-priori figures set by the header, and
// a GPS/INS set without observations.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "bloque_sintetico.h"
#include "flujo_prueba.h"

using namespace blockadj;

namespace {

struct ZonaHoraria {
  explicit ZonaHoraria(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ZonaHoraria() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

TEST(FallosCorregidos, DateStampCarriesTheRealOffset) {
  const struct { const char* tz; std::time_t t; const char* esperado; } casos[] = {
      {"UTC", 1782900000, "2026-07-01T10:00:00+00:00"},
      {"Europe/Madrid", 1782900000, "2026-07-01T12:00:00+02:00"},  // summer time
      {"Europe/Madrid", 1798700000, "2026-12-31T07:53:20+01:00"},  // winter
      {"America/Sao_Paulo", 1782900000, "2026-07-01T07:00:00-03:00"},
      {"Asia/Kolkata", 1782900000, "2026-07-01T15:30:00+05:30"},
  };
  for (const auto& c : casos) {
    ZonaHoraria z(c.tz);
    char out[26];
    fecha_iso8601(c.t, out);
    EXPECT_STREQ(out, c.esperado) << c.tz;
  }
}

TEST(FallosCorregidos, CountsThatWouldWrapPrintZero) {
  CuentasAjuste calculadas{3, 9, 2, 0, 0, 0, 0, 0, 0, 0, 0}, totales{3, 7, 2, 0, 0, 0, 0, 0, 0, 0, 0};
  prueba::FlujoMemoria s;
  escribe_estadisticas(&s, textos_informe(1), &calculadas, 10, &totales);
  EXPECT_NE(s.texto().find("Not calculated points..........    0\n"), std::string::npos) << s.texto();
}

TEST(FallosCorregidos, CentreListingGuards) {
  prueba::BloqueSintetico b;
  // Height decimals below 2: the mean-height column gets 0 decimals, not a wrapped count.
  prueba::FlujoMemoria s;
  escribe_par_centros_informe(&s, *b.c.t, 0, "    ", b.centros, b.epocas, 4, b.listado, 0, b.alturas, 0.009f, 1, 1,
                              1.0, 4, 0, 1, 0);
  std::string t = s.texto();
  EXPECT_NE(t.find("     1523 "), std::string::npos) << t;  // H of F01 with 0 decimals
  // The photograph without observations has no mean height: "-" and "-", no 3.4e38.
  EXPECT_EQ(t.find("340282"), std::string::npos) << t;
  EXPECT_NE(t.find("          -         -\n"), std::string::npos) << t;
  // The epoch is extrapolated: its mark says so.
  EXPECT_NE(t.find("   extrap.\n"), std::string::npos);
  // HTML matrices label each epoch by its own flag.
  prueba::FlujoMemoria h;
  escribe_par_matrices(&h, *b.c.t, 1, b.centros, b.epocas, 4, b.listado, 3, 3, 6);
  EXPECT_NE(h.texto().find("T100.5&emsp;(extrap.)"), std::string::npos);
  b.epocas[0].estado = 1;
  prueba::FlujoMemoria h2;
  escribe_par_matrices(&h2, *b.c.t, 1, b.centros, b.epocas, 4, b.listado, 3, 3, 6);
  EXPECT_NE(h2.texto().find("T100.5&emsp;(interp.)"), std::string::npos);
}

TEST(FallosCorregidos, UnitTextsAreReadWithinTheirSixUnits) {
  prueba::BloqueSintetico b;
  // A full 6-unit field, no terminator, followed by other bytes of the record.
  const char16_t largo[6] = {u'm', u'i', u'c', u'r', u'o', u'n'};
  std::memcpy(b.salida.unidad_foto, largo, sizeof largo);
  b.salida.unidad_medida[0] = u'X';  // the field right after
  prueba::FlujoMemoria s;
  escribe_valor_automatico(&s, *b.c.t, 0.5f, b.salida.unidad_foto);
  EXPECT_EQ(s.texto(), "0.500 micron\n");
}

TEST(FallosCorregidos, ZoneScaleDecadeTerminatesAndIsClamped) {
  prueba::BloqueSintetico b;
  // Shown zone 8 (bottom right) holds the means (-0.00710, 0.00450) of the synthetic block.
  const struct { float escala; const char* fila; } casos[] = {
      {0.005f, "zona 8<td>-0.0071<td>0.0045\n"},    // 0.005 / 14 = 0.000357: 4 decimals
      {-0.005f, "zona 8<td>-0.0071<td>0.0045\n"},   // a negative (automatic) value by its absolute value
      {0.0f, "zona 8<td>-0.00710<td>0.00450\n"},    // 3 significant figures
      {INFINITY, "zona 8<td>-0.00710<td>0.00450\n"},
      {NAN, "zona 8<td>-0.00710<td>0.00450\n"},
      {5000.0f, "zona 8<td>0<td>0\n"},              // decade above 1: 0 decimals, never a negative count
  };
  for (const auto& c : casos) {
    prueba::FlujoMemoria s;
    escribe_res_zonas_html(&s, *b.c.t, &b.v.residuos_zonas, c.escala, 0);
    EXPECT_NE(s.texto().find(c.fila), std::string::npos) << c.escala << "\n" << s.texto();
  }
}

TEST(FallosCorregidos, LegendWhenOnlyPointsAreListed) {
  OpcionesSalida o{};
  o.contenido_informe = 1u << 17;  // the point listing prints "!" marks
  EXPECT_EQ(pide_leyenda(&o), 1u);
  o.contenido_informe = 1u << 18;
  EXPECT_EQ(pide_leyenda(&o), 0u);
}

TEST(FallosCorregidos, APrioriFiguresDoNotDependOnTheStream) {
  prueba::BloqueSintetico b;
  std::string textos[2];
  for (int k = 0; k < 2; ++k) {
    prueba::FlujoMemoria s;
    (&s)->cifras = k == 0 ? 1 : 9;  // whatever an earlier writer left
    (&s)->formato |= kFormatoSinCerosFinales;  // as the frame sets it
    escribe_cabecera(&s, b.c);
    textos[k] = s.texto();
  }
  EXPECT_EQ(textos[0], textos[1]);
  EXPECT_NE(textos[0].find("0.003 mm"), std::string::npos);
}

TEST(FallosCorregidos, SetWithoutObservationsReadsNothingBeforeItsStart) {
  prueba::BloqueSintetico b;
  b.fin[0] = 0;  // the set's observations are empty
  prueba::FlujoMemoria s;
  escribe_par_grupos(&s, *b.c.t, 0, b.sets, 1, b.numero, b.fin, b.gps, 3, b.c.factor_angulo);
  EXPECT_NE(s.texto().find("\n    Conjunto 1\n\n"), std::string::npos) << s.texto();
}

TEST(FallosCorregidos, InsCofactorsOfOrderSixForTypesAboveTwo) {
  // A type-3 INS set has six parameters: its cofactor matrix is 6 x 6, never 9 x 9.
  prueba::BloqueSintetico b;
  b.sets[0].tipo_ins = 3;
  prueba::FlujoMemoria s;
  escribe_precisiones_grupos(&s, *b.c.t, 0, b.sets, 1, b.numero, b.grupo_gps, b.grupo_ins, b.fin, b.gps, 3,
                             b.var_despl, b.var_deriva, b.cof_ins, b.c.factor_angulo_fl, 1.0f);
  // The drift sigmas read diagonal elements 3..5 of the 6 x 6 matrix: sqrt(4e-8), sqrt(5e-8), sqrt(6e-8) x 63.66.
  EXPECT_NE(s.texto().find("0.012732  0.014235  0.015594"), std::string::npos) << s.texto();
}

TEST(FallosCorregidos, NoStatisticsWithoutAnAdjustmentSaySo) {
  // Run mode 2 computes no statistics: each report says so instead of printing zeros.
  prueba::BloqueSintetico b(1);
  b.v.sin_estadisticas = 1;
  const std::string linea = texto_sin_estadisticas(1);
  for (auto escribe : {escribe_informe_texto, escribe_informe_html, escribe_informe_estadisticas}) {
    prueba::FlujoMemoria s;
    escribe(&s, b.c);
    EXPECT_NE(s.texto().find(linea), std::string::npos);
    EXPECT_EQ(s.texto().find("(0.77)"), std::string::npos);
  }
}

}  // namespace
