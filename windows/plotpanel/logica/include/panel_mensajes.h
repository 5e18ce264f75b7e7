// The viewer panel's own texts in Spanish, English and Italian: the message
// table MensajesPanel, the file-dialog filters, the texts of the load results
// and of failed writes, and the frame of a configuration file's messages.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plotpanel {

inline constexpr uint32_t kMensajesPanel = 15;

// MensajesPanel n (0..14) in language idioma (other values as 0); n out of range: u"".
const char16_t* mensaje_panel(uint32_t n, uint32_t idioma);

enum FiltroDialogo : uint32_t { kFiltroGrafico = 0, kFiltroConfiguracion = 1, kFiltroPostScript = 2, kFiltroDxf = 3 };
// Filter in the double-zero form (description, 0, pattern, 0, 0).
const char16_t* filtro_dialogo(FiltroDialogo f, uint32_t idioma);
// Length in units of a double-zero filter, both final zeros included.
size_t longitud_filtro(const char16_t* filtro);

// What the panel shows for a result r of carga_fichero.
enum class AvisoCarga {
  kNinguno,        // 0, 100: go on without a message
  kSilencio,       // 10, -1: stop without a message
  kTextoGlobal0,   // 6: the widget library's global text 0 composed with the path; stop
  kMensaje,        // stop after the message `texto`
  kMensajeSigue,   // r > 100: show `texto`, then go on with the graphic
};
// The text (when kMensaje or kMensajeSigue) is static.
AvisoCarga aviso_carga(int r, uint32_t idioma, const char16_t** texto);

// "could not write <file>" (the file name of ruta) into buf (capacidad units). Returns buf.
char16_t* texto_no_escribe(const char16_t* ruta, uint32_t idioma, char16_t* buf, size_t capacidad);

// The message of a configuration file's reading: the error text (may be null
// or empty) and the warnings, framed in idioma. Returns a malloc block (free),
// or null when there is nothing to say; *sin_memoria set when it could not be
// composed (then null is returned).
char16_t* compone_mensaje_configuracion(const char16_t* error, const char16_t* const* avisos, uint32_t n_avisos,
                                        uint32_t idioma, bool* sin_memoria);

}  // namespace plotpanel
