// The suite runtime's buffered UTF-8 output stream. Writers outside the runtime
// touch the fields below directly: to append a byte, when `posicion` has reached
// `fin` they call to_internalflush (which writes out inicio..posicion and changes
// no field), add (posicion - inicio) to `escritos`, set `posicion = inicio`, then
// store and advance. Bytes written so far = escritos + (posicion - inicio).
// The functions that open, write and close a stream are in BVcrt (BVcrt.h).
#pragma once
#include <cstddef>
#include <cstdint>

// Number-format flags (field `formato`); the format itself is in docs/number-format.md.
inline constexpr uint32_t kFormatoSinCerosFinales = 1u << 0;  // drop trailing zeros of the decimals
inline constexpr uint32_t kFormatoSalida = 1u << 1;           // runtime output switch set by report frames
inline constexpr uint32_t kFormatoCifras = 1u << 2;           // significant figures instead of decimals
inline constexpr uint32_t kFormatoTeX = 1u << 4;              // exponent form written as TeX

// Values of `manejador` that are not file descriptors.
inline constexpr uint64_t kFlujoAusente = ~uint64_t{0};       // a stream the host did not give: never touched
inline constexpr uint64_t kFlujoMemoria = ~uint64_t{0} - 1;   // a formatter (SetupFormatter): writes into memory
inline constexpr uint64_t kFlujoDescarte = ~uint64_t{0} - 2;  // failed open or closed: writes are discarded

// Error status (field `estado`). The first error is kept; later ones do not
// overwrite it. 1 to 4 are the open codes that toopen_mixed also returns.
inline constexpr uint32_t kFlujoBien = 0;
inline constexpr uint32_t kFlujoErrorDesconocido = 1;   // open failed for another reason
inline constexpr uint32_t kFlujoNombreInvalido = 2;     // no such directory, name too long or malformed
inline constexpr uint32_t kFlujoSinDescriptores = 3;    // no more files can be opened
inline constexpr uint32_t kFlujoEscrituraProhibida = 4; // writing not allowed (permissions, read-only, a directory)
inline constexpr uint32_t kFlujoErrorEscritura = 5;     // a write failed (I/O error)
inline constexpr uint32_t kFlujoDiscoLleno = 6;         // a write failed: no space left on the device
inline constexpr uint32_t kFlujoErrorCierre = 7;        // close reported an error (data may be lost)
inline constexpr uint32_t kFlujoSinMemoria = 8;         // a formatter's memory could not grow
inline constexpr uint32_t kFlujoCerrado = 9;            // operation on a stream that was never opened or is closed

// Size of the stream's own fallback buffer, used when its heap buffer cannot
// be allocated, after a failed open and after closing (so a caller appending
// bytes directly never writes through a dangling pointer).
inline constexpr size_t kFlujoInterno = 64;

struct FlujoSalida {
  uint64_t manejador;   // file descriptor, or kFlujoMemoria / kFlujoDescarte / kFlujoAusente
  uint32_t estado;      // 0 = no error; after closing, the file's result
  uint32_t escritos;    // bytes already written out
  uint8_t* inicio;      // buffer start
  uint8_t* fin;         // buffer end
  uint8_t* posicion;    // write position
  uint32_t formato;     // number-format flags
  uint32_t decimales;
  uint32_t cifras;      // significant figures
  uint8_t relleno;      // fill character of the aligned writers (blank on a fresh stream)
  uint8_t signo;        // when not 0, written before a non-negative number
  uint8_t reservado[2];
  // Runtime-private from here on: owned heap buffer (null when `interno` is in
  // use), and the memory sink of a formatter.
  uint8_t* memoria;
  size_t memoria_usada;
  size_t memoria_capacidad;
  uint8_t* buffer_propio;
  // A file stream writes into a temporary file beside its target and puts it
  // in place when it is closed without an error: the target and the
  // temporary path (UTF-8, each terminated; heap), null otherwise.
  char* renombre;
  uint8_t interno[kFlujoInterno];
};

static_assert(offsetof(FlujoSalida, manejador) == 0, "absent marker is the first 64-bit word");
static_assert(offsetof(FlujoSalida, estado) == 8);
static_assert(offsetof(FlujoSalida, escritos) == 12);
static_assert(offsetof(FlujoSalida, inicio) == 16);
static_assert(offsetof(FlujoSalida, fin) == 24);
static_assert(offsetof(FlujoSalida, posicion) == 32);
static_assert(offsetof(FlujoSalida, formato) == 40);
static_assert(offsetof(FlujoSalida, decimales) == 44);
static_assert(offsetof(FlujoSalida, cifras) == 48);
static_assert(offsetof(FlujoSalida, relleno) == 52);
static_assert(offsetof(FlujoSalida, signo) == 53);

inline bool flujo_ausente(const FlujoSalida* s) { return s == nullptr || s->manejador == kFlujoAusente; }
