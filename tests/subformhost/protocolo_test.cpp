// The owner protocol between the form and an owner window of our platform
// layer, across threads: the notices in their order, the owner's messages
// reaching the form (and only the right ones reaching the base form), the
// close state table with its text, MessageLoop returning and the window
// leaving the screen.
#include <gtest/gtest.h>

#include <string>

#include "arnes.h"
#include "pantalla_prueba.h"

using arnes::AVISO_CIERRE;
using arnes::AVISO_IDIOMA;
using arnes::AVISO_MENSAJE;
using arnes::AVISO_SETUP;
using arnes::Duenno;
using arnes::Subordinada;

namespace {

constexpr int kId = 77;

Subordinada::Opciones opciones(Duenno& d, const char16_t* linea) {
  Subordinada::Opciones o;
  o.parent = d.hwnd();
  o.thread_id = kId;
  o.con_linea = linea != nullptr;
  if (linea) o.linea = linea;
  return o;
}

// Every notice carries the owner record's ThreadId.
void todos_con_id(const Duenno& d, int id) {
  for (const arnes::Aviso& a : d.avisos()) EXPECT_EQ(a.wParam, WPARAM(id)) << std::hex << a.mensaje;
}

// The handle exists before the panel: the owner hears of the size (and of the
// module's set-up) before CreateVentana has returned.
TEST(Protocolo, NoticesBeforeCreateVentanaReturns) {
  Duenno d;
  Subordinada s(opciones(d, u"--titulo primero"));
  ASSERT_TRUE(s.creada(d));
  ASSERT_TRUE(d.espera([&] { return d.llego(AVISO_SETUP); }));
  const int setup = d.busca(AVISO_SETUP);
  const int tamano = d.busca(SFH_TAMANO);
  ASSERT_GE(tamano, 0);
  EXPECT_LT(setup, d.busca(SFH_TAMANO, size_t(setup)) < 0 ? 1 << 30 : d.busca(SFH_TAMANO, size_t(setup)))
      << "the client size is set after Setup, so a size notice follows it";
  EXPECT_EQ(d.avisos()[size_t(tamano)].lParam, 0);
  EXPECT_FALSE(d.avisos()[size_t(tamano)].enviado);
  EXPECT_EQ(d.avisos()[size_t(setup)].lParam, 2);  // "--titulo", "primero"
  todos_con_id(d, kId);
}

// The close state table: 1 refuses (0x552, still open), 2 waits for the owner
// (0x555 with its text; a second request does nothing), 0x452 closes.
TEST(Protocolo, CloseStateTable) {
  Duenno d;
  Subordinada s(opciones(d, u"--cierre 1,2,0 --motivo \"Hay cambios sin guardar\""));
  ASSERT_TRUE(s.creada(d));
  const HWND f = s.hwnd_formulario();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(d.espera([&] { return d.llego(AVISO_SETUP); }));

  d.olvida();
  ASSERT_TRUE(PostMessageA(f, SFH_PIDE_CIERRE, 0, 0));
  ASSERT_TRUE(d.espera([&] { return d.llego(SFH_CIERRE_RECHAZADO); }));
  EXPECT_EQ(d.de(AVISO_CIERRE).at(0).lParam, 1);
  EXPECT_EQ(d.de(SFH_CIERRE_RECHAZADO).at(0).lParam, 1);
  EXPECT_TRUE(arnes::geometria(f).visible);

  d.olvida();
  ASSERT_TRUE(PostMessageA(f, SFH_PIDE_CIERRE, 0, 0));
  ASSERT_TRUE(d.espera([&] { return d.llego(SFH_DECIDE_DUENNO); }));
  const arnes::Aviso decide = d.de(SFH_DECIDE_DUENNO).at(0);
  EXPECT_NE(decide.lParam, 0);
  EXPECT_EQ(decide.texto, u"Hay cambios sin guardar");
  EXPECT_FALSE(d.llego(SFH_CIERRE_RECHAZADO));

  // While the owner has not answered, a second request is not even put to the
  // panel: the next thing the owner hears is what follows it.
  d.olvida();
  ASSERT_TRUE(PostMessageA(f, SFH_PIDE_CIERRE, 0, 0));
  ASSERT_TRUE(PostMessageA(f, 0xC000, 0, 0));
  ASSERT_TRUE(d.espera([&] { return d.llego(AVISO_MENSAJE, 0xC000); }));
  EXPECT_FALSE(d.llego(AVISO_CIERRE));
  EXPECT_FALSE(d.llego(SFH_DECIDE_DUENNO));

  // 0x452 frees the text and ends the loop; the closed form is disposed on its
  // thread, so its window is gone and get_hwnd does not make a new one.
  d.olvida();
  ASSERT_TRUE(PostMessageA(f, SFH_CIERRA, 0, 0));
  ASSERT_TRUE(s.terminada(d));
  EXPECT_FALSE(d.llego(AVISO_CIERRE));
  EXPECT_TRUE(arnes::desaparece(f));
  EXPECT_EQ(s.ventana()->get_hwnd(), nullptr);
  EXPECT_EQ(s.ventana()->get_hwnd(), nullptr);
  todos_con_id(d, kId);
}

// A panel that agrees ends the loop at the first request; 0x452 without a
// status text only ends it. Neither sends a refusal or a question.
TEST(Protocolo, CloseEndsTheLoop) {
  for (UINT mensaje : {UINT(SFH_PIDE_CIERRE), UINT(SFH_CIERRA)}) {
    SCOPED_TRACE(mensaje);
    Duenno d;
    Subordinada s(opciones(d, u"--cierre 0"));
    ASSERT_TRUE(s.creada(d));
    const HWND f = s.hwnd_formulario();
    ASSERT_TRUE(d.espera([&] { return arnes::geometria(f).visible; }));
    ASSERT_TRUE(PostMessageA(f, mensaje, 0, 0));
    ASSERT_TRUE(s.terminada(d));
    EXPECT_FALSE(d.llego(SFH_CIERRE_RECHAZADO));
    EXPECT_FALSE(d.llego(SFH_DECIDE_DUENNO));
    EXPECT_EQ(d.de(AVISO_CIERRE).size(), mensaje == SFH_PIDE_CIERRE ? 1u : 0u);
    EXPECT_TRUE(arnes::desaparece(f));
  }
}

// 0x453: the low byte of wParam is the language; a value no language has is
// ignored. The sample panel reports every change (0x602), in order.
TEST(Protocolo, Language) {
  Duenno d;
  Subordinada s(opciones(d, nullptr));
  ASSERT_TRUE(s.creada(d));
  const HWND f = s.hwnd_formulario();
  ASSERT_TRUE(d.espera([&] { return d.llego(AVISO_SETUP); }));
  EXPECT_EQ(d.de(AVISO_SETUP).at(0).lParam, 0);  // no command line: an empty argument list
  for (WPARAM w : {WPARAM(0x101), WPARAM(0x103), WPARAM(0xFF), WPARAM(0x02), WPARAM(0x300), WPARAM(0x01)})
    ASSERT_TRUE(PostMessageA(f, SFH_IDIOMA, w, 0));
  ASSERT_TRUE(d.espera([&] { return d.de(AVISO_IDIOMA).size() >= 4; }));
  d.bombea(200);
  std::vector<LPARAM> idiomas;
  for (const arnes::Aviso& a : d.de(AVISO_IDIOMA)) idiomas.push_back(a.lParam);
  EXPECT_EQ(idiomas, (std::vector<LPARAM>{1, 2, 0, 1}));
}

// Messages from 0x450 to 0x1FFF are the protocol's: they go to the form's
// handler alone, and the base form never sees them (not even 0x460, which the
// handler ignores). From 0x2000 on they are the toolkit's and registered
// messages, which the base form must see.
TEST(Protocolo, WhichMessagesReachTheBaseForm) {
  Duenno d;
  Subordinada s(opciones(d, u"--cierre 1"));
  ASSERT_TRUE(s.creada(d));
  const HWND f = s.hwnd_formulario();
  ASSERT_TRUE(d.espera([&] { return d.llego(AVISO_SETUP); }));
  d.olvida();
  for (UINT m : {0x450u, 0x460u, 0x1FFFu, 0x2000u, 0xC000u, 0xC123u, 0x451u})
    ASSERT_TRUE(PostMessageA(f, m, 0, 0));
  ASSERT_TRUE(d.espera([&] { return d.llego(SFH_CIERRE_RECHAZADO); }));
  std::vector<LPARAM> vistos;
  for (const arnes::Aviso& a : d.de(AVISO_MENSAJE)) vistos.push_back(a.lParam);
  EXPECT_EQ(vistos, (std::vector<LPARAM>{0x2000, 0xC000, 0xC123}));
  // Sent, a message reaches the form the same way, and the send does not wait for it.
  d.olvida();
  EXPECT_EQ(SendMessageA(f, 0xC001, 0, 0), 0);
  ASSERT_TRUE(d.espera([&] { return d.llego(AVISO_MENSAJE, 0xC001); }));
}

// A mouse-up on the frame is sent to the owner, and the form waits for it;
// an owner that sends to the form while handling it (a close request here)
// must block neither thread.
TEST(Protocolo, OwnerSendsWhileTheFormSends) {
  Duenno d;
  Subordinada s(opciones(d, u"--cierre 1"));
  ASSERT_TRUE(s.creada(d));
  const HWND f = s.hwnd_formulario();
  ASSERT_TRUE(d.espera([&] { return arnes::geometria(f).visible; }));
  const arnes::Geometria g = arnes::geometria(f);
  d.olvida();
  // A click on the caption; a window manager that is still placing the
  // window may take the first one, so it is repeated until the form answers.
  auto enviado = [&] {
    for (const arnes::Aviso& a : d.avisos())
      if (a.mensaje == SFH_TAMANO && a.enviado) return true;
    return false;
  };
  d.al_recibir = [&](const arnes::Aviso& a) {
    if (a.mensaje == SFH_TAMANO && a.enviado) SendMessageA(f, SFH_PIDE_CIERRE, 0, 0);
  };
  const std::string titulo = std::to_string(g.x + 40) + " " + std::to_string(g.y + 8);
  for (int intento = 0; intento < 5 && !enviado(); ++intento) {
    pantalla_prueba::ejecuta("xdotool mousemove " + titulo);
    d.bombea(150);
    pantalla_prueba::ejecuta("xdotool click 1");
    d.espera(enviado, 2000);
  }
  ASSERT_TRUE(enviado());
  ASSERT_TRUE(d.espera([&] { return d.llego(SFH_CIERRE_RECHAZADO); }));
  todos_con_id(d, kId);
}

// A form without an owner window posts nothing: no thread message piles up in
// the form thread's queue, and the form still works.
TEST(Protocolo, NoNoticeWithoutOwner) {
  Duenno d;
  // The panel reports, when asked to close, what waits unread in its thread's
  // queue of our layer, where notices to no window would have gone.
  const std::u16string linea =
      u"--cierre 0 --testigo " + arnes::u16(std::to_string(reinterpret_cast<uintptr_t>(d.hwnd())));
  Subordinada::Opciones o = opciones(d, linea.c_str());
  o.parent = nullptr;
  Subordinada s(o);
  ASSERT_TRUE(s.creada(d));
  const HWND f = s.hwnd_formulario();
  ASSERT_NE(f, nullptr);
  d.bombea(300);
  EXPECT_TRUE(d.avisos().empty());
  // The host still reaches it, and closing it says nothing to anyone.
  ASSERT_TRUE(PostMessageA(f, SFH_PIDE_CIERRE, 0, 0));
  ASSERT_TRUE(s.terminada(d));
  ASSERT_TRUE(d.espera([&] { return d.llego(arnes::AVISO_COLA); }));
  EXPECT_EQ(d.avisos().size(), 1u);  // the witness's report only
  EXPECT_EQ(d.de(arnes::AVISO_COLA).at(0).lParam, 0);
  EXPECT_EQ(s.mensajes_del_hilo(), 0);
}

}  // namespace
