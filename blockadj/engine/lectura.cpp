// Phase 1 of a run: the five input files in order, with the shared steps of lectura.h.
#include "lectura.h"

#include <cstring>

#include "BVcrt.h"
#include "mensajes_fichero.h"
#include "partes_ruta.h"

namespace blockadj {

Fin fase_ficheros(EstadoAjuste& e) {
  for (Fin (*paso)(EstadoAjuste&) : {lee_fotogramas, lee_camara, lee_aproximados, lee_apoyo, lee_gps}) {
    // A step runs only after all earlier ones answered kSigue; the first other answer is passed on
    // unchanged and the remaining files are not read.
    Fin f = paso(e);
    if (f != Fin::kSigue) return f;
  }
  return Fin::kSigue;
}

Fin resultado_lector(EstadoAjuste& e, int32_t r, int cabecera, int tipo, const char16_t* ruta, int32_t estado) {
  if (r == 0) return Fin::kSigue;
  if (r == kReadlibSinMemoria) return Fin::kMemoria;
  // This exit also reports lack of memory, but with a message: the text is composed in
  // texto_lector, taken into the run's message and then emptied.
  if (r == kReadlibGrande) {
    mensaje_fichero_grande(e.texto_lector, kCapacidadMensaje, e.mensajes[tipo], ruta, e.mensajes[tipo], e.idioma);
    mensaje_nuevo(e).agrega(e.texto_lector);
    e.texto_lector[0] = 0;
    return Fin::kMemoria;
  }
  mensaje_nuevo(e).agrega(e.mensajes[cabecera]).agrega(e.texto_lector);
  e.texto_lector[0] = 0;
  return error_datos(e, estado);
}

Fin resultado_copia(EstadoAjuste& e, int32_t w, int32_t estado) {
  if (w == 0) return Fin::kSigue;
  if (w == kReadlibSinMemoria) return Fin::kMemoria;
  mensaje_nuevo(e).agrega(e.texto_lector);
  e.texto_lector[0] = 0;
  return error_datos(e, estado);
}

char16_t* ruta_copia(const char16_t* ruta, const char16_t* extension) {
  size_t n = strlen16(ruta), ne = strlen16(extension);
  // "a/b.txt" with ".prm" is cut at 3 and becomes "a/b.prm". For the input "a/b.prm" the cut moves
  // to the end, 7, and the copy is "a/b.prm.prm".
  size_t corte = bvruta::partes_ruta(std::u16string_view(ruta, n)).extension;
  // The copy must never overwrite its own input (a plain file already named *.prm).
  if (corte < n && n - corte == ne && std::memcmp(ruta + corte, extension, ne * sizeof(char16_t)) == 0) corte = n;
  // The room covers the kept part, the extension and the closing zero: 3 + 4 + 1 = 8 units in the
  // first example.
  auto* p = static_cast<char16_t*>(bv_malloc((corte + ne + 1) * sizeof(char16_t)));
  if (p == nullptr) return nullptr;
  std::memcpy(p, ruta, corte * sizeof(char16_t));
  std::memcpy(p + corte, extension, ne * sizeof(char16_t));
  p[corte + ne] = 0;
  return p;
}

void agrega_nombre(bvtexto::TextoAcotado& t, const char* nombre) {
  // A record without a name adds nothing, so the message around it is still written.
  if (nombre != nullptr) t.agrega_utf8(nombre);
}

Fin error_fichero_vacio(EstadoAjuste& e, NumeroMensaje cabecera, const char16_t* ruta,
                        const char16_t* const (&motivo)[3], int32_t estado) {
  // The reason is picked by the run's language, so idioma must be 0, 1 or 2.
  mensaje_nuevo(e).agrega(e.mensajes[cabecera]).agrega(bvruta::nombre_de_fichero(ruta)).agrega(u": ").agrega(
      motivo[e.idioma]);
  return error_datos(e, estado);
}

Fin error_nombre(EstadoAjuste& e, NumeroMensaje antes, const char* nombre, NumeroMensaje despues, int32_t estado) {
  // All three parts go through the same bounded text t, so their order in the message is the order
  // of these calls.
  auto t = mensaje_nuevo(e);
  t.agrega(e.mensajes[antes]);
  agrega_nombre(t, nombre);
  t.agrega(e.mensajes[despues]);
  return error_datos(e, estado);
}

void log_lectura(EstadoAjuste& e, const char* texto, const char16_t* ruta) {
  if (!log_detalle(e, kLogFicheros)) return;
  log_texto(e, texto);
  log_texto16(e, ruta);
  log_texto(e, "\n");
}

}  // namespace blockadj
