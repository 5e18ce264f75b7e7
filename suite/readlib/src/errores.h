// Error texts of the readers and writers in three languages, written into the
// buffer registered with readlib_set_globals (or the one a caller passes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace readlib {

enum class Motivo : uint8_t {
  kLineaLarga,
  kMarcaDesconocida,
  kNombreInvalido,
  kNumeroInvalido,
  kFaltanValores,
  kSobranValores,
  kFueraDeSeccion,
  kSinUnidad,
  kUnidadInvalida,
  kSinDistancia,
  kDemasiados,
  kCodigoInvalido,
  kSigmaInvalida,
  kSinFotograma,
  kClaveDesconocida,
  kClaveRepetida,
  kRadioNecesario,
  kAreaInvalida,
  kSinConjunto,
  kRelacionSingular,
  kTerminoInvalido,
  kValorInvalido,
  kCuenta
};

struct Globales {
  int idioma = 0;
  char16_t* buffer = nullptr;
  size_t capacidad = 0;
};
Globales& globales();

// Language index as every text table takes it, and capacity 0 read as kCapacidadMensaje.
int idioma_de(int idioma);
size_t capacidad_de(size_t capacidad);

// "<file name>, line N: <reason> '<token>'" (the token part only when given).
void error_en_linea(char16_t* buffer, size_t capacidad, int idioma, const char16_t* ruta, uint32_t linea,
                    Motivo motivo, std::string_view token);
// The file could not be opened or read.
void error_abrir(char16_t* buffer, size_t capacidad, int idioma, const char16_t* ruta);
// The format code (or reading option, or camera kind) is not one we know.
void error_argumento(char16_t* buffer, size_t capacidad, int idioma, const char16_t* ruta, int64_t valor);
// A marked copy could not be written.
void error_escribir(char16_t* buffer, size_t capacidad, int idioma, const char16_t* ruta);

// The reason's text alone (tests compare with it).
const char16_t* texto_motivo(Motivo m, int idioma);

}  // namespace readlib
