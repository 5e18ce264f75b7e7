// Lexical layer shared by every reader of our input formats: loads a file with
// a size limit, splits it into numbered lines and blank-separated tokens, and
// parses C-locale numbers and names. The rules are documented in docs/formats/lexico.md.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "puerta.h"

namespace readlib {

inline constexpr uint64_t kTamanoMaximoFichero = uint64_t{1} << 30;  // larger files: result 5
inline constexpr size_t kLongitudMaximaLinea = 64 * 1024;             // longer lines: error
inline constexpr size_t kLongitudMaximaNombre = 64;                   // bytes of a name
inline constexpr uint32_t kCuentaMaxima = 0x7FFFFFFFu;                // records of one kind

// Result of loading a file.
enum class Carga { kBien, kNoAbre, kGrande, kLineaMala };

// Reads the whole file at `ruta` (UTF-16 path) into `contenido`. A file above
// kTamanoMaximoFichero is not read (kGrande). The reading stops at the first
// line longer than kLongitudMaximaLinea or holding a NUL byte (kLineaMala, its
// number in `linea_mala`), so that a huge broken file is not read to its end.
// Throws std::bad_alloc through the door when memory runs out.
Carga carga_fichero(const char16_t* ruta, CadenaPuerta& contenido, uint32_t& linea_mala);

// Line ends: LF, CR LF and a lone CR alike. Given the bytes texto[i..], the
// length of the line end that starts at i (0 when texto[i] ends no line).
inline size_t fin_de_linea(std::string_view texto, size_t i) {
  if (texto[i] == '\n') return 1;
  if (texto[i] != '\r') return 0;
  return i + 1 < texto.size() && texto[i + 1] == '\n' ? 2 : 1;
}

// One line cut into tokens; views point into the loaded file.
struct Linea {
  uint32_t numero = 0;  // 1-based line number in the file
  VectorPuerta<std::string_view> tokens;
};

// Splits `texto` (UTF-8, optional BOM, LF, CR LF or CR line ends) into its non-empty lines.
// '#' starts a comment that runs to the end of the line. Returns false, with
// the number of the offending line in `linea_error`, when a line is longer than
// kLongitudMaximaLinea or holds a NUL byte.
bool divide_lineas(std::string_view texto, VectorPuerta<Linea>& lineas, uint32_t& linea_error);

// C-locale decimal number with optional sign and exponent; must be finite and
// use the whole token.
bool lee_numero(std::string_view t, double& valor);
// Decimal integer (optional sign), the whole token.
bool lee_entero(std::string_view t, int64_t& valor);
// Digits after the decimal point of a number token (0 without a point).
uint32_t decimales_de(std::string_view t);

// A record name: 1 to kLongitudMaximaNombre bytes, no control byte, not
// starting with '-', not exactly "*". Photograph names also become parts of
// file names, so they may hold neither '/' nor '\\' and may not be "." or "..".
bool nombre_valido(std::string_view t);
bool nombre_foto_valido(std::string_view t);

// Token "*": value not given.
inline bool no_dado(std::string_view t) { return t == "*"; }

// A marker line begins with '-' followed by a letter.
bool es_marca(std::string_view t);

// Angle units of the "-uni" directive; the factor turns file angles into radians.
bool unidad_angular(std::string_view t, double& a_radianes);

// Name pool under construction: names appended with their terminator; one
// extra zero byte closes the pool when it is handed over.
class PoolNombres {
 public:
  uint32_t agrega(std::string_view nombre);  // offset of the stored copy
  const CadenaPuerta& datos() const { return datos_; }

 private:
  CadenaPuerta datos_;
};

}  // namespace readlib
