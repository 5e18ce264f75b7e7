// File access shared by the graphic libraries (plotconfig, plotgen, plotdraw):
// UTF-16 paths to the operating system's bytes, whole-file reads with a size
// cap, and writes that replace a file only once it is complete (a temporary
// file beside it, renamed over it; on any failure the temporary is removed and
// the old file stays as it was).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "flujo_salida.h"

namespace grafico {

// The UTF-8 form of a UTF-16 path; false when it is null, empty or does not
// fit (4096 units).
bool ruta_utf8(const char16_t* ruta, std::string& salida);
// The file name of a path (after the last '/' or '\'; the rule of partes_ruta.h).
const char16_t* nombre_de_ruta(const char16_t* ruta);

// Whether bytes are well-formed UTF-8 (no overlong form, surrogate or value
// above U+10FFFF).
bool utf8_valido(const char* s, size_t n);

// The code point at *p of well-formed UTF-8 (as the graphic's names are),
// moving *p past it; a truncated sequence stops at its NUL.
uint32_t siguiente_codigo(const unsigned char*& p);

// Reads a whole file into a malloc block (a NUL byte after its *n bytes).
// 0, -2, 5 (larger than max), 6 (cannot open or read).
int lee_fichero(const char16_t* ruta, size_t max, char** datos, size_t* n);

// "could not write '<file name>'" in language idioma (0 Spanish, 1 English,
// 2 Italian; others as 0) into buf (capacidad units, always terminated).
void mensaje_no_escribe(const char16_t* ruta, uint32_t idioma, char16_t* buf, size_t capacidad);

// A file being written: BVcrt's output stream, so a graphic is written as
// every other output of the system is (a temporary file beside it renamed
// over it when complete; a link keeps pointing where it did and the file it
// names is replaced; a device is written directly). Open, write any number of
// times, then cierra(): only a successful cierra() puts the file in place.
// The destructor of an unclosed one removes its temporary file.
class EscrituraSegura {
 public:
  EscrituraSegura() = default;
  ~EscrituraSegura();
  EscrituraSegura(const EscrituraSegura&) = delete;
  EscrituraSegura& operator=(const EscrituraSegura&) = delete;
  bool abre(const char16_t* ruta);
  void escribe(const void* datos, size_t n);
  void escribe(const char* texto);
  bool fallo() const { return fallo_ || flujo_.estado != 0; }
  // Flushes, closes and renames: true when the file is in place.
  bool cierra();

 private:
  FlujoSalida flujo_{};
  bool abierto_ = false;
  bool fallo_ = false;
};

}  // namespace grafico
