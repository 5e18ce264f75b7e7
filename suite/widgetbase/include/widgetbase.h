// widgetbase: the suite's window-class library over our platform layer.
// Window objects bound to windows of the general class (the object in
// window-long slot 0), controls with message, paint, resize and command
// hooks, the standard controls (button, combo, edit box, label), the menu bar
// with its submenus, the modal prompt, the file dialog, the host frame whose
// object carries the language and folder, the numbered global texts and the
// black-and-white cursors. docs/widgetbase.md.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "bv_controles.h"

#define WB_CLASE __attribute__((visibility("default")))

// ---- Classes and globals --------------------------------------------------------
// Registers the library's classes (Atoms[0] the general class, Atoms[1]
// "MenuWindow") once the display is open; also done by the first window made
// here. 0, or 1 without a display.
BV_EXPORT int widgetbase_inicia(void);
// Atoms[0]: the general class of every window object; Atoms[1]: "MenuWindow".
extern "C" WB_CLASE ATOM Atoms[4];
// Border widths by border kind (kind 8: the menu popups' thin border).
extern "C" WB_CLASE int WindowBorderWidths[16];
struct BorderPars {
  COLORREF claro, oscuro, fondo;
};
extern "C" WB_CLASE BorderPars BorderPars_color7;
// The interface font: a descriptor, so that it exists before any display.
struct FuenteInterfaz {
  const char16_t* familia;
  int alto;   // character height, pixels
  int peso;
};
extern "C" WB_CLASE FuenteInterfaz BV_Font_mssans;
// A font of the display for a descriptor (made once per descriptor content, kept).
BV_EXPORT HFONT fuente_de(const FuenteInterfaz* f);

// Numbered global texts in Spanish (0), English (1), Italian (2); other
// languages as 0. Unknown numbers: u"". Text 0 composed with an argument: "the
// file ... cannot be opened". The composed text lives in a buffer of the
// calling thread until its next call.
BV_EXPORT const char16_t* _getG_texto(uint32_t idioma, int numero);
BV_EXPORT const char16_t* _getG_compose_texto(uint32_t idioma, int numero, const char16_t* argumento);

// ---- Cursors ----------------------------------------------------------------------
struct NativeCursor {
  HCURSOR h;
};
// One byte per pixel, top row first: 0 white, 1 black, 2 transparent, 3 inverted (drawn black).
struct _CursorBN {
  const uint8_t* bytes;
  uint32_t ancho, alto, x_activo, y_activo;
};
// One byte per pixel: 1 drawn (black), 0 background (transparent). Used as an icon.
struct Bitmap {
  uint32_t cero;
  uint32_t ancho, alto;
  uint32_t cero2;
  const uint8_t* bytes;
};
// 0 built; 1 a record that is not usable; -2 out of memory. c->h is null on failure.
BV_EXPORT int makeCursorBN(NativeCursor* c, const _CursorBN* imagen);
BV_EXPORT int makeCursorBN_Bitmap(NativeCursor* c, const Bitmap* imagen);
BV_EXPORT void destroyCursor(NativeCursor* c);

// ---- Window objects ---------------------------------------------------------------
struct InfoAnfitrion {
  uint32_t idioma;          // 0 Spanish, 1 English, 2 Italian
  char16_t carpeta[260];    // folder the open dialogs compare with
};

class WB_CLASE Window {
 public:
  Window();
  virtual ~Window();  // destroys the window (slot 0 cleared first)
  virtual int64_t HostedWndProc(uint32_t mensaje, uint64_t wParam, int64_t lParam);
  virtual void Paint(PAINTSTRUCT* ps);
  // The record of a host frame (VentanaAnfitrion); null for other objects.
  virtual const InfoAnfitrion* info_anfitrion() const { return nullptr; }
  HWND hwnd = nullptr;
  // Makes this object's window of the general class: slot 0 holds the object
  // from WM_CREATE on. Null on failure.
  HWND crea_ventana(DWORD estilo_ext, DWORD estilo, int x, int y, int ancho, int alto, HWND padre, UINT id);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
};

class WB_CLASE RootGraphicWindow : public Window {
 public:
  void Paint(PAINTSTRUCT* ps) override;  // nothing
};

class Control;
using GanchoMensaje = std::function<bool(Control*, uint32_t, uint64_t, int64_t, int64_t*)>;
using GanchoPintura = std::function<void(Control*, PAINTSTRUCT*)>;
using GanchoTamano = std::function<void(Control*)>;
using GanchoOrden = std::function<void(Control*, uint32_t id)>;

// The resize hooks of a control, run in order after its new size is stored.
class WB_CLASE MessageHandler {
 public:
  void AddFuncFirst(Window* objeto, GanchoTamano f);
  void AddFunc(Window* objeto, GanchoTamano f);
  void Run(Control* c);
  void Clear() { funciones_.clear(); }
 private:
  std::vector<GanchoTamano> funciones_;
};

inline constexpr COLORREF kSinFondo = 0xFF000000u;

class WB_CLASE Control : public RootGraphicWindow {
 public:
  Control();
  ~Control() override;
  int64_t HostedWndProc(uint32_t mensaje, uint64_t wParam, int64_t lParam) override;
  // Places the control in padre with this id at x - ancho * ancla_x, y - alto * ancla_y.
  HWND Create(RootGraphicWindow* padre, UINT id, DWORD estilo = WS_CHILD | WS_VISIBLE);
  GanchoMensaje gancho_mensaje;   // consumed messages return *resultado
  GanchoPintura gancho_pintura;   // replaces Paint (it may call Paint itself)
  MessageHandler ganchos_tamano;
  GanchoOrden gancho_orden;       // WM_COMMAND of a child: its control id
  COLORREF fondo = kSinFondo;
  int ancho = 0, alto = 0, x = 0, y = 0;
  float ancla_x = 0.f, ancla_y = 0.f;
 protected:
  // The default processing of messages no hook consumed.
  virtual int64_t por_defecto(uint32_t mensaje, uint64_t wParam, int64_t lParam);
};

// A standard control: the platform's control window, subclassed so that the
// message hook sees its messages first.
class WB_CLASE StdControl : public Control {
 public:
  int AddTo(RootGraphicWindow* padre, int id);  // 0, or -1 when the window cannot be made
  virtual HWND CreaControl(HWND padre, int id) = 0;
  DWORD estilo_extra = 0;
 protected:
  int64_t por_defecto(uint32_t mensaje, uint64_t wParam, int64_t lParam) override;
 private:
  WNDPROC original_ = nullptr;
  friend LRESULT subclase_estandar(HWND, UINT, WPARAM, LPARAM);
};

class WB_CLASE StdButton : public StdControl {
 public:
  const char16_t* texto = nullptr;
  HWND CreaControl(HWND padre, int id) override;
};
class WB_CLASE StdComboBox : public StdControl {
 public:
  HWND CreaControl(HWND padre, int id) override;
};
class WB_CLASE StdTextBox : public StdControl {
 public:
  uint32_t tipo_entrada = 0;  // the library's input kind (0x66: a number); kept, not enforced
  HWND CreaControl(HWND padre, int id) override;
};

// Sends the control's parent WM_COMMAND (control id | code << 16, lParam = the control).
BV_EXPORT void SendNotificationtoParent(StdControl* c, uint16_t codigo);

// A text drawn in the interface font; its size follows the text.
class WB_CLASE BasicLabel : public Control {
 public:
  const FuenteInterfaz* fuente = &BV_Font_mssans;
  const char16_t* texto = nullptr;
  void setlabel();  // measures the text, places and repaints the label
  void Paint(PAINTSTRUCT* ps) override;
 private:
  int x_pedida_ = 0, y_pedida_ = 0;
  bool colocada_ = false;
};

// ---- Menus --------------------------------------------------------------------
class SubMenu;
// The handler of an item: (the menu's object, index in its submenu); returns 0.
using ManejadorMenu = int (*)(void* objeto, uint32_t indice);
struct MenuItem {
  const char16_t* texto = nullptr;
  uint32_t flags = 0x101;  // byte 0: shown; byte 1: enabled
  SubMenu* submenu = nullptr;
  ManejadorMenu manejador = nullptr;
};
class WB_CLASE SubMenu {
 public:
  ~SubMenu();
  // n items (MenuItem*), kept in order. 0, or -2.
  int Create(uint32_t n, ...);
  uint32_t n = 0;
  MenuItem** items = nullptr;
  uint32_t derivado = 0;  // derived from the texts (their widest); cleared to ask for it again
};
class WB_CLASE MenuWindow : public Control {};
// The menu bar: a control holding the platform's menu bar, built from the
// records; repainting it (InvalidateRect) shows the records' current texts and flags.
class WB_CLASE MainMenu : public Control {
 public:
  MainMenu();
  ~MainMenu() override;
  // The bar entries (MenuItem*), ended by null. 0, or -2.
  int Create(MenuItem* primero, ...);
  // Shows the records' texts and flags now.
  void Update(bool todo);
  void* objeto = nullptr;            // passed to the handlers
  MenuWindow* emergente = nullptr;   // the popups the library would draw (kept hidden: the toolkit's menus serve)
  void Paint(PAINTSTRUCT* ps) override;
  int64_t HostedWndProc(uint32_t mensaje, uint64_t wParam, int64_t lParam) override;
  HWND barra = nullptr;  // the platform's menu bar inside
 private:
  void construye();
  std::vector<MenuItem*> entradas_;
  std::vector<std::pair<MenuItem*, uint32_t>> ordenes_;  // id - 1 -> (item, index)
  std::vector<std::pair<HMENU, SubMenu*>> emergentes_;
  HMENU menu_ = nullptr;
};

// ---- Windows with borders and the prompt ---------------------------------------------
class WB_CLASE BVWindow : public Control {
 public:
  void Paint(PAINTSTRUCT* ps) override;
};

// A modal prompt with OK and Cancel under the caller's controls.
class WB_CLASE WPrompt : public BVWindow {
 public:
  ~WPrompt() override;
  int64_t HostedWndProc(uint32_t mensaje, uint64_t wParam, int64_t lParam) override;
  virtual void do_update_idioma();
  virtual void Setup();  // adds the buttons; derived prompts add their controls, then call it
  // Makes the prompt's window (owned by `dueno`), then Setup. 0 or -1.
  int Crea(HWND dueno, DWORD estilo_ext, DWORD estilo, int x, int y, int ancho, int alto);
  // Shows it modally; IDOK or IDCANCEL (also for the window's close and Esc).
  int Show();
  void update_idioma(uint32_t idioma);
  uint32_t idioma = 0;
 private:
  StdButton aceptar_, cancelar_;
  int resultado_ = 0;
  bool abierto_ = false;
};

// ---- The file dialog ------------------------------------------------------------------
class WB_CLASE DialogoAbrir {
 public:
  uint32_t modo = 0;           // 0 open, 3 save
  HWND dueno = nullptr;
  const char16_t* titulo_abrir = nullptr;
  const char16_t* titulo_guardar = nullptr;
  const char16_t* filtro = nullptr;  // double-zero format
  char16_t ruta[260] = {};           // proposed and returned path
  uint32_t indice_filtro = 1;
  uint32_t pos_nombre = 0;           // where the file name starts in ruta
  uint32_t pos_extension = 0;        // just after the dot; the end when there is none
  uint32_t opciones = 0;
  // True when the user chose a path (it fits in ruta).
  bool Mostrar();
};

// ---- The host frame ---------------------------------------------------------------
// A top-level window whose object carries the language and the folder the
// hosted panels read (info_anfitrion_de).
class WB_CLASE VentanaAnfitrion : public Control {
 public:
  InfoAnfitrion info{};
  const InfoAnfitrion* info_anfitrion() const override { return &info; }
};
// The typed query a hosted window asks its parent: the record when hwnd is a
// live window of the general class whose object is one of ours and carries
// one; null for any other window (foreign, of another class, or an object
// without one).
BV_EXPORT const InfoAnfitrion* info_anfitrion_de(HWND hwnd);
// The object of one of our windows (slot 0, checked against the live objects), or null.
BV_EXPORT Window* objeto_de(HWND hwnd);
