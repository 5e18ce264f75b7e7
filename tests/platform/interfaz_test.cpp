// Tests of the windows with classes on a real display (a private Xvfb):
// classes, slots, parents, geometry, destruction, painting and DIB output,
// input driven with xdotool (mouse, wheel, keys, capture), the controls'
// Win32 behaviour (tree check boxes, combo, buttons), timers and cross-thread
// sends served while the thread waits in the display's loop, and cursors.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bv_controles.h"
#include "servidor_x.h"

namespace {

// Records are built as {hwnd, m, w, l}, so the order of these fields matters to the push in
// proc_registro.
struct Llamada {
  HWND hwnd;
  UINT m;
  WPARAM w;
  LPARAM l;
};
// Shared by the whole file and kept without a lock, because a window's procedure runs on the
// thread that owns the window, even for a send from another thread. Tests clear it just before the
// step they check, so that counts and back() refer to that step alone.
std::vector<Llamada> llamadas;
std::vector<UINT> estado_en_click;  // tree item state seen by the parent during NM_CLICK

// The call is recorded before it is handled, so the list keeps the order in which calls began,
// nested ones included. Notifications stop here with 0; the rest goes on to DefWindowProcW, which
// the wheel and painting tests depend on.
LRESULT proc_registro(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  llamadas.push_back({hwnd, m, w, l});
  if (m == WM_NOTIFY) {
    const auto* n = reinterpret_cast<const NMHDR*>(l);
    if (n->code == NM_CLICK) {
      // The tree is asked while it is still inside its notification, so the value saved is the
      // state at that very moment. Reading it after the click could not show which came first, the
      // notification or the toggle.
      HTREEITEM primero = reinterpret_cast<HTREEITEM>(SendMessageA(n->hwndFrom, TVM_GETNEXTITEM, TVGN_ROOT, 0));
      estado_en_click.push_back(UINT(SendMessageA(n->hwndFrom, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(primero),
                                                  TVIS_STATEIMAGEMASK)));
    }
    return 0;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

// The static local registers the class on the first call and hands back the same atom afterwards.
// SetUp calls this for each test, and a second registration of the name would fail.
ATOM clase_prueba() {
  static ATOM a = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc_registro;
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"PruebaInterfaz";
    return RegisterClassExW(&wc);
  }();
  return a;
}

// Filters the record by window and by an inclusive range of codes, keeping arrival order. With the
// default bounds, codes up to 0xFFFF pass.
std::vector<UINT> mensajes_de(HWND h, UINT desde = 0, UINT hasta = 0xFFFF) {
  std::vector<UINT> r;
  for (auto& c : llamadas)
    if (c.hwnd == h && c.m >= desde && c.m <= hasta) r.push_back(c.m);
  return r;
}

// Gives each test a fresh visible top-level window and an empty record. Children made with hija
// hang from that window and use the same recording procedure.
class Interfaz : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bv_inicia_interfaz());
    ASSERT_NE(clase_prueba(), 0);
    // Cleared before the window is created, so the record a test starts with already holds the
    // calls made while superior_ was being created and shown.
    llamadas.clear();
    superior_ = CreateWindowExW(0, u"PruebaInterfaz", u"prueba", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400,
                                300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(superior_, nullptr);
    prueba_x::bombea(300);
  }
  void TearDown() override {
    // The window may be gone already, or never have existed: GoogleTest runs TearDown even when an
    // ASSERT in SetUp failed, and superior_ is then still null.
    if (IsWindow(superior_)) DestroyWindow(superior_);
    prueba_x::bombea(50);
  }
  // For a WS_CHILD window the menu argument carries the control id, which GetDlgItem and GWL_ID
  // read back. The position is relative to the client area of superior_.
  HWND hija(int id, int x, int y, int w, int h) {
    return CreateWindowExW(0, MAKEINTATOM(clase_prueba()), nullptr, WS_CHILD | WS_VISIBLE, x, y, w, h, superior_,
                           reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
  }
  // Turns a client point of h into the "x y" text that xdotool's mousemove takes. It asks for the
  // position at the time of the call, so the window must already be where the test wants it.
  std::string pantalla_xdotool(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return std::to_string(p.x) + " " + std::to_string(p.y);
  }
  HWND superior_ = nullptr;
};

TEST_F(Interfaz, ClasesRanurasPadresYDestruccion) {
  EXPECT_EQ(RegisterClassExW(nullptr), 0);
  WNDCLASSEXW repetida{};
  repetida.lpfnWndProc = proc_registro;
  repetida.lpszClassName = u"PruebaInterfaz";
  EXPECT_EQ(RegisterClassExW(&repetida), 0) << "a name registers once";
  EXPECT_EQ(CreateWindowExW(0, u"NoExiste", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);

  HWND a = hija(7, 10, 20, 100, 50);
  ASSERT_NE(a, nullptr);
  // b is a child of a, not of superior_, so destroying a has to take b along. It has no
  // WS_VISIBLE, which must not matter for ids, parents or destruction.
  HWND b = CreateWindowExW(0, u"PruebaInterfaz", nullptr, WS_CHILD, 0, 0, 10, 10, a, reinterpret_cast<HMENU>(9),
                           nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetParent(a), superior_);
  EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(a, GWLP_HWNDPARENT)), superior_);
  EXPECT_EQ(GetWindowLongW(a, GWL_ID), 7);
  EXPECT_EQ(GetDlgItem(superior_, 7), a);
  EXPECT_EQ(GetDlgCtrlID(b), 9);
  EXPECT_EQ(GetParent(superior_), nullptr);
  // Slots: offsets 0 and 8 of cbWndExtra = 16; beyond it nothing is kept.
  EXPECT_EQ(SetWindowLongPtrW(a, 0, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(a, 0), 1234);
  SetWindowLongPtrW(a, 8, -5);
  EXPECT_EQ(GetWindowLongPtrW(a, 8), -5);
  // With 16 extra bytes the last 8-byte slot starts at 8, so 16 is the first offset outside. The
  // write reports 0 and the read that follows must not return the 1.
  EXPECT_EQ(SetWindowLongPtrW(a, 16, 1), 0);
  EXPECT_EQ(GetWindowLongPtrW(a, 16), 0);
  EXPECT_EQ(GetWindowLongPtrW(a, -1000), 0);
  char16_t nombre[32];
  // The returned length counts the 14 characters of the name without the terminating null.
  EXPECT_EQ(GetClassNameW(a, nombre, 32), 14);
  EXPECT_EQ(std::u16string(nombre), u"PruebaInterfaz");

  // The WM_CREATE record, then destruction: the window first, then its child; both handles die.
  ASSERT_FALSE(mensajes_de(a).empty());
  EXPECT_EQ(mensajes_de(a).front(), UINT(WM_CREATE));
  // Posted while b is alive and left in the queue, so that the pump after the destruction has a
  // message with a dead target to deal with.
  PostMessageA(b, WM_USER, 0, 0);
  llamadas.clear();
  EXPECT_TRUE(DestroyWindow(a));
  // Checked without pumping: the destruction calls are made inside DestroyWindow, one for each of
  // the two windows.
  ASSERT_EQ(llamadas.size(), 2u);
  EXPECT_EQ(llamadas[0].hwnd, a);
  EXPECT_EQ(llamadas[1].hwnd, b);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(GetDlgItem(superior_, 7), nullptr);
  prueba_x::bombea(50);
  EXPECT_TRUE(mensajes_de(b, WM_USER, WM_USER).empty()) << "messages queued for a destroyed window go to nobody";
}

TEST_F(Interfaz, TamanosNegativosSonCeroYAvisaWmSize) {
  HWND a = hija(1, 0, 0, 100, 100);
  llamadas.clear();
  EXPECT_TRUE(MoveWindow(a, 5, 6, -40, -3, TRUE));
  RECT r;
  GetClientRect(a, &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  // The range from WM_MOVE to WM_SIZE also lets through the code between them, so this fixes both
  // the order and the absence of anything else there.
  std::vector<UINT> esperados{WM_MOVE, WM_SIZE};
  EXPECT_EQ(mensajes_de(a, WM_MOVE, WM_SIZE), esperados);
  // WM_SIZE packs the width in the low word of lParam and the height in the high word, so 0 means
  // both sides are zero. A negative size that leaked through would show up as large words.
  EXPECT_EQ(llamadas.back().l, 0) << "WM_SIZE reports 0 x 0";
  prueba_x::bombea(50);  // a window of no size is laid out without complaint
  // Deferred moves apply together; a move to the same place sends nothing.
  HDWP d = BeginDeferWindowPos(2);
  // SWP_NOSIZE makes the two zeros after the position irrelevant; only the move from (5, 6) to
  // (30, 40) is requested.
  d = DeferWindowPos(d, a, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_NE(d, nullptr);
  // The unknown handle is tried on a batch of its own, because a failed DeferWindowPos gives null
  // and d is still needed for the real move.
  EXPECT_EQ(DeferWindowPos(BeginDeferWindowPos(1), reinterpret_cast<HWND>(999999), nullptr, 0, 0, 0, 0, 0), nullptr);
  EXPECT_TRUE(EndDeferWindowPos(d));
  POINT p{0, 0}, q{0, 0};
  ClientToScreen(a, &p);
  ClientToScreen(superior_, &q);
  // The difference of the two origins is compared, not the absolute position, since the place of
  // the top-level window on the screen is not fixed by this test.
  EXPECT_EQ(p.x - q.x, 30);
  EXPECT_EQ(p.y - q.y, 40);
  RECT wr;
  GetWindowRect(a, &wr);
  // The child has no border, so its window rectangle starts at the same screen column as its
  // client area.
  EXPECT_EQ(wr.left, p.x);
  ScreenToClient(superior_, &p);
  EXPECT_EQ(p.x, 30);
}

TEST_F(Interfaz, PinturaYBitsDib) {
  HWND a = hija(1, 0, 0, 40, 30);
  prueba_x::bombea(50);
  HDC dc = GetDC(a);
  ASSERT_NE(dc, nullptr);
  RECT todo{0, 0, 40, 30};
  // The black ground makes an untouched pixel read as 0, which the checks on clipped columns and
  // rows below use.
  FillRect(dc, &todo, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // A 4 x 3 top-down source; its block is asked for 10 x 10 pixels from (2, 1): only 2 x 2 exist.
  uint32_t fuente[12];
  // The low byte counts from 0x30 to 0x3B, so each source pixel has a colour of its own and a
  // shifted copy cannot pass by chance.
  for (int i = 0; i < 12; ++i) fuente[i] = 0x00102030u + uint32_t(i);
  BITMAPINFO bi{};
  // The negative height marks the rows as top-down, and 48 is 4 x 3 pixels of 4 bytes. With a
  // positive height the same rows would be read bottom-up.
  bi.bmiHeader = BITMAPINFOHEADER{40, 4, -3, 1, 32, BI_RGB, 48, 0, 0, 0, 0};
  // The result counts rows: from row 1 of 3 there are 2 left, although 10 were asked for.
  EXPECT_EQ(SetDIBitsToDevice(dc, 5, 6, 10, 10, 2, 1, 0, 3, fuente, &bi, DIB_RGB_COLORS), 2);
  // Partly off the destination: nothing is written outside it, and it does not fail.
  EXPECT_EQ(SetDIBitsToDevice(dc, -3, -2, 4, 3, 0, 0, 0, 3, fuente, &bi, DIB_RGB_COLORS), 3);
  ReleaseDC(a, dc);
  // The source holds red in bits 16 to 23, while a COLORREF holds it in the low byte, so the
  // channels are swapped before comparing.
  auto color = [](uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); };
  // Destination (5, 6) takes source (2, 1), index 1 * 4 + 2 = 6; one step down and right is source
  // (3, 2), index 11.
  EXPECT_EQ(bv_pixel_ventana(a, 5, 6), color(fuente[1 * 4 + 2]));
  EXPECT_EQ(bv_pixel_ventana(a, 6, 7), color(fuente[2 * 4 + 3]));
  EXPECT_EQ(bv_pixel_ventana(a, 7, 6), 0u) << "columns beyond the source width stay as they were";
  EXPECT_EQ(bv_pixel_ventana(a, 5, 8), 0u) << "rows beyond the source stay as they were";
  EXPECT_EQ(bv_pixel_ventana(a, 0, 0), color(fuente[2 * 4 + 3]));
  // Column 40 is the first one outside a window 40 wide.
  EXPECT_EQ(bv_pixel_ventana(a, 40, 0), CLR_INVALID);
  // An unsupported header copies nothing.
  bi.bmiHeader.biBitCount = 24;
  dc = GetDC(a);
  EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 4, 3, 0, 0, 0, 3, fuente, &bi, DIB_RGB_COLORS), 0);
  ReleaseDC(a, dc);

  // Invalidation gives one WM_PAINT after the posted messages; BeginPaint validates it.
  llamadas.clear();
  RECT r{1, 1, 5, 5};
  InvalidateRect(a, &r, FALSE);
  PostMessageA(a, WM_USER, 0, 0);
  prueba_x::bombea(50);
  // WM_PAINT has a lower code than WM_USER, so this range holds both. The window was invalidated
  // before the post, yet the paint must come second.
  const auto m = mensajes_de(a, WM_PAINT, WM_USER);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], UINT(WM_USER));
  EXPECT_EQ(m[1], UINT(WM_PAINT));
  // The recorded WM_PAINT went on to DefWindowProcW, and after that no update region may remain;
  // otherwise the window would be asked to paint again.
  EXPECT_FALSE(GetUpdateRect(a, nullptr, FALSE));

  // On the screen: a window below another never clears it when it is drawn.
  HWND arriba = hija(2, 100, 100, 60, 20), abajo = hija(3, 100, 120, 60, 20);
  // The two windows touch: one covers rows 100 to 119 and the other starts at row 120, with the
  // same columns. Different brushes show which one a screen pixel belongs to.
  for (auto [h, pincel] : {std::pair{arriba, WHITE_BRUSH}, std::pair{abajo, GRAY_BRUSH}}) {
    HDC d = GetDC(h);
    RECT rr{0, 0, 60, 20};
    FillRect(d, &rr, static_cast<HBRUSH>(GetStockObject(pincel)));
    ReleaseDC(h, d);
  }
  // A control inside the lower window, as in the panel's strips.
  CreateWindowExW(0, WC_BUTTONW, u"b", WS_CHILD | WS_VISIBLE, 2, 2, 30, 16, abajo, reinterpret_cast<HMENU>(1), nullptr,
                  nullptr);
  // The parent drawn again draws both children in one pass, the upper one first.
  InvalidateRect(superior_, nullptr, FALSE);
  prueba_x::bombea(100);
  // The button inside the lower window covers columns 2 to 31, so column 50 is clear of it and
  // shows the window's own gray.
  POINT pa{30, 10}, pb{50, 10};
  ClientToScreen(arriba, &pa);
  ClientToScreen(abajo, &pb);
  EXPECT_EQ(prueba_x::pixel_pantalla(pa.x, pa.y), 0xFFFFFFu);
  EXPECT_EQ(prueba_x::pixel_pantalla(pb.x, pb.y), 0x808080u);
}

TEST_F(Interfaz, RatonRuedaCapturaYTeclas) {
  HWND a = hija(1, 50, 40, 200, 150);
  HWND b = hija(2, 260, 40, 100, 100);
  prueba_x::bombea(100);
  SetFocus(a);
  EXPECT_EQ(GetFocus(), a);
  llamadas.clear();
  ASSERT_EQ(prueba_x::xdotool("mousemove " + pantalla_xdotool(a, 17, 23) + " click 1"), 0);
  prueba_x::bombea(100);
  bool visto = false;
  // A click also produces other messages, such as moves and the button release, so the press is
  // searched for instead of expected at a fixed place.
  for (auto& c : llamadas)
    if (c.hwnd == a && c.m == WM_LBUTTONDOWN) {
      visto = true;
      EXPECT_EQ(GET_X_LPARAM(c.l), 17);
      EXPECT_EQ(GET_Y_LPARAM(c.l), 23);
      EXPECT_TRUE(c.w & MK_LBUTTON);
    }
  EXPECT_TRUE(visto);
  const DWORD pos = GetMessagePos();
  POINT p{17, 23};
  // From here p holds screen coordinates; the wheel checks below compare against them while the
  // pointer rests on the same spot.
  ClientToScreen(a, &p);
  (void)pos;

  // The wheel: the focus window (then its parent by default), screen position, signed delta.
  llamadas.clear();
  // X reports the wheel as buttons: 4 is one notch up and 5 one notch down, hence the expected
  // deltas of 120 and then -120.
  prueba_x::xdotool("click 4 click 5");
  prueba_x::bombea(100);
  std::vector<int> deltas;
  for (auto& c : llamadas)
    if (c.hwnd == a && c.m == WM_MOUSEWHEEL) {
      deltas.push_back(GET_WHEEL_DELTA_WPARAM(c.w));
      EXPECT_EQ(GET_X_LPARAM(c.l), p.x);
      EXPECT_EQ(GET_Y_LPARAM(c.l), p.y);
    }
  EXPECT_EQ(deltas, (std::vector<int>{120, -120}));
  EXPECT_FALSE(mensajes_de(superior_, WM_MOUSEWHEEL, WM_MOUSEWHEEL).empty()) << "DefWindowProc passes it up";

  // Capture: a move over b goes to a, in a's coordinates; losing it is told.
  SetCapture(a);
  llamadas.clear();
  prueba_x::xdotool("mousemove " + pantalla_xdotool(b, 10, 10));
  prueba_x::bombea(100);
  EXPECT_TRUE(mensajes_de(b, WM_MOUSEMOVE, WM_MOUSEMOVE).empty());
  ASSERT_FALSE(mensajes_de(a, WM_MOUSEMOVE, WM_MOUSEMOVE).empty());
  for (auto& c : llamadas) {
    if (c.hwnd == a && c.m == WM_MOUSEMOVE) {
      // b starts at column 260 and a at 50, so the point is 260 + 10 - 50 = 220 in a's
      // coordinates. That lies beyond a's width of 200 and must not be clipped to it.
      EXPECT_EQ(GET_X_LPARAM(c.l), 260 + 10 - 50);
    }
  }
  SetCapture(b);
  // Checked without pumping, so the loss of the capture has to be told during the SetCapture call
  // itself.
  EXPECT_EQ(mensajes_de(a, WM_CAPTURECHANGED, WM_CAPTURECHANGED).size(), 1u);
  ReleaseCapture();
  EXPECT_EQ(mensajes_de(b, WM_CAPTURECHANGED, WM_CAPTURECHANGED).size(), 1u);

  // Keys go to the focus window; a held key repeats with bit 30; Ctrl is seen by GetAsyncKeyState.
  llamadas.clear();
  prueba_x::xdotool("keydown ctrl");
  prueba_x::bombea(50);
  // The high bit of the returned SHORT means the key is down, which makes the value negative. The
  // pump before it lets the key event be processed first.
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
  prueba_x::xdotool("keyup ctrl key Escape");
  prueba_x::bombea(50);
  EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);
  std::vector<WPARAM> abajo;
  for (auto& c : llamadas)
    if (c.hwnd == a && c.m == WM_KEYDOWN) abajo.push_back(c.w);
  // Only presses are collected, so the two releases do not appear, and the modifier shows up as a
  // key of its own before Escape.
  EXPECT_EQ(abajo, (std::vector<WPARAM>{VK_CONTROL, VK_ESCAPE}));
}

TEST_F(Interfaz, ArbolNotificaAntesDeMarcarYEspacioSinNotificar) {
  HWND t = CreateWindowExW(0, WC_TREEVIEWW, nullptr, WS_CHILD | WS_VISIBLE | TVS_CHECKBOXES | TVS_FULLROWSELECT, 10,
                           10, 200, 200, superior_, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  HTREEITEM items[3];
  const char16_t* textos[] = {u"uno", u"dos", u"tres"};
  for (int i = 0; i < 3; ++i) {
    TVINSERTSTRUCTW is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    is.item.pszText = const_cast<char16_t*>(textos[i]);
    is.item.lParam = 100 + i;
    items[i] = reinterpret_cast<HTREEITEM>(SendMessageA(t, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
    ASSERT_NE(items[i], nullptr);
  }
  // The state image index sits in bits 12 to 15: index 1, an empty box, gives 0x1000 and index 2,
  // a checked one, gives 0x2000. stateMask keeps the other state bits out of the change.
  TVITEMA set{};
  set.mask = TVIF_STATE;
  set.hItem = items[1];
  set.state = INDEXTOSTATEIMAGEMASK(2);
  set.stateMask = TVIS_STATEIMAGEMASK;
  EXPECT_TRUE(SendMessageA(t, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)));
  EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(items[0]), TVIS_STATEIMAGEMASK), 0x1000);
  EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(items[1]), TVIS_STATEIMAGEMASK), 0x2000);
  // Walking the roots gives the items in order with their lParam.
  std::vector<LPARAM> params;
  // TVGN_ROOT gives the first root item, TVGN_NEXT its following sibling, and null ends the walk.
  for (auto h = reinterpret_cast<HTREEITEM>(SendMessageA(t, TVM_GETNEXTITEM, TVGN_ROOT, 0)); h;
       h = reinterpret_cast<HTREEITEM>(SendMessageA(t, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)))) {
    TVITEMA it{};
    it.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_CHILDREN;
    it.hItem = h;
    SendMessageA(t, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    params.push_back(it.lParam);
  }
  EXPECT_EQ(params, (std::vector<LPARAM>{100, 101, 102}));
  prueba_x::bombea(200);

  // Find the first item's check box and its label by hit-testing across the first row.
  int x_casilla = -1, x_etiqueta = -1, y_fila = -1;
  // The outer loop stops after the first row of pixels that meets the first item. The inner loop
  // has no early exit, so that same row is scanned to its end and yields both the box and the
  // label.
  for (int y = 2; y < 60 && y_fila < 0; ++y)
    for (int x = 2; x < 190; ++x) {
      TVHITTESTINFO ht{{x, y}, 0, nullptr};
      SendMessageA(t, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
      if (ht.hItem != items[0]) continue;
      y_fila = y;
      // The first column that hits is an edge, so the click is aimed 3 pixels further in; the
      // label gets 20.
      if (ht.flags == TVHT_ONITEMSTATEICON && x_casilla < 0) x_casilla = x + 3;
      if (ht.flags == TVHT_ONITEMLABEL && x_etiqueta < 0) x_etiqueta = x + 20;
    }
  ASSERT_GE(x_casilla, 0);
  ASSERT_GE(x_etiqueta, 0);
  // y_fila is the topmost line that hit the item. Four pixels lower the click is no longer on the
  // edge of the row.
  y_fila += 4;
  // Inside the 200 x 200 control but below its three rows, so it must hit no item.
  TVHITTESTINFO fuera{{150, 190}, 0, nullptr};
  SendMessageA(t, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&fuera));
  EXPECT_EQ(fuera.flags, UINT(TVHT_NOWHERE));
  EXPECT_EQ(fuera.hItem, nullptr);

  // The list outlives a single test and other clicks may have filled it, so the counts below need
  // it empty.
  estado_en_click.clear();
  prueba_x::xdotool("mousemove " + pantalla_xdotool(t, x_casilla, y_fila) + " click 1");
  prueba_x::bombea(150);
  ASSERT_EQ(estado_en_click.size(), 1u);
  EXPECT_EQ(estado_en_click[0], 0x1000u) << "NM_CLICK comes before the toggle";
  EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(items[0]), TVIS_STATEIMAGEMASK), 0x2000);

  prueba_x::xdotool("mousemove " + pantalla_xdotool(t, x_etiqueta, y_fila) + " click 1");
  prueba_x::bombea(150);
  EXPECT_EQ(estado_en_click.size(), 2u);
  EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(items[0]), TVIS_STATEIMAGEMASK), 0x2000)
      << "a click on the label does not toggle";

  // The key acts on the first item, the one just clicked, and takes its state from 0x2000 back to
  // 0x1000.
  prueba_x::xdotool("key space");
  prueba_x::bombea(150);
  EXPECT_EQ(estado_en_click.size(), 2u) << "the space bar sends no NM_CLICK";
  EXPECT_EQ(SendMessageA(t, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(items[0]), TVIS_STATEIMAGEMASK), 0x1000);

  // Given TVI_ROOT, the message deletes the whole tree rather than one item, so no first root is
  // left.
  EXPECT_TRUE(SendMessageA(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageA(t, TVM_GETNEXTITEM, TVGN_ROOT, 0), 0);
}

TEST_F(Interfaz, ComboBotonYEdicion) {
  HWND c = CreateWindowExW(0, WC_COMBOBOXW, nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 160, 81,
                           superior_, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a")), 0);
  EXPECT_EQ(SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"b")), 1);
  llamadas.clear();
  EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), 1);
  // There are only two strings, so index 5 is out of range. Besides failing, the call drops the
  // earlier selection, as the next line checks.
  EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), CB_ERR);
  // A deletion returns the number of strings left, not an index.
  EXPECT_EQ(SendMessageA(c, CB_DELETESTRING, 0, 0), 1);
  EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 1);
  prueba_x::bombea(50);
  EXPECT_TRUE(mensajes_de(superior_, WM_COMMAND, WM_COMMAND).empty()) << "CB_SETCURSEL does not notify";

  HWND b = CreateWindowExW(0, WC_BUTTONW, nullptr, WS_CHILD | WS_VISIBLE | BS_ICON, 200, 10, 17, 8, superior_,
                           reinterpret_cast<HMENU>(6), nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  // Three rows of five ARGB pixels: one opaque black pixel, then three, then five, which make a
  // small triangle pointing up on a transparent ground.
  const uint32_t px[15] = {0, 0, 0xFF000000u, 0, 0, 0, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0,
                           0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
  HICON icono = bv_crea_cursor_argb(5, 3, 0, 0, px);
  SendMessageA(b, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icono));
  prueba_x::bombea(100);
  llamadas.clear();
  // (8, 4) is about the centre of the 17 x 8 button.
  prueba_x::xdotool("mousemove " + pantalla_xdotool(b, 8, 4) + " click 1");
  prueba_x::bombea(100);
  bool clic = false;
  // A button reports to its parent, with its id in the low word of wParam and the notification
  // code in the high word.
  for (auto& l : llamadas)
    if (l.hwnd == superior_ && l.m == WM_COMMAND && LOWORD(l.w) == 6 && HIWORD(l.w) == BN_CLICKED) clic = true;
  EXPECT_TRUE(clic);
  // BM_SETSTATE shows the button pressed without any mouse event, and BM_GETSTATE has to report
  // it.
  EXPECT_EQ(SendMessageA(b, BM_SETSTATE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0), BST_PUSHED);

  HWND e = CreateWindowExW(0, WC_EDITW, u"1000", WS_CHILD | WS_VISIBLE | ES_RIGHT | ES_AUTOHSCROLL, 10, 60, 60, 21,
                           superior_, reinterpret_cast<HMENU>(3), nullptr, nullptr);
  char texto[8];
  EXPECT_EQ(GetWindowTextA(e, texto, 8), 4);
  EXPECT_STREQ(texto, "1000");
  SetFocus(e);
  // One BackSpace for each character of "1000". The letter in the new text must be accepted, since
  // the control was created without ES_NUMBER.
  prueba_x::xdotool("key BackSpace BackSpace BackSpace BackSpace type 'a500'");
  prueba_x::bombea(100);
  // Room for three characters and the null, so a text that begins with a500 reads back as a50.
  char leido[4];
  EXPECT_EQ(GetWindowTextA(e, leido, 4), 3) << "at most capacity - 1 bytes";
  EXPECT_STREQ(leido, "a50");
  // The button was given this icon as its image, so the button goes first and the icon after it.
  DestroyWindow(b);
  DestroyCursor(icono);
  std::string ruta = prueba_x::carpeta_salida() + "/platform_controles.png";
  EXPECT_TRUE(prueba_x::captura(ruta));
}

TEST_F(Interfaz, TemporizadoresYEnviosEntreHilosMientrasEspera) {
  HWND a = hija(1, 0, 0, 10, 10);
  // Static, because a lambda that captures nothing is what converts to the plain function pointer
  // SetTimer takes. The value would survive a repeated run, hence the reset below.
  static std::atomic<int> ticks{0};
  ticks = 0;
  SetTimer(a, 3, 20, [](HWND, UINT, UINT_PTR, DWORD) {
    // Comparing for equality posts the quit request once, at the third tick, even if a further
    // tick came in before the loop ended.
    if (++ticks == 3) PostQuitMessage(5);
  });
  std::atomic<LRESULT> respuesta{0};
  // This thread stays blocked in its send until the owner serves it, which can happen only while
  // the owner waits for messages in the loop below.
  std::thread otro([&] { respuesta = SendMessageA(a, WM_USER + 1, 0, 0); });
  MSG m;
  int vueltas = 0;
  while (GetMessageA(&m, nullptr, 0, 0) > 0 && ++vueltas < 100000) DispatchMessageA(&m);
  // The join has to follow the loop: before it, this thread would wait for a sender that is itself
  // waiting for this thread.
  otro.join();
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  // WM_QUIT carries the exit code given to PostQuitMessage in wParam.
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(mensajes_de(a, WM_USER + 1, WM_USER + 1).size(), 1u) << "the send was served while waiting";
  // The quit message ended the loop, not the timer.
  KillTimer(a, 3);
}

// A 16 x 16 1-bit .cur written byte by byte: a black square with a white
// border in a transparent field, hot spot (3, 5).
std::vector<unsigned char> cur_prueba() {
  std::vector<unsigned char> d;
  // Both helpers write the low byte first, the byte order of the .cur format, whatever the order
  // of the machine.
  auto u16 = [&](unsigned v) { d.push_back(v & 0xFF); d.push_back((v >> 8) & 0xFF); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
  // The directory header: a reserved 0, type 2 for a cursor (1 would be an icon) and one image.
  u16(0); u16(2); u16(1);
  d.push_back(16); d.push_back(16); d.push_back(2); d.push_back(0);
  // In a cursor entry these two fields are the hot spot; an icon keeps planes and bit depth there.
  u16(3); u16(5);
  // 40 bytes of bitmap header, 8 of palette and two planes of 16 rows by 4 bytes: 40 + 8 + 128 =
  // 176. The image starts at 22, after the 6-byte header and one 16-byte entry.
  const unsigned bytes = 40 + 8 + 16 * 4 * 2;
  u32(bytes); u32(22);
  // The bitmap height is 32, twice the real 16, because it counts the colour plane and the mask
  // together.
  u32(40); u32(16); u32(32); u16(1); u16(1); u32(0); u32(16 * 4 * 2); u32(0); u32(0); u32(2); u32(0);
  u32(0x00000000); u32(0x00FFFFFF);
  // XOR then AND, bottom-up rows of 32 bits.
  for (int plano = 0; plano < 2; ++plano)
    for (int fila = 15; fila >= 0; --fila) {
      // Rows are padded to 4 bytes, so only the upper 16 bits are used and the rest stay 0. Column
      // 0 is the highest bit.
      uint32_t bits = 0;
      for (int x = 0; x < 16; ++x) {
        const bool dentro = x >= 4 && x < 12 && fila >= 4 && fila < 12;
        const bool borde = dentro && (x == 4 || x == 11 || fila == 4 || fila == 11);
        // In the first plane a set bit picks palette entry 1, white, for the border. In the second
        // a set bit outside the square leaves the screen showing through.
        const bool b = plano == 0 ? borde : !dentro;
        if (b) bits |= 1u << (31 - x);
      }
      // High byte first, unlike u32, because the leftmost pixels are in the high bits and must
      // come first in the file.
      d.push_back(bits >> 24); d.push_back((bits >> 16) & 0xFF); d.push_back((bits >> 8) & 0xFF); d.push_back(bits & 0xFF);
    }
  return d;
}

TEST_F(Interfaz, CursorCurComoImageMagick) {
  // The process id keeps runs that share the output folder from writing over each other's file.
  const std::string ruta = prueba_x::carpeta_salida() + "/prueba_" + std::to_string(getpid()) + ".cur";
  {
    // The inner block closes the stream, so the bytes are on disk before the file is loaded.
    const auto d = cur_prueba();
    std::ofstream f(ruta, std::ios::binary);
    f.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
  }
  // Widens byte by byte, which is right only for a path in plain ASCII.
  std::u16string r16(ruta.begin(), ruta.end());
  HCURSOR c = LoadCursorFromFileW(r16.c_str());
  ASSERT_NE(c, nullptr);
  int w, h, hx, hy;
  std::vector<uint32_t> px(256);
  ASSERT_TRUE(bv_imagen_cursor(c, &w, &h, &hx, &hy, px.data(), px.size()));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  EXPECT_EQ(hx, 3);
  EXPECT_EQ(hy, 5);
  // ImageMagick decodes the same file independently.
  const std::string rgba = ruta + ".rgba";
  ASSERT_EQ(prueba_x::ejecuta("/usr/bin/convert '" + ruta + "' -depth 8 'rgba:" + rgba + "'"), 0);
  std::ifstream f(rgba, std::ios::binary);
  std::vector<unsigned char> im((std::istreambuf_iterator<char>(f)), {});
  // Raw RGBA has no header: 16 x 16 pixels of 4 bytes each.
  ASSERT_EQ(im.size(), 256u * 4);
  int diferentes = 0;
  for (int i = 0; i < 256; ++i) {
    const bool opaco_im = im[size_t(i) * 4 + 3] > 127, opaco = (px[size_t(i)] >> 24) > 127;
    // Opacity must agree everywhere, but colour is compared only where the pixel is opaque, since
    // what lies under a transparent one is not seen. One channel is enough because the image has
    // only black and white.
    if (opaco_im != opaco || (opaco && (im[size_t(i) * 4] > 127) != ((px[size_t(i)] & 0xFF) > 127))) ++diferentes;
  }
  EXPECT_EQ(diferentes, 0);
  DestroyCursor(c);
  // Missing or broken files give no cursor, never a crash.
  EXPECT_EQ(LoadCursorFromFileW(u"/no/existe.cur"), nullptr);
  auto d = cur_prueba();
  // The bitmap header runs from byte 22 to 62, so a cut at 60 falls inside it while the directory
  // still announces 176 bytes.
  d.resize(60);
  {
    std::ofstream g(ruta, std::ios::binary);
    g.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
  }
  EXPECT_EQ(LoadCursorFromFileW(r16.c_str()), nullptr);
  std::remove(ruta.c_str());
  std::remove(rgba.c_str());
}

}  // namespace
