// Foreign windows: a handle of another toolkit that PostMessageA and
// SendMessageA reach through its deliverer, and the end of a registration
// while a delivery runs on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bv_ventanas.h"
#include "bv_ventanas_ajenas.h"

namespace {

struct Entrega {
  HWND hwnd;
  UINT mensaje;
  WPARAM w;
  LPARAM l;
};

struct Buzon {
  std::vector<Entrega> recibidas;
  BOOL respuesta = TRUE;
};

BOOL al_buzon(HWND h, UINT m, WPARAM w, LPARAM l, void* datos) {
  auto* b = static_cast<Buzon*>(datos);
  b->recibidas.push_back({h, m, w, l});
  return b->respuesta;
}

const HWND kAjena = reinterpret_cast<HWND>(uintptr_t(0x4000A7));

LRESULT proc_nula(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

void vacia_cola() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(VentanasAjenas, PostAndSendReachTheDeliverer) {
  vacia_cola();
  Buzon b;
  ASSERT_TRUE(bv_registra_ventana_ajena(kAjena, al_buzon, &b));
  EXPECT_TRUE(PostMessageA(kAjena, 0x451, 7, -3));
  b.respuesta = FALSE;
  EXPECT_FALSE(PostMessageA(kAjena, 0x452, 8, 4));  // the deliverer's answer
  EXPECT_EQ(SendMessageA(kAjena, 0x453, 0x101, 0), 0);  // delivered as a post, no wait
  ASSERT_EQ(b.recibidas.size(), 3u);
  EXPECT_EQ(b.recibidas[0].hwnd, kAjena);
  EXPECT_EQ(b.recibidas[0].mensaje, 0x451u);
  EXPECT_EQ(b.recibidas[0].w, WPARAM(7));
  EXPECT_EQ(b.recibidas[0].l, LPARAM(-3));
  EXPECT_EQ(b.recibidas[2].mensaje, 0x453u);
  // Nothing went to this thread's own queue.
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

  // A new registration replaces the deliverer; after the end, the handle is
  // unknown to the layer again.
  Buzon otro;
  ASSERT_TRUE(bv_registra_ventana_ajena(kAjena, al_buzon, &otro));
  EXPECT_TRUE(PostMessageA(kAjena, 0x460, 0, 0));
  EXPECT_EQ(b.recibidas.size(), 3u);
  EXPECT_EQ(otro.recibidas.size(), 1u);
  bv_quita_ventana_ajena(kAjena);
  EXPECT_FALSE(PostMessageA(kAjena, 0x460, 0, 0));
  EXPECT_EQ(otro.recibidas.size(), 1u);
  bv_quita_ventana_ajena(kAjena);  // unknown: nothing
}

TEST(VentanasAjenas, RefusedRegistrations) {
  Buzon b;
  EXPECT_FALSE(bv_registra_ventana_ajena(nullptr, al_buzon, &b));
  EXPECT_FALSE(bv_registra_ventana_ajena(kAjena, nullptr, &b));
  const HWND propia = bv_crea_ventana(proc_nula, nullptr);
  ASSERT_NE(propia, nullptr);
  EXPECT_FALSE(bv_registra_ventana_ajena(propia, al_buzon, &b));  // one of the layer's live windows
  EXPECT_TRUE(PostMessageA(propia, WM_USER, 0, 0));
  EXPECT_TRUE(b.recibidas.empty());
  bv_destruye_ventana(propia);
  vacia_cola();
}

// The end of a registration waits for a delivery in progress on another
// thread, so the deliverer's data may be released right after it.
TEST(VentanasAjenas, EndWaitsForADeliveryInProgress) {
  struct Lento {
    std::atomic<bool> dentro{false}, fuera{false};
  } lento;
  auto entrega = [](HWND, UINT, WPARAM, LPARAM, void* d) -> BOOL {
    auto* l = static_cast<Lento*>(d);
    l->dentro = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    l->fuera = true;
    return TRUE;
  };
  ASSERT_TRUE(bv_registra_ventana_ajena(kAjena, entrega, &lento));
  std::thread emisor([] { PostMessageA(kAjena, 0x451, 0, 0); });
  while (!lento.dentro) std::this_thread::yield();
  bv_quita_ventana_ajena(kAjena);
  EXPECT_TRUE(lento.fuera);
  emisor.join();
}

}  // namespace
