// Services every phase of a run uses: the message buffer, the log lines, the
// memory list with its out-of-memory latch, and the phase sequence. The exits
// themselves are in salidas.cpp, the entry in entrada.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "estado_ajuste.h"
#include "mensajes_ajuste.h"
#include "texto_acotado.h"

namespace blockadj {

// ---- The host's message buffer (capacity kCapacidadMensaje units, terminator included) ----
// These functions are the only writers of the host's buffer during a run: the
// readers write into e.texto_lector, and the input phase takes their text over
// (lectura.h).
// buffer := message n.
void pon_mensaje(EstadoAjuste& e, NumeroMensaje n);
// The buffer's current text, to extend (bounded).
bvtexto::TextoAcotado mensaje_actual(EstadoAjuste& e);
// A fresh text in the buffer (bounded).
bvtexto::TextoAcotado mensaje_nuevo(EstadoAjuste& e);
// text := prefijo + text (the tail is cut when the whole does not fit).
void antepone_mensaje(EstadoAjuste& e, std::u16string_view prefijo);
// The buffer's text, to read (null without a buffer).
const char16_t* texto_mensaje(const EstadoAjuste& e);
// Does the buffer still hold the placeholder the entry put there (message 0)?
bool mensaje_provisional(const EstadoAjuste& e);
// User abort: the stage name from the buffer's third unit on, then the first two units zero.
void pon_etapa_aborto(EstadoAjuste& e, const char16_t* etapa);
void marca_aborto(EstadoAjuste& e);
// The readers' text buffer is this run's only while it lasts: every exit lets it go.
void suelta_textos_lectores(EstadoAjuste& e);
// Status and exit of a data error whose text is in place.
inline Fin error_datos(EstadoAjuste& e, int32_t estado) {
  e.estado = estado;
  return Fin::kError;
}

// ---- Log (no-ops without a log) ----
void log_texto(EstadoAjuste& e, const char* texto);
void log_texto16(EstadoAjuste& e, const char16_t* texto);  // as UTF-8
bool log_detalle(const EstadoAjuste& e, uint32_t bits);

// ---- Memory: every block of the run is registered in its list at once ----
// A registered block of `bytes` from the door; null when memory ran out
// (the caller returns Fin::kMemoria).
void* reserva(EstadoAjuste& e, size_t bytes);
// A registered array of n elements of T (room for one when n is 0, so that a
// count of zero never gives a null that reads as out of memory); null when
// memory ran out.
template <typename T>
T* reserva_n(EstadoAjuste& e, size_t n) {
  return static_cast<T*>(reserva(e, (n == 0 ? 1 : n) * sizeof(T)));
}
// &registros[0].X of an array that may be empty (and then null): null rather
// than the address of an element that is not there; the callees take it with
// a count of 0.
template <typename R>
double* primer_X(R* registros) {
  return registros != nullptr ? &registros->X : nullptr;
}
// Registers a block the run got elsewhere (a reader's); false when the list
// could not grow (the block is then freed).
bool registra(EstadoAjuste& e, void* bloque);
// Registers a pointer cell (growable arrays); false when the list could not grow
// (the cell's block is then freed and the cell set to null).
bool registra_celda(EstadoAjuste& e, void** celda);
// Grows a cell-registered array of `tamano`-byte elements by half its capacity
// (by one when that adds nothing); false when memory ran out (the old block stays).
bool crece(EstadoAjuste& e, void** celda, uint32_t* capacidad, size_t tamano);

// ---- The run's file names (e.nombres, derived at entry) ----
// folder + `nombre`: a door block the caller frees with bv_free; null when memory ran out.
char16_t* ruta_en_carpeta(const NombresEjecucion& n, const char16_t* nombre);
// The input file of this run (photographs, approximate values, control,
// GPS/INS or camera) that `ruta` names, by file identity (device and inode,
// links followed): an output must never be written there. Null when none.
const char16_t* entrada_de_la_salida(const EstadoAjuste& e, const char16_t* ruta);
// Message of an output refused because it would overwrite an input; returns
// Fin::kError with status `estado`.
Fin error_salida_es_entrada(EstadoAjuste& e, const char16_t* salida, const char16_t* entrada, int32_t estado);
// Is `ruta` exactly folder + stem + `sufijo` (one of this run's outputs)?
bool es_ruta_de_salida(const NombresEjecucion& n, const char16_t* ruta, const char16_t* sufijo);

// ---- Progress and abort ----
// Progress text through the host window (none without one).
void progreso(EstadoAjuste& e, const char16_t* texto);

// ---- Phases ----
// The run's phases 1 to 13 in order; each returns how it ended.
using Fase = Fin (*)(EstadoAjuste&);
struct DescripcionFase {
  const char* nombre;
  Fase funcion;
};
extern const DescripcionFase kFases[13];

Fin fase_ficheros(EstadoAjuste& e);  // phase 1: input files (lectura_*.cpp)

// Tests look at the data sets between phases: called after every phase that
// ends with Fin::kSigue, with the phase number (1-based). Null: none.
using ObservadorFase = void (*)(EstadoAjuste&, int fase);
void pon_observador_fase(ObservadorFase f);

// GPS/INS group ids: the first set's negative id -> -1; later -2 -> the previous
// set's id, other ids below -1 -> -1. Returns 1 when some id is not -1.
uint32_t normaliza_grupos(EntradaGrupoNAV* tabla, uint32_t n);
// Observation type of a set after the host's defaults (GPS and INS alike).
uint8_t tipo_efectivo(uint8_t tipo, int32_t id_grupo, uint32_t& forzado, int32_t unico, int32_t por_defecto);

// The module's run state (one run at a time).
EstadoAjuste& estado_modulo();

// Whole run after the argument checks, on a state fresh but for its arguments:
// entry, phases, exits. Returns the status.
int32_t ejecuta_ajuste(EstadoAjuste& e);

// ---- Entry steps exposed for their tests ----
// Validates the a-priori standard deviations in place (angle factor as float).
void valida_sigmas(SigmasApriori* s, int32_t sigma_foto_04, float factor_angular);
// Number of residual levels: the function's answer for FLT_MAX, or the leading
// finite bounds below FLT_MAX.
uint32_t cuenta_niveles(FuncionNiveles f, const float* limites);
// Kind 2 with a latitude parameter near the pole or the equator takes its polar or Mercator form.
void ajusta_tipo_sistema(Sistema* s);
// The run's file names (e.nombres) from the photographs path `ruta`, in one
// registered block; false when memory ran out.
bool deriva_nombres(EstadoAjuste& e, const char16_t* ruta);

}  // namespace blockadj
