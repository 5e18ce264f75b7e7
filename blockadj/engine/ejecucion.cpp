// Buffer, log and memory services of a run (ejecucion.h).
#include "ejecucion.h"

#include <cstring>
#include <string_view>

#include "BVcrt.h"
#include "mensajes_ajuste.h"

namespace blockadj {

// Keeps the one state object of the module, and gives the run its message buffer, log output,
// memory list and path checks. The state is created at the first call and shared by later ones.
// Messages go to the caller's buffer within a fixed capacity, and log calls do nothing without an
// open log. Blocks are entered in e.memoria, either directly or through the cell that points to
// them, and the list then owns them.
EstadoAjuste& estado_modulo() {
  static EstadoAjuste e;
  return e;
}

void pon_mensaje(EstadoAjuste& e, NumeroMensaje n) { mensaje_nuevo(e).agrega(mensaje(e.idioma, n)); }

bvtexto::TextoAcotado mensaje_actual(EstadoAjuste& e) {
  return bvtexto::TextoAcotado::continua(e.argumentos.mensaje, kCapacidadMensaje);
}

bvtexto::TextoAcotado mensaje_nuevo(EstadoAjuste& e) { return bvtexto::TextoAcotado(e.argumentos.mensaje, kCapacidadMensaje); }

void antepone_mensaje(EstadoAjuste& e, std::u16string_view prefijo) { mensaje_actual(e).antepone(prefijo); }

const char16_t* texto_mensaje(const EstadoAjuste& e) { return e.argumentos.mensaje; }

bool mensaje_provisional(const EstadoAjuste& e) {
  // The whole text is compared in the current language, so a change of e.idioma after the message
  // was written makes this false.
  return e.argumentos.mensaje != nullptr &&
         std::u16string_view(e.argumentos.mensaje) == mensaje(e.idioma, kMensajeErrorInterno);
}

void pon_etapa_aborto(EstadoAjuste& e, const char16_t* etapa) {
  // Writing starts at the third character, and the capacity shrinks by the same two, so the stage
  // survives marca_aborto, which clears just the first two.
  if (e.argumentos.mensaje != nullptr) bvtexto::TextoAcotado(e.argumentos.mensaje + 2, kCapacidadMensaje - 2).agrega(etapa);
}

void marca_aborto(EstadoAjuste& e) {
  if (e.argumentos.mensaje != nullptr) e.argumentos.mensaje[0] = e.argumentos.mensaje[1] = 0;
}

void suelta_textos_lectores(EstadoAjuste& e) {
  readlib_set_globals(e.idioma, nullptr, 0);
  e.texto_lector[0] = 0;
}

void log_texto(EstadoAjuste& e, const char* texto) {
  if (e.log != nullptr) towrite8_string(e.log, texto);
}

void log_texto16(EstadoAjuste& e, const char16_t* texto) {
  if (e.log != nullptr && texto != nullptr) towrite8_string16_utf8(e.log, texto);
}

bool log_detalle(const EstadoAjuste& e, uint32_t bits) { return e.log != nullptr && (e.detalle_log & bits) != 0; }

void* reserva(EstadoAjuste& e, size_t bytes) {
  void* p = bv_malloc(bytes);
  if (p == nullptr) return nullptr;
  // Once registered, the block belongs to the list and the caller must not free it.
  if (addto_delete(e.memoria, p) != 0) return nullptr;  // the list freed the block
  return p;
}

bool registra(EstadoAjuste& e, void* bloque) { return addto_delete(e.memoria, bloque) == 0; }

// The list keeps the address of the cell, not the block, so crece may move the block. The cell
// itself must stay in place as long as the list uses it.
bool registra_celda(EstadoAjuste& e, void** celda) { return addto_delete_ind(e.memoria, celda) == 0; }

char16_t* ruta_en_carpeta(const NombresEjecucion& n, const char16_t* nombre) {
  size_t nn = strlen16(nombre);
  // No separator is added, so the folder text must already end in one. A folder of 8 characters
  // and a name of 5 need 14 with the terminator. The result is not registered; the caller has to
  // free or register it.
  auto* ruta = static_cast<char16_t*>(bv_malloc((n.n_carpeta + nn + 1) * sizeof(char16_t)));
  if (ruta == nullptr) return nullptr;
  std::memcpy(ruta, n.carpeta, n.n_carpeta * sizeof(char16_t));
  std::memcpy(ruta + n.n_carpeta, nombre, (nn + 1) * sizeof(char16_t));
  return ruta;
}

const char16_t* entrada_de_la_salida(const EstadoAjuste& e, const char16_t* ruta) {
  const ArgumentosAjuste& a = e.argumentos;
  // An output that does not exist yet is no input (the usual case, once per
  // file of a run that writes tens of thousands of pair files).
  if (ruta == nullptr || fileclass16(ruta) == 0) return nullptr;
  // Inputs that were not given are skipped, and only a result of 1 counts as the same file.
  for (const char16_t* r : {a.fotogramas, a.aproximados, a.apoyo, a.gps, a.camara})
    if (r != nullptr && ruta != nullptr && BVSameFile16(ruta, r) == 1) return r;
  return nullptr;
}

Fin error_salida_es_entrada(EstadoAjuste& e, const char16_t* salida, const char16_t* entrada, int32_t estado) {
  static constexpr const char16_t* kAntes[3] = {u"El fichero de salida '", u"The output file '", u"Il file di uscita '"};
  static constexpr const char16_t* kMedio[3] = {u"' sobrescribiría el fichero de entrada '",
                                                u"' would overwrite the input file '",
                                                u"' sovrascriverebbe il file di ingresso '"};
  // e.idioma indexes the three-entry tables directly and must be 0, 1 or 2.
  mensaje_nuevo(e).agrega(kAntes[e.idioma]).agrega(salida).agrega(kMedio[e.idioma]).agrega(entrada).agrega(u"'");
  return error_datos(e, estado);
}

bool es_ruta_de_salida(const NombresEjecucion& n, const char16_t* ruta, const char16_t* sufijo) {
  std::u16string_view r(ruta);
  std::u16string_view carpeta(n.carpeta, n.n_carpeta), tallo(n.tallo, n.n_tallo), s(sufijo);
  // The equal length rules out extra characters between stem and suffix, and any overlap of the
  // two. The folder is tested before substr, which needs a start within the string.
  return r.size() == carpeta.size() + tallo.size() + s.size() && r.starts_with(carpeta) &&
         r.substr(carpeta.size()).starts_with(tallo) && r.ends_with(s);
}

bool crece(EstadoAjuste& e, void** celda, uint32_t* capacidad, size_t tamano) {
  (void)e;
  // Growth is by half, in 64 bits so that the sum cannot wrap: 10 becomes 15. Capacities 0 and 1
  // gain nothing from the halving, hence the extra step to 1 and 2.
  uint64_t nueva = uint64_t{*capacidad} + *capacidad / 2;
  if (nueva == *capacidad) ++nueva;
  if (nueva > 0xFFFFFFFFull) return false;
  void* p = bv_realloc(*celda, static_cast<size_t>(nueva) * tamano);
  // On failure the cell and the capacity keep their old values.
  if (p == nullptr) return false;
  *celda = p;  // the list frees whatever the cell holds at the end
  *capacidad = static_cast<uint32_t>(nueva);
  return true;
}

}  // namespace blockadj
