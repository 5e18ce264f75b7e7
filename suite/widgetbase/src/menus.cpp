// The menu bar: MenuItem and SubMenu records shown through the platform's
// menu bar control. Repainting the bar shows the records' current texts and
// flags; a chosen item calls its handler with the bar's object and its index.
#include <cstdarg>
#include <cstdlib>

#include "widgetbase.h"
#include "widgetbase_interno.h"

// Shows MenuItem and SubMenu records as a platform menu and routes choices back to their handlers.
// MainMenu::Create collects the bar entries and makes the bar window, then construye builds the
// menus, noting commands in ordenes_ and popups in emergentes_. Update copies texts and flags from
// the records by position, and WM_COMMAND looks the item up in ordenes_. The records are held by
// pointer and not freed here, so they must outlive their use by the bar.
SubMenu::~SubMenu() { std::free(items); }

int SubMenu::Create(uint32_t cuantos, ...) {
  // At least one slot is requested, so null means only lack of memory. The old array is freed
  // after the new one is filled; a failure leaves the submenu unchanged.
  auto* nuevos = static_cast<MenuItem**>(std::calloc(cuantos ? cuantos : 1, sizeof(MenuItem*)));
  if (!nuevos) return -2;
  va_list a;
  va_start(a, cuantos);
  for (uint32_t i = 0; i < cuantos; ++i) nuevos[i] = va_arg(a, MenuItem*);
  va_end(a);
  std::free(items);
  items = nuevos;
  n = cuantos;
  derivado = 0;
  return 0;
}

MainMenu::MainMenu() = default;

MainMenu::~MainMenu() {
  // The bar lets go of the menu before it is destroyed, so it does not keep a dead handle.
  if (barra && IsWindow(barra)) SendMessageA(barra, BV_MB_PONMENU, 0, 0);
  if (menu_) DestroyMenu(menu_);
}

int MainMenu::Create(MenuItem* primero, ...) {
  entradas_.clear();
  va_list a;
  va_start(a, primero);
  for (MenuItem* m = primero; m; m = va_arg(a, MenuItem*)) entradas_.push_back(m);
  va_end(a);
  // The bar is made once and only if the window exists; later calls just replace its menu.
  if (hwnd && !barra) {
    RECT r;
    GetClientRect(hwnd, &r);
    barra = CreateWindowExW(0, BV_WC_BARRAMENUW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom, hwnd,
                            reinterpret_cast<HMENU>(1), nullptr, nullptr);
    // The bar's commands go to this object's window.
    if (barra) {
      // A lambda used as a WNDPROC cannot capture, so the previous procedure is kept in a static.
      static WNDPROC original = nullptr;
      original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(barra, GWLP_WNDPROC));
      SetWindowLongPtrW(barra, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                          if (m == WM_COMMAND) return SendMessageA(GetParent(h), m, w, l);
                          return CallWindowProcW(original, h, m, w, l);
                        }));
    }
  }
  construye();
  return 0;
}

namespace {
UINT estado(const MenuItem* m) {
  UINT s = 0;
  // Flags 0x101 give a normal item, 0x001 a grayed one and 0x100 a hidden one.
  if (!(m->flags & 0xFF)) s |= BV_MFS_OCULTO;
  if (!((m->flags >> 8) & 0xFF)) s |= MFS_GRAYED;
  return s;
}
}  // namespace

void MainMenu::construye() {
  if (barra) SendMessageA(barra, BV_MB_PONMENU, 0, 0);
  if (menu_) DestroyMenu(menu_);
  ordenes_.clear();
  emergentes_.clear();
  menu_ = CreateMenu();
  if (!menu_) return;
  // Submenus two levels deep, as the bar shows them.
  std::function<HMENU(SubMenu*, int)> hace = [&](SubMenu* s, int nivel) -> HMENU {
    HMENU h = CreatePopupMenu();
    if (!h || !s) return h;
    emergentes_.emplace_back(h, s);
    for (uint32_t i = 0; i < s->n; ++i) {
      MenuItem* it = s->items[i];
      if (!it) {
        AppendMenuW(h, MF_SEPARATOR, 0, nullptr);  // keeps positions equal to indices
        continue;
      }
      // Bar popups are level 1, so nesting stops at level 3; an item with a submenu there becomes
      // a plain command.
      if (it->submenu && nivel < 3) {
        AppendMenuW(h, MF_POPUP, reinterpret_cast<UINT_PTR>(hace(it->submenu, nivel + 1)), it->texto);
      } else {
        // The id is the list size after the insertion, so ids start at 1 and id k belongs to
        // ordenes_[k - 1].
        ordenes_.emplace_back(it, i);
        AppendMenuW(h, MF_STRING, ordenes_.size(), it->texto);
      }
    }
    return h;
  };
  for (size_t i = 0; i < entradas_.size(); ++i) {
    MenuItem* it = entradas_[i];
    if (it->submenu) {
      AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(hace(it->submenu, 1)), it->texto);
    } else {
      ordenes_.emplace_back(it, uint32_t(i));
      AppendMenuW(menu_, MF_STRING, ordenes_.size(), it->texto);
    }
  }
  // Items were appended with text only; this applies their hidden and grayed states before the bar
  // receives the menu.
  Update(true);
  if (barra) SendMessageA(barra, BV_MB_PONMENU, 0, reinterpret_cast<LPARAM>(menu_));
}

void MainMenu::Update(bool) {
  if (!menu_) return;
  auto aplica = [](HMENU h, MenuItem* const* items, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const MenuItem* it = items[i];
      if (!it) continue;
      MENUITEMINFOW mi{};
      mi.cbSize = sizeof mi;
      mi.fMask = MIIM_STATE | MIIM_STRING;
      mi.fState = estado(it);
      mi.dwTypeData = it->texto ? it->texto : u"";
      SetMenuItemInfoW(h, UINT(i), TRUE, &mi);
    }
  };
  aplica(menu_, entradas_.data(), entradas_.size());
  for (auto& [h, s] : emergentes_) aplica(h, s->items, s->n);
}

void MainMenu::Paint(PAINTSTRUCT*) { Update(false); }

int64_t MainMenu::HostedWndProc(uint32_t m, uint64_t w, int64_t l) {
  if (m == WM_SIZE && barra) MoveWindow(barra, 0, 0, LOWORD(l), HIWORD(l), TRUE);
  // A zero lParam marks a menu choice; control notifications carry a window handle and go on to
  // Control.
  if (m == WM_COMMAND && HIWORD(w) == 0 && l == 0) {
    const size_t k = LOWORD(w);
    if (k >= 1 && k <= ordenes_.size()) {
      auto [it, indice] = ordenes_[k - 1];
      // The flags are read again at the choice, so an item disabled since the last Update does not
      // run.
      if (it->manejador && (it->flags & 0xFF) && ((it->flags >> 8) & 0xFF)) it->manejador(objeto, indice);
    }
    return 0;
  }
  return Control::HostedWndProc(m, w, l);
}
