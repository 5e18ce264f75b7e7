// Tests of widgetbase on a private display: the typed host query (foreign
// windows give nothing), control hooks and their order, the standard
// controls' subclassing, the menu bar (a click runs the handler; a disabled
// or hidden item does not; repainting shows changed flags), the modal prompt,
// the global texts and the black-and-white cursors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servidor_x.h"
#include "widgetbase.h"

namespace {

class Widgetbase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(widgetbase_inicia(), 0);
    marco_.info.idioma = 1;
    marco_.crea_ventana(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500, 400, nullptr, 0);
    ASSERT_NE(marco_.hwnd, nullptr);
    prueba_x::bombea(300);
  }
  VentanaAnfitrion marco_;
};

LRESULT ajena(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(Widgetbase, ConsultaTipadaDelAnfitrion) {
  ASSERT_NE(info_anfitrion_de(marco_.hwnd), nullptr);
  EXPECT_EQ(info_anfitrion_de(marco_.hwnd)->idioma, 1u);
  // A window of another class whose slot 0 holds an arbitrary value is not asked.
  WNDCLASSEXW wc{};
  wc.lpfnWndProc = ajena;
  wc.cbWndExtra = 8;
  wc.lpszClassName = u"Ajena";
  RegisterClassExW(&wc);
  HWND otra = CreateWindowExW(0, u"Ajena", nullptr, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(otra, nullptr);
  SetWindowLongPtrW(otra, 0, 0x1234);
  EXPECT_EQ(info_anfitrion_de(otra), nullptr);
  EXPECT_EQ(objeto_de(otra), nullptr);
  // Our class with a slot that does not hold a live object: nothing either.
  HWND nuestra = CreateWindowExW(0, MAKEINTATOM(Atoms[0]), nullptr, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
  ASSERT_NE(nuestra, nullptr);
  SetWindowLongPtrW(nuestra, 0, reinterpret_cast<LONG_PTR>(&marco_.info));
  EXPECT_EQ(info_anfitrion_de(nuestra), nullptr);
  // A plain control object carries no host record.
  Control c;
  c.ancho = c.alto = 10;
  ASSERT_NE(c.Create(&marco_, 5), nullptr);
  EXPECT_EQ(info_anfitrion_de(c.hwnd), nullptr);
  EXPECT_EQ(objeto_de(c.hwnd), &c);
  EXPECT_EQ(info_anfitrion_de(nullptr), nullptr);
  DestroyWindow(otra);
  DestroyWindow(nuestra);
}

TEST_F(Widgetbase, GanchosDeTamanoTrasGuardarYEnOrden) {
  Control c;
  c.ancho = 100;
  c.alto = 50;
  std::vector<std::string> orden;
  c.ganchos_tamano.AddFunc(&c, [&](Control* x) { orden.push_back("segundo " + std::to_string(x->ancho)); });
  c.ganchos_tamano.AddFuncFirst(&c, [&](Control* x) { orden.push_back("primero " + std::to_string(x->ancho)); });
  ASSERT_NE(c.Create(&marco_, 1), nullptr);
  orden.clear();
  MoveWindow(c.hwnd, 0, 0, 70, 30, TRUE);
  EXPECT_EQ(orden, (std::vector<std::string>{"primero 70", "segundo 70"}));
  EXPECT_EQ(c.alto, 30);
  // The message hook sees messages first; a consumed one returns its result.
  c.gancho_mensaje = [](Control*, uint32_t m, uint64_t, int64_t, int64_t* r) {
    if (m != WM_USER + 3) return false;
    *r = 77;
    return true;
  };
  EXPECT_EQ(SendMessageA(c.hwnd, WM_USER + 3, 0, 0), 77);
  uint32_t orden_vista = 0;
  c.gancho_orden = [&](Control*, uint32_t id) { orden_vista = id; };
  SendMessageA(c.hwnd, WM_COMMAND, MAKEWPARAM(9, 0), 0);
  EXPECT_EQ(orden_vista, 9u);
}

int pulsado = -1;
int manejador(void*, uint32_t i) {
  pulsado = int(i);
  return 0;
}

TEST_F(Widgetbase, MenuEjecutaSoloLoActivo) {
  MainMenu barra;
  barra.alto = 20;
  barra.ancho = 300;
  barra.fondo = 0xCDD8DD;
  ASSERT_NE(barra.Control::Create(&marco_, 0), nullptr);
  MenuItem a{u"Uno", 0x101, nullptr, manejador}, b{u"Dos", 0x001, nullptr, manejador}, c{u"Tres", 0x100, nullptr, manejador};
  SubMenu s;
  ASSERT_EQ(s.Create(3, &a, &b, &c), 0);
  MenuItem entrada{u"Archivo", 0x101, &s, nullptr};
  ASSERT_EQ(barra.Create(&entrada, nullptr), 0);
  prueba_x::bombea(200);
  POINT p{12, 8};
  ClientToScreen(barra.hwnd, &p);
  const std::string en = std::to_string(p.x) + " " + std::to_string(p.y);
  // The menu opens under the bar; its first item is about one row below.
  pulsado = -1;
  prueba_x::xdotool("mousemove " + en + " click 1");
  prueba_x::bombea(300);
  prueba_x::xdotool("key Down Return");
  prueba_x::bombea(300);
  EXPECT_EQ(pulsado, 0);
  // "Dos" is disabled and "Tres" hidden: Down from the first lands on nothing else.
  pulsado = -1;
  prueba_x::xdotool("mousemove " + en + " click 1");
  prueba_x::bombea(300);
  prueba_x::xdotool("key Down Down Return");
  prueba_x::bombea(300);
  EXPECT_NE(pulsado, 1);
  EXPECT_NE(pulsado, 2);
  prueba_x::xdotool("key Escape Escape");
  // Enabling "Dos" and repainting the bar shows the change.
  b.flags = 0x101;
  InvalidateRect(barra.hwnd, nullptr, FALSE);
  prueba_x::bombea(100);
  pulsado = -1;
  prueba_x::xdotool("mousemove " + en + " click 1");
  prueba_x::bombea(300);
  prueba_x::xdotool("key Down Down Return");
  prueba_x::bombea(300);
  EXPECT_EQ(pulsado, 1);
}

HWND prompt_activo = nullptr;
WPARAM tecla_prompt = 0;

TEST_F(Widgetbase, PromptModalAceptaYCancela) {
  WPrompt w;
  ASSERT_EQ(w.Crea(marco_.hwnd, WS_EX_TOOLWINDOW, 0x80C80000u, 120, 120, 180, 140), 0);
  w.update_idioma(1);
  prompt_activo = w.hwnd;
  // The key arrives while the prompt's own loop runs (posted, so no window
  // manager focus is needed); a later close ends it whatever happens.
  auto pulsa = [](WPARAM tecla) {
    tecla_prompt = tecla;
    SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      PostMessageA(prompt_activo, WM_KEYDOWN, tecla_prompt, 1);
    });
    SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      PostMessageA(prompt_activo, WM_CLOSE, 0, 0);
    });
  };
  pulsa(VK_RETURN);
  EXPECT_EQ(w.Show(), IDOK);
  pulsa(VK_ESCAPE);
  EXPECT_EQ(w.Show(), IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(marco_.hwnd)) << "the owner is enabled again";
  EXPECT_FALSE(IsWindowVisible(w.hwnd));
  prueba_x::bombea(100);
}

TEST(WidgetbaseSinVentanas, TextosYCursores) {
  EXPECT_EQ(std::u16string(_getG_texto(1, 17)), u"Exit");
  EXPECT_EQ(std::u16string(_getG_texto(7, 17)), u"Salir") << "other languages as Spanish";
  EXPECT_EQ(std::u16string(_getG_texto(0, 12345)), u"");
  EXPECT_EQ(std::u16string(_getG_compose_texto(1, 0, u"a.gra")), u"The file cannot be opened: a.gra");
  const uint8_t bytes[6] = {0, 1, 2, 3, 1, 0};
  const _CursorBN c{bytes, 3, 2, 5, 9};
  NativeCursor n{};
  ASSERT_EQ(makeCursorBN(&n, &c), 0);
  int w, h, hx, hy;
  uint32_t px[6];
  ASSERT_TRUE(bv_imagen_cursor(n.h, &w, &h, &hx, &hy, px, 6));
  EXPECT_EQ(hx, 2) << "a hot spot outside the image is clamped";
  EXPECT_EQ(hy, 1);
  EXPECT_EQ(px[0], 0xFFFFFFFFu);
  EXPECT_EQ(px[1], 0xFF000000u);
  EXPECT_EQ(px[2], 0u);
  destroyCursor(&n);
  EXPECT_EQ(n.h, nullptr);
  const Bitmap b{0, 0, 5, 0, bytes};
  EXPECT_EQ(makeCursorBN_Bitmap(&n, &b), 1) << "an empty image is refused";
  EXPECT_EQ(n.h, nullptr);
}

}  // namespace
