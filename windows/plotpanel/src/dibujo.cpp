// The drawing area: redraws into the view's back buffer and blits (clipped to
// the buffer), moves and resizes, pan, click zoom, the wheel, the fit and
// arrow buttons with their timer, the position texts, cursors and keys.
#include <algorithm>

#include "panel.h"

using namespace plotpanel;

namespace {
// Climbs at most 64 levels, so the walk ends whatever the window chain looks like. GetParent also
// gives the owner of a popup window, so the climb can pass from a window to its owner.
HWND superior_de_panel(HWND h) {
  for (int i = 0; i < 64 && GetParent(h); ++i) h = GetParent(h);
  return h;
}
}  // namespace

// Without a drawing window both sizes are 0, which gives the callers empty rectangles instead of a
// null access.
int32_t PanelGrafico::ancho_dibujo() const { return dibujo ? dibujo->ancho : 0; }
int32_t PanelGrafico::alto_dibujo() const { return dibujo ? dibujo->alto : 0; }

// Copies a window rectangle from the back buffer to the screen and draws nothing new. The
// rectangle is clipped to the window and to the buffer, and an empty result is dropped.
void PanelGrafico::vuelca_dib(RectVentana r) {
  if (r.alto < 0 || r.ancho < 0 || !vista.pixeles || !dibujo || !dibujo->hwnd) return;
  // Only what the back buffer holds: the window's part of it from (buf_x, buf_y).
  const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  // The right limit is the nearest of three: the request, the view and the end of the buffer row.
  // With a width of 800, a row of 1000 and buf_x 300, x1 is 700.
  const int32_t x1 = std::min({r.x + r.ancho, vista.ancho, vista.fila - vista.buf_x});
  const int32_t y1 = std::min({r.y + r.alto, vista.alto, vista.filas - vista.buf_y});
  if (x1 <= x0 || y1 <= y0 || vista.buf_x < 0 || vista.buf_y < 0) return;
  const int32_t w = x1 - x0, h = y1 - y0;
  HDC dc = GetDC(dibujo->hwnd);
  if (!dc) return;
  // The header describes a slice of the buffer: full row width so that the stride is right, but
  // only h rows. The negative height means top-down. Since the pixel pointer already starts at the
  // first row wanted, the source row is 0, while the column still needs buf_x + x0.
  cabecera.bmiHeader.biWidth = vista.fila;
  cabecera.bmiHeader.biHeight = -h;
  cabecera.bmiHeader.biSizeImage = uint32_t(vista.fila) * uint32_t(h) * 4;
  SetDIBitsToDevice(dc, x0, y0, DWORD(w), DWORD(h), vista.buf_x + x0, 0, 0, UINT(h),
                    vista.pixeles + size_t(vista.buf_y + y0) * size_t(vista.fila), &cabecera, DIB_RGB_COLORS);
  ReleaseDC(dibujo->hwnd, dc);
}

void PanelGrafico::vuelca_todo() { vuelca_dib(RectVentana{0, 0, alto_dibujo(), ancho_dibujo()}); }

// Renders the whole area into the back buffer and then shows it. The mode tells the renderer
// whether this is a fitted or a full draw.
void PanelGrafico::redibuja_todo(uint32_t modo) {
  if (!hay_grafico()) return;
  dibuja_nuevo(grafico, &vista, modo, RectVentana{0, 0, alto_dibujo(), ancho_dibujo()}, banderas_dibujo,
               seleccion.opciones().enlaza());
  vuelca_todo();
}

// Moves the view by the change of each window edge: four equal values pan, different ones resize.
// Only the strips this uncovers are drawn, and of those only the part obtiene_invalido returns.
// The result stays in the back buffer, so the caller must blit it. It also ends the fitted state,
// so later resizes keep the scale.
void PanelGrafico::desplaza_vista(int32_t dl, int32_t dt, int32_t dr, int32_t db) {
  ajustada = 0;
  vista.cambia_tamanno_ventana(dl, dt, dr, db);
  RectVentana franjas[4];
  const int n = franjas_descubiertas(dl, dt, dr, db, ancho_dibujo(), alto_dibujo(), franjas);
  const strGra_LinkedOpcionE* opciones = seleccion.opciones().enlaza();
  for (int i = 0; i < n; ++i) {
    RectVentana dentro{};
    obtiene_invalido(&vista, franjas[i], &dentro);
    if (dentro.alto > 0 && dentro.ancho > 0) dibuja_nuevo(grafico, &vista, kModoFranja, dentro, banderas_dibujo, opciones);
  }
}

void PanelGrafico::zoom_rueda(float x0, float y0, float x1, float y1, bool mueve) {
  if (!hay_grafico()) return;
  ajustada = 0;
  // A nonzero result from zoom skips the redraw and leaves the picture as it was.
  if (vista.zoom(x0, y0, x1, y1) == 0) redibuja_todo(kModoCompleto);
  if (mueve) {
    POINT c{ancho_dibujo() / 2, alto_dibujo() / 2};
    ClientToScreen(dibujo->hwnd, &c);
    SetCursorPos(c.x, c.y);
  }
}

void PanelGrafico::rueda(int64_t w, int64_t l) {
  const int32_t W = ancho_dibujo(), H = alto_dibujo();
  RECT r;
  GetWindowRect(dibujo->hwnd, &r);
  // Signed screen coordinates: a monitor left of or above the primary one gives negative ones.
  const float px = float(GET_X_LPARAM(l) - r.left) + 0.5f, py = float(GET_Y_LPARAM(l) - r.top) + 0.5f;
  const RectZoom z = rect_rueda(GET_WHEEL_DELTA_WPARAM(w), px, py, W, H);
  zoom_rueda(z.x0, z.y0, z.x1, z.y1, false);
}

// Follows a change of the window's rectangle. A fitted drawing is fitted again and fully redrawn;
// otherwise the scale is kept and only the uncovered strips are drawn.
void PanelGrafico::redimensiona_dibujo() {
  if (!hay_grafico()) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  HWND anfitrion = GetParent(hwnd);
  if (anfitrion && GetWindowPlacement(superior_de_panel(anfitrion), &wp) && wp.showCmd == SW_SHOWMINIMIZED) {
    // Skipped: the kept rectangle stays, so the next resize applies the whole change.
    omitir_guardado = true;
    return;
  }
  RECT nuevo;
  GetWindowRect(dibujo->hwnd, &nuevo);
  const RECT& k = dibujo->guardado;
  // Movement of each edge since the kept rectangle. Growing from 800 x 600 to 900 x 650 with the
  // corner still gives 0, 0, 100, 50.
  const int32_t dl = nuevo.left - k.left, dt = nuevo.top - k.top, dr = nuevo.right - k.right,
                db = nuevo.bottom - k.bottom;
  if (ajustada) {
    vista.cambia_tamanno_ventana(dl, dt, dr, db);
    calcula_sis_lienzo_ajustado(&vista, 0.1f);
    PAINTSTRUCT ps;
    // An empty paint cycle validates the drawing window, since the full redraw below covers it
    // anyway; the panel's area under it is validated afterwards for the same reason.
    if (BeginPaint(dibujo->hwnd, &ps)) EndPaint(dibujo->hwnd, &ps);
    redibuja_todo(kModoAjustado);
    RECT en_panel{dibujo->x, dibujo->y, dibujo->x + dibujo->ancho, dibujo->y + dibujo->alto};
    ValidateRect(hwnd, &en_panel);
  } else {
    // When the top left corner moves, the pixels on screen no longer match the view: the invalid
    // part is blackened and the whole buffer is blitted after the move.
    if (dl != 0 || dt != 0) {
      PAINTSTRUCT ps;
      if (HDC dc = BeginPaint(dibujo->hwnd, &ps)) {
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(dibujo->hwnd, &ps);
      }
    }
    desplaza_vista(dl, dt, dr, db);
    if (dl != 0 || dt != 0) vuelca_todo();
  }
}

bool PanelGrafico::mensajes_raton_dibujo(uint32_t m, uint64_t w, int64_t l, int64_t* r) {
  // Without a graphic the mouse messages from WM_MOUSEMOVE to 0x020D are left unhandled.
  // WM_SETCURSOR lies below that range and is still looked at.
  if (m >= WM_MOUSEMOVE && m <= 0x020D && !hay_grafico()) return false;
  const int32_t x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
  switch (m) {
    case WM_SETCURSOR:
      // No cursor of our own: default handling then shows the usual pointer.
      if (!cursor_actual) return false;
      SetCursor(cursor_actual->h);
      *r = 0;
      return true;
    case WM_MOUSEMOVE: raton_movimiento(w, x, y); return true;
    case WM_LBUTTONDOWN: raton_zoom_seleccion(uint32_t(w), true, x, y); return true;
    case WM_RBUTTONDOWN: raton_zoom_seleccion(uint32_t(w), false, x, y); return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // The end of a drag or of a right click: the pan mode stays only if Ctrl is still held.
      if (modo_desplaza) comprueba_tecla_control();
      return true;
    default: return false;
  }
}

// Handles a button press by priority: Ctrl pan, a pan already on, click zoom, selection, then a
// plain pan. The order matters, since a mode tested earlier hides the later ones.
void PanelGrafico::raton_zoom_seleccion(uint32_t banderas, bool izquierdo, int32_t x, int32_t y) {
  SetFocus(dibujo->hwnd);
  auto empieza_arrastre = [&] {
    arrastrando = 1;
    cursor_desplaza = cursor_modulo(3);
    // The capture keeps the moves coming when the pointer leaves the drawing window. Cursor 3 is
    // the closed hand.
    SetCapture(dibujo->hwnd);
    cursor_actual = cursor_desplaza;
    refresca_cursor();
  };
  if ((banderas & MK_CONTROL) && !arrastrando) {
    modo_desplaza = 1;
    ultimo_x = x;
    ultimo_y = y;
    if (izquierdo) empieza_arrastre();
    return;
  }
  if (modo_desplaza) {
    // A second button during a drag is ignored, so the last point of the drag is not disturbed.
    if (arrastrando) return;
    ultimo_x = x;
    ultimo_y = y;
    if (izquierdo) empieza_arrastre();
    return;
  }
  // The zoom mode stays on after the click, so clicks can be repeated until Escape ends it.
  if (modo_zoom == 2) {
    const RectZoom z = rect_clic(x, y, ancho_dibujo(), alto_dibujo(), izquierdo);
    if (izquierdo) {
      ajustada = 0;
      if (vista.zoom(z.x0, z.y0, z.x1, z.y1) == 0) redibuja_todo(kModoCompleto);
    } else {
      zoom_rueda(z.x0, z.y0, z.x1, z.y1, false);
    }
    return;
  }
  if (seleccion.activa()) {
    if (izquierdo) seleccion.clic_izquierdo(x, y);
    else seleccion.clic_derecho();
    return;
  }
  // Plain mode: as if Ctrl were held.
  modo_desplaza = 1;
  ultimo_x = x;
  ultimo_y = y;
  if (izquierdo) empieza_arrastre();
}

void PanelGrafico::raton_movimiento(uint64_t, int32_t x, int32_t y) {
  // When no position texts come out, the move is dropped whole, the pan included.
  if (!textos_posicion(vista, x, y, precision[0], precision[1], texto_x, texto_y)) return;
  RECT r{0, 0, 160, tira_botones->alto};
  InvalidateRect(tira_botones->hwnd, &r, TRUE);
  if (modo_desplaza && arrastrando) {
    // Last minus current, so the picture follows the pointer: from x 100 to 110 the window edges
    // shift by -10 over the drawing.
    desplaza_vista(ultimo_x - x, ultimo_y - y, ultimo_x - x, ultimo_y - y);
    vuelca_todo();
    ultimo_x = x;
    ultimo_y = y;
  }
}

void PanelGrafico::pinta_coordenadas(Control* c, PAINTSTRUCT* ps) {
  // The strip's own painting comes first, or it would cover the texts.
  c->Paint(ps);
  if (!hay_grafico() || ps->rcPaint.left >= 160) return;
  HDC dc = ps->hdc;
  SelectObject(dc, fuente_de(&BV_Font_mssans));
  SetTextAlign(dc, TA_BASELINE);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // Each text is written only if the area being painted reaches it.
  if (ps->rcPaint.left < 76) TextOutA(dc, 4, 14, texto_x, int(std::char_traits<char>::length(texto_x)));
  if (ps->rcPaint.right >= 85) TextOutA(dc, 84, 14, texto_y, int(std::char_traits<char>::length(texto_y)));
}

void PanelGrafico::orden_barra_botones(uint32_t id) {
  if (!hay_grafico()) return;
  if (id == 1) {
    ajustada = 1;
    calcula_sis_lienzo_ajustado(&vista, 0.1f);
    redibuja_todo(kModoAjustado);
  } else if (id == 2) {
    // 2 is the value raton_zoom_seleccion tests for click zoom.
    modo_zoom = 2;
    cursor_zoom = cursor_modulo(1);
    cursor_actual = cursor_zoom;
    refresca_cursor();
  }
}

void PanelGrafico::para_flechas() {
  if (hwnd) KillTimer(hwnd, 0);
  HWND b = boton_flecha;
  // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED to the button,
  // and pulsa_boton_desplazamiento would otherwise stop the scrolling a second time.
  boton_flecha = nullptr;
  if (b && IsWindow(b)) {
    SendMessageA(b, BM_SETSTATE, FALSE, 0);
    if (GetCapture() == b) ReleaseCapture();
  }
}

// Runs the four arrow buttons, ids 5 to 8. A press makes one step at once and starts the timer;
// release, or loss of capture or focus, stops it.
bool PanelGrafico::pulsa_boton_desplazamiento(Control* c, uint32_t m, uint64_t, int64_t, int64_t* r) {
  const int id = GetWindowLongW(c->hwnd, GWL_ID);
  if (id < 5 || id > 8) return false;
  // Losing the capture or the focus (a message box, another window) stops the scrolling.
  if ((m == WM_CAPTURECHANGED || m == WM_KILLFOCUS) && boton_flecha == c->hwnd) {
    boton_flecha = nullptr;
    KillTimer(hwnd, 0);
    SendMessageA(c->hwnd, BM_SETSTATE, FALSE, 0);
    return false;
  }
  if (!hay_grafico() || (m != WM_LBUTTONDOWN && m != WM_LBUTTONUP)) return false;
  if (m == WM_LBUTTONDOWN) {
    *r = SendMessageA(c->hwnd, BM_SETSTATE, TRUE, 0);
    flechas.empieza(id);
    boton_flecha = c->hwnd;
    SetCapture(c->hwnd);
    paso_desplazamiento(hwnd, WM_TIMER, 0, 0);
    // The step just made has armed the timer with the repeat interval; setting the same timer id
    // again replaces that with the first delay. The test covers a step during which scrolling was
    // stopped.
    if (boton_flecha) SetTimer(hwnd, 0, kRetardoPrimerPaso, paso_desplazamiento);
  } else {
    HWND b = boton_flecha;
    boton_flecha = nullptr;
    KillTimer(hwnd, 0);
    *r = SendMessageA(c->hwnd, BM_SETSTATE, FALSE, 0);
    if (b && GetCapture() == b) ReleaseCapture();
  }
  return true;
}

void PanelGrafico::paso_desplazamiento(HWND h, UINT, UINT_PTR, DWORD) {
  auto* p = dynamic_cast<PanelGrafico*>(objeto_de(h));
  // A timer message can still arrive after the graphic or the pressed button is gone; the timer is
  // then removed.
  if (!p || !p->hay_grafico() || !p->boton_flecha) {
    KillTimer(h, 0);
    return;
  }
  int32_t ix = 0, iy = 0;
  p->flechas.paso(p->ancho_dibujo(), p->alto_dibujo(), &ix, &iy);
  p->desplaza_vista(ix, iy, ix, iy);
  p->vuelca_todo();
  // Armed again after the drawing, so a slow redraw delays the next step instead of piling steps
  // up.
  SetTimer(h, 0, kIntervaloPaso, paso_desplazamiento);
}

uint64_t PanelGrafico::teclado(HWND, uint32_t m, uint64_t w, int64_t l) {
  if (m == WM_KEYDOWN) {
    // Bit 30 is set when the key was already down, so automatic repeats are ignored.
    if (!hay_grafico() || (l & (int64_t(1) << 30))) return 1;
    if (w == VK_CONTROL) {
      comprueba_tecla_control();
      return 0;
    }
    // Each press leaves one mode, click zoom before selection, and none while panning.
    if (w == VK_ESCAPE && !modo_desplaza) {
      if (modo_zoom) {
        modo_zoom = 0;
        cursor_zoom = nullptr;
        restaura_cursor_seleccion();
      } else if (seleccion.escape()) {
        cursor_modo_seleccion = nullptr;
        ReleaseCapture();
        cursor_actual = nullptr;
        refresca_cursor();
      }
    }
    return 0;
  }
  // During a drag the release of Ctrl is ignored, because the check would clear arrastrando; the
  // button release makes the check instead.
  if (m == WM_KEYUP && hay_grafico() && !arrastrando) {
    comprueba_tecla_control();
    return 1;
  }
  return 1;
}

void PanelGrafico::comprueba_tecla_control() {
  arrastrando = 0;
  // The high bit, hence a negative value, means that Ctrl is down now. Cursor 2 is the open hand.
  if (GetAsyncKeyState(VK_CONTROL) < 0) {
    modo_desplaza = 1;
    cursor_desplaza = cursor_modulo(2);
    cursor_actual = cursor_desplaza;
    ReleaseCapture();
    refresca_cursor();
    return;
  }
  modo_desplaza = 0;
  // A pan made with Ctrl leaves modo_zoom untouched, so the zoom and its cursor come back here.
  if (modo_zoom) {
    cursor_actual = cursor_zoom;
    ReleaseCapture();
    refresca_cursor();
  } else {
    restaura_cursor_seleccion();
  }
}

void PanelGrafico::restaura_cursor_seleccion() {
  cursor_actual = seleccion.activa() ? cursor_modo_seleccion : nullptr;
  ReleaseCapture();
  refresca_cursor();
}

// Windows asks for the cursor when the mouse moves; after a mode change with the pointer still,
// the request has to be sent by hand.
void PanelGrafico::refresca_cursor() {
  if (!dibujo || !dibujo->hwnd) return;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(dibujo->hwnd, &p);
  if (p.x >= 0 && p.y >= 0 && p.x <= ancho_dibujo() && p.y <= alto_dibujo())
    SendMessageA(dibujo->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(dibujo->hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}
