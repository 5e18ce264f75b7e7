// Internals shared by the sources of widgetbase.
#pragma once
#include "widgetbase.h"

namespace widgetbase {
// The live window objects (the general procedure only trusts slot 0 when it holds one).
void registra(const Window* o);
void olvida(const Window* o);
bool vivo(const Window* o);
}  // namespace widgetbase
