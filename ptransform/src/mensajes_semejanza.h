// The host messages of the transformation exports in three languages
// (MensajesSemejanza): entries 0 to 8 are the product's own texts, kept byte
// for byte; the entries after them belong to the results and notes this
// library adds (non-convergence, local-system conversion, outputs, repeated
// names, arguments).
#pragma once
#include <cstddef>

namespace ptransform {

enum EntradaMensaje : int {
  kMsjRolReferencia = 0,
  kMsjRolTransformar = 1,
  kMsjErrorReferencia = 2,
  kMsjErrorTransformar = 3,
  kMsjTerminado = 4,
  kMsjSinMemoria = 5,
  kMsjPocosComunes = 6,
  kMsjAmbosFijos = 7,
  kMsjTipoFichero = 8,
  kMsjNoConverge = 9,          // result 5: the estimation did not converge
  kMsjDegenerada = 10,         // result 5: values that are not numbers (degenerate geometry)
  kMsjSistemaLocal = 11,       // result 6: a point outside the reference system
  kMsjSistemaNoValido = 12,    // result 6: the reference system cannot be used
  kMsjNoEscrito = 13,          // result 101: "... could not be written: " + path
  kMsjSalidaEsEntrada = 14,    // result 101: the output would replace an input file
  kMsjNombreRepetido = 15,     // note: a repeated name in the file to transform
  kMsjArgumentos = 16,         // result -10
  kMsjPrecisiones = 17,        // result 7: an a-priori sigma the common elements need is 0 or not a number
  kNumMensajes
};

// The text of entry `e` in language `idioma` (0 Spanish, 1 English, 2 Italian).
const char16_t* mensaje_semejanza(int e, int idioma);

}  // namespace ptransform
