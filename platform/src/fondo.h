// The display back end of the window layer (GTK 3 and cairo), as the core
// sources see it: a Lienzo per window of a class, created, moved, shown and
// destroyed by the core, and the joined loop. Only the window thread (the one
// that opened the display) calls these, without cerrojo() held.
#pragma once
#include <cairo.h>

#include <functional>
#include <memory>
#include <string>

#include "bv_controles.h"
#include "cola_mensajes.h"

typedef struct _GtkWidget GtkWidget;

namespace bvplataforma {

// Kinds of window class: our self-drawn windows and the standard controls.
enum class TipoClase { general, boton, combo, edicion, estatico, arbol, barra_menu };

struct Clase {
  ATOM atomo = 0;
  std::u16string nombre;
  WNDPROC procedimiento = nullptr;
  UINT estilo = 0;
  int extra = 0;             // cbWndExtra
  HCURSOR cursor = nullptr;
  HBRUSH fondo = nullptr;
  TipoClase tipo = TipoClase::general;
};

// The class by name or atom (MAKEINTATOM), registering the standard controls on first use.
std::shared_ptr<Clase> busca_clase(const char16_t* nombre);

// Behaviour of each standard control (controles_*.cpp): the procedure the
// class starts with, and its toolkit widget.
struct Control {
  virtual ~Control() = default;
};

struct Lienzo {
  HWND hwnd = nullptr;
  TipoClase tipo = TipoClase::general;
  GtkWidget* exterior = nullptr;    // what the parent places (or the top-level GtkWindow)
  GtkWidget* ventana_gtk = nullptr; // top-level only
  GtkWidget* contenedor = nullptr;  // the drawing container (windows of the general kind)
  cairo_surface_t* superficie = nullptr;  // backing surface, client size (general kind)
  cairo_region_t* invalida = nullptr;
  bool borrar = false;
  HCURSOR cursor_puesto = nullptr;
  std::unique_ptr<Control> control;  // standard controls
};

// True on the window thread once the display is open.
bool fondo_en_hilo_interfaz();
// Builds the toolkit side of a window whose fields are set (class, styles,
// rect, parent or owner): nothing is shown yet. False without a display.
bool fondo_crea(Ventana& v);
void fondo_destruye(Ventana& v);
// Applies v.rect (and keeps the backing surface's size in step).
void fondo_coloca(Ventana& v, const RECT& anterior);
void fondo_muestra(Ventana& v);
void fondo_activa(Ventana& v);
void fondo_texto(Ventana& v);
// Schedules the display of that client rectangle of the backing surface.
void fondo_expone(Ventana& v, const RECT& r);
// Screen position of the client origin of a top-level window, live.
POINT fondo_origen_superior(const Ventana& v);
// Frame of a top-level window on the screen, when the back end knows it.
bool fondo_marco(const Ventana& v, RECT* marco);
void fondo_foco(Ventana& v);
void fondo_pon_cursor(Ventana& v, HCURSOR cursor);
void fondo_opacidad(Ventana& v, double alfa);
void fondo_minimiza(Ventana& v, int orden);
// One turn of the toolkit's loop: handles what is ready, or waits for the
// first of an event, a post to the thread's queue or `limite_ms` (-1: no limit).
bool fondo_itera(bool esperar);
// Pointer position and modifier state from the display.
bool fondo_puntero(POINT* p);
bool fondo_mueve_puntero(int x, int y);
bool fondo_tecla_abajo(int tecla);

// Windows (core helpers used by the back end and the controls).
// With the lock taken inside: the window record, or null.
std::shared_ptr<Ventana> ventana(HWND hwnd);
// The screen position of a window's client origin.
POINT origen_pantalla(HWND hwnd);
// Posts an input message with its pointer position (screen) and time.
void publica_entrada(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam, POINT pantalla);
// The top-level window above (or equal to) hwnd.
HWND superior_de(HWND hwnd);
// Marks the focus as held by hwnd (from the toolkit's own focus moves).
void foco_desde_fondo(HWND hwnd);
// Mouse input from the display: routes it to the capture window when there is one.
void raton_desde_fondo(HWND hwnd, UINT mensaje, WPARAM flags, POINT pantalla, int delta);
// Key input from the display, for the focus window.
void tecla_desde_fondo(UINT mensaje, int tecla, bool repeticion);
// A child or top-level window's client size changed by the display (a user resize).
void tamano_desde_fondo(HWND hwnd, int ancho, int alto);
// Pending WM_PAINT of the thread (pintura.cpp).
void anota_pintura(Cola& cola, HWND hwnd);
bool toma_pintura(Cola& cola, HWND filtro, MSG* msg);
void olvida_pintura(Cola& cola, HWND hwnd);
// The text of a UTF-16 string as UTF-8 and back.
std::string utf8(const std::u16string& s);
std::string utf8(const char16_t* s, size_t n);
std::u16string utf16(const char* s);

// Control back ends (controles_*.cpp): build the widget and answer messages.
LRESULT proc_boton(HWND, UINT, WPARAM, LPARAM);
LRESULT proc_combo(HWND, UINT, WPARAM, LPARAM);
LRESULT proc_edicion(HWND, UINT, WPARAM, LPARAM);
LRESULT proc_estatico(HWND, UINT, WPARAM, LPARAM);
LRESULT proc_arbol(HWND, UINT, WPARAM, LPARAM);
LRESULT proc_barra_menu(HWND, UINT, WPARAM, LPARAM);
GtkWidget* crea_boton(Ventana& v);
GtkWidget* crea_combo(Ventana& v);
GtkWidget* crea_edicion(Ventana& v);
GtkWidget* crea_estatico(Ventana& v);
GtkWidget* crea_arbol(Ventana& v);
GtkWidget* crea_barra_menu(Ventana& v);
void texto_control(Ventana& v);            // SetWindowTextW on a control
bool lee_texto_control(Ventana& v, std::u16string* texto);
// The GdkCursor-free image of a cursor and its toolkit cursor (cursores.cpp).
void* cursor_gdk(HCURSOR c);   // GdkCursor*, made on first use; null for the hidden pointer
void* pixbuf_de(HCURSOR c);    // GdkPixbuf* of the image (borrowed)

}  // namespace bvplataforma
