// Tests of the timers: WM_TIMER after the posted messages and the quit
// request, callbacks through DispatchMessageA, thread timers, KillTimer and
// window destruction, and that a forged WM_TIMER never calls an address.
// No test measures time: GetMessageA simply waits for the timer.
#include <gtest/gtest.h>

#include <thread>

#include "bv_ventanas.h"
#include "registro_llamadas.h"

namespace {

using V = std::vector<UINT>;

struct LlamadaTemporizador {
  HWND hwnd;
  UINT mensaje;
  UINT_PTR id;
};
std::vector<LlamadaTemporizador> g_llamadas;
void al_vencer(HWND hwnd, UINT mensaje, UINT_PTR id, DWORD) { g_llamadas.push_back({hwnd, mensaje, id}); }

TEST(Temporizadores, VieneDespuesDeLoPublicadoYSeRearma) {
  prueba::Registro r;
  HWND w = bv_crea_ventana(prueba::procedimiento_registro, &r);
  ASSERT_EQ(SetTimer(w, 5, 0, nullptr), UINT_PTR(5));  // 0 ms is raised to the minimum
  PostMessageA(w, WM_USER, 0, 0);
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, UINT(WM_USER));
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.wParam, UINT_PTR(5));
  EXPECT_EQ(m.lParam, 0);
  DispatchMessageA(&m);
  EXPECT_EQ(r.mensajes(), (V{WM_CREATE, WM_TIMER}));
  // Due again one period later; PM_NOREMOVE leaves a due timer due.
  ASSERT_EQ(GetMessageA(&m, w, WM_TIMER, WM_TIMER), 1);
  EXPECT_EQ(m.wParam, UINT_PTR(5));
  EXPECT_EQ(SetTimer(w, 5, 10, nullptr), UINT_PTR(5));
  while (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) std::this_thread::yield();
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  // A timer a minute away is not due now.
  SetTimer(w, 5, 60000, nullptr);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(KillTimer(w, 5));
  EXPECT_FALSE(KillTimer(w, 5));
  bv_destruye_ventana(w);
}

TEST(Temporizadores, QuitAntesQueElTemporizador) {
  prueba::Registro r;
  HWND w = bv_crea_ventana(prueba::procedimiento_registro, &r);
  SetTimer(w, 1, 10, nullptr);
  MSG m;
  // Wait until the timer is due, without taking it.
  while (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) std::this_thread::yield();
  ASSERT_EQ(m.message, UINT(WM_TIMER));
  PostQuitMessage(3);
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), 0) << "the quit request comes before a due timer";
  EXPECT_EQ(m.wParam, WPARAM(3));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  bv_destruye_ventana(w);
  EXPECT_FALSE(KillTimer(w, 1)) << "destroying the window stopped its timer";
}

TEST(Temporizadores, FuncionYTemporizadorDeHilo) {
  g_llamadas.clear();
  prueba::Registro r;
  HWND w = bv_crea_ventana(prueba::procedimiento_registro, &r);
  EXPECT_EQ(SetTimer(w, 0, 10, al_vencer), UINT_PTR(1)) << "id 0 of a window reports 1";
  const UINT_PTR de_hilo = SetTimer(nullptr, 99, 10, al_vencer);
  EXPECT_NE(de_hilo, UINT_PTR(0));
  MSG m;
  bool ventana = false, hilo = false;
  while (!(ventana && hilo)) {
    ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
    ASSERT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&al_vencer));
    EXPECT_EQ(DispatchMessageA(&m), 0);
    (m.hwnd == w ? ventana : hilo) = true;
    if (m.hwnd == w) KillTimer(w, 0);
    if (m.hwnd == nullptr) {
      EXPECT_EQ(m.wParam, de_hilo);
      KillTimer(nullptr, de_hilo);
    }
  }
  ASSERT_EQ(g_llamadas.size(), 2u);
  for (const auto& c : g_llamadas) EXPECT_EQ(c.mensaje, UINT(WM_TIMER));
  EXPECT_EQ(r.mensajes(), (V{WM_CREATE})) << "a callback replaces the procedure";
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  bv_destruye_ventana(w);
}

// Regression guard: a posted WM_TIMER carrying an address that no timer holds
// must not be called; it reaches the window procedure as a plain message.
TEST(Temporizadores, WmTimerFalsificadoNoLlamaLaDireccion) {
  g_llamadas.clear();
  prueba::Registro r;
  HWND w = bv_crea_ventana(prueba::procedimiento_registro, &r);
  PostMessageA(w, WM_TIMER, 7, reinterpret_cast<LPARAM>(&al_vencer));
  PostMessageA(nullptr, WM_TIMER, 7, reinterpret_cast<LPARAM>(&al_vencer));
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_TRUE(g_llamadas.empty());
  EXPECT_EQ(r.mensajes(), (V{WM_CREATE, WM_TIMER}));
  bv_destruye_ventana(w);
}

TEST(Temporizadores, SoloEnVentanasPropias) {
  prueba::Registro r;
  HWND w = bv_crea_ventana(prueba::procedimiento_registro, &r);
  UINT_PTR desde_otro = 1;
  std::thread t([&] { desde_otro = SetTimer(w, 1, 10, nullptr); });
  t.join();
  EXPECT_EQ(desde_otro, UINT_PTR(0));
  bv_destruye_ventana(w);
  EXPECT_EQ(SetTimer(w, 1, 10, nullptr), UINT_PTR(0)) << "a destroyed window";
}

}  // namespace
