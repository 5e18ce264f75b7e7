// Text inside XML attribute values, shared by the XML element writers of
// this library: pure ASCII out of UTF-8 in (escapes and character
// references), so the file is valid whatever ASCII-compatible encoding it
// declares.
#pragma once
#include <cstddef>

#include "flujo_salida.h"

namespace writelib {

// At most `n` bytes of `t` (up to its NUL): & < > " ' as entities; every
// non-ASCII character as a decimal character reference (&#233;); tab, CR and
// LF as references (an attribute would turn them into blanks); a byte that is
// not part of valid UTF-8, and a character XML 1.0 does not allow, as &#65533;.
void texto_atributo_xml(FlujoSalida* s, const char* t, size_t n);
// The whole NUL-terminated text (null writes nothing).
void texto_atributo_xml(FlujoSalida* s, const char* t);

}  // namespace writelib
