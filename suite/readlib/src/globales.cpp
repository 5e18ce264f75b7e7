// Per-thread language and message buffer of the readers (readlib_set_globals).
#include "errores.h"
#include "readlib.h"

BV_EXPORT void readlib_set_globals(int32_t idioma, char16_t* buffer, uint32_t capacidad) {
  readlib::Globales& g = readlib::globales();
  g.idioma = readlib::idioma_de(idioma);
  g.buffer = buffer;
  g.capacidad = readlib::capacidad_de(capacidad);
}
