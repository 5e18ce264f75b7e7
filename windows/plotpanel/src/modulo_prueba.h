// Test hooks of the module's resources (linked by the tests through plotpanel_core).
#pragma once
#include <string>

namespace plotpanel {
// The k-th of the nine images fails to build at the next start-up (0: none).
void modulo_falla_en(int k);
// Uses another module folder for the selection cursor (and forgets a loaded one).
void modulo_cambia_carpeta(const std::u16string& carpeta);
// How many panels hold the resources.
int modulo_usuarios();
}  // namespace plotpanel
