// The viewer panel's window side on a private display, without a graphic:
// the layout against a hand-written formula (sizes that do not fit become 0),
// the callback during set-up, idempotent destruction, the language read from
// a host frame and never from a foreign parent, and the module's resources
// (a failed start-up keeps nothing; a missing or too long selection cursor
// path gives the built-in crosshair).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modulo_prueba.h"
#include "panel.h"
#include "servidor_x.h"

namespace {

struct Aviso {
  uint32_t codigo;
  bool nulo;
};
std::vector<Aviso> avisos;
uint64_t registra(PanelGrafico*, uint32_t c, void* d) {
  avisos.push_back({c, d == nullptr});
  return 0;
}

class PanelVentanas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(widgetbase_inicia(), 0);
    marco_.info.idioma = 2;
    ASSERT_NE(marco_.crea_ventana(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 900, 650, nullptr, 0), nullptr);
    prueba_x::bombea(200);
    avisos.clear();
  }
  VentanaAnfitrion marco_;
};

RECT en_panel(HWND panel, HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  POINT a{r.left, r.top};
  ScreenToClient(panel, &a);
  return RECT{a.x, a.y, a.x + (r.right - r.left), a.y + (r.bottom - r.top)};
}

TEST_F(PanelVentanas, GeometriaDeLosHijos) {
  PanelGrafico* p = createSetup_Panel(marco_.hwnd, 1, nullptr, registra);
  ASSERT_NE(p, nullptr);
  // Set-up tells the host once that nothing is shown.
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].codigo, kAvisoTitulo);
  EXPECT_TRUE(avisos[0].nulo);
  struct Caso {
    int W, H;
  } const casos[] = {{700, 500}, {900, 650}, {300, 100}, {180, 70}, {150, 60}, {40, 30}};
  for (const auto& c : casos) {
    MoveWindow(p->hwnd, 0, 0, c.W + 1, c.H + 1, TRUE);  // a change first, so the size below is one too
    MoveWindow(p->hwnd, 0, 0, c.W, c.H, TRUE);
    // Written out from the description: bar 17, combo strip 26, button strip 17.
    const int arriba = 43, abajo = c.H - 17, mitad = ((abajo - arriba) >> 1) - 2, y2 = arriba + 4 + mitad;
    auto cero = [](int v) { return v < 0 ? 0 : v; };
    const RECT esperado_dibujo{0, arriba, cero(c.W - 166), arriba + cero(abajo - arriba)};
    const RECT esperado_a1{c.W - 160, arriba, c.W, arriba + cero(mitad)};
    const RECT esperado_a2{c.W - 160, y2, c.W, y2 + cero(abajo - y2)};
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    const RECT d = en_panel(p->hwnd, p->dibujo->hwnd);
    EXPECT_EQ(d.left, esperado_dibujo.left);
    EXPECT_EQ(d.top, esperado_dibujo.top);
    EXPECT_EQ(d.right - d.left, esperado_dibujo.right);
    EXPECT_EQ(d.bottom - d.top, esperado_dibujo.bottom - esperado_dibujo.top);
    const RECT a1 = en_panel(p->hwnd, p->arbol1), a2 = en_panel(p->hwnd, p->arbol2);
    EXPECT_EQ(a1.left, esperado_a1.left);
    EXPECT_EQ(a1.top, esperado_a1.top);
    EXPECT_EQ(a1.bottom - a1.top, esperado_a1.bottom - esperado_a1.top);
    EXPECT_EQ(a2.top, esperado_a2.top);
    EXPECT_EQ(a2.bottom - a2.top, esperado_a2.bottom - esperado_a2.top);
    const RECT b = en_panel(p->hwnd, p->tira_botones->hwnd);
    EXPECT_EQ(b.top, abajo);
    EXPECT_EQ(b.right - b.left, c.W);
    // The fit button at W - 17 of the strip, the right arrow at W - 62.
    EXPECT_EQ(en_panel(p->hwnd, p->botones[0]->hwnd).left, c.W - 17);
    EXPECT_EQ(en_panel(p->hwnd, p->botones[5]->hwnd).left, c.W - 62);
  }
  prueba_x::bombea(100);  // a layout of empty windows draws without complaint
  PanelCompleto* i = plotpanel_interfaz(p);
  EXPECT_EQ(i->cierra(), 0);
  i->destruye_controles();  // a second time does nothing
  i->cierra_final();
  delete i;
}

TEST_F(PanelVentanas, IdiomaDelAnfitrionYNuncaDeUnPadreAjeno) {
  PanelGrafico* p = createSetup_Panel(marco_.hwnd, 1, nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->idioma(), 2u);
  marco_.info.idioma = 1;
  EXPECT_EQ(p->idioma(), 1u) << "read afresh every time";
  plotpanel_interfaz(p)->cierra();
  delete plotpanel_interfaz(p);

  // A parent of another class, whose slot 0 holds some value: Spanish, no folder.
  WNDCLASSEXW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.cbWndExtra = 8;
  wc.lpszClassName = u"MarcoAjeno";
  RegisterClassExW(&wc);
  HWND ajena = CreateWindowExW(0, u"MarcoAjeno", nullptr, WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(ajena, nullptr);
  SetWindowLongPtrW(ajena, 0, 0x4242);
  PanelGrafico* q = createSetup_Panel(ajena, 3, nullptr, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->idioma(), 0u);
  EXPECT_EQ(std::u16string(q->carpeta_anfitrion()), u"");
  plotpanel_interfaz(q)->cierra_final();
  delete plotpanel_interfaz(q);
  DestroyWindow(ajena);
}

TEST_F(PanelVentanas, ArranqueFallidoNoGuardaNada) {
  ASSERT_EQ(plotpanel::modulo_usuarios(), 0);
  for (int k = 1; k <= 9; ++k) {
    plotpanel::modulo_falla_en(k);
    EXPECT_EQ(createPanel(nullptr), nullptr) << "image " << k;
    EXPECT_EQ(plotpanel::modulo_usuarios(), 0);
    // Whatever was built before the failure was destroyed (the leak checker sees it otherwise).
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(plotpanel::cursor_modulo(n), nullptr);
  }
  plotpanel::modulo_falla_en(0);
  PanelGrafico* p = createPanel(nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->hwnd, nullptr) << "no window";
  EXPECT_EQ(p->ancho, 700);
  EXPECT_EQ(p->alto, 500);
  EXPECT_EQ(plotpanel::modulo_usuarios(), 1);
  // The images as described: sizes and hot spots.
  const int tam[9][4] = {{15, 15, 7, 7}, {18, 19, 10, 10}, {18, 19, 10, 10}, {12, 8, 0, 0}, {10, 10, 0, 0},
                         {5, 3, 0, 0},  {5, 3, 0, 0},    {3, 5, 0, 0},    {3, 5, 0, 0}};
  for (int n = 1; n <= 9; ++n) {
    int w, h, hx, hy;
    ASSERT_TRUE(bv_imagen_cursor(plotpanel::cursor_modulo(n)->h, &w, &h, &hx, &hy, nullptr, 0));
    EXPECT_EQ(w, tam[n - 1][0]);
    EXPECT_EQ(h, tam[n - 1][1]);
    EXPECT_EQ(hx, tam[n - 1][2]);
    EXPECT_EQ(hy, tam[n - 1][3]);
  }
  // The up triangle: rows of 1, 3 and 5 drawn pixels.
  uint32_t px[15];
  ASSERT_TRUE(bv_imagen_cursor(plotpanel::cursor_modulo(6)->h, nullptr, nullptr, nullptr, nullptr, px, 15));
  int filas[3] = {0, 0, 0};
  for (int i = 0; i < 15; ++i)
    if (px[i] >> 24) ++filas[i / 5];
  EXPECT_EQ(filas[0], 1);
  EXPECT_EQ(filas[1], 3);
  EXPECT_EQ(filas[2], 5);
  delete p;
  EXPECT_EQ(plotpanel::modulo_usuarios(), 0);
}

TEST_F(PanelVentanas, CursorDeSeleccionSinFicheroNiRutaLarga) {
  PanelGrafico* p = createPanel(nullptr);
  ASSERT_NE(p, nullptr);
  const std::u16string real = plotpanel::carpeta_modulo();
  int w = 0, h = 0;
  // The file built beside the module: our 32 x 32 drawing.
  NativeCursor* c = plotpanel::cursor_seleccion();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(bv_imagen_cursor(c->h, &w, &h, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(w, 32);
  // No file: the crosshair, never a null cursor that would hide the pointer.
  plotpanel::modulo_cambia_carpeta(u"/no/existe/");
  c = plotpanel::cursor_seleccion();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->h, nullptr);
  ASSERT_TRUE(bv_imagen_cursor(c->h, &w, &h, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(w, 15);
  // A folder so long that folder + name reaches 260 units counts as missing.
  plotpanel::modulo_cambia_carpeta(std::u16string(240, u'a') + u"/");
  EXPECT_TRUE(plotpanel::ruta_cursor_seleccion().empty());
  c = plotpanel::cursor_seleccion();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->h, nullptr);
  // The file is tried again: back to the real folder, it loads.
  plotpanel::modulo_cambia_carpeta(real);
  c = plotpanel::cursor_seleccion();
  ASSERT_TRUE(bv_imagen_cursor(c->h, &w, &h, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(w, 32);
  delete p;
}

}  // namespace
