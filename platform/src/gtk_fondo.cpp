// The GTK 3 back end of the window layer: opening the display, the drawing
// container of our windows (BvLienzo: a widget with its own GdkWindow that
// shows the window's backing surface and places its children exactly at
// their rectangles), top-level GtkWindows, display events turned into posted
// messages, and the one loop (GTK's main context with a source for the
// thread's queue eventfd and timers).
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include <unistd.h>

#include "fondo.h"

using namespace bvplataforma;

// ---- BvLienzo ---------------------------------------------------------------------

struct BvLienzo {
  // The parent instance must be the first field, because GObject casts one pointer between
  // BvLienzo, GtkContainer and GtkWidget.
  GtkContainer padre;
  // Null from bv_lienzo_init until fondo_crea sets it; code that runs in between has to allow for
  // that.
  HWND hwnd;
  GList* hijos;  // GtkWidget* placed at their windows' rectangles
};
struct BvLienzoClass {
  GtkContainerClass padre;
};

// Generates bv_lienzo_get_type and bv_lienzo_parent_class, and ties in the bv_lienzo_init and
// bv_lienzo_class_init defined below.
G_DEFINE_TYPE(BvLienzo, bv_lienzo, GTK_TYPE_CONTAINER)

#define BV_LIENZO(o) (G_TYPE_CHECK_INSTANCE_CAST((o), bv_lienzo_get_type(), BvLienzo))

namespace {

// The key under which fondo_crea attaches a window's HWND to its widget; hwnd_de_widget reads it
// back and gives null for a widget without it.
const char kDatoHwnd[] = "bv-hwnd";

HWND hwnd_de_widget(GtkWidget* w) {
  return static_cast<HWND>(g_object_get_data(G_OBJECT(w), kDatoHwnd));
}

// Turns GDK's modifier state into MK_ flags. GDK numbers the middle button 2 and the right one 3.
WPARAM banderas(guint estado) {
  WPARAM f = 0;
  if (estado & GDK_CONTROL_MASK) f |= MK_CONTROL;
  if (estado & GDK_SHIFT_MASK) f |= MK_SHIFT;
  if (estado & GDK_BUTTON1_MASK) f |= MK_LBUTTON;
  if (estado & GDK_BUTTON2_MASK) f |= MK_MBUTTON;
  if (estado & GDK_BUTTON3_MASK) f |= MK_RBUTTON;
  return f;
}

// Rounds down rather than towards zero, so positions left of or above the origin stay consistent:
// -0.5 becomes -1, not 0.
POINT punto(double x, double y) { return POINT{LONG(std::floor(x)), LONG(std::floor(y))}; }

}  // namespace

namespace bvplataforma {

// Mouse button events of any of our widgets, as messages for `hwnd`.
gboolean boton_raton(HWND hwnd, GdkEventButton* e) {
  // GDK sends its double and triple click events in addition to the plain presses, so these are
  // ignored to avoid counting a press twice.
  if (!hwnd || (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE)) return FALSE;
  const bool abajo = e->type == GDK_BUTTON_PRESS;
  UINT m;
  WPARAM b;
  switch (e->button) {
    case 1: m = abajo ? WM_LBUTTONDOWN : WM_LBUTTONUP; b = MK_LBUTTON; break;
    case 2: m = abajo ? 0x0207 : 0x0208; b = MK_MBUTTON; break;
    case 3: m = abajo ? WM_RBUTTONDOWN : WM_RBUTTONUP; b = MK_RBUTTON; break;
    default: return FALSE;
  }
  WPARAM f = banderas(e->state);
  // The state in a GDK event is the one from just before it. The button is therefore added on a
  // press and removed on a release: a left press with nothing else held gives MK_LBUTTON, and its
  // release gives 0.
  f = abajo ? (f | b) : (f & ~b);
  raton_desde_fondo(hwnd, m, f, punto(e->x_root, e->y_root), 0);
  // FALSE lets a standard control's own widget go on to handle the click.
  return FALSE;
}

}  // namespace bvplataforma

static void bv_lienzo_init(BvLienzo* l) {
  gtk_widget_set_has_window(GTK_WIDGET(l), TRUE);
  // Without this, gtk_widget_grab_focus in fondo_foco could not give the container the keyboard
  // focus.
  gtk_widget_set_can_focus(GTK_WIDGET(l), TRUE);
  l->hijos = nullptr;
  l->hwnd = nullptr;
}

static void bv_lienzo_realize(GtkWidget* w) {
  GtkAllocation a;
  gtk_widget_get_allocation(w, &a);
  gtk_widget_set_realized(w, TRUE);
  GdkWindowAttr at{};
  at.window_type = GDK_WINDOW_CHILD;
  at.x = a.x;
  at.y = a.y;
  at.width = a.width;
  at.height = a.height;
  at.wclass = GDK_INPUT_OUTPUT;
  at.visual = gtk_widget_get_visual(w);
  // GDK delivers only the kinds of event selected here, so a new handler may need its mask added
  // as well.
  at.event_mask = gtk_widget_get_events(w) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                  GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK |
                  GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK;
  // The GDK_WA_ flags tell GDK which optional fields of the attributes are filled in.
  GdkWindow* gw = gdk_window_new(gtk_widget_get_parent_window(w), &at, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  gtk_widget_set_window(w, gw);
  // Registration makes GTK route this GdkWindow's events and drawing to the widget; without it the
  // handlers below would not run.
  gtk_widget_register_window(w, gw);
}

// Does three things: moves the widget's own GdkWindow, reports a user's resize to the window
// layer, and places the children at their windows' rectangles. GTK calls it again after each
// gtk_widget_queue_resize, which is how a child's new rectangle reaches the screen.
static void bv_lienzo_size_allocate(GtkWidget* w, GtkAllocation* a) {
  gtk_widget_set_allocation(w, a);
  // Before realization there is no GdkWindow to move; bv_lienzo_realize later picks up the stored
  // allocation. The size is kept at 1 or more because a GdkWindow cannot be empty.
  if (gtk_widget_get_realized(w))
    gdk_window_move_resize(gtk_widget_get_window(w), a->x, a->y, std::max(a->width, 1), std::max(a->height, 1));
  BvLienzo* l = BV_LIENZO(w);
  if (l->hwnd) {
    // A top-level window's client area resized by the user (or the window manager).
    auto v = ventana(l->hwnd);
    // Only the drawing container of a top-level window reports sizes. A child's size is set by the
    // program and just carried out here.
    if (v && !(v->estilo & WS_CHILD) && v->lienzo && v->lienzo->contenedor == w) {
      const int cw = v->rect.right - v->rect.left, ch = v->rect.bottom - v->rect.top;
      // Only a size that differs from the stored one is reported, and an allocation of 1 pixel in
      // either direction is skipped, since that is also what an empty window is given.
      if ((a->width != cw || a->height != ch) && a->width > 1 && a->height > 1) {
        struct Cambio {
          HWND hwnd;
          int w, h;
        };
        // The report waits for an idle callback, because it sends WM_SIZE and can queue new
        // resizes, which should not happen in the middle of an allocation. It holds the HWND
        // rather than the record, so the window is looked up afresh when the callback runs.
        auto* c = new Cambio{l->hwnd, a->width, a->height};
        // The last argument frees the record when the source is removed, whether or not the
        // callback has run.
        g_idle_add_full(
            G_PRIORITY_HIGH_IDLE,
            [](gpointer p) -> gboolean {
              auto* c = static_cast<Cambio*>(p);
              tamano_desde_fondo(c->hwnd, c->w, c->h);
              return G_SOURCE_REMOVE;
            },
            c, [](gpointer p) { delete static_cast<Cambio*>(p); });
      }
    }
  }
  for (GList* i = l->hijos; i; i = i->next) {
    GtkWidget* h = GTK_WIDGET(i->data);
    auto hv = ventana(hwnd_de_widget(h));
    if (!hv) continue;
    int cw = std::max<int>(hv->rect.right - hv->rect.left, 0), ch = std::max<int>(hv->rect.bottom - hv->rect.top, 0);
    GtkRequisition minimo, natural;
    // GTK 3 expects a widget to be measured before it is allocated, and the minimum is needed
    // below.
    gtk_widget_get_preferred_size(h, &minimo, &natural);
    // A combo's window height can include its drop-down list, while the widget is only the closed
    // box. With a rectangle 200 high and a widget minimum of 18, the box gets 22; a minimum of 30
    // gives 30.
    if (hv->clase && hv->clase->tipo == TipoClase::combo) ch = std::min(ch, std::max(minimo.height, 22));
    // An empty window is not shown at all (the toolkit cannot place a 0-pixel one).
    gtk_widget_set_child_visible(h, cw > 0 && ch > 0);
    // Never below the widget's own minimum (what the style sheet leaves of it), or the toolkit complains.
    GtkAllocation ha{hv->rect.left, hv->rect.top, std::max({cw, minimo.width, 1}), std::max({ch, minimo.height, 1})};
    // The allocation uses the window's rectangle directly, since both are relative to this
    // container's client area.
    gtk_widget_size_allocate(h, &ha);
  }
}

static void bv_lienzo_preferred_width(GtkWidget* w, gint* minimo, gint* natural) {
  *minimo = 1;
  // The natural width is the window's own, so a fresh top-level window opens at the size the
  // program gave it. The minimum of 1 lets the user shrink it freely.
  auto v = ventana(BV_LIENZO(w)->hwnd);
  *natural = v ? std::max<int>(v->rect.right - v->rect.left, 1) : 1;
}

static void bv_lienzo_preferred_height(GtkWidget* w, gint* minimo, gint* natural) {
  *minimo = 1;
  auto v = ventana(BV_LIENZO(w)->hwnd);
  *natural = v ? std::max<int>(v->rect.bottom - v->rect.top, 1) : 1;
}

// Copies the backing surface to the screen, then lets the parent class draw the child widgets over
// it. No WM_PAINT is sent from here: the window's painting goes into the surface beforehand.
static gboolean bv_lienzo_draw(GtkWidget* w, cairo_t* cr) {
  auto v = ventana(BV_LIENZO(w)->hwnd);
  // GTK may call draw for a different GdkWindow than this widget's own; the surface belongs only
  // to this one.
  if (v && v->lienzo && v->lienzo->superficie && gtk_cairo_should_draw_window(cr, gtk_widget_get_window(w))) {
    cairo_save(cr);
    // Finishes any pending drawing on the surface before it is read as a source.
    cairo_surface_flush(v->lienzo->superficie);
    cairo_set_source_surface(cr, v->lienzo->superficie, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Only the surface's own rectangle: the context may reach beyond the window,
    // and a source that ends there would clear what lies outside it.
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(v->lienzo->superficie),
                    cairo_image_surface_get_height(v->lienzo->superficie));
    cairo_fill(cr);
    cairo_restore(cr);
  }
  return GTK_WIDGET_CLASS(bv_lienzo_parent_class)->draw(w, cr);
}

static void bv_lienzo_add(GtkContainer* c, GtkWidget* h) {
  BvLienzo* l = BV_LIENZO(c);
  // Appending keeps creation order, which is the order that forall visits and the children are
  // drawn in.
  l->hijos = g_list_append(l->hijos, h);
  // Takes over the new widget's floating reference, so the container now keeps the child alive.
  gtk_widget_set_parent(h, GTK_WIDGET(c));
}

static void bv_lienzo_remove(GtkContainer* c, GtkWidget* h) {
  BvLienzo* l = BV_LIENZO(c);
  if (!g_list_find(l->hijos, h)) return;
  // Read before gtk_widget_unparent, which may release the last reference and free the child.
  // After that, h is only compared as a pointer.
  const bool visible = gtk_widget_get_visible(h);
  gtk_widget_unparent(h);
  l->hijos = g_list_remove(l->hijos, h);
  if (visible) gtk_widget_queue_resize(GTK_WIDGET(c));
}

// All the children were added through bv_lienzo_add and none is internal, so the flag asking for
// internal ones is ignored.
static void bv_lienzo_forall(GtkContainer* c, gboolean, GtkCallback f, gpointer datos) {
  BvLienzo* l = BV_LIENZO(c);
  for (GList* i = l->hijos; i;) {
    GList* siguiente = i->next;  // the callback may remove the child
    f(GTK_WIDGET(i->data), datos);
    i = siguiente;
  }
}

// Always ends in TRUE. Otherwise GTK would pass the click up to the parent's container, which
// would post it a second time for the parent window.
static gboolean bv_lienzo_boton(GtkWidget* w, GdkEventButton* e) { return boton_raton(BV_LIENZO(w)->hwnd, e) || TRUE; }

static gboolean bv_lienzo_movimiento(GtkWidget* w, GdkEventMotion* e) {
  raton_desde_fondo(BV_LIENZO(w)->hwnd, WM_MOUSEMOVE, banderas(e->state), punto(e->x_root, e->y_root), 0);
  return TRUE;
}

// Entering counts as a movement, so the window under the pointer and its cursor are brought up to
// date without waiting for the next motion event.
static gboolean bv_lienzo_entra(GtkWidget* w, GdkEventCrossing* e) {
  if (e->type == GDK_ENTER_NOTIFY)
    raton_desde_fondo(BV_LIENZO(w)->hwnd, WM_MOUSEMOVE, banderas(e->state), punto(e->x_root, e->y_root), 0);
  return FALSE;
}

static gboolean bv_lienzo_rueda(GtkWidget* w, GdkEventScroll* e) {
  int delta = 0;
  if (e->direction == GDK_SCROLL_UP) delta = WHEEL_DELTA;
  else if (e->direction == GDK_SCROLL_DOWN) delta = -WHEEL_DELTA;
  // Only the up and down directions produce a message, one WHEEL_DELTA per event; others leave
  // delta at 0 and are consumed silently.
  if (delta) raton_desde_fondo(BV_LIENZO(w)->hwnd, WM_MOUSEWHEEL, banderas(e->state), punto(e->x_root, e->y_root), delta);
  return TRUE;
}

static gboolean bv_lienzo_foco(GtkWidget* w, GdkEventFocus* e) {
  // Only gaining the focus is reported. When the toolkit's focus leaves, cola->foco stays as it
  // was until another window takes it.
  if (e->in) foco_desde_fondo(BV_LIENZO(w)->hwnd);
  return FALSE;
}

// Press and release share one handler, which tells them apart by event type. Keys have no handler
// here because tecla_superior receives them on the top-level window.
static void bv_lienzo_class_init(BvLienzoClass* k) {
  GtkWidgetClass* wk = GTK_WIDGET_CLASS(k);
  GtkContainerClass* ck = GTK_CONTAINER_CLASS(k);
  wk->realize = bv_lienzo_realize;
  wk->size_allocate = bv_lienzo_size_allocate;
  wk->get_preferred_width = bv_lienzo_preferred_width;
  wk->get_preferred_height = bv_lienzo_preferred_height;
  wk->draw = bv_lienzo_draw;
  wk->button_press_event = bv_lienzo_boton;
  wk->button_release_event = bv_lienzo_boton;
  wk->motion_notify_event = bv_lienzo_movimiento;
  wk->enter_notify_event = bv_lienzo_entra;
  wk->scroll_event = bv_lienzo_rueda;
  wk->focus_in_event = bv_lienzo_foco;
  ck->add = bv_lienzo_add;
  ck->remove = bv_lienzo_remove;
  ck->forall = bv_lienzo_forall;
}

// ---- The display and the loop ----------------------------------------------------

namespace {

// Makes abre run a single time. If the display cannot be opened then, later calls to
// bv_inicia_interfaz report the same failure without trying again.
std::once_flag una_vez;
// Atomic, like hilo_interfaz, because other threads read them through fondo_en_hilo_interfaz.
std::atomic<bool> hay_interfaz{false};
std::atomic<DWORD> hilo_interfaz{0};

// A GLib source that wakes the main loop for the thread's queue. The GSource must stay first,
// since g_source_new allocates the whole struct and GLib handles it through that first field.
struct FuenteCola {
  GSource fuente;
  gpointer etiqueta;
  Cola* cola;
};

// Runs before the loop sleeps: it sets how long the wait may last until the next timer, and
// returns true when there is already work, so the loop does not sleep. It takes cerrojo(), which
// is not recursive, so the loop must not be entered with the lock held.
gboolean fuente_prepara(GSource* s, gint* espera) {
  auto* f = reinterpret_cast<FuenteCola*>(s);
  std::lock_guard<std::mutex> l(cerrojo());
  *espera = ms_hasta_temporizador(*f->cola);
  return *espera == 0 || !f->cola->publicados.empty() || !f->cola->enviados.empty() || f->cola->salir;
}

gboolean fuente_comprueba(GSource* s) {
  auto* f = reinterpret_cast<FuenteCola*>(s);
  // A readable eventfd means another post came in. The queue is checked as well, since a timer can
  // fall due without any write to the descriptor.
  if (g_source_query_unix_fd(s, f->etiqueta) & G_IO_IN) return TRUE;
  std::lock_guard<std::mutex> l(cerrojo());
  return ms_hasta_temporizador(*f->cola) == 0 || !f->cola->publicados.empty() || !f->cola->enviados.empty();
}

// Only empties the eventfd so that the next wait can sleep; it takes no message from the queue.
// Its purpose is to make the loop's turn end, after which the messages are still there for whoever
// called fondo_itera.
gboolean fuente_despacha(GSource* s, GSourceFunc, gpointer) {
  auto* f = reinterpret_cast<FuenteCola*>(s);
  if (f->cola->fd >= 0) {
    uint64_t cuenta;
    ssize_t r = read(f->cola->fd, &cuenta, sizeof cuenta);
    (void)r;  // EAGAIN: nothing to drain
  }
  // Keeps the source attached for the following turns; removing it would leave the loop deaf to
  // posts and timers.
  return G_SOURCE_CONTINUE;
}

GSourceFuncs funciones_fuente = {fuente_prepara, fuente_comprueba, fuente_despacha, nullptr, nullptr, nullptr};

const char kCss[] =
    // Our controls take exactly the rectangles their windows are given.
    "button.bv { padding: 0; min-width: 0; min-height: 0; }\n"
    "combobox.bv button, combobox.bv box { padding-top: 0; padding-bottom: 0; min-height: 0; }\n"
    "entry.bv { padding-top: 0; padding-bottom: 0; min-height: 0; }\n"
    "menubar.bv { padding: 0; min-height: 0; }\n"
    "menubar.bv > menuitem { padding: 0 6px; min-height: 0; }\n";

// The thread that gets here first becomes the window thread: its queue feeds the loop source and
// its id is what fondo_en_hilo_interfaz compares against.
void abre() {
  if (!gtk_init_check(nullptr, nullptr)) return;
  auto cola = cola_propia();
  if (!cola) return;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen holds its own reference to the style provider.
  g_object_unref(css);
  GSource* s = g_source_new(&funciones_fuente, sizeof(FuenteCola));
  auto* f = reinterpret_cast<FuenteCola*>(s);
  f->cola = cola.get();  // the window thread's queue lives as long as the thread
  f->etiqueta = cola->fd >= 0 ? g_source_add_unix_fd(s, cola->fd, G_IO_IN) : nullptr;
  g_source_set_priority(s, G_PRIORITY_DEFAULT);
  // A null context means GLib's default one, the same that fondo_itera and bv_sincroniza_interfaz
  // turn.
  g_source_attach(s, nullptr);
  hilo_interfaz = cola->id;
  // Set last, because readers test this flag before they use hilo_interfaz.
  hay_interfaz = true;
}

GtkWidget* ventana_gtk_superior(HWND hwnd) {
  auto v = ventana(superior_de(hwnd));
  return v && v->lienzo ? v->lienzo->ventana_gtk : nullptr;
}

// Upper and lower case give the same code, since a virtual key names the key and not the
// character: both a and A become 'A'. Zero means that the key has no equivalent here and produces
// no message.
int tecla_virtual(guint k) {
  if (k >= GDK_KEY_a && k <= GDK_KEY_z) return int('A' + (k - GDK_KEY_a));
  if (k >= GDK_KEY_A && k <= GDK_KEY_Z) return int('A' + (k - GDK_KEY_A));
  if (k >= GDK_KEY_0 && k <= GDK_KEY_9) return int('0' + (k - GDK_KEY_0));
  if (k >= GDK_KEY_F1 && k <= GDK_KEY_F12) return int(VK_F1 + (k - GDK_KEY_F1));
  switch (k) {
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Tab: return VK_TAB;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Delete: return VK_DELETE;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return VK_CONTROL;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: return VK_MENU;
    case GDK_KEY_Left: return VK_LEFT;
    case GDK_KEY_Right: return VK_RIGHT;
    case GDK_KEY_Up: return VK_UP;
    case GDK_KEY_Down: return VK_DOWN;
    default: return 0;
  }
}

gboolean tecla_superior(GtkWidget*, GdkEventKey* e, gpointer) {
  const int vk = tecla_virtual(e->keyval);
  // Keys without a virtual code are left entirely to the toolkit.
  if (!vk) return FALSE;
  tecla_desde_fondo(e->type == GDK_KEY_PRESS ? WM_KEYDOWN : WM_KEYUP, vk, false);
  // With one of our own windows focused, the toolkit must not move the focus
  // with Tab or the arrows; mnemonics and F10 (the menu bar) go on to it.
  auto cola = cola_propia();
  // Looked up after the key has been delivered, because the focus decides who acts on it next. A
  // standard control keeps the toolkit's own handling of Tab and the arrows.
  auto f = cola ? ventana(cola->foco) : nullptr;
  const bool nuestra = f && f->clase && f->clase->tipo == TipoClase::general;
  // The four arrow codes are consecutive, from VK_LEFT to VK_DOWN, so one range covers them.
  // Returning TRUE ends GTK's handling of the key.
  return nuestra && (vk == VK_TAB || (vk >= VK_LEFT && vk <= VK_DOWN));
}

gboolean cierre_superior(GtkWidget*, GdkEvent*, gpointer datos) {
  PostMessageA(static_cast<HWND>(datos), WM_CLOSE, 0, 0);
  // TRUE stops GTK from destroying the window by itself; whether it closes is up to the handler of
  // the posted WM_CLOSE.
  return TRUE;
}

gboolean estado_superior(GtkWidget*, GdkEventWindowState* e, gpointer datos) {
  // GetWindowPlacement reads this flag, so it follows the window manager's state and not just the
  // program's own requests.
  if (auto v = ventana(static_cast<HWND>(datos))) v->minimizada = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

// Follows a top-level window that has been moved. The datos pointer is the HWND, looked up again
// for each event.
gboolean configura_superior(GtkWidget*, GdkEventConfigure*, gpointer datos) {
  auto v = ventana(static_cast<HWND>(datos));
  if (!v || !v->lienzo || !v->lienzo->contenedor) return FALSE;
  if (GdkWindow* gw = gtk_widget_get_window(v->lienzo->contenedor)) {
    int x, y;
    gdk_window_get_origin(gw, &x, &y);
    const int w = v->rect.right - v->rect.left, h = v->rect.bottom - v->rect.top;
    // Only the position is taken. The size must stay the old one here, because the resize path
    // compares against it: updating it early would hide the change and WM_SIZE would not be sent.
    v->rect = RECT{x, y, x + w, y + h};
  }
  return FALSE;
}

// A new surface shows the dialog colour until the window paints it (a class
// without a background never shows random pixels).
cairo_surface_t* superficie(int w, int h) {
  // The RGB24 format has no alpha, so what is drawn is always opaque. Negative sizes are treated
  // as empty.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 0), std::max(h, 0));
  cairo_t* cr = cairo_create(s);
  const DWORD c = GetSysColor(COLOR_BTNFACE);
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

}  // namespace

BV_EXPORT BOOL bv_inicia_interfaz(void) {
  std::call_once(una_vez, abre);
  return hay_interfaz ? TRUE : FALSE;
}

BV_EXPORT void bv_sincroniza_interfaz(void) {
  if (!fondo_en_hilo_interfaz()) return;
  gdk_display_flush(gdk_display_get_default());
  // Waits until the display server has processed everything sent so far, so the events it caused
  // are ready for the loop below.
  gdk_display_sync(gdk_display_get_default());
  // Handles what is ready without waiting. The bound matters: the queue's source stays ready while
  // messages are pending and its dispatch does not remove them, so the loop might otherwise never
  // run dry.
  for (int i = 0; i < 10000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

BV_EXPORT BOOL SetLayeredWindowAttributes(HWND hwnd, DWORD, BYTE alfa, DWORD opciones) {
  auto v = ventana(hwnd);
  if (!v || !v->clase || !(v->estilo_ext & WS_EX_LAYERED)) return FALSE;
  // Only the overall opacity is applied, and the colour key is ignored. An alpha of 128 becomes
  // about 0.5.
  if (opciones & LWA_ALPHA) fondo_opacidad(*v, alfa / 255.0);
  return TRUE;
}

namespace bvplataforma {

bool fondo_en_hilo_interfaz() {
  if (!hay_interfaz) return false;
  auto cola = cola_propia();
  return cola && cola->id == hilo_interfaz;
}

bool fondo_itera(bool esperar) {
  // False can mean that nothing was dispatched or that this is not the window thread; in the
  // second case it returns at once even when asked to wait.
  return fondo_en_hilo_interfaz() && g_main_context_iteration(nullptr, esperar);
}

// Builds a Lienzo and its widget according to the class, then either places it in the parent's
// container or wraps it in a new GtkWindow. On success the Lienzo belongs to the window until
// fondo_destruye.
bool fondo_crea(Ventana& v) {
  if (!fondo_en_hilo_interfaz()) return false;
  auto* l = new Lienzo;
  l->hwnd = v.propia;
  l->tipo = v.clase->tipo;
  const int w = v.rect.right - v.rect.left, h = v.rect.bottom - v.rect.top;
  GtkWidget* widget = nullptr;
  // Assigned before the crea_ functions run, so they can reach it through v; it is cleared again
  // if no widget comes out.
  v.lienzo = l;
  switch (l->tipo) {
    case TipoClase::general: {
      auto* lz = BV_LIENZO(g_object_new(bv_lienzo_get_type(), nullptr));
      lz->hwnd = v.propia;
      widget = GTK_WIDGET(lz);
      l->contenedor = widget;
      l->superficie = superficie(w, h);
      l->invalida = cairo_region_create();
      break;
    }
    case TipoClase::boton: widget = crea_boton(v); break;
    case TipoClase::combo: widget = crea_combo(v); break;
    case TipoClase::edicion: widget = crea_edicion(v); break;
    case TipoClase::estatico: widget = crea_estatico(v); break;
    case TipoClase::arbol: widget = crea_arbol(v); break;
    case TipoClase::barra_menu: widget = crea_barra_menu(v); break;
  }
  if (!widget) {
    v.lienzo = nullptr;
    delete l;
    return false;
  }
  // The parent's bv_lienzo_size_allocate finds this child's rectangle through this datum, so a
  // widget without it would not be placed.
  g_object_set_data(G_OBJECT(widget), kDatoHwnd, v.propia);
  l->exterior = widget;
  v.lienzo = l;
  if (v.estilo & WS_CHILD) {
    auto vp = ventana(v.padre);
    // The widget goes into the parent's drawing container, which only general windows have, and
    // the parent must have been created first. It stays hidden until fondo_muestra.
    gtk_container_add(GTK_CONTAINER(vp->lienzo->contenedor), widget);
  } else {
    // WS_CAPTION is made of two bits, so the whole mask is compared: a popup with only a border
    // still counts as having no caption. Such windows become GTK popups, which the window manager
    // neither decorates nor manages.
    const bool emergente = (v.estilo & WS_POPUP) && (v.estilo & WS_CAPTION) != WS_CAPTION;
    GtkWidget* gw = gtk_window_new(emergente ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    l->ventana_gtk = gw;
    g_object_set_data(G_OBJECT(gw), kDatoHwnd, v.propia);
    gtk_window_set_title(GTK_WINDOW(gw), utf8(v.texto).c_str());
    gtk_window_set_resizable(GTK_WINDOW(gw), (v.estilo & WS_THICKFRAME) || !(v.estilo & WS_POPUP));
    if (v.dueno_ventana)
      if (GtkWidget* d = ventana_gtk_superior(v.dueno_ventana)) gtk_window_set_transient_for(GTK_WINDOW(gw), GTK_WINDOW(d));
    if (v.estilo_ext & WS_EX_TOOLWINDOW) gtk_window_set_type_hint(GTK_WINDOW(gw), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_default_size(GTK_WINDOW(gw), std::max(w, 1), std::max(h, 1));
    gtk_window_move(GTK_WINDOW(gw), v.rect.left, v.rect.top);
    gtk_container_add(GTK_CONTAINER(gw), widget);
    // Shows only the inner widget. Nothing appears yet, because the GtkWindow around it remains
    // hidden until fondo_muestra.
    gtk_widget_show(widget);
    gtk_widget_add_events(gw, GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(gw, "key-press-event", G_CALLBACK(tecla_superior), nullptr);
    g_signal_connect(gw, "key-release-event", G_CALLBACK(tecla_superior), nullptr);
    // These handlers receive the HWND and not the record, so an event that arrives late finds no
    // window instead of a freed one.
    g_signal_connect(gw, "delete-event", G_CALLBACK(cierre_superior), v.propia);
    g_signal_connect(gw, "window-state-event", G_CALLBACK(estado_superior), v.propia);
    g_signal_connect(gw, "configure-event", G_CALLBACK(configura_superior), v.propia);
  }
  // Asks for the first painting; until then the surface shows its initial colour.
  if (l->superficie) InvalidateRect(v.propia, nullptr, TRUE);
  return true;
}

void fondo_destruye(Ventana& v) {
  Lienzo* l = v.lienzo;
  if (!l) return;
  // Detached before the widgets are destroyed, because that can run handlers that look at the
  // window; they then find no Lienzo rather than one being taken apart.
  v.lienzo = nullptr;
  // Destroying the GtkWindow also destroys the widgets inside it, so only a child window has to
  // remove its own.
  if (l->ventana_gtk) {
    gtk_widget_destroy(l->ventana_gtk);
  } else if (l->exterior) {
    // A child whose parent was destroyed before it has gone with the parent's widget.
    if (GTK_IS_WIDGET(l->exterior) && gtk_widget_get_parent(l->exterior)) gtk_widget_destroy(l->exterior);
  }
  if (l->superficie) cairo_surface_destroy(l->superficie);
  if (l->invalida) cairo_region_destroy(l->invalida);
  delete l;
}

void fondo_coloca(Ventana& v, const RECT& antes) {
  Lienzo* l = v.lienzo;
  if (!l) return;
  const int w = v.rect.right - v.rect.left, h = v.rect.bottom - v.rect.top;
  const int ow = antes.right - antes.left, oh = antes.bottom - antes.top;
  // The surface is replaced only when the size changes; a plain move keeps it and its contents.
  if (l->superficie && (w != ow || h != oh)) {
    cairo_surface_t* nueva = superficie(w, h);
    cairo_t* cr = cairo_create(nueva);
    cairo_set_source_surface(cr, l->superficie, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Keeps the old picture where both sizes overlap, so that part needs no repainting.
    cairo_rectangle(cr, 0, 0, std::min(w, ow), std::min(h, oh));
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(l->superficie);
    l->superficie = nueva;
    const cairo_rectangle_int_t todo{0, 0, std::max(w, 0), std::max(h, 0)};
    // Drops pending invalid areas that now lie outside the window.
    cairo_region_intersect_rectangle(l->invalida, &todo);
    // What the old surface did not cover must be painted.
    if (w > ow) {
      // Growing from 100 by 50 to 120 by 80 invalidates (100, 0, 120, 80) here and (0, 50, 120,
      // 80) below; the shared corner does no harm, as both go into the same request to repaint.
      RECT r{ow, 0, w, h};
      InvalidateRect(v.propia, &r, TRUE);
    }
    if (h > oh) {
      RECT r{0, oh, w, h};
      InvalidateRect(v.propia, &r, TRUE);
    }
  }
  if (l->ventana_gtk) {
    if (v.rect.left != antes.left || v.rect.top != antes.top)
      gtk_window_move(GTK_WINDOW(l->ventana_gtk), v.rect.left, v.rect.top);
    // GTK needs at least 1 pixel in each direction, while the window's own rectangle may be empty.
    if (w != ow || h != oh) gtk_window_resize(GTK_WINDOW(l->ventana_gtk), std::max(w, 1), std::max(h, 1));
    if (l->contenedor) gtk_widget_queue_resize(l->contenedor);
  } else if (GtkWidget* p = gtk_widget_get_parent(l->exterior)) {
    // A child is not moved directly. The parent's container is asked for a new layout and reads
    // the updated rectangle there.
    gtk_widget_queue_resize(p);
  }
}

void fondo_muestra(Ventana& v) {
  Lienzo* l = v.lienzo;
  if (!l) return;
  GtkWidget* w = l->ventana_gtk ? l->ventana_gtk : l->exterior;
  if (v.visible) {
    // A general window shows only itself, since showing everything inside would reveal children
    // that the program keeps hidden. Standard controls are made of inner widgets that have to
    // appear with them.
    if (l->tipo == TipoClase::general) gtk_widget_show(w);
    else gtk_widget_show_all(w);
    if (l->ventana_gtk) gtk_widget_show(l->contenedor);
  } else {
    gtk_widget_hide(w);
  }
}

void fondo_activa(Ventana& v) {
  // The container is preferred over the frame, so a disabled top-level window keeps its GtkWindow
  // sensitive.
  if (Lienzo* l = v.lienzo) gtk_widget_set_sensitive(l->contenedor ? l->contenedor : l->exterior, v.activa);
}

void fondo_texto(Ventana& v) {
  Lienzo* l = v.lienzo;
  if (!l) return;
  // For a top-level window the text is the title. A general child has no visible text, so nothing
  // changes on the screen.
  if (l->ventana_gtk) gtk_window_set_title(GTK_WINDOW(l->ventana_gtk), utf8(v.texto).c_str());
  else if (l->tipo != TipoClase::general) texto_control(v);
}

void fondo_expone(Ventana& v, const RECT& r) {
  Lienzo* l = v.lienzo;
  // An empty rectangle is dropped here, since there is nothing to show.
  if (!l || r.right <= r.left || r.bottom <= r.top) return;
  gtk_widget_queue_draw_area(l->contenedor ? l->contenedor : l->exterior, r.left, r.top, r.right - r.left,
                             r.bottom - r.top);
}

POINT fondo_origen_superior(const Ventana& v) {
  if (v.lienzo && v.lienzo->contenedor)
    if (GdkWindow* gw = gtk_widget_get_window(v.lienzo->contenedor)) {
      int x, y;
      gdk_window_get_origin(gw, &x, &y);
      return POINT{x, y};
    }
  // Before the container has a GdkWindow, the stored rectangle is the best known position.
  return POINT{v.rect.left, v.rect.top};
}

bool fondo_marco(const Ventana& v, RECT* marco) {
  if (!v.lienzo || !v.lienzo->ventana_gtk) return false;
  GdkWindow* gw = gtk_widget_get_window(v.lienzo->ventana_gtk);
  // Not realized yet, so there is no frame to measure and GetWindowRect falls back on the client
  // origin.
  if (!gw) return false;
  GdkRectangle r;
  gdk_window_get_frame_extents(gw, &r);
  *marco = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}

void fondo_foco(Ventana& v) {
  Lienzo* l = v.lienzo;
  if (!l) return;
  GtkWidget* w = l->contenedor ? l->contenedor : l->exterior;
  // For a control wrapped in a scrolled window, the focus belongs to the widget inside.
  if (GTK_IS_SCROLLED_WINDOW(w)) w = gtk_bin_get_child(GTK_BIN(w));
  gtk_widget_grab_focus(w);
}

void fondo_pon_cursor(Ventana& v, HCURSOR c) {
  Lienzo* l = v.lienzo;
  if (!l || !l->contenedor) return;
  // Before realization there is no GdkWindow to take the cursor, and cursor_puesto is left alone
  // so that it matches what was really applied.
  if (GdkWindow* gw = gtk_widget_get_window(l->contenedor)) {
    gdk_window_set_cursor(gw, static_cast<GdkCursor*>(cursor_gdk(c)));
    l->cursor_puesto = c;
  }
}

void fondo_opacidad(Ventana& v, double alfa) {
  if (v.lienzo && v.lienzo->ventana_gtk) gtk_widget_set_opacity(v.lienzo->ventana_gtk, alfa);
}

void fondo_minimiza(Ventana& v, int orden) {
  if (!v.lienzo || !v.lienzo->ventana_gtk) return;
  GtkWindow* w = GTK_WINDOW(v.lienzo->ventana_gtk);
  if (orden == SW_MINIMIZE || orden == SW_SHOWMINIMIZED) gtk_window_iconify(w);
  else if (orden == SW_MAXIMIZE) gtk_window_maximize(w);
  else if (orden == SW_RESTORE) {
    // Restoring undoes both states, as the window may have been maximized before it was minimized.
    gtk_window_deiconify(w);
    gtk_window_unmaximize(w);
  }
}

namespace {
GdkDevice* puntero() {
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return nullptr;
  GdkSeat* s = gdk_display_get_default_seat(d);
  return s ? gdk_seat_get_pointer(s) : nullptr;
}
}  // namespace

bool fondo_puntero(POINT* p) {
  if (!fondo_en_hilo_interfaz()) return false;
  GdkDevice* d = puntero();
  if (!d) return false;
  int x, y;
  gdk_device_get_position(d, nullptr, &x, &y);
  *p = POINT{x, y};
  return true;
}

bool fondo_mueve_puntero(int x, int y) {
  // GDK is used only from the window thread; on others SetCursorPos returns FALSE, although the
  // position has been noted.
  if (!fondo_en_hilo_interfaz()) return false;
  GdkDevice* d = puntero();
  if (!d) return false;
  gdk_device_warp(d, gdk_screen_get_default(), x, y);
  return true;
}

bool fondo_tecla_abajo(int tecla) {
  if (!fondo_en_hilo_interfaz()) return false;
  GdkDisplay* d = gdk_display_get_default();
  if (tecla == VK_LBUTTON || tecla == VK_RBUTTON) {
    GdkDevice* p = puntero();
    if (!p) return false;
    GdkModifierType m;
    // The button state comes from the pointer as seen by the root window, so it is valid wherever
    // the pointer is.
    gdk_window_get_device_position(gdk_get_default_root_window(), p, nullptr, nullptr, &m);
    return (m & (tecla == VK_LBUTTON ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK)) != 0;
  }
  const guint m = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(d));
  if (tecla == VK_CONTROL) return m & GDK_CONTROL_MASK;
  if (tecla == VK_SHIFT) return m & GDK_SHIFT_MASK;
  // Alt is read as the Mod1 modifier, its usual place on X11.
  if (tecla == VK_MENU) return m & GDK_MOD1_MASK;
  return false;
}

}  // namespace bvplataforma
