// The viewer panel's shell: the exports, the construction of every child
// window in Setup, the layout on resize, the panel's window procedure, the
// language of the host, and destruction.
#include <new>

#include "panel.h"

using namespace plotpanel;

// Every panel that keeps this base version shares one block of 16 zero bytes, so the caller gets a
// readable pointer but no data of its own. PanelGrafico overrides it.
void* PanelCompleto::get_info() {
  static uint8_t ceros[16] = {};
  return ceros;
}

// The selection is handed the panel itself and reaches it through the private DibujoSeleccion
// base. The 700 x 500 set here is the size plotpanel_pon_ventana later gives the window.
PanelGrafico::PanelGrafico(AvisoPanel aviso) : PanelCompleto(aviso), seleccion(*this) {
  ancho = 700;
  alto = 500;
  grafico.actual = kSinConfiguracion;
  seleccion.tolerancia = tolerancia;
}

PanelGrafico::~PanelGrafico() {
  // The host calls cierra or cierra_final first; what is left goes with the window.
  if (hwnd) KillTimer(hwnd, 0);
  // Only createPanel sets modulo_, so a panel that never took the module's resources does not give
  // them back.
  if (modulo_) modulo_libera();
}

// ---- Exports -------------------------------------------------------------------------

extern "C" WB_CLASE PanelGrafico* createPanel(AvisoPanel aviso) {
  // The resources are taken before the object exists, so a failed allocation has to return them by
  // hand. Once modulo_ is set, deleting the panel does it.
  if (!modulo_adquiere()) return nullptr;
  auto* p = new (std::nothrow) PanelGrafico(aviso);
  if (!p) {
    modulo_libera();
    return nullptr;
  }
  p->modulo_ = true;
  return p;
}

extern "C" WB_CLASE int plotpanel_pon_ventana(PanelGrafico* p, HWND padre, uint32_t id) {
  // A panel gets one window only: a second call is refused with -1 and leaves the first window as
  // it is.
  if (!p || p->hwnd || !padre) return -1;
  return p->crea_ventana(0, WS_CHILD | WS_VISIBLE, 0, 0, p->ancho, p->alto, padre, id) ? 0 : -1;
}

extern "C" WB_CLASE PanelGrafico* createSetup_Panel(HWND padre, uint32_t id_hijo, void* extra, AvisoPanel aviso) {
  PanelGrafico* p = createPanel(aviso);
  if (!p) return nullptr;
  // The window must exist before Setup, which returns at once without one. On failure the delete
  // also gives back the module's resources.
  if (plotpanel_pon_ventana(p, padre, id_hijo) != 0) {
    delete p;
    return nullptr;
  }
  p->Setup(0, extra);
  return p;
}

extern "C" WB_CLASE PanelCompleto* plotpanel_interfaz(PanelGrafico* p) { return p; }

// ---- Host -----------------------------------------------------------------------------

uint32_t PanelGrafico::idioma() const {
  // Asked of the host's window object through the typed query: a parent that
  // is not one of ours (or carries no record) means Spanish and no folder.
  const InfoAnfitrion* i = info_anfitrion_de(hwnd ? GetParent(hwnd) : nullptr);
  // Languages are 0 to 2; a host record with 3 or more is read as 0.
  return i && i->idioma < 3 ? i->idioma : 0;
}

// The result is the host's own pointer, not a copy.
const char16_t* PanelGrafico::carpeta_anfitrion() const {
  const InfoAnfitrion* i = info_anfitrion_de(hwnd ? GetParent(hwnd) : nullptr);
  return i ? i->carpeta : u"";
}

void PanelGrafico::avisa(uint32_t codigo, void* dato) {
  if (aviso_) aviso_(this, codigo, dato);
}

void PanelGrafico::mensaje(const char16_t* texto) {
  MessageBoxW(hwnd, texto, mensaje_panel(0, idioma()), MB_OK);
}

// ---- Setup ---------------------------------------------------------------------------

void PanelDibujo::Paint(PAINTSTRUCT* ps) {
  if (!panel->hay_grafico()) return;
  // The rectangle takes height before width: a paint area from (10, 20) to (110, 70) is passed as
  // {10, 20, 50, 100}.
  panel->vuelca_dib(RectVentana{ps->rcPaint.left, ps->rcPaint.top, ps->rcPaint.bottom - ps->rcPaint.top,
                                ps->rcPaint.right - ps->rcPaint.left});
}

void PanelGrafico::Setup(uint32_t modo, void*) {
  // barra doubles as the mark that Setup has run. destruye_controles sets it back to null, which
  // allows a new Setup.
  if (!hwnd || barra) return;
  // 1. The bar, its popups, the strips and the drawing area.
  barra = new MainMenu;
  barra->fondo = 0xCDD8DD;
  barra->alto = 17;
  barra->objeto = this;
  // The order matters: the second popup is created with the first one's window as its owner.
  for (int i = 0; i < 2; ++i) {
    emergentes[i] = new MenuWindow;
    emergentes[i]->fondo = 0xE9EEF0;
    emergentes[i]->ancho = 120;
    emergentes[i]->alto = 200;
    // The toolkit's own menus show the submenus; these stay hidden.
    emergentes[i]->crea_ventana(0, WS_POPUP, 0, 0, 120, 200, i == 0 ? hwnd : emergentes[0]->hwnd, 0);
  }
  barra->emergente = emergentes[0];
  tira_combo = new Control;
  tira_botones = new Control;
  tira_botones->fondo = 0xCDD8DD;
  dibujo = new PanelDibujo(this);
  dibujo->fondo = 0x000000;
  // Keeps the screen rectangle of the drawing area after each resize. omitir_guardado works once:
  // the resize that finds it set clears it and leaves the old rectangle in place.
  dibujo->ganchos_tamano.AddFunc(dibujo, [](Control* c) {
    auto* d = static_cast<PanelDibujo*>(c);
    if (d->panel->omitir_guardado) {
      d->panel->omitir_guardado = false;
      return;
    }
    GetWindowRect(d->hwnd, &d->guardado);
  });
  // 2. The menus.
  crea_menus(modo);
  // 3. The child windows at their first places.
  struct {
    Control* c;
    int x, y, w, h;
  } const sitios[] = {{barra, 0, 0, 500, 17}, {tira_combo, 0, 17, 500, 26}, {tira_botones, 0, 200, 500, 17},
                      {dibujo, 0, 43, 500, 400}};
  // These places hold only until a resize runs coloca_hijos. The index i also becomes the child's
  // id.
  for (UINT i = 0; i < 4; ++i) {
    sitios[i].c->x = sitios[i].x;
    sitios[i].c->y = sitios[i].y;
    sitios[i].c->ancho = sitios[i].w;
    sitios[i].c->alto = sitios[i].h;
    sitios[i].c->Create(this, i);
  }
  barra->Create(&principal[0], &principal[1], &principal[2], nullptr);
  // 4. The configuration combo; the strips' hooks.
  combo = new StdComboBox;
  combo->x = 100;
  combo->y = 2;
  combo->ancho = 160;
  combo->alto = 81;
  combo->AddTo(tira_combo, 1);
  // A combo box notifies its parent, so the hook sits on the strip and not on the combo.
  tira_combo->gancho_mensaje = [this](Control* c, uint32_t m, uint64_t w, int64_t l, int64_t* r) {
    return cambia_configuracion_combo(c, m, w, l, r);
  };
  tira_botones->gancho_pintura = [this](Control* c, PAINTSTRUCT* ps) { pinta_coordenadas(c, ps); };
  // 5. The six buttons with their icons.
  const int ids[6] = {1, 2, 5, 6, 7, 8};
  const int tam[6][2] = {{17, 17}, {17, 17}, {17, 8}, {17, 8}, {8, 17}, {8, 17}};
  for (int i = 0; i < 6; ++i) {
    botones[i] = new StdButton;
    botones[i]->ancho = tam[i][0];
    botones[i]->alto = tam[i][1];
    botones[i]->estilo_extra = BS_ICON;
    // AddTo returns 0 on success, and only then is there a window to take the icon. Button i shows
    // module image 4 + i, that is 4 to 9; the images stay the module's.
    if (botones[i]->AddTo(tira_botones, ids[i]) == 0) {
      if (NativeCursor* icono = cursor_modulo(4 + i))
        SendMessageA(botones[i]->hwnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icono->h));
    }
    botones[i]->gancho_mensaje = [this](Control* c, uint32_t m, uint64_t w, int64_t l, int64_t* r) {
      return pulsa_boton_desplazamiento(c, m, w, l, r);
    };
  }
  // 6. The trees.
  arbol1 = CreateWindowExW(0, WC_TREEVIEWW, nullptr, 0x50001100, 400, 50, 100, 200, hwnd, reinterpret_cast<HMENU>(1),
                           nullptr, nullptr);
  // Both trees are bare window handles without a Control object, so destruye_controles has to
  // destroy them itself.
  arbol2 = CreateWindowExW(0, WC_TREEVIEWW, nullptr, 0x50001100, 400, 250, 100, 200, hwnd, reinterpret_cast<HMENU>(2),
                           nullptr, nullptr);
  // 7. The drawing area's mouse.
  dibujo->gancho_mensaje = [this](Control*, uint32_t m, uint64_t w, int64_t l, int64_t* r) {
    return mensajes_raton_dibujo(m, w, l, r);
  };
  // 8. The PostScript prompt: owned by the panel's window, client 180 x 140.
  prompt = new GuardarPS;
  // A layered window stays invisible until its attributes are set; alpha 255 makes it fully
  // opaque.
  if (prompt->Crea(hwnd, WS_EX_LAYERED | WS_EX_TOOLWINDOW, 0x80C80000u, 100, 100, 180, 140) == 0)
    SetLayeredWindowAttributes(prompt->hwnd, 0, 255, LWA_ALPHA);
  // 9. The dialog, the bitmap header, drawing state.
  dialogo.dueno = hwnd;
  dialogo.modo = 0;
  dialogo.opciones &= ~1u;
  cursor_actual = nullptr;
  texto_x[0] = texto_y[0] = 0;
  cabecera.bmiHeader.biSize = 40;
  cabecera.bmiHeader.biPlanes = 1;
  cabecera.bmiHeader.biBitCount = 32;
  cabecera.bmiHeader.biCompression = BI_RGB;
  banderas_dibujo = 2;
  tolerancia = 3.5f;
  // The selection holds its own copy of the tolerance, so both values must be changed together.
  seleccion.tolerancia = tolerancia;
  // 10. No graphic.
  reinicia_estado();
  // 11. The resize and command hooks.
  tira_botones->ganchos_tamano.AddFunc(this, [this](Control*) { coloca_botones(); });
  // The strip is the buttons' parent, so their commands arrive here with the ids given in step 5.
  tira_botones->gancho_orden = [this](Control*, uint32_t id) { orden_barra_botones(id); };
  ganchos_tamano.AddFunc(this, [this](Control*) { coloca_hijos(); });
  dibujo->ganchos_tamano.AddFuncFirst(this, [this](Control*) { redimensiona_dibujo(); });
}

// For 700 x 500 with strips of 17, 26 and 17: arriba = 43, abajo = 483 and mitad = 220 - 2 = 218.
// The trees cover 43 to 261 and 265 to 483, and the drawing is 534 wide, 6 short of the trees at x
// = 540. The second tree takes the odd pixel, since its height is what remains.
void PanelGrafico::coloca_hijos() {
  const int W = ancho, H = alto;
  // With a zero size the children keep their last places; a null barra means there are none to
  // move.
  if (W == 0 || H == 0 || !barra) return;
  const int alto_barra = barra->alto, alto_combo = tira_combo->alto, alto_botones = tira_botones->alto;
  const int arriba = alto_barra + alto_combo;
  const int abajo = H - alto_botones;
  const int mitad = ((abajo - arriba) >> 1) - 2;
  MoveWindow(arbol1, W - 160, arriba, 160, mitad, TRUE);
  const int y2 = arriba + 4 + mitad;
  MoveWindow(arbol2, W - 160, y2, 160, abajo - y2, TRUE);
  // Sizes that do not fit come out negative; the window layer takes them as 0.
  MoveWindow(barra->hwnd, 0, 0, W, alto_barra, TRUE);
  MoveWindow(tira_combo->hwnd, 0, alto_barra, W, alto_combo, TRUE);
  MoveWindow(tira_botones->hwnd, 0, abajo, W, alto_botones, TRUE);
  MoveWindow(dibujo->hwnd, 0, arriba, W - 166, abajo - arriba, TRUE);
}

// Buttons are placed from the right edge. At W = 700 the first two start at 683 and 666, the 17 x
// 8 pair is stacked at 646 with one pixel between, and the 8 x 17 pair stands side by side at 630
// and 638.
void PanelGrafico::coloca_botones() {
  const int W = ancho;
  const int x[6] = {W - 17, W - 34, W - 54, W - 54, W - 70, W - 62};
  const int y[6] = {0, 0, 0, 9, 0, 0};
  HDWP d = BeginDeferWindowPos(9);
  // DeferWindowPos may return a different handle, so d is replaced each time. A null ends the
  // loop, and the batch must then not be finished with EndDeferWindowPos.
  for (int i = 0; i < 6 && d; ++i)
    if (botones[i] && botones[i]->hwnd)
      d = DeferWindowPos(d, botones[i]->hwnd, nullptr, x[i], y[i], 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  if (d) EndDeferWindowPos(d);
}

int64_t PanelGrafico::HostedWndProc(uint32_t m, uint64_t w, int64_t l) {
  switch (m) {
    case WM_CLOSE:
      // Ends the thread's message loop; the window is not destroyed here.
      PostQuitMessage(0);
      return 0;
    case WM_NOTIFY: {
      int64_t r = 0;
      // A notification that is not handled goes on to the base procedure, as does the wheel when
      // no graphic is shown.
      if (notificacion(w, l, &r)) return r;
      break;
    }
    case WM_MOUSEWHEEL:
      if (hay_grafico()) {
        rueda(int64_t(w), l);
        return 0;
      }
      break;
    default:
      break;
  }
  return Control::HostedWndProc(m, w, l);
}

// Children go before the strips that contain them, and each pointer is nulled, so a second call
// finds nothing to delete.
void PanelGrafico::destruye_controles() {
  // The arrow timer works on a held button's window, so it is stopped before the buttons are
  // deleted.
  para_flechas();
  if (hwnd) KillTimer(hwnd, 0);
  seleccion.libera_candidatos();
  for (auto*& b : botones) {
    delete b;
    b = nullptr;
  }
  delete combo;
  combo = nullptr;
  delete prompt;
  prompt = nullptr;
  delete dibujo;
  dibujo = nullptr;
  delete tira_botones;
  tira_botones = nullptr;
  delete tira_combo;
  tira_combo = nullptr;
  delete barra;
  barra = nullptr;
  for (auto*& e : emergentes) {
    delete e;
    e = nullptr;
  }
  for (HWND* a : {&arbol1, &arbol2}) {
    // The trees may already have gone with the panel's window, hence the IsWindow test.
    if (*a && IsWindow(*a)) DestroyWindow(*a);
    *a = nullptr;
  }
  // Without this a later Setup would add the layout hook a second time.
  ganchos_tamano.Clear();
}

// The graphic is released while the controls still exist. The panel object and its own window
// remain.
int32_t PanelGrafico::cierra() {
  if (hay_grafico()) libera_grafico();
  destruye_controles();
  return 0;
}
