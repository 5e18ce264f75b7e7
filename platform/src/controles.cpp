// The standard controls on GTK widgets: push button, drop-down combo, edit
// box, static text and the check-box tree view. Each keeps the messages of
// its class (bv_controles.h) and turns the widget's signals into the
// notifications its parent expects.
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fondo.h"

using namespace bvplataforma;

namespace bvplataforma {
// Builds the GTK widget for each kind of control and answers the window messages sent to it. A
// creation function stores a Control-derived object in v.lienzo->control, and the window
// procedures that keep state get it back through datos. User input travels from a GTK signal, with
// the HWND as its user data, to a window message or to a notification for the parent. Changes made
// by the program itself raise programatico first, so that the same signals stay silent. The tree
// keeps its own element list beside the GTK list store, and row i of one must match row i of the
// other.
gboolean boton_raton(HWND hwnd, GdkEventButton* e);
}

namespace {

// Null when the window is unknown, has no lienzo, or holds another kind of control. The pointer is
// borrowed from the window, so fetch it again after a call that may destroy the window.
template <class T>
T* datos(HWND hwnd) {
  auto v = ventana(hwnd);
  return v && v->lienzo ? dynamic_cast<T*>(v->lienzo->control.get()) : nullptr;
}

// Posted, not sent, so the parent's handler runs later from the message loop and not inside a GTK
// signal. The low word carries the id and the high word the code: id 5 with code 1 gives
// 0x00010005.
void notifica(HWND hwnd, WORD codigo) {
  auto v = ventana(hwnd);
  if (v && v->padre) PostMessageA(v->padre, WM_COMMAND, MAKEWPARAM(WORD(v->id), codigo), reinterpret_cast<LPARAM>(hwnd));
}

// Returns FALSE so that GTK still does its own focus handling after the window layer has been
// told.
gboolean foco_control(GtkWidget*, GdkEventFocus* e, gpointer hwnd) {
  if (e->in) foco_desde_fondo(static_cast<HWND>(hwnd));
  return FALSE;
}

// The result of boton_raton goes back to GTK, where TRUE stops the widget's own handling of the
// press or release.
gboolean raton_control(GtkWidget*, GdkEventButton* e, gpointer hwnd) { return boton_raton(static_cast<HWND>(hwnd), e); }

void escucha_foco(GtkWidget* w, HWND hwnd) {
  g_signal_connect(w, "focus-in-event", G_CALLBACK(foco_control), hwnd);
}

// ---- Push button ---------------------------------------------------------------

struct DatosBoton : Control {
  GtkWidget* boton = nullptr;
  GtkWidget* imagen = nullptr;
  // Kept so that the next BM_SETIMAGE can hand it back; the button does not destroy it.
  HICON icono = nullptr;
  bool pulsado = false;   // a left press began on the button
  bool estado = false;    // BM_SETSTATE
};

void clic_teclado(GtkButton*, gpointer hwnd) {
  // A click made with the mouse is told from WM_LBUTTONUP; this is the keyboard's.
  GdkEvent* e = gtk_get_current_event();
  // GTK emits "clicked" for either device, so the event being handled decides. With no current
  // event the click counts as a keyboard one.
  const bool de_raton = e && (e->type == GDK_BUTTON_RELEASE || e->type == GDK_BUTTON_PRESS);
  // gtk_get_current_event returns a copy that belongs to the caller.
  if (e) gdk_event_free(e);
  if (!de_raton) notifica(static_cast<HWND>(hwnd), BN_CLICKED);
}

// ---- Combo ---------------------------------------------------------------------

struct DatosCombo : Control {
  GtkComboBoxText* combo = nullptr;
  // In the same order as the widget's rows, and kept in UTF-16 so that lengths and copies are in
  // the units the CB_ messages use.
  std::vector<std::u16string> textos;
  // True while a message handler changes the list or the selection; combo_cambia then sends no
  // CBN_SELCHANGE.
  bool programatico = false;
};

void combo_cambia(GtkComboBox*, gpointer hwnd) {
  auto* d = datos<DatosCombo>(static_cast<HWND>(hwnd));
  if (d && !d->programatico) notifica(static_cast<HWND>(hwnd), CBN_SELCHANGE);
}

// ---- Edit box ------------------------------------------------------------------

struct DatosEdicion : Control {
  GtkEntry* entrada = nullptr;
  // True while texto_control writes the entry, so that only the user's typing gives EN_CHANGE.
  bool programatico = false;
};

void edicion_cambia(GtkEditable*, gpointer hwnd) {
  auto* d = datos<DatosEdicion>(static_cast<HWND>(hwnd));
  if (d && !d->programatico) notifica(static_cast<HWND>(hwnd), EN_CHANGE);
}

struct DatosEstatico : Control {
  GtkLabel* etiqueta = nullptr;
};

}  // namespace

// ---- Tree view -------------------------------------------------------------------

struct BVElementoArbol {
  std::u16string texto;
  LPARAM param = 0;
  // Bits 12 to 15 hold the state image index; with check boxes, 2 is checked and 1 is unchecked.
  UINT estado = 0;
  // Just the value the program stored for cChildren. The list is flat and nothing here counts
  // children.
  int hijos = 0;
};

namespace {

enum { kColMarca, kColTexto, kColumnas };

struct DatosArbol : Control {
  GtkWidget* desplazable = nullptr;
  GtkTreeView* vista = nullptr;
  // Borrowed: the view holds the reference, so this is valid as long as the view is.
  GtkListStore* modelo = nullptr;
  // Stays null when the tree has no check boxes.
  GtkTreeViewColumn* col_marca = nullptr;
  GtkTreeViewColumn* col_texto = nullptr;
  bool casillas = false;
  // An element's address is its HTREEITEM. Holding elements by unique_ptr keeps those addresses
  // fixed when the vector grows or shifts.
  std::vector<std::unique_ptr<BVElementoArbol>> elementos;  // in row order

  // Compares addresses without following h, so a handle to a deleted item gives -1 instead of a
  // read of freed memory. The search is linear.
  int indice(HTREEITEM h) const {
    for (size_t i = 0; i < elementos.size(); ++i)
      if (elementos[i].get() == h) return int(i);
    return -1;
  }
  // Copies element i into row i of the list store. Both must already exist: the row is checked
  // here, but the index into elementos is not.
  void refleja(int i) {
    GtkTreeIter it;
    if (!gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(modelo), &it, nullptr, i)) return;
    const auto& e = *elementos[size_t(i)];
    // A state of 0x2000 gives image 2 and a ticked box; 0x1000 gives image 1 and an empty one. The
    // store copies the string, so the temporary may die after the call.
    gtk_list_store_set(modelo, &it, kColMarca, ((e.estado >> 12) & 0xF) == 2, kColTexto, utf8(e.texto).c_str(), -1);
  }
};

// Takes p in client coordinates and returns a TVHT_ flag. *item stays null unless a row was hit.
UINT prueba_arbol(HWND hwnd, DatosArbol& d, POINT p, HTREEITEM* item) {
  *item = nullptr;
  RECT r;
  GetClientRect(hwnd, &r);
  // Points outside the client area are refused first, since after translation they could still
  // match a row that is scrolled out of sight.
  if (p.x < 0 || p.y < 0 || p.x >= r.right || p.y >= r.bottom) return TVHT_NOWHERE;
  int tx, ty, bx, by;
  // The point goes from the scrolled window to the view and then to the view's bin window, the
  // coordinates that the path lookup expects.
  if (!gtk_widget_translate_coordinates(d.desplazable, GTK_WIDGET(d.vista), p.x, p.y, &tx, &ty))
    return TVHT_NOWHERE;
  gtk_tree_view_convert_widget_to_bin_window_coords(d.vista, tx, ty, &bx, &by);
  GtkTreePath* camino = nullptr;
  GtkTreeViewColumn* columna = nullptr;
  if (!gtk_tree_view_get_path_at_pos(d.vista, bx, by, &camino, &columna, nullptr, nullptr)) return TVHT_NOWHERE;
  const int i = gtk_tree_path_get_indices(camino)[0];
  // The path belongs to the caller, so its index is read before it is freed. The list is flat and
  // the first index is the row.
  gtk_tree_path_free(camino);
  if (i < 0 || size_t(i) >= d.elementos.size()) return TVHT_NOWHERE;
  *item = d.elementos[size_t(i)].get();
  if (d.casillas && columna == d.col_marca) return TVHT_ONITEMSTATEICON;
  return TVHT_ONITEMLABEL;
}

// Flips the check image of row i and redraws it; an index out of range, such as the -1 of indice,
// does nothing.
void alterna(DatosArbol& d, int i) {
  if (i < 0 || size_t(i) >= d.elementos.size()) return;
  UINT& s = d.elementos[size_t(i)]->estado;
  const UINT imagen = (s >> 12) & 0xF;
  // Only the image bits change. Image 2 becomes 1 and any other becomes 2, so an item with no
  // image yet ends up checked: 0x0000 gives 0x2000.
  s = (s & ~UINT(TVIS_STATEIMAGEMASK)) | INDEXTOSTATEIMAGEMASK(imagen == 2 ? 1 : 2);
  d.refleja(i);
}

gboolean tecla_arbol(GtkWidget*, GdkEventKey* e, gpointer hwnd) {
  // Other keys return FALSE and keep GTK's own handling, such as moving the cursor.
  if (e->keyval != GDK_KEY_space || e->type != GDK_KEY_PRESS) return FALSE;
  auto* d = datos<DatosArbol>(static_cast<HWND>(hwnd));
  if (!d || !d->casillas) return FALSE;
  GtkTreePath* camino = nullptr;
  gtk_tree_view_get_cursor(d->vista, &camino, nullptr);
  if (camino) {
    alterna(*d, gtk_tree_path_get_indices(camino)[0]);  // the keyboard's toggle sends no NM_CLICK
    gtk_tree_path_free(camino);
  }
  // The space bar is consumed even with no cursor row, so the view does not act on it as well.
  return TRUE;
}

// Serves the wide and the narrow message with one body. It fills only the fields that the mask
// asks for, and returns FALSE for an unknown handle before reading the item.
template <class TV>
LRESULT lee_elemento(DatosArbol& d, TV* it) {
  if (!it || d.indice(it->hItem) < 0) return FALSE;
  const auto& e = *it->hItem;
  if (it->mask & TVIF_PARAM) it->lParam = e.param;
  // An empty stateMask is taken as a request for all the bits.
  if (it->mask & TVIF_STATE) it->state = e.estado & (it->stateMask ? it->stateMask : ~0u);
  if (it->mask & TVIF_CHILDREN) it->cChildren = e.hijos;
  if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0) {
    if constexpr (sizeof(*it->pszText) == 2) {
      // Keeps one unit for the terminator: with cchTextMax 4, at most three are copied.
      const size_t k = std::min(e.texto.size(), size_t(it->cchTextMax - 1));
      e.texto.copy(reinterpret_cast<char16_t*>(it->pszText), k);
      it->pszText[k] = 0;
    } else {
      const std::string t = utf8(e.texto);
      // The cut must not split a UTF-8 character, so k steps back while the first byte left out is
      // a continuation byte. With bytes 61 C3 B1 6F and cchTextMax 3, k starts at 2, finds B1
      // there, and drops to 1.
      size_t k = std::min(t.size(), size_t(it->cchTextMax - 1));
      while (k > 0 && k < t.size() && (static_cast<unsigned char>(t[k]) & 0xC0) == 0x80) --k;
      t.copy(it->pszText, k);
      it->pszText[k] = 0;
    }
  }
  return TRUE;
}

// Writes only the fields named in the mask, then refreshes the row. Null text leaves the old text
// in place.
template <class TV>
LRESULT pon_elemento(DatosArbol& d, const TV* it) {
  const int i = it ? d.indice(it->hItem) : -1;
  if (i < 0) return FALSE;
  auto& e = *d.elementos[size_t(i)];
  if (it->mask & TVIF_PARAM) e.param = it->lParam;
  // Bits outside stateMask survive: state 0x1001 with mask 0xF000 and new state 0x2000 becomes
  // 0x2001.
  if (it->mask & TVIF_STATE) e.estado = (e.estado & ~it->stateMask) | (it->state & it->stateMask);
  if (it->mask & TVIF_CHILDREN) e.hijos = it->cChildren;
  if ((it->mask & TVIF_TEXT) && it->pszText) {
    if constexpr (sizeof(*it->pszText) == 2) e.texto = reinterpret_cast<const char16_t*>(it->pszText);
    else e.texto = utf16(it->pszText);
  }
  d.refleja(i);
  return TRUE;
}

}  // namespace

namespace bvplataforma {

// The returned widget is the same one that the stored data points to. The signals carry v.propia,
// and their handlers look the data up again when they run.
GtkWidget* crea_boton(Ventana& v) {
  auto d = std::make_unique<DatosBoton>();
  GtkWidget* b = gtk_button_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(b), "bv");
  // A mouse click leaves the keyboard focus where it was; the focus can still arrive by other
  // means.
  gtk_widget_set_focus_on_click(b, FALSE);
  // An icon button gets no text label; texto_control keeps to the same rule.
  if (!(v.estilo & BS_ICON) && !v.texto.empty()) gtk_button_set_label(GTK_BUTTON(b), utf8(v.texto).c_str());
  g_signal_connect(b, "button-press-event", G_CALLBACK(raton_control), v.propia);
  g_signal_connect(b, "button-release-event", G_CALLBACK(raton_control), v.propia);
  g_signal_connect(b, "clicked", G_CALLBACK(clic_teclado), v.propia);
  escucha_foco(b, v.propia);
  d->boton = b;
  v.lienzo->control = std::move(d);
  return b;
}

LRESULT proc_boton(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  auto* d = datos<DatosBoton>(hwnd);
  // Without a button attached, creation still succeeds and other messages get the default
  // treatment.
  if (!d) return m == WM_CREATE ? 0 : DefWindowProcW(hwnd, m, w, l);
  switch (m) {
    case WM_CREATE: return 0;
    case WM_LBUTTONDOWN:
      d->pulsado = true;
      // With the capture, the release comes to this window even if the pointer has left the
      // button.
      SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      // Saved before the capture is released, because losing it can bring WM_CAPTURECHANGED, which
      // clears pulsado, before the test below.
      const bool era = d->pulsado;
      d->pulsado = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      RECT r;
      GetClientRect(hwnd, &r);
      const int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      // A click needs both the press and the release on the button. Dragging off before releasing
      // cancels it.
      if (era && x >= 0 && y >= 0 && x < r.right && y < r.bottom) notifica(hwnd, BN_CLICKED);
      return 0;
    }
    case WM_CAPTURECHANGED: d->pulsado = false; return 0;
    case BM_SETSTATE:
      d->estado = w != 0;
      // FALSE adds the flag to the widget's others instead of replacing them.
      if (d->estado) gtk_widget_set_state_flags(d->boton, GTK_STATE_FLAG_ACTIVE, FALSE);
      else gtk_widget_unset_state_flags(d->boton, GTK_STATE_FLAG_ACTIVE);
      return 0;
    case BM_GETSTATE: return d->estado ? BST_PUSHED : 0;
    case BM_SETIMAGE: {
      if (w != IMAGE_ICON) return 0;
      HICON antes = d->icono;
      d->icono = reinterpret_cast<HICON>(l);
      // The pixbuf belongs to the icon and is not released here; the image widget takes its own
      // reference.
      auto* pb = static_cast<GdkPixbuf*>(pixbuf_de(d->icono));
      GtkWidget* img = pb ? gtk_image_new_from_pixbuf(pb) : nullptr;
      // A null image removes the one shown before.
      gtk_button_set_image(GTK_BUTTON(d->boton), img);
      if (img) gtk_widget_show(img);
      // Without this, the desktop setting for button images could hide the icon.
      gtk_button_set_always_show_image(GTK_BUTTON(d->boton), TRUE);
      return reinterpret_cast<LRESULT>(antes);
    }
    default: return DefWindowProcW(hwnd, m, w, l);
  }
}

GtkWidget* crea_combo(Ventana& v) {
  auto d = std::make_unique<DatosCombo>();
  d->combo = GTK_COMBO_BOX_TEXT(gtk_combo_box_text_new());
  GtkWidget* w = GTK_WIDGET(d->combo);
  gtk_style_context_add_class(gtk_widget_get_style_context(w), "bv");
  // The handler stays connected for the life of the widget, so program changes are muted by
  // programatico and not by disconnecting.
  g_signal_connect(w, "changed", G_CALLBACK(combo_cambia), v.propia);
  escucha_foco(w, v.propia);
  v.lienzo->control = std::move(d);
  return w;
}

LRESULT proc_combo(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  auto* d = datos<DatosCombo>(hwnd);
  if (!d) return m == WM_CREATE ? 0 : DefWindowProcW(hwnd, m, w, l);
  // Counted before the message acts, so adding and deleting work out their results from the old
  // size.
  const int n = int(d->textos.size());
  switch (m) {
    case WM_CREATE: return 0;
    case CB_ADDSTRING: {
      const auto* t = reinterpret_cast<const char16_t*>(l);
      d->textos.push_back(t ? t : u"");
      gtk_combo_box_text_append_text(d->combo, utf8(d->textos.back()).c_str());
      // The old count is the index of the new string: the fourth string added returns 3.
      return n;
    }
    case CB_DELETESTRING:
      // The comparison is unsigned, so an index of -1 becomes a huge value and is refused too.
      if (w >= WPARAM(n)) return CB_ERR;
      // Removing the selected row makes GTK emit "changed", which must not reach the parent as a
      // choice by the user.
      d->programatico = true;
      d->textos.erase(d->textos.begin() + ptrdiff_t(w));
      gtk_combo_box_text_remove(d->combo, int(w));
      d->programatico = false;
      return n - 1;
    case CB_GETCOUNT: return n;
    case CB_GETCURSEL: {
      const int i = gtk_combo_box_get_active(GTK_COMBO_BOX(d->combo));
      return i < 0 ? CB_ERR : i;
    }
    case CB_SETCURSEL: {
      const int i = int(intptr_t(w));
      d->programatico = true;
      // An index out of range clears the selection, and the message then returns CB_ERR.
      gtk_combo_box_set_active(GTK_COMBO_BOX(d->combo), i >= 0 && i < n ? i : -1);
      d->programatico = false;
      return i >= 0 && i < n ? i : CB_ERR;
    }
    case CB_RESETCONTENT:
      d->programatico = true;
      d->textos.clear();
      gtk_combo_box_text_remove_all(d->combo);
      d->programatico = false;
      return 0;
    case CB_GETLBTEXTLEN: return w < WPARAM(n) ? LRESULT(d->textos[w].size()) : LRESULT(CB_ERR);
    case CB_GETLBTEXT: {
      // The caller's buffer must hold the length from CB_GETLBTEXTLEN plus one unit for the
      // terminator; its size cannot be checked here.
      if (w >= WPARAM(n) || !l) return CB_ERR;
      const auto& t = d->textos[w];
      t.copy(reinterpret_cast<char16_t*>(l), t.size());
      reinterpret_cast<char16_t*>(l)[t.size()] = 0;
      return LRESULT(t.size());
    }
    default: return DefWindowProcW(hwnd, m, w, l);
  }
}

GtkWidget* crea_edicion(Ventana& v) {
  auto d = std::make_unique<DatosEdicion>();
  d->entrada = GTK_ENTRY(gtk_entry_new());
  GtkWidget* w = GTK_WIDGET(d->entrada);
  gtk_style_context_add_class(gtk_widget_get_style_context(w), "bv");
  // A minimal width request lets the window's own size rule, instead of the entry's wider default.
  gtk_entry_set_width_chars(d->entrada, 1);
  gtk_entry_set_alignment(d->entrada, (v.estilo & ES_RIGHT) ? 1.0f : (v.estilo & ES_CENTER) ? 0.5f : 0.0f);
  // Set before "changed" is connected, so the initial text sends no EN_CHANGE.
  gtk_entry_set_text(d->entrada, utf8(v.texto).c_str());
  g_signal_connect(w, "changed", G_CALLBACK(edicion_cambia), v.propia);
  escucha_foco(w, v.propia);
  v.lienzo->control = std::move(d);
  return w;
}

LRESULT proc_edicion(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  return m == WM_CREATE ? 0 : DefWindowProcW(hwnd, m, w, l);
}

GtkWidget* crea_estatico(Ventana& v) {
  auto d = std::make_unique<DatosEstatico>();
  d->etiqueta = GTK_LABEL(gtk_label_new(utf8(v.texto).c_str()));
  // 0 aligns the text left, 0.5 centres it and 1 aligns it right; the right style wins if both are
  // set.
  gtk_label_set_xalign(d->etiqueta, (v.estilo & SS_RIGHT) ? 1.0f : (v.estilo & SS_CENTER) ? 0.5f : 0.0f);
  GtkWidget* w = GTK_WIDGET(d->etiqueta);
  v.lienzo->control = std::move(d);
  return w;
}

LRESULT proc_estatico(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  return m == WM_CREATE ? 0 : DefWindowProcW(hwnd, m, w, l);
}

// Pushes v.texto into the widget. A window without a lienzo, or with a control of another kind, is
// left alone.
void texto_control(Ventana& v) {
  if (!v.lienzo) return;
  Control* c = v.lienzo->control.get();
  const std::string t = utf8(v.texto);
  if (auto* e = dynamic_cast<DatosEdicion*>(c)) {
    e->programatico = true;
    gtk_entry_set_text(e->entrada, t.c_str());
    e->programatico = false;
  } else if (auto* s = dynamic_cast<DatosEstatico*>(c)) {
    gtk_label_set_text(s->etiqueta, t.c_str());
  } else if (auto* b = dynamic_cast<DatosBoton*>(c)) {
    if (!(v.estilo & BS_ICON)) gtk_button_set_label(GTK_BUTTON(b->boton), t.c_str());
  }
}

// Only an edit box holds text that the user can change, so only there is the widget asked. For the
// rest it returns false and leaves *texto untouched.
bool lee_texto_control(Ventana& v, std::u16string* texto) {
  if (!v.lienzo) return false;
  if (auto* e = dynamic_cast<DatosEdicion*>(v.lienzo->control.get())) {
    *texto = utf16(gtk_entry_get_text(e->entrada));
    return true;
  }
  return false;
}

// The scrolled window is the control's outer widget and is what gets returned, while input signals
// and focus are taken from the view inside it.
GtkWidget* crea_arbol(Ventana& v) {
  auto d = std::make_unique<DatosArbol>();
  d->casillas = (v.estilo & TVS_CHECKBOXES) != 0;
  d->modelo = gtk_list_store_new(kColumnas, G_TYPE_BOOLEAN, G_TYPE_STRING);
  d->vista = GTK_TREE_VIEW(gtk_tree_view_new_with_model(GTK_TREE_MODEL(d->modelo)));
  // The view has taken its own reference, so dropping this one lets the store die with the view.
  g_object_unref(d->modelo);
  gtk_tree_view_set_headers_visible(d->vista, FALSE);
  if (d->casillas) {
    // The renderer only draws the mark. No "toggled" handler is connected, since clicks come
    // through WM_LBUTTONDOWN and the space bar through tecla_arbol.
    GtkCellRenderer* marca = gtk_cell_renderer_toggle_new();
    d->col_marca = gtk_tree_view_column_new_with_attributes("", marca, "active", kColMarca, nullptr);
    gtk_tree_view_append_column(d->vista, d->col_marca);
  }
  GtkCellRenderer* texto = gtk_cell_renderer_text_new();
  d->col_texto = gtk_tree_view_column_new_with_attributes("", texto, "text", kColTexto, nullptr);
  gtk_tree_view_append_column(d->vista, d->col_texto);
  d->desplazable = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(d->desplazable), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(d->desplazable), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(d->desplazable), GTK_WIDGET(d->vista));
  g_signal_connect(d->vista, "button-press-event", G_CALLBACK(raton_control), v.propia);
  g_signal_connect(d->vista, "button-release-event", G_CALLBACK(raton_control), v.propia);
  g_signal_connect(d->vista, "key-press-event", G_CALLBACK(tecla_arbol), v.propia);
  escucha_foco(GTK_WIDGET(d->vista), v.propia);
  GtkWidget* w = d->desplazable;
  v.lienzo->control = std::move(d);
  return w;
}

LRESULT proc_arbol(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  auto* d = datos<DatosArbol>(hwnd);
  if (!d) return m == WM_CREATE ? 0 : DefWindowProcW(hwnd, m, w, l);
  switch (m) {
    case WM_CREATE: return 0;
    case WM_LBUTTONDOWN: {
      // NM_CLICK first; a click on a check box toggles it once the parent has seen the click.
      auto v = ventana(hwnd);
      NMHDR n{hwnd, v ? v->id : 0, NM_CLICK};
      if (v && v->padre) SendMessageA(v->padre, WM_NOTIFY, n.idFrom, reinterpret_cast<LPARAM>(&n));
      // The parent's handler has just run and may have destroyed the tree or changed its items, so
      // the data is fetched again and the hit test comes after it.
      d = datos<DatosArbol>(hwnd);
      if (!d) return 0;
      HTREEITEM h;
      if (prueba_arbol(hwnd, *d, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, &h) == TVHT_ONITEMSTATEICON)
        alterna(*d, d->indice(h));
      return 0;
    }
    case TVM_INSERTITEMW: {
      const auto* is = reinterpret_cast<const TVINSERTSTRUCTW*>(l);
      // Only top-level items are accepted; any other parent returns a null handle.
      if (!is || (is->hParent && is->hParent != TVI_ROOT)) return 0;
      // The default is the end, which also serves TVI_LAST, a null hInsertAfter and a handle that
      // is not in the list.
      int pos = int(d->elementos.size());
      if (is->hInsertAfter == TVI_FIRST) pos = 0;
      else if (is->hInsertAfter != TVI_LAST && is->hInsertAfter) {
        const int i = d->indice(is->hInsertAfter);
        if (i >= 0) pos = i + 1;
      }
      auto e = std::make_unique<BVElementoArbol>();
      // A new item starts unchecked, but a state given in the item below can override this.
      if (d->casillas) e->estado = INDEXTOSTATEIMAGEMASK(1);
      const TVITEMW& it = is->item;
      if ((it.mask & TVIF_TEXT) && it.pszText) e->texto = it.pszText;
      if (it.mask & TVIF_PARAM) e->param = it.lParam;
      if (it.mask & TVIF_STATE) e->estado = (e->estado & ~it.stateMask) | (it.state & it.stateMask);
      if (it.mask & TVIF_CHILDREN) e->hijos = it.cChildren;
      // Taken before the move, which leaves e empty.
      HTREEITEM h = e.get();
      d->elementos.insert(d->elementos.begin() + pos, std::move(e));
      GtkTreeIter iter;
      // The row goes in at the same position as the element, and both must exist before refleja
      // fills the row.
      gtk_list_store_insert(d->modelo, &iter, pos);
      d->refleja(pos);
      return reinterpret_cast<LRESULT>(h);
    }
    case TVM_DELETEITEM: {
      auto* h = reinterpret_cast<HTREEITEM>(l);
      // A null handle counts as the root, and either one empties the whole tree.
      if (h == TVI_ROOT || h == nullptr) {
        gtk_list_store_clear(d->modelo);
        d->elementos.clear();
        return TRUE;
      }
      const int i = d->indice(h);
      if (i < 0) return FALSE;
      GtkTreeIter iter;
      // The row is removed while i still names the same item in both lists.
      if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(d->modelo), &iter, nullptr, i))
        gtk_list_store_remove(d->modelo, &iter);
      d->elementos.erase(d->elementos.begin() + i);
      return TRUE;
    }
    case TVM_GETCOUNT: return LRESULT(d->elementos.size());
    case TVM_GETNEXTITEM: {
      if (w == TVGN_ROOT) return d->elementos.empty() ? 0 : reinterpret_cast<LRESULT>(d->elementos.front().get());
      if (w == TVGN_NEXT) {
        const int i = d->indice(reinterpret_cast<HTREEITEM>(l));
        // The last item has no successor, and an unknown handle gives null as well.
        if (i < 0 || size_t(i) + 1 >= d->elementos.size()) return 0;
        return reinterpret_cast<LRESULT>(d->elementos[size_t(i) + 1].get());
      }
      return 0;
    }
    case TVM_GETITEMW: return lee_elemento(*d, reinterpret_cast<TVITEMW*>(l));
    case TVM_GETITEMA: return lee_elemento(*d, reinterpret_cast<TVITEMA*>(l));
    case TVM_SETITEMW: return pon_elemento(*d, reinterpret_cast<const TVITEMW*>(l));
    case TVM_SETITEMA: return pon_elemento(*d, reinterpret_cast<const TVITEMA*>(l));
    case TVM_GETITEMSTATE: {
      const int i = d->indice(reinterpret_cast<HTREEITEM>(w));
      // The caller's mask in l picks the bits: 0xF000 on state 0x2001 returns 0x2000.
      return i < 0 ? 0 : LRESULT(d->elementos[size_t(i)]->estado & UINT(l));
    }
    case TVM_HITTEST: {
      auto* ht = reinterpret_cast<TVHITTESTINFO*>(l);
      if (!ht) return 0;
      ht->flags = prueba_arbol(hwnd, *d, ht->pt, &ht->hItem);
      return reinterpret_cast<LRESULT>(ht->hItem);
    }
    default: return DefWindowProcW(hwnd, m, w, l);
  }
}

}  // namespace bvplataforma
