// A private X display for the tests of windows: an Xvfb server (and a window
// manager, for focus and minimising) started by the test program itself, with
// DISPLAY pointing at it; and helpers to drive it as a user would (xdotool)
// and to take screenshots.
#pragma once
#include <cstdint>
#include <string>

#include "bv_ventanas.h"

namespace prueba_x {

// The display's name (":N"), empty until the environment is up.
const std::string& pantalla();
// Runs a command with the test display; its exit status.
int ejecuta(const std::string& orden);
// xdotool with these arguments (e.g. "mousemove 10 20 click 1").
int xdotool(const std::string& argumentos);
// Saves a screenshot of the whole screen as PNG; true when written.
bool captura(const std::string& ruta_png);
// The colour (0x00BBGGRR) of a pixel of the screen as the X server shows it; 0xFFFFFFFF on failure.
uint32_t pixel_pantalla(int x, int y);
// Runs the calling thread's messages (and the display's events) for about `ms`
// milliseconds, dispatching each one.
void bombea(int ms);
// Folder for the test's output files (created): build/.../capturas.
std::string carpeta_salida();

}  // namespace prueba_x
