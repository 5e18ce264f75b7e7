// Tests of the signal-safe Esc notice: from a real signal handler, queued
// behind earlier posts, waking a blocked GetMessageA, collapsing repeats.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "bv_ventanas.h"
#include "registro_llamadas.h"

namespace {

using V = std::vector<UINT>;

// Global because a signal handler receives only the signal number. It has to be set before the
// handler is installed and stay valid until the old handler is back.
BVAvisoEscape* g_aviso = nullptr;
extern "C" void manejador(int) { bv_aviso_escape_envia(g_aviso); }

void espera_escape(const MSG& m) {
  EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
  EXPECT_EQ(m.wParam, WPARAM(VK_ESCAPE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.lParam, LPARAM(0x00010001));
}

TEST(AvisoEscape, DesdeUnaSenal) {
  g_aviso = bv_aviso_escape_crea(GetCurrentThreadId());
  ASSERT_NE(g_aviso, nullptr);
  struct sigaction accion = {}, anterior = {};
  accion.sa_handler = manejador;
  sigemptyset(&accion.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &accion, &anterior), 0);
  PostMessageA(nullptr, WM_USER, 0, 0);
  raise(SIGUSR1);
  // raise returns only after the handler has run on this thread, so both notices are sent before
  // the first peek.
  raise(SIGUSR1);  // repeats before the thread looks collapse into one key-down
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER)) << "the key-down queues behind earlier posts";
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  espera_escape(m);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // The old handler goes back first, so that a late signal cannot reach a destroyed notice.
  sigaction(SIGUSR1, &anterior, nullptr);
  bv_aviso_escape_destruye(g_aviso);
  g_aviso = nullptr;
}

TEST(AvisoEscape, DespiertaAGetMessage) {
  BVAvisoEscape* aviso = bv_aviso_escape_crea(GetCurrentThreadId());
  ASSERT_NE(aviso, nullptr);
  // The notice may arrive before GetMessageA starts to wait or during the wait; either way the
  // call must return it.
  std::thread t([&] { bv_aviso_escape_envia(aviso); });
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  espera_escape(m);
  // The thread uses the notice, so it must finish before the notice is destroyed.
  t.join();
  bv_aviso_escape_destruye(aviso);
}

TEST(AvisoEscape, ArgumentosNulosYHiloDesconocido) {
  bv_aviso_escape_envia(nullptr);
  bv_aviso_escape_destruye(nullptr);
  EXPECT_EQ(bv_aviso_escape_crea(0), nullptr);
  // A thread id that matches no thread gives a null notice, just like id 0.
  EXPECT_EQ(bv_aviso_escape_crea(0x7FFFFFFF), nullptr);
}

// A notice aimed at another thread reaches that thread's queue only.
TEST(AvisoEscape, ColaDeOtroHilo) {
  std::atomic<DWORD> id{0};
  std::atomic<bool> listo{false};
  std::thread t([&] {
    id = GetCurrentThreadId();
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
    espera_escape(m);
    listo = true;
  });
  while (id.load() == 0) std::this_thread::yield();
  BVAvisoEscape* aviso = bv_aviso_escape_crea(id);
  ASSERT_NE(aviso, nullptr);
  bv_aviso_escape_envia(aviso);
  t.join();
  // An ASSERT inside the thread leaves only its lambda, so this flag is what shows that the thread
  // got to its end.
  EXPECT_TRUE(listo);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  bv_aviso_escape_destruye(aviso);
}

}  // namespace
