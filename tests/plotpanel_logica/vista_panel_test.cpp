// The drawing area's arithmetic against closed forms: the wheel keeps the
// ground point under the mouse (forward) or the centre (backward) and scales
// the extent by 2^(+-1/4); the click zoom of the check value; the arrow steps
// 7, 6, 7, 6 on 440 pixels; the strips of a move; the position texts.
#include <gtest/gtest.h>

#include <cmath>

#include "../plotgen/graficos_prueba.h"
#include "panel_vista.h"

namespace {

TEST(VistaPanel, RuedaConservaElPuntoBajoElRaton) {
  strGra_Graficoenmemoria* gr = prueba::grafico_variado();
  Gra_Vista v{};
  ASSERT_EQ(setup_vista_identity(&v, 440, 534, gr), 0);
  calcula_sis_lienzo_ajustado(&v, 0.1f);
  const double extension = 534 / v.escala;
  for (float px : {0.5f, 100.5f, 267.0f, 533.5f}) {
    float py = 0.37f * px;
    _PuntoXYZ_double antes = v.ventana_a_interno(px, py);
    plotpanel::RectZoom r = plotpanel::rect_rueda(120, px, py, 534, 440);
    double s0 = v.escala;
    ASSERT_EQ(v.zoom(r.x0, r.y0, r.x1, r.y1), 0);
    _PuntoXYZ_double despues = v.ventana_a_interno(px, py);
    EXPECT_NEAR(despues.X, antes.X, 1e-6 * extension);
    EXPECT_NEAR(despues.Y, antes.Y, 1e-6 * extension);
    EXPECT_NEAR(v.escala / s0, std::pow(2.0, 0.25), 1e-6);
    // Backward: the centre stays, the extent grows by 2^(1/4).
    _PuntoXYZ_double c = v.ventana_a_interno(267, 220);
    r = plotpanel::rect_rueda(-120, px, py, 534, 440);
    s0 = v.escala;
    ASSERT_EQ(v.zoom(r.x0, r.y0, r.x1, r.y1), 0);
    _PuntoXYZ_double c2 = v.ventana_a_interno(267, 220);
    EXPECT_NEAR(c2.X, c.X, 1e-6 * extension);
    EXPECT_NEAR(c2.Y, c.Y, 1e-6 * extension);
    EXPECT_NEAR(s0 / v.escala, std::pow(2.0, 0.25), 1e-6);
  }
  free_vista(&v);
  gra_libera(gr);
}

TEST(VistaPanel, ZoomDeClic) {
  plotpanel::RectZoom r = plotpanel::rect_clic(267, 220, 534, 440, true);
  EXPECT_EQ(r.x0, 134.0f);
  EXPECT_EQ(r.x1, 401.0f);
  EXPECT_EQ(r.y0, 110.5f);
  EXPECT_EQ(r.y1, 330.5f);
  r = plotpanel::rect_clic(0, 0, 534, 440, false);
  EXPECT_EQ(r.x0, -267.0f);
  EXPECT_EQ(r.y1, 660.0f);
}

TEST(VistaPanel, PasosDeLasFlechas) {
  plotpanel::PasoFlechas p;
  EXPECT_FALSE(p.empieza(4));
  ASSERT_TRUE(p.empieza(6));  // down
  std::vector<int32_t> pasos;
  for (int k = 0; k < 4; ++k) {
    int32_t ix, iy;
    p.paso(534, 440, &ix, &iy);
    EXPECT_EQ(ix, 0);
    pasos.push_back(iy);
  }
  EXPECT_EQ(pasos, (std::vector<int32_t>{7, 6, 7, 6}));
  // Over many steps the remainder stays below a pixel: no drift.
  double total = 0;
  for (int k = 0; k < 1000; ++k) {
    int32_t ix, iy;
    p.paso(534, 440, &ix, &iy);
    total += iy;
  }
  EXPECT_NEAR(total, 1000 * 440 * 0.015, 1.0);
  ASSERT_TRUE(p.empieza(7));  // left
  int32_t ix, iy;
  p.paso(534, 440, &ix, &iy);
  EXPECT_EQ(ix, -7);  // -8.01 + 0.5 truncated toward zero
}

TEST(VistaPanel, FranjasDescubiertas) {
  RectVentana f[4];
  ASSERT_EQ(plotpanel::franjas_descubiertas(-10, -5, -10, -5, 100, 80, f), 2);
  EXPECT_EQ(f[0].alto, 5);
  EXPECT_EQ(f[0].ancho, 100);
  EXPECT_EQ(f[1].x, 0);
  EXPECT_EQ(f[1].y, 5);
  EXPECT_EQ(f[1].alto, 75);
  EXPECT_EQ(f[1].ancho, 10);
  ASSERT_EQ(plotpanel::franjas_descubiertas(3, 4, 3, 4, 100, 80, f), 2);
  EXPECT_EQ(f[0].y, 76);
  EXPECT_EQ(f[1].x, 97);
  EXPECT_EQ(f[1].alto, 76);
  EXPECT_EQ(plotpanel::franjas_descubiertas(3, 4, 3, 4, 0, 80, f), 0);
  EXPECT_EQ(plotpanel::franjas_descubiertas(0, 0, 0, 0, 10, 10, f), 0);
}

TEST(VistaPanel, TextosDePosicion) {
  strGra_Graficoenmemoria* gr = prueba::grafico_variado();
  Gra_Vista v{};
  ASSERT_EQ(setup_vista_identity(&v, 100, 100, gr), 0);
  calcula_sis_lienzo_ajustado(&v, 0.1f);
  char tx[40], ty[40];
  ASSERT_TRUE(plotpanel::textos_posicion(v, 49, 49, 2, -1, tx, ty));
  _PuntoXYZ_double p = v.ventana_a_interno(49.5f, 49.5f);
  terreno___interno(&p, gr);
  char ex[64], ey[64];
  std::snprintf(ex, sizeof ex, "%.2f", p.X);
  std::snprintf(ey, sizeof ey, "%.3f", p.Y);
  EXPECT_STREQ(tx, ex);
  EXPECT_STREQ(ty, ey);
  // A value with more than 39 bytes is cut, always terminated.
  ASSERT_TRUE(plotpanel::textos_posicion(v, 0, 0, 60, 60, tx, ty));
  EXPECT_EQ(std::strlen(tx), 39u);
  Gra_Vista vacia{};
  EXPECT_FALSE(plotpanel::textos_posicion(vacia, 0, 0, 2, 2, tx, ty));
  free_vista(&v);
  gra_libera(gr);
}

}  // namespace
