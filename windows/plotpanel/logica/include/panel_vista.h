// Arithmetic of the viewer panel's drawing area below the windows: the
// rectangles the wheel and the click zoom ask the view for, the strips a move
// uncovers, the arrow buttons' steps with their carried remainders, and the
// mouse-position texts.
#pragma once
#include <cstdint>

#include "plotdraw.h"

namespace plotpanel {

struct RectZoom {
  float x0, y0, x1, y1;
};

// Wheel notch of signed delta over an area W x H with the mouse at window
// point (px, py) (pixel centre included): delta <= 0 shows 2^(1/4) times more
// about the centre; delta > 0 shows 2^(-1/4) as much keeping the point under
// the mouse. Single-precision factors 1.189207f and 0.840896f.
RectZoom rect_rueda(int32_t delta, float px, float py, int32_t W, int32_t H);
// Click zoom at window pixel (x, y): left doubles the scale about the click
// (px = x + 0.5, a W/2 x H/2 rectangle), right halves it about the centre.
RectZoom rect_clic(int32_t x, int32_t y, int32_t W, int32_t H, bool izquierdo);

// The strips of the window (W x H, after the move) that a move of the edges
// by dl, dt, dr, db uncovers, in the order top, bottom, left, right; empty ones
// left out. Returns how many (0 to 4) were written to franjas. W or H below 1: 0.
int franjas_descubiertas(int32_t dl, int32_t dt, int32_t dr, int32_t db, int32_t W, int32_t H, RectVentana franjas[4]);

// The arrow buttons: ids 5 up, 6 down, 7 left, 8 right.
struct PasoFlechas {
  int32_t dx = 0, dy = 0;
  float cx = 0.f, cy = 0.f;
  // A press of button id (5 to 8): direction set, remainders cleared. Other ids: false.
  bool empieza(int32_t id);
  // One step over an area W x H: 1.5 % of it, remainders carried (single precision).
  void paso(int32_t W, int32_t H, int32_t* ix, int32_t* iy);
};
inline constexpr uint32_t kRetardoPrimerPaso = 180;  // ms from the press to the second step
inline constexpr uint32_t kIntervaloPaso = 35;       // ms between later steps

// The ground X and Y of window pixel (x, y) (its centre) written with
// `decimales` fixed decimals (negative: 3), at most 39 bytes each plus the
// terminator. false (texts unchanged) when the formatter cannot be set up or
// the view has no graphic.
bool textos_posicion(const Gra_Vista& v, int32_t x, int32_t y, int32_t decimales_x, int32_t decimales_y, char tx[40],
                     char ty[40]);

}  // namespace plotpanel
