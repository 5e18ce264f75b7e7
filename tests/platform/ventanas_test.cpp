// Tests of the window calls: WM_CREATE with the user pointer (and refusal),
// WM_DESTROY, DefWindowProcA's WM_CLOSE, stale handles, destroy from another thread.
#include <gtest/gtest.h>

#include <thread>

#include "bv_ventanas.h"
#include "registro_llamadas.h"

namespace {

using V = std::vector<UINT>;

// The recorder r is the windows' user pointer and the target of their procedure, so it must
// outlive both windows created here.
TEST(Ventanas, CicloDeVida) {
  prueba::Registro r;
  EXPECT_EQ(bv_crea_ventana(nullptr, &r), nullptr);
  HWND w = bv_crea_ventana(prueba::procedimiento_registro, &r);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(bv_datos_ventana(w), &r);
  ASSERT_EQ(r.llamadas.size(), 1u);
  EXPECT_EQ(r.llamadas[0].mensaje, UINT(WM_CREATE));
  EXPECT_EQ(r.llamadas[0].lParam, reinterpret_cast<LPARAM>(&r));

  // Posted rather than sent, so it stays in this thread's queue while the window goes. The list
  // below holds no WM_USER, which shows that the destruction does not deliver pending messages.
  PostMessageA(w, WM_USER, 0, 0);
  EXPECT_TRUE(bv_destruye_ventana(w));
  EXPECT_EQ(r.mensajes(), (V{WM_CREATE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(bv_datos_ventana(w), nullptr);
  EXPECT_FALSE(bv_destruye_ventana(w));
  // The message posted before the destruction is still taken, and dispatched to nobody.
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessageA(&m), 0);
  EXPECT_EQ(r.mensajes(), (V{WM_CREATE, WM_DESTROY}));

  HWND otra = bv_crea_ventana(prueba::procedimiento_registro, &r);
  EXPECT_NE(otra, w) << "handles are not reused";
  bv_destruye_ventana(otra);
}

// Minus one in answer to WM_CREATE makes bv_crea_ventana give null instead of a handle.
LRESULT rechaza(HWND, UINT mensaje, WPARAM, LPARAM) { return mensaje == WM_CREATE ? -1 : 0; }

TEST(Ventanas, WmCreateMenosUnoRechaza) { EXPECT_EQ(bv_crea_ventana(rechaza, nullptr), nullptr); }

// Records first, then destroys the window again from inside its own WM_DESTROY. A nested
// destruction that was not ignored would show as a second WM_DESTROY in the recorded list.
LRESULT por_defecto(HWND hwnd, UINT mensaje, WPARAM w, LPARAM l) {
  prueba::procedimiento_registro(hwnd, mensaje, w, l);
  if (mensaje == WM_DESTROY) bv_destruye_ventana(hwnd);  // must not recurse
  return DefWindowProcA(hwnd, mensaje, w, l);
}

TEST(Ventanas, CierrePorDefectoDestruye) {
  prueba::Registro r;
  HWND w = bv_crea_ventana(por_defecto, &r);
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
  EXPECT_TRUE(IsWindow(w));
  // DefWindowProcA destroys the window before SendMessageA returns, so IsWindow can be checked at
  // once and the test needs no destroy call.
  SendMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(r.mensajes(), (V{WM_CREATE, WM_USER, WM_CLOSE, WM_DESTROY}));
}

TEST(Ventanas, SoloElDuenoDestruye) {
  prueba::Registro r;
  HWND w = bv_crea_ventana(prueba::procedimiento_registro, &r);
  // Starts as TRUE, so the check passes only if the other thread really stored a FALSE.
  BOOL desde_otro = TRUE;
  std::thread t([&] { desde_otro = bv_destruye_ventana(w); });
  t.join();
  EXPECT_FALSE(desde_otro);
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(bv_destruye_ventana(w));
}

TEST(Ventanas, IdsDeHilo) {
  const DWORD principal = GetCurrentThreadId();
  EXPECT_NE(principal, 0u);
  EXPECT_EQ(GetCurrentThreadId(), principal);
  DWORD otro = 0;
  std::thread t([&] { otro = GetCurrentThreadId(); });
  // The join makes otro readable here and also ends the thread, which the post to its id below
  // depends on.
  t.join();
  EXPECT_NE(otro, 0u);
  EXPECT_NE(otro, principal);
  EXPECT_FALSE(PostThreadMessageA(otro, WM_USER, 0, 0)) << "an ended thread has no queue";
  EXPECT_FALSE(PostThreadMessageA(0, WM_USER, 0, 0));
}

}  // namespace
