// Tests of the per-thread queue: order of posted and thread messages, PM_REMOVE
// against PM_NOREMOVE, window and range filters, WM_QUIT after the earlier
// posts, and TranslateMessage's WM_CHAR.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bv_ventanas.h"
#include "registro_llamadas.h"

namespace {

using prueba::vacia_cola;
using V = std::vector<UINT>;

// Window and thread messages share one arrival order: posts alternate between both kinds and must
// come out exactly as they went in.
TEST(ColaMensajes, OrdenDeLlegada) {
  prueba::Registro r;
  HWND w = bv_crea_ventana(prueba::procedimiento_registro, &r);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(PostMessageA(w, WM_USER + 1, 10, 20));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 0, 0));
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 3, 0, 0));  // NULL window: a thread message
  ASSERT_TRUE(PostMessageA(w, WM_USER + 4, 0, 0));
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.message, UINT(WM_USER + 1));
  EXPECT_EQ(m.wParam, WPARAM(10));
  EXPECT_EQ(m.lParam, LPARAM(20));
  EXPECT_EQ(vacia_cola(), (V{WM_USER + 2, WM_USER + 3, WM_USER + 4}));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // The procedure has seen only the message from creating the window. Taking a message from the
  // queue does not call it either; that would need a dispatch.
  EXPECT_TRUE(r.mensajes() == V{WM_CREATE}) << "posting must not call the procedure";
  bv_destruye_ventana(w);
}

// Repeated peeks without removal must keep returning the first message, not step through the
// queue.
TEST(ColaMensajes, NoRemoveDejaElMensaje) {
  PostMessageA(nullptr, WM_USER, 1, 0);
  PostMessageA(nullptr, WM_USER, 2, 0);
  MSG m;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, WPARAM(1));
  }
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, WPARAM(1));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, WPARAM(2));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  // A null MSG pointer gives FALSE rather than a crash.
  EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
}

TEST(ColaMensajes, Filtros) {
  prueba::Registro ra, rb;
  HWND a = bv_crea_ventana(prueba::procedimiento_registro, &ra);
  HWND b = bv_crea_ventana(prueba::procedimiento_registro, &rb);
  struct Caso {
    const char* nombre;
    HWND filtro;
    // Both ends belong to the range, so 0x100 to 0x100 selects one code. Zero for both means no
    // range at all.
    UINT minimo, maximo;
    // Window and range must both match. For window a with 0x402 to 0x404, the range drops 0x401
    // and 0x100, and the window drops 0x402 (sent to b) and 0x403 (a thread message), which leaves
    // 0x404.
    V tomados;  // codes taken, in order, with PM_REMOVE
    V restantes;
  } casos[] = {
      {"todo", nullptr, 0, 0, {0x401, 0x402, 0x403, 0x404, 0x100}, {}},
      {"ventana a", a, 0, 0, {0x401, 0x404}, {0x402, 0x403, 0x100}},
      {"ventana b", b, 0, 0, {0x402}, {0x401, 0x403, 0x404, 0x100}},
      {"solo hilo", BV_SOLO_MENSAJES_HILO, 0, 0, {0x403, 0x100}, {0x401, 0x402, 0x404}},
      {"rango", nullptr, 0x402, 0x403, {0x402, 0x403}, {0x401, 0x404, 0x100}},
      {"rango de un codigo", nullptr, 0x100, 0x100, {0x100}, {0x401, 0x402, 0x403, 0x404}},
      {"ventana y rango", a, 0x402, 0x404, {0x404}, {0x401, 0x402, 0x403, 0x100}},
      {"rango vacio", nullptr, 0x500, 0x600, {}, {0x401, 0x402, 0x403, 0x404, 0x100}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    PostMessageA(a, 0x401, 0, 0);
    PostMessageA(b, 0x402, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), 0x403, 0, 0);
    PostMessageA(a, 0x404, 0, 0);
    PostMessageA(nullptr, 0x100, 0, 0);
    EXPECT_EQ(vacia_cola(c.filtro, c.minimo, c.maximo), c.tomados);
    // Checks that the filtered pass left the other messages in order, and empties the queue for
    // the next case.
    EXPECT_EQ(vacia_cola(), c.restantes);
  }
  bv_destruye_ventana(a);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, a, 0, 0, PM_REMOVE)) << "a destroyed window is not a filter";
  // GetMessageA reports the bad window with -1. Since 0 is its answer to WM_QUIT, a loop that only
  // tests for nonzero would not stop on this error.
  EXPECT_EQ(GetMessageA(&m, a, 0, 0), -1);
  bv_destruye_ventana(b);
}

// The quit request behaves as a state of the thread and not as a queued message: WM_QUIT appears
// once no posted message is left.
TEST(ColaMensajes, QuitDespuesDeLoPublicadoAntes) {
  PostMessageA(nullptr, WM_USER + 1, 0, 0);
  PostMessageA(nullptr, WM_USER + 2, 0, 0);
  PostQuitMessage(7);
  PostMessageA(nullptr, WM_USER + 3, 0, 0);
  // Posted after the quit request, WM_USER + 3 still comes before WM_QUIT.
  EXPECT_EQ(vacia_cola(), (V{WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_QUIT}));
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // PM_NOREMOVE leaves the quit request, and it passes any filter.
  PostQuitMessage(9);
  // The filter admits only WM_KEYDOWN, yet the pending quit request is returned.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, WPARAM(9));
  EXPECT_EQ(m.hwnd, nullptr);
  ASSERT_TRUE(PeekMessageA(&m, BV_SOLO_MENSAJES_HILO, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "PM_REMOVE takes the quit request";
}

// The loop must see both posts, including the one made after the quit request, before GetMessageA
// returns 0.
TEST(ColaMensajes, QuitEnOrdenYGetMessageDevuelveCero) {
  PostMessageA(nullptr, WM_USER + 1, 0, 0);
  PostQuitMessage(-3);
  PostMessageA(nullptr, WM_USER + 2, 0, 0);
  MSG m;
  std::vector<UINT> vistos;
  BOOL r;
  while ((r = GetMessageA(&m, nullptr, 0, 0)) > 0) vistos.push_back(m.message);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(vistos, (V{WM_USER + 1, WM_USER + 2}));
  // wParam is unsigned, so the negative exit code has to be converted back through a signed type
  // of the same width before it is narrowed to int.
  EXPECT_EQ(static_cast<int>(static_cast<intptr_t>(m.wParam)), -3);
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

// Letters come out in lower case, since no Shift key is down. Keys without a character, such as
// Shift or F1, must give FALSE and post nothing.
TEST(ColaMensajes, TranslateMessagePublicaCaracter) {
  struct Caso {
    WPARAM tecla;
    WPARAM caracter;  // 0: no WM_CHAR
  } casos[] = {{'A', 'a'}, {'Z', 'z'}, {'7', '7'}, {VK_SPACE, ' '}, {VK_RETURN, '\r'},
               {VK_ESCAPE, 0x1B}, {VK_SHIFT, 0}, {VK_CONTROL, 0}, {0x70 /* F1 */, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << "tecla " << c.tecla);
    PostMessageA(nullptr, WM_KEYDOWN, c.tecla, 1);
    // A marker queued behind the key-down. The character is created later but has to be read
    // before it.
    PostMessageA(nullptr, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TranslateMessage(&m), c.caracter ? TRUE : FALSE);
    if (c.caracter) {
      ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
      EXPECT_EQ(m.message, UINT(WM_CHAR)) << "the character comes before later messages";
      EXPECT_EQ(m.wParam, c.caracter);
    }
    // Only the marker may be left, which also proves that keys without a character posted none.
    EXPECT_EQ(vacia_cola(), (V{WM_USER}));
  }
  // The same key value in a message other than a key-down must not be translated.
  MSG otro{nullptr, WM_USER, 'A', 0, 0, {0, 0}};
  EXPECT_FALSE(TranslateMessage(&otro));
  EXPECT_FALSE(TranslateMessage(nullptr));
}

}  // namespace

namespace {

// Random posts and filtered peeks against a plain model of the queue: the
// first message (in posting order) that passes the filter is the one taken.
TEST(ColaMensajes, FiltrosFrenteAUnModelo) {
  prueba::Registro ra, rb;
  const HWND ventanas[3] = {bv_crea_ventana(prueba::procedimiento_registro, &ra),
                            bv_crea_ventana(prueba::procedimiento_registro, &rb), nullptr};
  const HWND filtros[4] = {nullptr, ventanas[0], ventanas[1], BV_SOLO_MENSAJES_HILO};
  const UINT codigos[4] = {WM_KEYDOWN, WM_CHAR, WM_USER, WM_USER + 1};
  std::vector<MSG> modelo;
  std::mt19937 rng(3);
  // Each post gets a new number, so comparing wParam shows exactly which message was taken, even
  // among posts with the same window and code.
  WPARAM serie = 0;
  for (int paso = 0; paso < 2000; ++paso) {
    if (rng() % 2) {
      const HWND h = ventanas[rng() % 3];
      const UINT c = codigos[rng() % 4];
      ASSERT_TRUE(PostMessageA(h, c, ++serie, 0));
      modelo.push_back(MSG{h, c, serie, 0, 0, {0, 0}});
      continue;
    }
    const HWND f = filtros[rng() % 4];
    UINT minimo = 0, maximo = 0;
    // The two limits are drawn independently, so the lower may exceed the upper. From WM_USER to
    // WM_KEYDOWN (0x400 to 0x100) nothing fits, and the queue must agree with the model that there
    // is no match.
    if (rng() % 2) {
      minimo = codigos[rng() % 4];
      maximo = codigos[rng() % 4];
    }
    const bool quita = rng() % 2;
    // The end iterator stands for no match. Nothing is added to the model before the erase below,
    // so the iterator stays valid until then.
    auto esperado = modelo.end();
    for (auto it = modelo.begin(); it != modelo.end(); ++it) {
      const bool ventana_ok = f == nullptr || (f == BV_SOLO_MENSAJES_HILO ? it->hwnd == nullptr : it->hwnd == f);
      const bool codigo_ok = (minimo == 0 && maximo == 0) || (it->message >= minimo && it->message <= maximo);
      if (ventana_ok && codigo_ok) {
        esperado = it;
        break;
      }
    }
    MSG m;
    const BOOL hay = PeekMessageA(&m, f, minimo, maximo, quita ? PM_REMOVE : PM_NOREMOVE);
    // Stops on a disagreement, which also protects the lines below from reading through the end
    // iterator.
    ASSERT_EQ(hay == TRUE, esperado != modelo.end()) << "paso " << paso;
    if (!hay) continue;
    ASSERT_EQ(m.wParam, esperado->wParam) << "paso " << paso;
    ASSERT_EQ(m.hwnd, esperado->hwnd);
    ASSERT_EQ(m.message, esperado->message);
    // A peek without removal leaves the message in the model too, so that later peeks expect it
    // again.
    if (quita) modelo.erase(esperado);
  }
  // What is left in the queue must match the model in number. It is drained before the windows are
  // destroyed, while their messages are still pending.
  EXPECT_EQ(vacia_cola().size(), modelo.size());
  bv_destruye_ventana(ventanas[0]);
  bv_destruye_ventana(ventanas[1]);
}

}  // namespace
