// Frame shared by the readers: loading and splitting the file, the error a
// parser throws at a line, and the boundary that turns it (or a refused
// allocation) into the reader's result and text. No exception leaves a reader.
#pragma once
#include <cstdint>
#include <new>
#include <string_view>

#include "errores.h"
#include "lexico.h"
#include "readlib.h"

namespace readlib {

// The offending token is copied: the file's text is gone by the time the
// error is written.
struct FalloLinea {
  uint32_t linea;
  Motivo motivo;
  char token[65];
  uint8_t n;
  FalloLinea(uint32_t l, Motivo m, std::string_view t) : linea(l), motivo(m), token{}, n(0) {
    for (char c : t.substr(0, 64)) token[n++] = c;
  }
  std::string_view texto() const { return std::string_view(token, n); }
};
struct FalloArgumento {
  int64_t valor;
};

[[noreturn]] inline void falla(const Linea& l, Motivo m, std::string_view token = {}) {
  throw FalloLinea{l.numero, m, token};
}

// Reads the file into `contenido` and its lines; 0, or the reader's result with its text written.
inline int32_t prepara_lineas(const char16_t* ruta, CadenaPuerta& contenido, VectorPuerta<Linea>& lineas) {
  Globales& g = globales();
  uint32_t mala = 0;
  switch (carga_fichero(ruta, contenido, mala)) {
    case Carga::kBien:
      break;
    case Carga::kGrande:
      return kReadlibGrande;
    case Carga::kLineaMala:
      throw FalloLinea{mala, Motivo::kLineaLarga, {}};
    case Carga::kNoAbre:
    default:
      error_abrir(g.buffer, g.capacidad, g.idioma, ruta);
      return kReadlibNoAbre;
  }
  if (!divide_lineas(contenido, lineas, mala)) throw FalloLinea{mala, Motivo::kLineaLarga, {}};
  return 0;
}

// Runs a reader's body: its result, or the result of what it threw.
template <class F>
int32_t ejecuta_lector(const char16_t* ruta, F&& cuerpo) noexcept {
  Globales& g = globales();
  try {
    return cuerpo();
  } catch (const FalloLinea& f) {
    error_en_linea(g.buffer, g.capacidad, g.idioma, ruta, f.linea, f.motivo, f.texto());
    return kReadlibContenido;
  } catch (const FalloArgumento& f) {
    error_argumento(g.buffer, g.capacidad, g.idioma, ruta, f.valor);
    return kReadlibArgumento;
  } catch (const std::bad_alloc&) {
    return kReadlibSinMemoria;
  } catch (...) {
    return kReadlibSinMemoria;  // only the standard containers throw, and only for memory
  }
}

inline double numero(const Linea& l, std::string_view t) {
  double v = 0;
  if (!lee_numero(t, v)) falla(l, Motivo::kNumeroInvalido, t);
  return v;
}

inline double sigma(const Linea& l, std::string_view t) {
  double v = 0;
  if (!lee_numero(t, v) || !(v > 0)) falla(l, Motivo::kSigmaInvalida, t);
  return v;
}

// Factor of an individual standard deviation: over the a-priori value when
// that one is a usable positive number, else the value itself (automatic a priori).
inline float factor_sigma(double s, float a_priori) {
  float ap = a_priori < 0 ? -a_priori : a_priori;
  if (ap > 0 && ap < 3.0e38f) return static_cast<float>(s / ap);
  return static_cast<float>(s);
}

// Marked layout: asked for (kFormatoMarcado), or detected (kFormatoDetectar)
// by a line that starts with the file's section marker.
inline bool es_marcado(int32_t formato, const VectorPuerta<Linea>& lineas, std::string_view marca) {
  if (formato == kFormatoMarcado) return true;
  if (formato != kFormatoDetectar) return false;
  for (const Linea& l : lineas)
    if (l.tokens[0] == marca) return true;
  return false;
}

inline void comprueba_formato(int32_t* formato) {
  if (formato == nullptr) throw FalloArgumento{-1};
  if (*formato != kFormatoDetectar && *formato != kFormatoMarcado && *formato != kFormatoColumnas)
    throw FalloArgumento{*formato};
}

inline void cuenta_cabe(const Linea& l, size_t n) {
  if (n >= kCuentaMaxima) falla(l, Motivo::kDemasiados);
}

}  // namespace readlib
