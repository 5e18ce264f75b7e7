// plotpanel: the viewer panel of the suite's graphic files. A host gets a
// panel from createSetup_Panel (a child window of its own window, set up) or
// createPanel (no window), drives it through the virtual operations of
// PanelCompleto, and hears from it through the AvisoPanel callback.
// docs/plotpanel_ventanas.md.
#pragma once
#include <cstdint>

#include "widgetbase.h"

class PanelGrafico;

// Host callback: code 2 = title changed (datum: the file name shown, UTF-16,
// or null), code 3 = language chosen in the panel's menu (datum: the index as
// an integer). The result is ignored; a null callback is never called.
typedef uint64_t (*AvisoPanel)(PanelGrafico* panel, uint32_t codigo, void* dato);
inline constexpr uint32_t kAvisoTitulo = 2;
inline constexpr uint32_t kAvisoIdioma = 3;

// The interface the host holds.
class WB_CLASE PanelCompleto : public Control {
 public:
  explicit PanelCompleto(AvisoPanel aviso) : aviso_(aviso) {}
  // Builds every child window. Modes 0 and 1 keep all menu items; above 1
  // Exit is hidden; 3 also hides Open graphic.
  virtual void Setup(uint32_t modo, void* extra) = 0;
  // Opens the last token of a command line as a graphic: 0, or -2 out of memory.
  virtual int32_t abre_argumentos(char16_t* linea) { (void)linea; return 0; }
  // Deletes every child object; a second call does nothing.
  virtual void destruye_controles() = 0;
  virtual void actualiza_idioma(uint32_t idioma) = 0;
  // Key messages the host forwards (WM_KEYDOWN, WM_KEYUP).
  virtual uint64_t teclado(HWND hwnd, uint32_t mensaje, uint64_t wParam, int64_t lParam) = 0;
  virtual void* get_info();
  // Releases the graphic shown, then destruye_controles. 0.
  virtual int32_t cierra() = 0;
  virtual void cierra_final() { destruye_controles(); }
 protected:
  AvisoPanel aviso_;
  uint8_t info_[16] = {};
};

extern "C" {
// A panel without a window (700 x 500 at 0, 0): the host gives it one with
// plotpanel_pon_ventana, then calls Setup. Null when out of memory or when the
// module's resources cannot be built.
WB_CLASE PanelGrafico* createPanel(AvisoPanel aviso);
// A panel in a child window of padre with id id_hijo (700 x 500 at 0, 0),
// set up with mode 0. Null when out of memory, without a display, or when
// padre is not a window of this thread.
WB_CLASE PanelGrafico* createSetup_Panel(HWND padre, uint32_t id_hijo, void* extra, AvisoPanel aviso);
// Gives a panel of createPanel its child window in padre (before Setup). 0, or -1.
WB_CLASE int plotpanel_pon_ventana(PanelGrafico* panel, HWND padre, uint32_t id_hijo);
// The panel's interface (the object the exports return is a PanelCompleto).
WB_CLASE PanelCompleto* plotpanel_interfaz(PanelGrafico* panel);
}
