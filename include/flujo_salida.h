// The suite runtime's buffered UTF-8 output stream. Writers outside the runtime
// touch the fields below directly: to append a byte, when `posicion` has reached
// `fin` they call to_internalflush (which writes out inicio..posicion and changes
// no field), add (posicion - inicio) to `escritos`, set `posicion = inicio`, then
// store and advance. Bytes written so far = escritos + (posicion - inicio).
#pragma once
#include <cstddef>
#include <cstdint>

// Number-format flags.
inline constexpr uint32_t kFormatoSinCerosFinales = 1u << 0;  // drop trailing zeros of the decimals
inline constexpr uint32_t kFormatoSalida = 1u << 1;           // runtime output switch set by report frames
inline constexpr uint32_t kFormatoCifras = 1u << 2;           // significant figures instead of decimals
inline constexpr uint32_t kFormatoTeX = 1u << 4;              // TeX scientific form

// A stream whose `manejador` is all ones is absent (a log the host did not give).
inline constexpr uint64_t kFlujoAusente = ~uint64_t{0};

struct FlujoSalida {
  uint64_t manejador;   // file descriptor, kFlujoMemoria for a formatter, kFlujoAusente for none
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
  // Runtime-private: owned buffer, and the memory sink of a formatter.
  uint8_t* memoria;
  size_t memoria_usada;
  size_t memoria_capacidad;
};

inline constexpr uint64_t kFlujoMemoria = ~uint64_t{0} - 1;

inline bool flujo_ausente(const FlujoSalida* s) { return s == nullptr || s->manejador == kFlujoAusente; }
