// The result-file stage of a run (phase 12): the report statistics, the
// camera files of a self-calibration, then every result file in its order,
// each file's outcome in its word of RegistroEjecucion (a non-zero word ends
// a successful run with 101 and message 32). The files are one table:
// adding a file is one entry.
#pragma once
#include <cstdint>

#include "contexto_informe.h"
#include "estado_ajuste.h"

namespace blockadj {

// Phase 12.
Fin fase_ficheros_resultado(EstadoAjuste& e);

// The run values the block model of phases 2 to 5 already holds, linked into
// e.informe (the fields marked [modelo]) where the adjustment phases left
// them unset.
void vincula_valores_modelo(EstadoAjuste& e);
// The report statistics: largest normalised residual per point and the list
// of those at or above 3.08, zone means, median precisions, float copy of the
// self-calibration cofactors. False when memory ran out.
bool prepara_estadisticas_informe(EstadoAjuste& e);
// The increment camera of a self-calibration (docs/formats/camara.md): the
// photo-coordinate window as its area list, the adjusted principal distance
// of the first computed photograph, the principal-point increments, the
// self-calibration description and one 16-float term array per non-empty
// mask, from the adjusted values in unknown order (f, xp, yp when unknowns,
// then the mask bits from bit 0 up, mask by mask). False when memory ran out;
// *camara stays cleared without self-calibration values.
bool construye_camara_incremento(EstadoAjuste& e, Camara* camara);
// The camera files of a self-calibration: the increment camera _dif.int
// (word 35), the final camera (the camera file's combined with the increment,
// or the increment itself) and, with file bit 24, _ajs.int (word 27). False
// when memory ran out.
bool escribe_camaras(EstadoAjuste& e, const Camara& incremento, Camara* final_);
// Decimals of the final camera file: with a camera file, one figure below a
// seventh of the photo sigma, clamped to 0..15 (a sigma of 0, tiny or not
// finite gives the camera decimals); without one, the camera decimals.
uint32_t decimales_camara_final(float sigma_foto, bool con_fichero, uint32_t decimales_camara);
// The frames' context of the run.
void prepara_contexto_informe(EstadoAjuste& e, ContextoInforme* c);

// The instant the reports are dated with: the clock, unless a test fixed it.
using RelojInforme = std::time_t (*)();
void pon_reloj_informe(RelojInforme reloj);  // null: the system clock

// The report files of the table in order, each when its bit is set, on the
// prepared context (the names come from the run's photographs path); the TeX
// language byte 0xFF becomes the run's language after the text report.
// False when memory ran out.
bool escribe_ficheros_informe(EstadoAjuste& e, ContextoInforme& c);

// One result file written on a stream of its own.
struct FicheroResultado {
  uint32_t bit;            // file bit of OpcionesSalida
  int palabra;             // its word of RegistroEjecucion
  const char16_t* sufijo;  // after the stem
  const char* linea_log;   // written to the log after the open (detail bits 0-1)
  void (*escribe)(FlujoSalida* s, const ContextoInforme& c);
};
// The files of the stage in their order, up to and including the statistics
// file (entries of other files are added where their place is).
extern const FicheroResultado kFicherosInforme[];
extern const uint32_t kNumFicherosInforme;

// Opens stem + suffix, lets the writer fill it, closes, and ORs the stream's
// outcome into the entry's word. A path that names one of the run's input
// files is not written (word 4: writing not allowed). A file whose write
// failed is removed when it is a regular file, so no half file stays.
void escribe_fichero_resultado(EstadoAjuste& e, const FicheroResultado& f, const ContextoInforme& c);

// Does `ruta` name one of the run's input files (the same file, by identity)?
// No output of the run is written there.
bool es_fichero_de_entrada(const EstadoAjuste& e, const char16_t* ruta);

// The reduced text report of a failed adjustment (result 11): warnings and
// the likely wrong control points, whatever the file bits say; its outcome is
// not recorded.
void escribe_informe_fallido(EstadoAjuste& e);

}  // namespace blockadj
