// The viewer panel's window side: PanelGrafico with its child windows, and
// the module-wide cursors and images. The decisions below the windows
// (configurations, selection, view arithmetic, commands, texts) are
// plotpanel_logica's; this side is glue between them, plotdraw and the windows.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "plotdraw.h"
#include "plotpanel.h"
#include "plotpanel_logica.h"

namespace plotpanel {

// ---- Module resources (modulo.cpp) ------------------------------------------------
// Cursors 1-3 (zoom, open hand, closed hand) and button icons 4-9, built on the
// first panel and released with the last. false when they cannot be built
// (nothing is kept then).
bool modulo_adquiere();
void modulo_libera();
NativeCursor* cursor_modulo(int n);  // 1 to 9
// The selection cursor: the file below the module's folder, loaded on first
// use and retried while it is missing; meanwhile a built-in crosshair.
NativeCursor* cursor_seleccion();
// The module's folder (ending with '/', or empty).
const std::u16string& carpeta_modulo();
// The selection cursor's path, or empty when it would not fit in 260 units.
std::u16string ruta_cursor_seleccion();
inline constexpr const char16_t* kFicheroCursorSeleccion = u"Cursores/CursorSeleccionar.cur";

}  // namespace plotpanel

class PanelDibujo : public Control {
 public:
  explicit PanelDibujo(PanelGrafico* p) : panel(p) {}
  void Paint(PAINTSTRUCT* ps) override;
  PanelGrafico* panel;
  RECT guardado{};  // the window rectangle kept by guarda_rect_dibujo
};

class GuardarPS : public WPrompt {
 public:
  ~GuardarPS() override;
  void do_update_idioma() override;
  void Setup() override;
  BasicLabel* etiqueta = nullptr;
  StdTextBox* texto = nullptr;
};

class PanelGrafico : public PanelCompleto, private plotpanel::DibujoSeleccion {
 public:
  explicit PanelGrafico(AvisoPanel aviso);
  ~PanelGrafico() override;
  int64_t HostedWndProc(uint32_t mensaje, uint64_t wParam, int64_t lParam) override;
  void Setup(uint32_t modo, void* extra) override;
  int32_t abre_argumentos(char16_t* linea) override;
  void destruye_controles() override;
  void actualiza_idioma(uint32_t idioma) override;
  uint64_t teclado(HWND hwnd, uint32_t mensaje, uint64_t wParam, int64_t lParam) override;
  void* get_info() override { return info_; }
  int32_t cierra() override;

  // ---- the language and folder of the host (read afresh every time) ----
  uint32_t idioma() const;
  const char16_t* carpeta_anfitrion() const;
  void avisa(uint32_t codigo, void* dato);
  bool hay_grafico() const { return nombre_ != nullptr; }
  void mensaje(const char16_t* texto);

  // ---- layout ----
  void coloca_hijos();
  void coloca_botones();

  // ---- menus and commands ----
  void crea_menus(uint32_t modo);
  void estado_menus(bool con_grafico);
  static int abre_grafico(void* p, uint32_t);
  static int cierra_grafico(void* p, uint32_t);
  static int abre_configuracion(void* p, uint32_t);
  static int guarda_configuracion(void* p, uint32_t);
  static int elimina_configuracion(void* p, uint32_t);
  static int exporta_ps(void* p, uint32_t);
  static int exporta_dxf(void* p, uint32_t);
  static int cierra_ventana(void* p, uint32_t);
  static int activa_seleccion(void* p, uint32_t);
  static int cambia_idioma_menu(void* p, uint32_t indice);

  // ---- loading ----
  void carga_grafico(const char16_t* ruta, int32_t pos_nombre);
  void libera_grafico();
  void reinicia_estado();
  int carga_configuracion(const char16_t* ruta);
  bool cambia_configuracion_combo(Control* c, uint32_t m, uint64_t w, int64_t l, int64_t* r);

  // ---- the drawing area ----
  void redibuja_todo(uint32_t modo);
  void vuelca_dib(RectVentana r);
  void vuelca_todo();
  void desplaza_vista(int32_t dl, int32_t dt, int32_t dr, int32_t db);
  void zoom_rueda(float x0, float y0, float x1, float y1, bool mueve);
  void redimensiona_dibujo();
  bool mensajes_raton_dibujo(uint32_t m, uint64_t w, int64_t l, int64_t* r);
  void raton_zoom_seleccion(uint32_t banderas, bool izquierdo, int32_t x, int32_t y);
  void raton_movimiento(uint64_t banderas, int32_t x, int32_t y);
  void pinta_coordenadas(Control* c, PAINTSTRUCT* ps);
  void orden_barra_botones(uint32_t id);
  bool pulsa_boton_desplazamiento(Control* c, uint32_t m, uint64_t w, int64_t l, int64_t* r);
  static void paso_desplazamiento(HWND hwnd, UINT, UINT_PTR, DWORD);
  void para_flechas();
  void comprueba_tecla_control();
  void refresca_cursor();
  void restaura_cursor_seleccion();
  void rueda(int64_t wParam, int64_t lParam);
  int32_t ancho_dibujo() const;
  int32_t alto_dibujo() const;

  // ---- the trees ----
  void aplica_configuracion();
  void actualiza_tipos_arbol(int arbol);
  bool notificacion(uint64_t w, int64_t l, int64_t* r);

  // ---- selection (plotpanel::DibujoSeleccion) ----
  bool candidatos(int32_t x, int32_t y, float tolerancia, uint32_t** ids, uint32_t* n) override;
  void redibuja_zona(const strGra_LinkedOpcionE* zona, const strGra_LinkedOpcionE* todas) override;
  void redibuja_todo_opciones(const strGra_LinkedOpcionE* todas) override;

  // ---- fields, in the order of their groups ----
  MainMenu* barra = nullptr;
  MenuItem principal[4];
  SubMenu submenus[6];  // File, Export, Selection, Options, Language, spare
  MenuItem archivo[7], exportar[4], seleccion_menu[1], opciones[3], idiomas[3], reserva[2];
  MenuWindow* emergentes[2] = {nullptr, nullptr};
  Control* tira_combo = nullptr;
  Control* tira_botones = nullptr;
  PanelDibujo* dibujo = nullptr;
  HWND arbol1 = nullptr, arbol2 = nullptr;
  DialogoAbrir dialogo;
  StdComboBox* combo = nullptr;
  StdButton* botones[6] = {};
  BITMAPINFO cabecera{};
  NativeCursor* cursor_actual = nullptr;
  GuardarPS* prompt = nullptr;
  const char16_t* nombre_ = nullptr;   // null: no graphic shown
  char16_t ruta[260] = {};
  uint32_t pos_nombre = 0;
  strGra_GraficoCompleto grafico{};
  Gra_Vista vista{};
  uint32_t banderas_dibujo = 2;
  int32_t precision[3] = {3, 3, 3};
  uint32_t* tipos_presentes = nullptr;
  float tolerancia = 3.5f;
  char texto_x[40] = {}, texto_y[40] = {};
  uint32_t ajustada = 0;
  // pan, zoom and arrows
  uint32_t modo_desplaza = 0, arrastrando = 0;
  NativeCursor* cursor_desplaza = nullptr;
  int32_t ultimo_x = 0, ultimo_y = 0;
  uint32_t modo_zoom = 0;
  NativeCursor* cursor_zoom = nullptr;
  plotpanel::PasoFlechas flechas;
  HWND boton_flecha = nullptr;  // the arrow button held down (its timer runs)
  // selection
  plotpanel::Seleccion seleccion;
  NativeCursor* cursor_modo_seleccion = nullptr;
  NMHDR copia_notificacion{};
  bool omitir_guardado = false;  // a resize skipped while the host is minimised keeps the old rectangle
  bool modulo_ = false;          // holds the module's resources
};
