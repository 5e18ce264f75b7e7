// The link exports that the panels of subordinate modules call to reach the
// other windows the host links them to: from native code on the host's
// links, and from a module's panel through its own P/Invokes.
#include <gtest/gtest.h>

#include "arnes.h"

using arnes::Duenno;
using arnes::Subordinada;

namespace {

// A link of the host's: a name and the window it leads to (none yet: NULL).
class Enlace : public IEnlace {
 public:
  Enlace(const char16_t* n, IVentanaModule* v) : ventana_(v) { nombre = n; }
  IVentanaModule* get_ventana() override { return ventana_; }

 private:
  IVentanaModule* ventana_;
};

// A window of another kind than this library's.
class OtraVentana : public IVentanaModule {
 public:
  HWND get_hwnd() override { return reinterpret_cast<HWND>(uintptr_t(0x5A5A)); }
  uint32_t is_sizable() override { return 1; }
};

TEST(Enlaces, LinksWithoutASubordinateWindow) {
  EXPECT_EQ(get_enlace_nombre(nullptr), nullptr);
  EXPECT_EQ(get_enlace_hwnd(nullptr), nullptr);
  EXPECT_EQ(get_enlace_Panel(nullptr), 0u);

  const char16_t nombre[] = u"vecino";
  Enlace sin_ventana(nombre, nullptr);
  EXPECT_EQ(get_enlace_nombre(&sin_ventana), nombre);  // the stored pointer, no copy
  EXPECT_EQ(get_enlace_hwnd(&sin_ventana), nullptr);
  EXPECT_EQ(get_enlace_Panel(&sin_ventana), 0u);

  OtraVentana otra;
  Enlace ajeno(nombre, &otra);
  EXPECT_EQ(get_enlace_hwnd(&ajeno), otra.get_hwnd());
  EXPECT_EQ(get_enlace_Panel(&ajeno), 0u);

  // An object made by the exported constructor has no form.
  FormSub::wVentanaSubordinada vacia;
  EXPECT_EQ(vacia.handle_ventana, 0);
  EXPECT_EQ(vacia.get_hwnd(), nullptr);
  EXPECT_EQ(vacia.is_sizable(), 0u);
  EXPECT_EQ(vacia.get_minsize().cx, 0);
  EXPECT_EQ(vacia.get_minsize().cy, 0);
  EXPECT_EQ(vacia.get_ManagedVentana(), nullptr);
  Enlace a_vacia(nombre, &vacia);
  EXPECT_EQ(get_enlace_hwnd(&a_vacia), nullptr);
  EXPECT_EQ(get_enlace_Panel(&a_vacia), 0u);
  subformhost_libera_handle(0);
}

// A second window linked to the first: the host's native side and the
// second window's panel (through the module's P/Invokes) both reach the
// first window and its panel.
TEST(Enlaces, LinkToASubordinateWindow) {
  Duenno d;
  Subordinada::Opciones oa;
  oa.parent = d.hwnd();
  oa.thread_id = 1;
  oa.x = 80;
  Subordinada a(oa);
  ASSERT_TRUE(a.creada(d));

  Enlace enlace(u"primera", a.ventana());
  EXPECT_EQ(get_enlace_hwnd(&enlace), a.hwnd_formulario());
  const uint64_t h1 = get_enlace_Panel(&enlace), h2 = get_enlace_Panel(&enlace);
  EXPECT_NE(h1, 0u);
  EXPECT_NE(h2, 0u);
  EXPECT_NE(h1, h2);  // a new handle on every call
  subformhost_libera_handle(h1);
  subformhost_libera_handle(h2);

  IEnlace* tabla[] = {&enlace, nullptr};
  Subordinada::Opciones ob;
  ob.parent = d.hwnd();
  ob.thread_id = 2;
  ob.x = 480;
  ob.con_linea = true;
  ob.linea = u"--enlace primera";
  ob.enlaces = tabla;
  Subordinada b(ob);
  ASSERT_TRUE(b.creada(d));
  ASSERT_TRUE(d.espera([&] { return !d.de(arnes::AVISO_ENLACE, 2).empty(); }));
  EXPECT_EQ(d.de(arnes::AVISO_ENLACE, 2).at(0).lParam, 1 | 2 | 4 | 8);
}

}  // namespace
