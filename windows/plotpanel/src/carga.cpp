// Loading and releasing the graphic shown, the no-graphic state, loading a
// configuration file into the list, and the configuration combo.
#include <cstdlib>

#include "panel.h"

using namespace plotpanel;

// Puts the panel back in its no-graphic state without freeing the graphic itself. libera_grafico
// calls it before freeing, and carga_grafico after its own clean-up when the view cannot be set
// up.
void PanelGrafico::reinicia_estado() {
  ruta[0] = 0;
  pos_nombre = 0;
  nombre_ = nullptr;
  avisa(kAvisoTitulo, nullptr);
  estado_menus(false);
  if (tira_combo && tira_combo->hwnd) EnableWindow(tira_combo->hwnd, FALSE);
  if (tira_botones && tira_botones->hwnd) EnableWindow(tira_botones->hwnd, FALSE);
  // The arrow timer never outlives the graphic it moves.
  para_flechas();
  modo_desplaza = arrastrando = 0;
  cursor_desplaza = nullptr;
  modo_zoom = 0;
  cursor_zoom = nullptr;
  seleccion.borra_seleccion();
  seleccion.reinicia();
  cursor_modo_seleccion = nullptr;
  cursor_actual = nullptr;
  // A drag may still hold the mouse capture taken in raton_zoom_seleccion.
  ReleaseCapture();
}

void PanelGrafico::libera_grafico() {
  reinicia_estado();
  seleccion.opciones().libera();
  free_all(&grafico);
  free_vista(&vista);
  // Nulled after the free, so that a second release, or a load that fails early, does not free the
  // block twice.
  std::free(tipos_presentes);
  tipos_presentes = nullptr;
  if (combo && combo->hwnd) SendMessageA(combo->hwnd, CB_RESETCONTENT, 0, 0);
  for (HWND a : {arbol1, arbol2})
    if (a) SendMessageA(a, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  if (dibujo && dibujo->hwnd) InvalidateRect(dibujo->hwnd, nullptr, TRUE);
  texto_x[0] = texto_y[0] = 0;
  if (tira_botones && tira_botones->hwnd) {
    // The same 160-pixel band that pinta_coordenadas writes in; both texts were just emptied, so
    // the repaint clears it.
    RECT r{0, 0, 160, tira_botones->alto};
    InvalidateRect(tira_botones->hwnd, &r, TRUE);
  }
}

// p is the offset of the file name inside camino; a negative or too large one is worked out again.
// The previous graphic goes first, so a null, refused or unreadable path leaves the panel empty.
// For the same reason camino must not point into ruta, which that release empties.
void PanelGrafico::carga_grafico(const char16_t* camino, int32_t p) {
  if (hay_grafico()) libera_grafico();
  if (!camino) return;
  const uint32_t l = idioma();
  const size_t n = std::char_traits<char16_t>::length(camino);
  // The stored path has 260 units: a longer one (a command line can carry one) is refused.
  if (n >= 260) {
    mensaje(mensaje_panel(9, l));
    return;
  }
  if (p < 0 || uint32_t(p) > n) p = int32_t(posicion_nombre(camino));
  const int r = carga_fichero(camino, &grafico);
  // Any nonzero code below 100, negatives included, drops what was read; 0 and codes from 100 up
  // keep it.
  if (r != 0 && r < 100) free_all(&grafico);
  const char16_t* texto = nullptr;
  switch (aviso_carga(r, l, &texto)) {
    case AvisoCarga::kSilencio: return;
    case AvisoCarga::kTextoGlobal0: mensaje(_getG_compose_texto(l, 0, camino)); return;
    case AvisoCarga::kMensaje: mensaje(texto); return;
    case AvisoCarga::kMensajeSigue: mensaje(texto); break;
    case AvisoCarga::kNinguno: break;
  }
  // Added in array order, nameless ones as an empty string, because cambia_configuracion_combo
  // uses the combo index as the configuration index.
  for (uint32_t i = 0; i < grafico.n_configuraciones; ++i) {
    const char16_t* nombre = grafico.configuraciones[i].nombre;
    SendMessageA(combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(nombre ? nombre : u""));
  }
  // The combo shows the configuration in force.
  if (grafico.actual < grafico.n_configuraciones) SendMessageA(combo->hwnd, CB_SETCURSEL, grafico.actual, 0);
  // n is at most 259 here, so with the terminator the copy fills at most the 260 units.
  std::char_traits<char16_t>::copy(ruta, camino, n + 1);
  pos_nombre = uint32_t(p);
  if (get_tipos_presentes(grafico.grafico, &tipos_presentes) != 0) tipos_presentes = nullptr;
  aplica_configuracion();
  if (setup_vista_identity(&vista, std::max(alto_dibujo(), 0), std::max(ancho_dibujo(), 0), grafico.grafico) != 0) {
    // Nothing of the failed load stays behind.
    mensaje(mensaje_panel(7, l));
    free_all(&grafico);
    std::free(tipos_presentes);
    tipos_presentes = nullptr;
    SendMessageA(combo->hwnd, CB_RESETCONTENT, 0, 0);
    for (HWND a : {arbol1, arbol2}) SendMessageA(a, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    reinicia_estado();
    return;
  }
  // Points into the panel's own copy, so it stays valid once the caller's buffer is gone.
  nombre_ = ruta + pos_nombre;
  avisa(kAvisoTitulo, const_cast<char16_t*>(nombre_));
  precision[0] = retrive_precisionX(grafico.grafico);
  precision[1] = retrive_precisionY(grafico.grafico);
  precision[2] = retrive_precisionZ(grafico.grafico);
  estado_menus(true);
  EnableWindow(tira_combo->hwnd, TRUE);
  EnableWindow(tira_botones->hwnd, TRUE);
  SetFocus(dibujo->hwnd);
  // The starting rectangle from which redimensiona_dibujo measures how far each edge moved.
  GetWindowRect(dibujo->hwnd, &dibujo->guardado);
  // Posted rather than sent, so the fit (command 1 in orden_barra_botones) runs after this load
  // has returned.
  PostMessageA(tira_botones->hwnd, WM_COMMAND, 1, 0);
}

int PanelGrafico::carga_configuracion(const char16_t* camino) {
  char16_t* texto = nullptr;
  // The qualified name is needed: unqualified, the member would hide the free function. The
  // message comes back in an allocated buffer that is freed here.
  const int r = plotpanel::carga_configuracion(grafico, camino, idioma(), &texto);
  if (texto) {
    mensaje(texto);
    std::free(texto);
  }
  return r;
}

bool PanelGrafico::cambia_configuracion_combo(Control*, uint32_t m, uint64_t w, int64_t, int64_t* r) {
  if (m != WM_COMMAND) return false;
  *r = 0;
  if (LOWORD(w) == 1 && HIWORD(w) == CBN_SELCHANGE && hay_grafico()) {
    const LRESULT i = SendMessageA(combo->hwnd, CB_GETCURSEL, 0, 0);
    // With nothing selected, as after deleting the last configuration, the choice is left alone
    // but the drawing is still brought up to date.
    if (i != CB_ERR) selecciona_configuracion(grafico, uint32_t(i));
    fija_configuracion_actual(grafico);
    aplica_configuracion();
    redibuja_todo(ajustada ? kModoAjustado : kModoCompleto);
    SetFocus(dibujo->hwnd);
  }
  return true;
}
