// Error and warning texts of the .cfg reader and writer, in Spanish, English
// and Italian (printf forms: the line number, then the file name or the key).
#pragma once
#include <cstdint>

namespace plotconfig {

enum TextoCfg : uint32_t {
  kTxtNoAbre,          // %s file name
  kTxtNoConfiguracion, // %s
  kTxtReciente,        // %u version, %s
  kTxtAntigua,         // %u version, %s
  kTxtGrande,          // %s
  kTxtLineaLarga,      // %u line
  kTxtDemasiados,      // %u line
  kTxtClave,           // %u line, %s key
  kTxtValor,           // %u line, %s key
  kTxtFuera,           // %u line, %s key
  kTxtLargo,           // %u line
  kTxtGraficoIncrustado,  // the name shown for a configuration embedded in a graphic
  kNumTextosCfg
};

const char* texto_cfg(TextoCfg t, uint32_t idioma);

}  // namespace plotconfig
