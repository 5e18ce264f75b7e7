// A private X display for the window tests of subformhost: Xvfb (it picks a
// free display number) and openbox (activation needs a window manager),
// started by the test program itself, with DISPLAY set before any test runs;
// and the X tools the tests drive it with.
#pragma once
#include <string>

namespace pantalla_prueba {

// The display's name (":N"); empty when it did not start.
const std::string& nombre();
// Runs a shell command with the test display; its exit status.
int ejecuta(const std::string& orden);
// Runs a shell command and returns what it printed on its standard output.
std::string salida(const std::string& orden);
// Folder for the tests' screenshots (created): the build tree's capturas/subformhost.
std::string carpeta_capturas();
// The leak checker's suppressions of the runtime's and the toolkit's own
// process-lifetime allocations ("leak:LIBRARY" lines).
const char* supresiones_fugas();

}  // namespace pantalla_prueba
