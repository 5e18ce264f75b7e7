// Buffer, log and memory services of a run (ejecucion.h).
#include "ejecucion.h"

#include "BVcrt.h"
#include "mensajes_ajuste.h"

namespace blockadj {

EstadoAjuste& estado_modulo() {
  static EstadoAjuste e;
  return e;
}

void pon_mensaje(EstadoAjuste& e, int n) { mensaje_nuevo(e).agrega(mensaje(e.idioma, n)); }

bvtexto::TextoAcotado mensaje_actual(EstadoAjuste& e) {
  return bvtexto::TextoAcotado::continua(e.a.mensaje, kCapacidadMensaje);
}

bvtexto::TextoAcotado mensaje_nuevo(EstadoAjuste& e) { return bvtexto::TextoAcotado(e.a.mensaje, kCapacidadMensaje); }

void log_texto(EstadoAjuste& e, const char* texto) {
  if (e.log != nullptr) towrite8_string(e.log, texto);
}

void log_texto16(EstadoAjuste& e, const char16_t* texto) {
  if (e.log != nullptr && texto != nullptr) towrite8_string16_utf8(e.log, texto);
}

bool log_detalle(const EstadoAjuste& e, uint32_t bits) { return e.log != nullptr && (e.detalle & bits) != 0; }

void* reserva(EstadoAjuste& e, size_t bytes) {
  void* p = bv_malloc(bytes);
  if (p == nullptr) return nullptr;
  if (addto_delete(e.lista, p) != 0) return nullptr;  // the list freed the block
  return p;
}

bool registra(EstadoAjuste& e, void* bloque) { return addto_delete(e.lista, bloque) == 0; }

bool registra_celda(EstadoAjuste& e, void** celda) { return addto_delete_ind(e.lista, celda) == 0; }

bool crece(EstadoAjuste& e, void** celda, uint32_t* capacidad, size_t tamano) {
  (void)e;
  uint64_t nueva = uint64_t{*capacidad} + *capacidad / 2;
  if (nueva == *capacidad) ++nueva;
  if (nueva > 0xFFFFFFFFull) return false;
  void* p = bv_realloc(*celda, static_cast<size_t>(nueva) * tamano);
  if (p == nullptr) return false;
  *celda = p;  // the list frees whatever the cell holds at the end
  *capacidad = static_cast<uint32_t>(nueva);
  return true;
}

}  // namespace blockadj
