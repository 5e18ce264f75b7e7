// Shared steps of the input phase: turning a reader's result into the run's
// exit, the marked-copy path rule, and the name checks.
#pragma once
#include <cstdint>

#include "bvcrt_memoria.h"
#include "ejecucion.h"

namespace blockadj {

// A reader's result: 0 -> go on; -2 -> out of memory; 5 -> file message of the
// kind (message `tipo`) then out of memory; other -> message `cabecera` before
// the reader's text, status `estado`.
// The reader's own text (e.texto_lector) is taken into the host's buffer there.
Fin resultado_lector(EstadoAjuste& e, int32_t r, int cabecera, int tipo, const char16_t* ruta, int32_t estado);
// A marked copy's result: 0 -> go on; -2 -> out of memory; other -> the
// writer's text alone, status `estado`.
Fin resultado_copia(EstadoAjuste& e, int32_t w, int32_t estado);

// Path of a marked copy: the input path with the last '.' of its file name and
// what follows (at most 4 units) replaced by `extension` (".prm", ...), else
// `extension` appended. A copy that would fall on the input itself gets the
// extension appended to the whole path instead. A door block (caller frees it
// with bv_free); null when memory ran out.
char16_t* ruta_copia(const char16_t* ruta, const char16_t* extension);

// The marked copy of the input `ruta` (path from ruta_copia with `extension`),
// written by `escribe(copia)` (a writer of readlib) unless it would fall on
// one of the run's inputs; its outcome as a step of the input phase.
template <class Escritor>
Fin escribe_copia(EstadoAjuste& e, const char16_t* ruta, const char16_t* extension, int32_t estado,
                  Escritor&& escribe);

// Name of a record for a message: UTF-8 bytes decoded (bounded).
void agrega_nombre(bvtexto::TextoAcotado& t, const char* nombre);
// A file that was read but holds nothing of its kind: the file heading
// (message `cabecera`), the file name and the reason; status `estado`.
Fin error_fichero_vacio(EstadoAjuste& e, NumeroMensaje cabecera, const char16_t* ruta,
                        const char16_t* const (&motivo)[3], int32_t estado);
// buffer := message `antes` + name + message `despues`; status `estado`.
Fin error_nombre(EstadoAjuste& e, NumeroMensaje antes, const char* nombre, NumeroMensaje despues, int32_t estado);
// Log line "<texto><path>" of a file about to be read (file-reading detail only).
void log_lectura(EstadoAjuste& e, const char* texto, const char16_t* ruta);

// First repeated name among the `n` records of `paso` bytes whose name address
// is their first field, taking only those for which `participa` is true; *rep
// null when there is none. False when the table could not be allocated.
template <class R, class P>
bool primer_repetido(const R* registros, uint32_t n, P&& participa, const char** rep);

// The phase's steps, file by file.
Fin lee_fotogramas(EstadoAjuste& e);
Fin lee_camara(EstadoAjuste& e);
Fin lee_aproximados(EstadoAjuste& e);
Fin lee_apoyo(EstadoAjuste& e);
Fin lee_gps(EstadoAjuste& e);

// Bits of the camera check (the run record's word 0): kCamaraDesajuste... (blockadj.h).

// Camera check over the photo-coordinate extents (xmin, xmax, ymin, ymax) and
// the calibrated area (NaN where the camera does not give a key): the bits
// above; the extents are widened to the area.
uint32_t comprueba_camara(float extension[4], const float area[4]);

}  // namespace blockadj

#include "tabla_nombres.h"

namespace blockadj {

template <class R, class P>
bool primer_repetido(const R* registros, uint32_t n, P&& participa, const char** rep) {
  *rep = nullptr;
  TablaNombres t;
  if (!crea_tabla_nombres(&t, n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    if (!participa(registros[i])) continue;
    const char* nombre = registros[i].nombre.nombre;
    if (busca_nombre_tabla(&t, nombre) != nullptr) {
      *rep = nombre;
      break;
    }
    inserta_nombre_tabla(&t, EntradaNombre{nombre, kFinCadena, 0xFFFFFFFFu});
  }
  libera_tabla_nombres(&t);
  return true;
}

template <class Escritor>
Fin escribe_copia(EstadoAjuste& e, const char16_t* ruta, const char16_t* extension, int32_t estado,
                  Escritor&& escribe) {
  char16_t* copia = ruta_copia(ruta, extension);
  if (copia == nullptr) return Fin::kMemoria;
  Fin f;
  if (const char16_t* entrada = entrada_de_la_salida(e, copia))
    f = error_salida_es_entrada(e, copia, entrada, estado);
  else
    f = resultado_copia(e, escribe(copia), estado);
  bv_free(copia);
  return f;
}

}  // namespace blockadj
