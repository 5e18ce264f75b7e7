// The panel's menus and commands: the menu tree, the enabling by state, every
// command handler, the language update, the PostScript scale prompt and
// command-line opening. Paths are composed with their lengths checked; a
// failed export or write is reported; a cancelled prompt exports nothing.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "panel.h"

using namespace plotpanel;

namespace {

// The current directory with a separator after it (UTF-16); empty when it cannot be read.
std::u16string directorio_actual() {
  char b[4096];
  if (!getcwd(b, sizeof b)) return u"";
  std::u16string r;
  // Decodes UTF-8 by hand. The bytes are read as unsigned, since a signed char would make the lead
  // byte comparisons fail.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(b); *p;) {
    uint32_t c = *p++;
    int mas = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Strips the length marks from the lead byte. For C3 B1, mas is 1 and c becomes 3; the next
    // byte adds 0x31, which gives 0xF1.
    if (mas) c &= (0x3F >> mas);
    // Stops at the first byte that is not a continuation, so a cut sequence cannot run past the
    // terminator.
    for (int k = 0; k < mas && (*p & 0xC0) == 0x80; ++k) c = (c << 6) | (*p++ & 0x3F);
    // Above 0xFFFF a surrogate pair is needed: 0x1F600 leaves 0xF600, which becomes D83D DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      r += char16_t(0xD800 + (c >> 10));
      r += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      r += char16_t(c);
    }
  }
  // The root directory already ends in a separator and gets no second one.
  if (r.empty() || r.back() != u'/') r += u'/';
  return r;
}

size_t longitud(const char16_t* s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

// The menu handlers are static and get the panel as void*, so the pointer handed to the menu must
// have been a PanelGrafico* before the conversion.
PanelGrafico* panel_de(void* p) { return static_cast<PanelGrafico*>(p); }

}  // namespace

// Builds the tree without most of its texts, which actualiza_idioma fills in. In flags, a zero low
// byte hides an entry and 0x100 enables it. modo 3 hides the opening of a graphic, and modes above
// 1 hide the closing of the window.
void PanelGrafico::crea_menus(uint32_t modo) {
  for (auto& m : principal) m = MenuItem{};
  // The bar opens submenus 0, 2 and 3; number 1 (export) hangs from the File menu and number 4
  // (languages) from the Options menu.
  principal[0].submenu = &submenus[0];
  principal[1].submenu = &submenus[2];
  principal[2].submenu = &submenus[3];
  // The order is shared with estado_menus and with the text table in actualiza_idioma: moving an
  // entry means changing all three.
  ManejadorMenu const de_archivo[7] = {abre_grafico, cierra_grafico, abre_configuracion, guarda_configuracion,
                                       elimina_configuracion, nullptr, cierra_ventana};
  for (int i = 0; i < 7; ++i) archivo[i] = MenuItem{nullptr, 0x101, nullptr, de_archivo[i]};
  archivo[5].submenu = &submenus[1];
  if (modo == 3) archivo[0].flags &= ~0xFFu;
  if (modo > 1) archivo[6].flags &= ~0xFFu;
  exportar[0] = MenuItem{u"Dgn", 0x100, nullptr, nullptr};  // hidden, does nothing
  exportar[1] = MenuItem{u"PostScript", 0x101, nullptr, exporta_ps};
  exportar[2] = MenuItem{u"Dxf", 0x101, nullptr, exporta_dxf};
  seleccion_menu[0] = MenuItem{nullptr, 0x101, nullptr, activa_seleccion};
  opciones[0] = MenuItem{nullptr, 0x101, &submenus[4], nullptr};
  opciones[1] = MenuItem{nullptr, 0x100, nullptr, nullptr};
  opciones[2] = MenuItem{nullptr, 0x100, nullptr, nullptr};
  const char16_t* const lenguas[3] = {u"Español", u"English", u"Italiano"};
  // The position in this list is the language number that cambia_idioma_menu receives and passes
  // on.
  for (int i = 0; i < 3; ++i) idiomas[i] = MenuItem{lenguas[i], 0x101, nullptr, cambia_idioma_menu};
  submenus[0].Create(7, &archivo[0], &archivo[1], &archivo[2], &archivo[3], &archivo[4], &archivo[5], &archivo[6]);
  submenus[1].Create(3, &exportar[0], &exportar[1], &exportar[2]);
  submenus[2].Create(1, &seleccion_menu[0]);
  submenus[3].Create(3, &opciones[0], &opciones[1], &opciones[2]);
  submenus[4].Create(3, &idiomas[0], &idiomas[1], &idiomas[2]);
}

void PanelGrafico::estado_menus(bool con_grafico) {
  for (int i = 0; i < 7; ++i) {
    // Opening a graphic and closing the window make sense without a graphic; the other entries
    // need one.
    const bool activo = con_grafico || i == 0 || i == 6;
    // The low byte survives, so an entry hidden by crea_menus stays hidden: 0x101 turns into 0x001
    // when disabled, and 0x100 into 0.
    archivo[i].flags = (archivo[i].flags & 0xFFu) | (activo ? 0x100u : 0u);
  }
  principal[1].flags = (principal[1].flags & 0xFFu) | (con_grafico ? 0x100u : 0u);
  if (barra && barra->hwnd) InvalidateRect(barra->hwnd, nullptr, FALSE);
}

// ---- Commands -----------------------------------------------------------------------

int PanelGrafico::abre_grafico(void* pp, uint32_t) {
  PanelGrafico* p = panel_de(pp);
  const uint32_t l = p->idioma();
  DialogoAbrir& d = p->dialogo;
  d.modo = 0;
  d.indice_filtro = 1;
  d.filtro = filtro_dialogo(kFiltroGrafico, l);
  const std::u16string carpeta = directorio_actual();
  // The name starts right after the folder: for "/datos/" that is position 7.
  d.pos_nombre = uint32_t(carpeta.size());
  if (carpeta == p->carpeta_anfitrion()) {
    d.ruta[0] = 0;
  } else {
    // The folder and the name of the graphic shown (or ".gra"), when they fit; else nothing proposed.
    compone_ruta(d.ruta, kRutaDialogo, carpeta.c_str(), p->hay_grafico() ? p->nombre_ : u".gra");
  }
  // Cancelling keeps the graphic on show. The path lives in the dialog's buffer, so carga_grafico
  // can release the old graphic before reading it.
  if (d.Mostrar()) p->carga_grafico(d.ruta, int32_t(d.pos_nombre));
  return 0;
}

int PanelGrafico::cierra_grafico(void* pp, uint32_t) {
  PanelGrafico* p = panel_de(pp);
  if (p->hay_grafico()) p->libera_grafico();
  return 0;
}

int PanelGrafico::abre_configuracion(void* pp, uint32_t) {
  PanelGrafico* p = panel_de(pp);
  const uint32_t l = p->idioma();
  DialogoAbrir& d = p->dialogo;
  d.modo = 0;
  d.indice_filtro = 1;
  d.filtro = filtro_dialogo(kFiltroConfiguracion, l);
  const std::u16string carpeta = directorio_actual();
  if (!compone_ruta(d.ruta, kRutaDialogo, carpeta.c_str(), u"*.cfg") || carpeta + u"*.cfg" == p->carpeta_anfitrion())
    d.ruta[0] = 0;
  if (!d.Mostrar()) return 0;
  const int r = p->carga_configuracion(d.ruta);
  // A negative result is a failed load, and carga_configuracion has already shown any message.
  if (r < 0) return 0;
  if (r == kConfAnadida) {
    // A new configuration sits at the end of the array, so adding its name at the end of the combo
    // keeps both indices equal.
    const ConfiguracionGrafico& nueva = p->grafico.configuraciones[p->grafico.n_configuraciones - 1];
    SendMessageA(p->combo->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(nueva.nombre ? nueva.nombre : u""));
  }
  // The first configuration is selected and applied at once. A further new one is only listed,
  // until the user picks it; any other result goes on to refresh the drawing.
  if (p->grafico.n_configuraciones == 1) SendMessageA(p->combo->hwnd, CB_SETCURSEL, 0, 0);
  else if (r == kConfAnadida) return 0;
  // CB_SETCURSEL raises no notification, so it is sent by hand to make cambia_configuracion_combo
  // apply the configuration and redraw.
  SendNotificationtoParent(p->combo, CBN_SELCHANGE);
  return 0;
}

int PanelGrafico::guarda_configuracion(void* pp, uint32_t) {
  PanelGrafico* p = panel_de(pp);
  ConfiguracionGrafico* c = configuracion_en_uso(p->grafico);
  if (!p->hay_grafico() || !c) return 0;
  const uint32_t l = p->idioma();
  DialogoAbrir& d = p->dialogo;
  d.modo = 3;
  const char16_t* nombre = nombre_para_guardar(c);
  // The position just after the dot: a name of 6 units puts the extension at 7.
  if (compone_ruta(d.ruta, kRutaDialogo, nombre, u".cfg")) d.pos_extension = uint32_t(longitud(nombre)) + 1;
  else d.pos_extension = 0;
  d.filtro = filtro_dialogo(kFiltroConfiguracion, l);
  d.indice_filtro = 1;
  if (!d.Mostrar()) return 0;
  // Looked up again, so that what is written is the configuration in force after the dialog and
  // not a pointer taken before it.
  c = configuracion_en_uso(p->grafico);
  if (!c) return 0;
  char16_t texto[kCapacidadMensajeExporta] = {};
  if (escribe_configuracion(d.ruta, c->datos, c->nombre, texto, kCapacidadMensajeExporta, l) != 0) {
    // The writer may fail without a text of its own; a general one is then composed, so the
    // failure is still reported.
    if (!texto[0]) texto_no_escribe(d.ruta, l, texto, kCapacidadMensajeExporta);
    p->mensaje(texto);
  }
  return 0;
}

int PanelGrafico::elimina_configuracion(void* pp, uint32_t) {
  PanelGrafico* p = panel_de(pp);
  strGra_GraficoCompleto& g = p->grafico;
  // Also covers an empty list, where no index is below the count.
  if (g.actual >= g.n_configuraciones) return 0;
  // Kept before the call, because the removal changes which configuration is current and the combo
  // needs the old index.
  const uint32_t quitada = g.actual;
  const uint32_t ahora = plotpanel::elimina_configuracion(g);
  SendMessageA(p->combo->hwnd, CB_DELETESTRING, quitada, 0);
  // An index of -1 clears the combo's selection when no configuration is left.
  SendMessageA(p->combo->hwnd, CB_SETCURSEL, ahora == kSinConfiguracion ? WPARAM(-1) : WPARAM(ahora), 0);
  SendNotificationtoParent(p->combo, CBN_SELCHANGE);
  return 0;
}

namespace {

// The last dialog path with its extension replaced, or nothing when it does not fit.
void propone_extension(DialogoAbrir& d, const char16_t* ext) {
  // The path is shared by all the dialogs, so the stored position may belong to a longer, older
  // path and is checked first. "/tmp/a.cfg" with position 7 becomes "/tmp/a.ps".
  if (d.pos_extension > longitud(d.ruta) || !cambia_extension(d.ruta, &d.pos_extension, ext)) {
    d.ruta[0] = 0;
    d.pos_extension = 0;
  }
}

}  // namespace

// Asks for the file and then for the scale, and only then writes; leaving either dialog ends the
// command with nothing written.
int PanelGrafico::exporta_ps(void* pp, uint32_t) {
  PanelGrafico* p = panel_de(pp);
  if (!p->hay_grafico()) return 0;
  const uint32_t l = p->idioma();
  DialogoAbrir& d = p->dialogo;
  d.modo = 3;
  propone_extension(d, u"ps");
  d.filtro = filtro_dialogo(kFiltroPostScript, l);
  d.indice_filtro = 1;
  if (!d.Mostrar()) return 0;
  // The first value is a placeholder, replaced below by the scale typed in the prompt.
  Gra_Opcionesps opciones{{0.f, 2.0f, 2.0f, 3.6f, 1.3f, 0.4f, 1.5f}};
  // Cancelling the scale prompt exports nothing.
  if (!p->prompt || p->prompt->Show() != IDOK) return 0;
  char texto[12] = {};
  // At most 11 characters are taken, and the text is always terminated.
  GetWindowTextA(p->prompt->texto->hwnd, texto, sizeof texto);
  opciones.v[0] = escala_postscript(texto);
  char16_t mensaje[kCapacidadMensajeExporta] = {};
  if (gra_a_ps(d.ruta, 0, p->grafico, &p->vista, nullptr, &opciones, mensaje, l) != 0) {
    if (!mensaje[0]) texto_no_escribe(d.ruta, l, mensaje, kCapacidadMensajeExporta);
    p->mensaje(mensaje);
  }
  return 0;
}

// The same path as exporta_ps without the scale: the extension is proposed, the dialog shown, and
// a failed export reported with the writer's text or the general one.
int PanelGrafico::exporta_dxf(void* pp, uint32_t) {
  PanelGrafico* p = panel_de(pp);
  if (!p->hay_grafico()) return 0;
  const uint32_t l = p->idioma();
  DialogoAbrir& d = p->dialogo;
  d.modo = 3;
  propone_extension(d, u"dxf");
  d.filtro = filtro_dialogo(kFiltroDxf, l);
  d.indice_filtro = 1;
  if (!d.Mostrar()) return 0;
  char16_t mensaje[kCapacidadMensajeExporta] = {};
  if (gra_a_dxf(d.ruta, p->grafico, nullptr, nullptr, mensaje, l) != 0) {
    if (!mensaje[0]) texto_no_escribe(d.ruta, l, mensaje, kCapacidadMensajeExporta);
    p->mensaje(mensaje);
  }
  return 0;
}

int PanelGrafico::cierra_ventana(void* pp, uint32_t) {
  PanelGrafico* p = panel_de(pp);
  // Sent, not posted: the panel may be gone when the call returns, so nothing after it touches p.
  SendMessageA(p->hwnd, WM_CLOSE, 0, 0);
  return 0;
}

int PanelGrafico::activa_seleccion(void* pp, uint32_t) {
  PanelGrafico* p = panel_de(pp);
  if (!p->hay_grafico()) return 0;
  // Pan and zoom are left first, because raton_zoom_seleccion tests them before the selection and
  // would take its clicks.
  p->modo_desplaza = p->arrastrando = 0;
  p->modo_zoom = 0;
  p->cursor_zoom = nullptr;
  p->seleccion.entra();
  p->cursor_modo_seleccion = cursor_seleccion();
  p->cursor_actual = p->cursor_modo_seleccion;
  SetFocus(p->dibujo->hwnd);
  p->refresca_cursor();
  return 0;
}

int PanelGrafico::cambia_idioma_menu(void* pp, uint32_t indice) {
  PanelGrafico* p = panel_de(pp);
  // The panel changes its own texts first, then tells the host the language number, carried in the
  // pointer argument.
  p->actualiza_idioma(indice);
  p->avisa(kAvisoIdioma, reinterpret_cast<void*>(uintptr_t(indice)));
  return 0;
}

void PanelGrafico::actualiza_idioma(uint32_t L) {
  if (!barra) return;
  // 1-3. Texts of the bar, the File, Options and Selection menus.
  principal[0].texto = _getG_texto(L, 11);
  principal[1].texto = _getG_texto(L, 14);
  principal[2].texto = _getG_texto(L, 16);
  barra->Update(true);
  // One text number per File entry, in the order of crea_menus; -1 marks the export entry, whose
  // text comes from the panel's own messages.
  const int globales[7] = {18, 19, 25, 26, -1, 29, 17};
  for (int i = 0; i < 7; ++i) archivo[i].texto = globales[i] < 0 ? mensaje_panel(14, L) : _getG_texto(L, globales[i]);
  opciones[0].texto = _getG_texto(L, 10);
  opciones[1].texto = mensaje_panel(1, L);
  opciones[2].texto = _getG_texto(L, 39);
  seleccion_menu[0].texto = mensaje_panel(13, L);
  // 4. The submenus derive their values again.
  for (auto& s : submenus) s.derivado = 0;
  if (barra->hwnd) InvalidateRect(barra->hwnd, nullptr, FALSE);
  // 5. The title.
  avisa(kAvisoTitulo, const_cast<char16_t*>(nombre_));
  // 6-7. The dialog titles, the prompt's title and texts.
  dialogo.titulo_abrir = mensaje_panel(2, L);
  dialogo.titulo_guardar = mensaje_panel(11, L);
  // Without a prompt window its texts are left alone.
  if (prompt && prompt->hwnd) {
    SetWindowTextW(prompt->hwnd, mensaje_panel(12, L));
    prompt->update_idioma(L);
  }
}

// Opens the last argument of the line and ignores those before it. Returns -2 only when the line
// cannot be split; a graphic that fails to load still gives 0, since carga_grafico reports it
// itself.
int32_t PanelGrafico::abre_argumentos(char16_t* linea) {
  if (!linea || !linea[0]) return 0;
  char16_t** tokens = divide_linea_comandos(linea);
  if (!tokens) return -2;
  const char16_t* ultimo = nullptr;
  for (char16_t** t = tokens; *t; ++t) ultimo = *t;
  // -1 makes carga_grafico find where the name starts.
  if (ultimo) carga_grafico(ultimo, -1);
  // Freed only after the load, which reads the path from the tokens and keeps its own copy.
  std::free(tokens);
  return 0;
}

// ---- The PostScript prompt ---------------------------------------------------------

GuardarPS::~GuardarPS() {
  // The prompt owns the two controls that Setup creates.
  delete etiqueta;
  delete texto;
}

void GuardarPS::Setup() {
  etiqueta = new BasicLabel;
  etiqueta->fuente = &BV_Font_mssans;
  etiqueta->x = 76;
  etiqueta->y = 30;
  etiqueta->ancla_x = 1.f;
  etiqueta->ancla_y = 0.f;
  etiqueta->fondo = fondo;
  etiqueta->Create(this, 2);
  texto = new StdTextBox;
  texto->ancho = 60;
  texto->alto = 21;
  texto->x = 80;
  texto->y = 18;
  texto->tipo_entrada = 0x66;
  texto->AddTo(this, 3);
  // The base set-up runs last, when both controls already exist.
  WPrompt::Setup();
}

void GuardarPS::do_update_idioma() {
  if (etiqueta) {
    etiqueta->texto = u"Escala:  1/";
    etiqueta->setlabel();
  }
  WPrompt::do_update_idioma();
  // Each language update puts 1000 back, so a scale typed earlier is lost; exporta_ps reads
  // whatever the box holds when the prompt is accepted.
  if (texto && texto->hwnd) SetWindowTextW(texto->hwnd, u"1000");
}
