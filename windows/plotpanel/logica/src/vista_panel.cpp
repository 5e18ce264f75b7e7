// The arithmetic of the viewer panel's drawing area: zoom rectangles of the
// wheel and of the click zoom, the strips a move uncovers, the arrow steps and
// the mouse-position texts.
#include <cstring>

#include "BVcrt.h"
#include "panel_vista.h"

namespace plotpanel {

// Zooms are expressed as the rectangle, in pixels of the current area, that is to fill the area
// next: smaller zooms in, larger zooms out. Moves are expressed as strips to repaint and
// whole-pixel steps, with the fraction carried between steps.
RectZoom rect_rueda(int32_t delta, float px, float py, int32_t W, int32_t H) {
  if (delta <= 0) {
    const float f = 1.189207f;  // 2^(1/4)
    float cx = W / 2.0f, cy = H / 2.0f, hx = W / 2.0f * f, hy = H / 2.0f * f;
    return RectZoom{cx - hx, cy - hy, cx + hx, cy + hy};
  }
  const float f = 0.840896f;  // 2^(-1/4)
  // Keeps the point under the mouse in place: with W 800 and px 200 the sides are about 31.8 and
  // 704.5, and 200 is still a quarter of the way across.
  return RectZoom{px - f * px, py - f * py, px + f * (W - px), py + f * (H - py)};
}

// The left button takes half the size around the clicked pixel's centre; otherwise it is double
// the size around the area's centre, ignoring x and y.
RectZoom rect_clic(int32_t x, int32_t y, int32_t W, int32_t H, bool izquierdo) {
  if (izquierdo) {
    float px = x + 0.5f, py = y + 0.5f;
    return RectZoom{px - W / 4.0f, py - H / 4.0f, px + W / 4.0f, py + H / 4.0f};
  }
  return RectZoom{-W / 2.0f, -H / 2.0f, W + W / 2.0f, H + H / 2.0f};
}

int franjas_descubiertas(int32_t dl, int32_t dt, int32_t dr, int32_t db, int32_t W, int32_t H, RectVentana f[4]) {
  if (W < 1 || H < 1) return 0;
  int n = 0;
  if (dt < 0) f[n++] = RectVentana{0, 0, -dt, W};
  if (db > 0) f[n++] = RectVentana{0, H - db, db, W};
  if (dl < 0 || dr > 0) {
    // Side strips skip the rows already covered: 800 by 600 with dt -20 and dr 30 gives {0, 0, 20,
    // 800} and {770, 20, 580, 30}.
    int32_t y0 = dt < 0 ? -dt : 0;
    int32_t hh = H - y0 - (db > 0 ? db : 0);
    if (hh > 0) {
      if (dl < 0) f[n++] = RectVentana{0, y0, hh, -dl};
      if (dr > 0) f[n++] = RectVentana{W - dr, y0, hh, dr};
    }
  }
  return n;
}

bool PasoFlechas::empieza(int32_t id) {
  static constexpr int32_t kDir[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  if (id < 5 || id > 8) return false;
  dx = kDir[id - 5][0];
  dy = kDir[id - 5][1];
  cx = cy = 0.0f;
  return true;
}

// At W 420 a step is 6.3 pixels: the first moves 6 and carries 0.3, the next moves 7 and carries
// -0.4.
void PasoFlechas::paso(int32_t W, int32_t H, int32_t* ix, int32_t* iy) {
  float fx = W * dx * 0.015f + cx, fy = H * dy * 0.015f + cy;
  *ix = static_cast<int32_t>(fx + 0.5f);
  *iy = static_cast<int32_t>(fy + 0.5f);
  cx = fx - *ix;
  cy = fy - *iy;
}

bool textos_posicion(const Gra_Vista& v, int32_t x, int32_t y, int32_t dx, int32_t dy, char tx[40], char ty[40]) {
  if (v.grafico == nullptr) return false;
  FlujoSalida f;
  if (SetupFormatter(&f) != 0) return false;
  _PuntoXYZ_double p = v.ventana_a_interno(x + 0.5f, y + 0.5f);
  terreno___interno(&p, v.grafico);
  auto escribe = [&](double valor, int32_t decimales, char* destino) {
    formatter_restart(&f);
    f.formato &= ~kFormatoCifras;
    f.decimales = static_cast<uint32_t>(decimales < 0 ? 3 : decimales);
    towrite8_double(&f, valor);
    size_t n = 0;
    const char* t = formatter_text(&f, &n);
    if (t == nullptr) n = 0;
    // The destinations hold 40 characters, terminator included.
    if (n > 39) n = 39;
    std::memcpy(destino, t, n);
    destino[n] = 0;
  };
  escribe(p.X, dx, tx);
  escribe(p.Y, dy, ty);
  toclose_generic(&f);
  return true;
}

}  // namespace plotpanel
