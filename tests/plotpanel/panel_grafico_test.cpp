// The viewer panel's window side with the sample block's graphic shown, on a
// private display, where the description had faults: a path of 260 units or
// more, every allocation of a load failing in turn (nothing of the failed
// load stays), the arrow timer (stopped by a lost capture, by releasing the
// graphic, never running on a destroyed panel), a resize while the host is
// minimised, blits past the back buffer, and a wheel notch at a negative
// screen position.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BVcrt.h"
#include "panel.h"
#include "servidor_x.h"

namespace {

namespace fs = std::filesystem;

class PanelGraficoPrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(widgetbase_inicia(), 0);
    char plantilla[] = "/tmp/belvane_panel_XXXXXX";
    carpeta_ = mkdtemp(plantilla);
    ruta_ = carpeta_ + "/bloque.gra";
    fs::copy_file(BELVANE_SOURCE_DIR "/examples/bloque/bloque.gra", ruta_);
    ruta16_.assign(ruta_.begin(), ruta_.end());
    bv_cajas_automaticas(IDOK);
    marco_.info.idioma = 1;
    ASSERT_NE(marco_.crea_ventana(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 900, 650, nullptr, 0), nullptr);
    p_ = createSetup_Panel(marco_.hwnd, 1, nullptr, nullptr);
    ASSERT_NE(p_, nullptr);
    plotpanel_interfaz(p_)->actualiza_idioma(1);
    MoveWindow(p_->hwnd, 0, 0, 900, 650, TRUE);
    prueba_x::bombea(200);
  }
  void TearDown() override {
    if (p_) {
      plotpanel_interfaz(p_)->cierra();
      delete plotpanel_interfaz(p_);
    }
    bv_cajas_automaticas(0);
    prueba_x::bombea(50);
    fs::remove_all(carpeta_);
  }
  void carga() {
    p_->carga_grafico(ruta16_.c_str(), -1);
    prueba_x::bombea(150);  // the posted fit
  }
  LRESULT cuenta(HWND h, UINT m) { return SendMessageA(h, m, 0, 0); }

  VentanaAnfitrion marco_;
  PanelGrafico* p_ = nullptr;
  std::string carpeta_, ruta_;
  std::u16string ruta16_;
};

TEST_F(PanelGraficoPrueba, RutaLargaYCadaFalloDeMemoriaAlCargar) {
  // 300 units: refused with "error reading", before anything is read.
  const unsigned antes = bv_ultima_caja(nullptr, 0);
  const std::u16string larga = u"/" + std::u16string(295, u'a') + u".gra";
  p_->carga_grafico(larga.c_str(), -1);
  char16_t texto[256];
  EXPECT_EQ(bv_ultima_caja(texto, 256), antes + 1);
  EXPECT_EQ(std::u16string(texto), std::u16string(plotpanel::mensaje_panel(9, 1)));
  EXPECT_FALSE(p_->hay_grafico());

  carga();
  ASSERT_TRUE(p_->hay_grafico());
  EXPECT_EQ(std::u16string(p_->nombre_), u"bloque.gra");
  EXPECT_GT(cuenta(p_->combo->hwnd, CB_GETCOUNT), 0);
  uint32_t presentes = 0;
  while (p_->tipos_presentes[presentes] != 0xFFFFFFFFu) ++presentes;
  EXPECT_GE(presentes, 3u) << "footprints, tie points, control points at least";
  EXPECT_EQ(cuenta(p_->arbol1, TVM_GETCOUNT), LRESULT(presentes));
  EXPECT_EQ(cuenta(p_->arbol2, TVM_GETCOUNT), LRESULT(presentes));
  p_->libera_grafico();
  // How many allocations a load makes, then each of them failing in turn.
  bvcrt_falla_asignacion(0, 0);
  carga();
  const uint64_t n = bvcrt_cuenta_asignaciones();
  p_->libera_grafico();
  ASSERT_GT(n, 0u);
  for (uint64_t k = 1; k <= n; ++k) {
    bvcrt_falla_asignacion(k, 0);
    p_->carga_grafico(ruta16_.c_str(), -1);
    bvcrt_falla_asignacion(0, 0);
    prueba_x::bombea(0);
    if (!p_->hay_grafico()) {
      // Nothing of the failed load is left: no lines, no items, no view.
      EXPECT_EQ(cuenta(p_->combo->hwnd, CB_GETCOUNT), 0) << "allocation " << k;
      EXPECT_EQ(cuenta(p_->arbol1, TVM_GETCOUNT), 0) << "allocation " << k;
      EXPECT_EQ(p_->grafico.grafico, nullptr) << "allocation " << k;
      EXPECT_EQ(p_->tipos_presentes, nullptr) << "allocation " << k;
    }
    p_->libera_grafico();
  }
}

TEST_F(PanelGraficoPrueba, ElTemporizadorDeLasFlechasNoSobreviveAlBotonNiAlPanel) {
  carga();
  ASSERT_TRUE(p_->hay_grafico());
  HWND abajo = p_->botones[3]->hwnd;  // id 6
  ASSERT_EQ(GetDlgCtrlID(abajo), 6);
  const double y0 = p_->vista.y0, escala = p_->vista.escala;
  // A press and an immediate release: one step (1.5 % of the height, rounded).
  SendMessageA(abajo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
  EXPECT_EQ(p_->boton_flecha, abajo);
  EXPECT_EQ(GetCapture(), abajo);
  SendMessageA(abajo, WM_LBUTTONUP, 0, MAKELPARAM(5, 3));
  EXPECT_EQ(p_->boton_flecha, nullptr);
  EXPECT_FALSE(KillTimer(p_->hwnd, 0)) << "no timer left";
  const double paso = std::floor(float(p_->alto_dibujo()) * 0.015f + 0.5f);
  EXPECT_NEAR(std::fabs(p_->vista.y0 - y0) * escala, paso, 1e-6);

  // Losing the capture (a message box, another window) stops the scrolling.
  SendMessageA(abajo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
  SetCapture(p_->dibujo->hwnd);
  EXPECT_EQ(p_->boton_flecha, nullptr);
  EXPECT_FALSE(KillTimer(p_->hwnd, 0));
  ReleaseCapture();

  // Releasing the graphic stops it too.
  SendMessageA(abajo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
  p_->libera_grafico();
  EXPECT_FALSE(KillTimer(p_->hwnd, 0));

  // And a panel destroyed while it runs leaves nothing that could call it.
  carga();
  SendMessageA(p_->botones[3]->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3));
  plotpanel_interfaz(p_)->cierra();
  delete plotpanel_interfaz(p_);
  p_ = nullptr;
  prueba_x::bombea(400);
}

TEST_F(PanelGraficoPrueba, RedimensionConElAnfitrionMinimizado) {
  carga();
  ASSERT_TRUE(p_->hay_grafico());
  const RECT guardado = p_->dibujo->guardado;
  ShowWindow(marco_.hwnd, SW_MINIMIZE);
  WINDOWPLACEMENT wp{};
  for (int i = 0; i < 60; ++i) {
    prueba_x::bombea(50);
    GetWindowPlacement(marco_.hwnd, &wp);
    if (wp.showCmd == SW_SHOWMINIMIZED) break;
  }
  ASSERT_EQ(wp.showCmd, UINT(SW_SHOWMINIMIZED)) << "the window manager did not minimise the frame";
  MoveWindow(p_->hwnd, 0, 0, 800, 600, TRUE);
  // Skipped: the kept rectangle is the one before, so the next resize applies the whole change.
  EXPECT_EQ(p_->dibujo->guardado.right - p_->dibujo->guardado.left, guardado.right - guardado.left);
  EXPECT_EQ(p_->dibujo->guardado.bottom - p_->dibujo->guardado.top, guardado.bottom - guardado.top);
  ShowWindow(marco_.hwnd, SW_RESTORE);
  for (int i = 0; i < 60; ++i) {
    prueba_x::bombea(50);
    GetWindowPlacement(marco_.hwnd, &wp);
    if (wp.showCmd != SW_SHOWMINIMIZED) break;
  }
  MoveWindow(p_->hwnd, 0, 0, 850, 620, TRUE);
  EXPECT_EQ(p_->vista.ancho, p_->ancho_dibujo()) << "the view follows the area";
  EXPECT_EQ(p_->vista.alto, p_->alto_dibujo());
  p_->vuelca_todo();
}

TEST_F(PanelGraficoPrueba, VolcadosFueraDelBufferNoLeenNada) {
  carga();
  ASSERT_TRUE(p_->hay_grafico());
  // Rectangles reaching past the back buffer (the leak and bounds checkers watch the reads).
  p_->vuelca_dib(RectVentana{-50, -50, 100000, 100000});
  p_->vuelca_dib(RectVentana{p_->vista.fila, 0, 10, 10});
  p_->vuelca_dib(RectVentana{0, p_->vista.filas + 5, 10, 10});
  p_->vuelca_dib(RectVentana{0, 0, -1, 10});
  prueba_x::bombea(50);
}

TEST_F(PanelGraficoPrueba, RuedaEnCoordenadasDePantallaNegativas) {
  carga();
  ASSERT_TRUE(p_->hay_grafico());
  // The frame partly left of the screen: the area's screen position is negative.
  MoveWindow(marco_.hwnd, -300, 40, 900, 650, TRUE);
  prueba_x::bombea(400);
  RECT r;
  GetWindowRect(p_->dibujo->hwnd, &r);
  if (r.left >= -100) GTEST_SKIP() << "the window manager kept the frame on the screen";
  const auto antes = p_->vista.ventana_a_interno(200.5f, 100.5f);
  const double escala = p_->vista.escala;
  SendMessageA(p_->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(WHEEL_DELTA)),
               MAKELPARAM(int16_t(r.left + 200), int16_t(r.top + 100)));
  EXPECT_GT(p_->vista.escala, escala * 1.1) << "a forward notch shows less";
  const auto despues = p_->vista.ventana_a_interno(200.5f, 100.5f);
  // The ground point under the mouse stays where it was.
  EXPECT_NEAR(despues.X, antes.X, 1e-3);
  EXPECT_NEAR(despues.Y, antes.Y, 1e-3);
}

}  // namespace

namespace {

TEST_F(PanelGraficoPrueba, UnClicEnSeleccionMarcaElElementoYOtroLoDesmarca) {
  carga();
  ASSERT_TRUE(p_->hay_grafico());
  PanelGrafico::activa_seleccion(p_, 0);
  ASSERT_TRUE(p_->seleccion.activa());
  // A drawn pixel of the back buffer (not the background) at the window point (x, y).
  auto pixel = [&](int x, int y) {
    return p_->vista.pixeles[size_t(p_->vista.buf_y + y) * size_t(p_->vista.fila) + size_t(p_->vista.buf_x + x)];
  };
  const uint32_t fondo = pixel(0, 0);
  int px = -1, py = -1;
  for (int y = 60; y < p_->alto_dibujo() - 60 && px < 0; ++y)
    for (int x = 60; x < p_->ancho_dibujo() - 60; ++x)
      if (pixel(x, y) != fondo) {
        uint32_t* ids = nullptr;
        uint32_t n = 0;
        obtiene_elementos_entorno(p_->grafico, &p_->vista, x, y, 3.5f, &ids, &n, nullptr);
        std::free(ids);
        if (n == 1) {
          px = x;
          py = y;
          break;
        }
      }
  ASSERT_GE(px, 0) << "no element alone under a drawn pixel";
  const uint32_t antes = pixel(px, py);
  SendMessageA(p_->dibujo->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(px, py));
  SendMessageA(p_->dibujo->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(px, py));
  EXPECT_EQ(p_->seleccion.opciones().tamano(), 1u) << "one element selected";
  EXPECT_NE(pixel(px, py), antes) << "drawn in the selection colour";
  // A second click on it deselects it.
  SendMessageA(p_->dibujo->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(px, py));
  EXPECT_EQ(pixel(px, py), antes);
}

}  // namespace
