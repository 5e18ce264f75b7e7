// Tests of SendMessageA and DispatchMessageA: the procedure runs synchronously
// on the owner thread, also when the sender is another thread; two threads
// sending to each other do not deadlock; a dead owner gives 0.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bv_ventanas.h"
#include "registro_llamadas.h"

namespace {

TEST(EnvioMensajes, MismoHiloLlamaAlProcedimientoYDevuelveSuResultado) {
  prueba::Registro r;
  r.respuesta = 42;
  HWND w = bv_crea_ventana(prueba::procedimiento_registro, &r);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SendMessageA(w, WM_USER + 5, 3, 4), 42);
  ASSERT_EQ(r.llamadas.size(), 2u);
  EXPECT_EQ(r.llamadas[1].hwnd, w);
  EXPECT_EQ(r.llamadas[1].mensaje, UINT(WM_USER + 5));
  EXPECT_EQ(r.llamadas[1].wParam, WPARAM(3));
  EXPECT_EQ(r.llamadas[1].lParam, LPARAM(4));
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "a send is not queued";

  PostMessageA(w, WM_USER + 6, 0, 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessageA(&m), 42);
  EXPECT_EQ(r.llamadas.back().mensaje, UINT(WM_USER + 6));
  MSG hilo{nullptr, WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_EQ(DispatchMessageA(&hilo), 0);

  bv_destruye_ventana(w);
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
  EXPECT_EQ(SendMessageA(nullptr, WM_USER, 0, 0), 0);
}

TEST(EnvioMensajes, DesdeOtroHiloSeAtiendeEnElHiloDueno) {
  prueba::Registro r;
  r.respuesta = 7;
  HWND w = bv_crea_ventana(prueba::procedimiento_registro, &r);
  const DWORD principal = GetCurrentThreadId();
  std::atomic<LRESULT> resultado{-1};
  std::thread otro([&] {
    resultado = SendMessageA(w, WM_USER + 9, 11, 12);
    // Only after the send came back: tell the owner to stop its loop.
    PostThreadMessageA(principal, WM_USER + 1, 0, 0);
  });
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);  // the send is served while waiting
  EXPECT_EQ(m.message, UINT(WM_USER + 1));
  otro.join();
  EXPECT_EQ(resultado.load(), 7);
  ASSERT_EQ(r.llamadas.size(), 2u);
  EXPECT_EQ(r.llamadas[1].mensaje, UINT(WM_USER + 9));
  EXPECT_EQ(r.llamadas[1].hilo, principal) << "the procedure runs on its owner thread";
  bv_destruye_ventana(w);
}

// Two windows on two threads forwarding a message to each other: each thread
// waits in SendMessageA while the other sends back to it.
struct Reenvio {
  std::atomic<HWND> otra{nullptr};
};

LRESULT reenvia(HWND hwnd, UINT mensaje, WPARAM w, LPARAM l) {
  if (mensaje != WM_USER) return 0;
  auto* datos = static_cast<Reenvio*>(bv_datos_ventana(hwnd));
  return w == 0 ? 100 : SendMessageA(datos->otra.load(), WM_USER, w - 1, l) + 1;
}

TEST(EnvioMensajes, EnviosCruzadosSinBloqueo) {
  constexpr UINT kListo = WM_USER + 1, kTermina = WM_USER + 2;
  Reenvio datos_a, datos_b;
  HWND a = bv_crea_ventana(reenvia, &datos_a);
  datos_b.otra = a;
  const DWORD principal = GetCurrentThreadId();
  std::thread hilo_b([&] {
    HWND b = bv_crea_ventana(reenvia, &datos_b);
    datos_a.otra = b;
    PostThreadMessageA(principal, kListo, 0, 0);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0 && m.message != kTermina) DispatchMessageA(&m);
    bv_destruye_ventana(b);
  });
  MSG m;
  ASSERT_EQ(GetMessageA(&m, nullptr, 0, 0), 1);
  ASSERT_EQ(m.message, kListo);
  // b -> a -> b -> a -> b -> a: six procedures, five forwards each adding one.
  EXPECT_EQ(SendMessageA(datos_a.otra.load(), WM_USER, 5, 0), 105);
  PostMessageA(datos_a.otra.load(), kTermina, 0, 0);
  hilo_b.join();
  bv_destruye_ventana(a);
}

TEST(EnvioMensajes, DuenoTerminadoDevuelveCero) {
  HWND w = nullptr;
  prueba::Registro r;
  std::thread t([&] { w = bv_crea_ventana(prueba::procedimiento_registro, &r); });
  t.join();
  EXPECT_FALSE(IsWindow(w)) << "a thread's windows end with it";
  EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
}

}  // namespace
