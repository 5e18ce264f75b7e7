// Menus (item lists with ids, flags and submenus) and the menu bar control
// that shows one as a GtkMenuBar; a chosen item posts WM_COMMAND to the bar.
#include <gtk/gtk.h>

#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "fondo.h"

using namespace bvplataforma;

// An HMENU points to one of these. Positions used by callers are indexes into elementos,
// separators included.
struct BVMenu {
  struct Elemento {
    std::u16string texto;
    // Stays 0 for an item that opens a submenu.
    UINT id = 0;
    UINT estado = 0;  // MFS_GRAYED bits, BV_MFS_OCULTO
    // Owned by this menu once appended: DestroyMenu destroys it too.
    HMENU submenu = nullptr;
    bool separador = false;
    GtkWidget* widget = nullptr;  // while shown in a bar
  };
  bool barra = false;
  std::vector<Elemento> elementos;
};

namespace {

struct DatosBarra : Control {
  GtkWidget* barra = nullptr;
  // Borrowed: the bar never destroys the menu, and checks that it is still alive before walking
  // its items.
  HMENU menu = nullptr;
};

// Heap copy of what the "activate" handler needs, freed together with the signal's closure.
struct Orden {
  HWND destino;
  UINT id;
};

// Turns "&Abrir_todo" into "_Abrir__todo" and "A && B" into "A & B".
std::string con_mnemonico(const std::u16string& t) {
  // '&' marks the mnemonic; the toolkit's mark is '_'.
  std::string r;
  // Byte by byte is enough: in UTF-8 '&' and '_' never occur inside a multi-byte character.
  const std::string s = utf8(t);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_') r += "__";
    else if (s[i] == '&' && i + 1 < s.size() && s[i + 1] == '&') { r += '&'; ++i; }
    else if (s[i] == '&') r += '_';
    else r += s[i];
  }
  return r;
}

// Copies an item's state to its widget. Without a widget it does nothing, and construye applies
// the stored state when the item is shown.
void aplica(BVMenu::Elemento& e) {
  if (!e.widget) return;
  gtk_widget_set_visible(e.widget, !(e.estado & BV_MFS_OCULTO));
  gtk_widget_set_sensitive(e.widget, !(e.estado & MFS_GRAYED));
  if (!e.separador) gtk_menu_item_set_label(GTK_MENU_ITEM(e.widget), con_mnemonico(e.texto).c_str());
}

// Menus alive: a bar may still name a menu its owner has destroyed.
std::mutex cerrojo_menus;
// The set is never freed, so it can still be used while static objects are being destroyed at
// exit.
std::set<HMENU>& vivos() {
  static auto* s = new std::set<HMENU>;
  return *s;
}
// Compares only the pointer value and never reads through it, so a destroyed handle may be passed.
// It takes cerrojo_menus, which the caller must not hold.
bool vivo(HMENU m) {
  std::lock_guard<std::mutex> l(cerrojo_menus);
  return vivos().count(m) != 0;
}

// Clears the widget pointers of the whole tree, so that later changes to the menu do not reach
// widgets the bar is destroying.
void olvida_widgets(HMENU m) {
  if (!m || !vivo(m)) return;
  for (auto& e : m->elementos) {
    e.widget = nullptr;
    olvida_widgets(e.submenu);
  }
}

void construye(HMENU m, GtkMenuShell* shell, HWND destino) {
  for (auto& e : m->elementos) {
    // The label starts empty and aplica sets it; creating the item with a mnemonic is what makes
    // GTK read '_' as the mark.
    GtkWidget* w = e.separador ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_mnemonic("");
    e.widget = w;
    if (e.submenu) {
      GtkWidget* sub = gtk_menu_new();
      construye(e.submenu, GTK_MENU_SHELL(sub), destino);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), sub);
    } else if (!e.separador) {
      auto* o = new Orden{destino, e.id};
      g_signal_connect_data(
          w, "activate",
          G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
            auto* o = static_cast<Orden*>(p);
            PostMessageA(o->destino, WM_COMMAND, MAKEWPARAM(WORD(o->id), 0), 0);
          }),
          o, [](gpointer p, GClosure*) { delete static_cast<Orden*>(p); }, GConnectFlags(0));
    }
    gtk_menu_shell_append(shell, w);
    gtk_widget_show(w);
    // Must follow gtk_widget_show, which would otherwise reveal an item marked BV_MFS_OCULTO.
    aplica(e);
  }
}

// By position only this level is searched; by id the search goes depth first through submenus.
// With a submenu item holding ids 1 and 2, followed by id 3, position 2 gives null but id 2 gives
// the nested item. The pointer lasts only until elementos changes.
BVMenu::Elemento* elemento(HMENU m, UINT cual, bool por_posicion) {
  if (!m || !vivo(m)) return nullptr;
  if (por_posicion) return cual < m->elementos.size() ? &m->elementos[cual] : nullptr;
  for (auto& e : m->elementos) {
    // An item with a submenu is never matched by id; its children are searched instead.
    if (!e.submenu && e.id == cual) return &e;
    if (auto* s = elemento(e.submenu, cual, false)) return s;
  }
  return nullptr;
}

// A menu that cannot be registered is deleted, because the other functions would treat it as dead.
HMENU nuevo(bool barra) {
  auto* m = new (std::nothrow) BVMenu;
  if (!m) return nullptr;
  m->barra = barra;
  try {
    std::lock_guard<std::mutex> l(cerrojo_menus);
    vivos().insert(m);
  } catch (...) {
    delete m;
    return nullptr;
  }
  return m;
}

}  // namespace

BV_EXPORT HMENU CreateMenu(void) { return nuevo(true); }
BV_EXPORT HMENU CreatePopupMenu(void) { return nuevo(false); }

BV_EXPORT BOOL DestroyMenu(HMENU m) {
  if (!m || !vivo(m)) return FALSE;
  {
    // The lock ends with this block, because the recursive calls below take it again. Erasing
    // first also makes a repeated or circular submenu return FALSE instead of being freed twice.
    std::lock_guard<std::mutex> l(cerrojo_menus);
    vivos().erase(m);
  }
  for (auto& e : m->elementos)
    if (e.submenu) DestroyMenu(e.submenu);
  delete m;
  return TRUE;
}

// With MF_POPUP the id argument carries the submenu's handle. A bar already showing the menu gains
// the item only at the next BV_MB_PONMENU.
BV_EXPORT BOOL AppendMenuW(HMENU m, UINT opciones, UINT_PTR id, const char16_t* texto) {
  if (!m || !vivo(m)) return FALSE;
  try {
    BVMenu::Elemento e;
    e.separador = (opciones & MF_SEPARATOR) != 0;
    if (opciones & MF_POPUP) e.submenu = reinterpret_cast<HMENU>(id);
    else e.id = UINT(id);
    if (texto) e.texto = texto;
    e.estado = opciones & (MF_GRAYED | MF_DISABLED);
    m->elementos.push_back(std::move(e));
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

BV_EXPORT BOOL SetMenuItemInfoW(HMENU m, UINT cual, BOOL por_posicion, const MENUITEMINFOW* info) {
  auto* e = elemento(m, cual, por_posicion);
  if (!e || !info) return FALSE;
  // The state is replaced whole, so the hidden bit is lost unless fState includes it.
  if (info->fMask & MIIM_STATE) e->estado = info->fState;
  if (info->fMask & MIIM_ID) e->id = info->wID;
  if ((info->fMask & MIIM_STRING) && info->dwTypeData) e->texto = info->dwTypeData;
  aplica(*e);
  return TRUE;
}

BV_EXPORT int GetMenuItemCount(HMENU m) { return m ? int(m->elementos.size()) : -1; }

BV_EXPORT int EnableMenuItem(HMENU m, UINT cual, UINT opciones) {
  auto* e = elemento(m, cual, (opciones & MF_BYPOSITION) != 0);
  if (!e) return -1;
  // The old grey bits are the return value; -1 is kept for an item not found.
  const int antes = int(e->estado & MFS_GRAYED);
  // Replaces only the grey bits, so a hidden item stays hidden.
  e->estado = (e->estado & ~UINT(MFS_GRAYED)) | (opciones & (MF_GRAYED | MF_DISABLED));
  aplica(*e);
  return antes;
}

// Takes the bar's own window and only asks for a redraw; item changes have already reached the
// widgets through aplica.
BV_EXPORT BOOL DrawMenuBar(HWND barra) {
  auto v = ventana(barra);
  if (!v || !v->lienzo) return FALSE;
  fondo_expone(*v, RECT{0, 0, v->rect.right - v->rect.left, v->rect.bottom - v->rect.top});
  return TRUE;
}

namespace bvplataforma {

GtkWidget* crea_barra_menu(Ventana& v) {
  auto d = std::make_unique<DatosBarra>();
  d->barra = gtk_menu_bar_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(d->barra), "bv");
  // Read before the move below, which leaves d empty.
  GtkWidget* w = d->barra;
  v.lienzo->control = std::move(d);
  return w;
}

LRESULT proc_barra_menu(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  auto v = ventana(hwnd);
  // Null while the window has no control or has one of another kind; the bar messages then go to
  // DefWindowProcW.
  auto* d = v && v->lienzo ? dynamic_cast<DatosBarra*>(v->lienzo->control.get()) : nullptr;
  if (m == WM_CREATE) return 0;
  if (m == WM_DESTROY && d) {
    // The menu can outlive the bar, so its items must drop their pointers to the bar's widgets.
    olvida_widgets(d->menu);
    d->menu = nullptr;
    return 0;
  }
  if (m == BV_MB_PONMENU && d) {
    // The old menu forgets its widgets before they are destroyed.
    olvida_widgets(d->menu);
    // GTK returns a separate list, so destroying the children does not upset the walk; g_list_free
    // releases only the list.
    GList* hijos = gtk_container_get_children(GTK_CONTAINER(d->barra));
    for (GList* i = hijos; i; i = i->next) gtk_widget_destroy(GTK_WIDGET(i->data));
    g_list_free(hijos);
    // A null or dead handle leaves the bar empty.
    d->menu = vivo(reinterpret_cast<HMENU>(l)) ? reinterpret_cast<HMENU>(l) : nullptr;
    if (d->menu) construye(d->menu, GTK_MENU_SHELL(d->barra), hwnd);
    return TRUE;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

}  // namespace bvplataforma
