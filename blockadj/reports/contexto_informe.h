// What a report frame reads besides the run values: the host's arguments
// that the header echoes, the output options, a copy of the run record, the
// texts and angle texts of the run's language, and the instant of writing.
// The result-file stage fills one from the run state; the tests build their
// own, so every frame is written without a run.
#pragma once
#include <cstdint>
#include <ctime>

#include "blockadj.h"
#include "escritores_numero.h"
#include "textos_informe.h"
#include "valores_informe.h"

namespace blockadj {

struct EntradasInforme {
  const char16_t* fotogramas = nullptr;  // input paths; the last three may be null
  const char16_t* aproximados = nullptr;
  const char16_t* apoyo = nullptr;
  const char16_t* gps = nullptr;
  const char16_t* camara = nullptr;
  uint32_t tipo_gps = 0;         // default GPS observation type (argument 18)
  int32_t gps_offset = 0;        // its switch (argument 19): the header then says "Offset"
  uint32_t tipo_ins = 0;         // default INS observation type (argument 20)
  int32_t ins_offset = 0;        // argument 21
  uint8_t tipo_estimador = 0;    // 0 least squares, 1 weak robust, 2 strong robust, 3 the suite's own
  uint8_t robusto[3] = {0, 0, 0};  // photo x,y together; control X,Y together; control planimetry and Z
  uint32_t autocalibracion = 0;  // self-calibration requested
  uint8_t autocal_focal = 0, autocal_xp = 0, autocal_yp = 0;  // which of f, xp, yp are unknowns
  SigmasApriori sigmas{};        // as the run validated them (INS in radians; negative = chosen by the run)
  Sistema sistema{};             // the job system (angles in degrees)
};

struct ContextoInforme {
  const ValoresInforme* v = nullptr;
  const OpcionesSalida* salida = nullptr;
  RegistroEjecucion registro{};
  EntradasInforme entradas{};
  const TextosInforme* t = nullptr;
  int idioma = 0;
  const char16_t* nombre_trabajo = nullptr;  // photographs file name without folder and extension
  const float* niveles = nullptr;            // residual level bounds, ended by a non-finite value
  uint32_t n_niveles = 0;
  int32_t unidad_angulo = 0;                 // 0 radians, 1 gon, 2 sexagesimal degrees
  double factor_angulo = 1.0;                // radians to the output unit
  float factor_angulo_fl = 1.0f;
  const char* nombre_unidad_angulo = "rad";  // "rad", "gon" or text 244
  const char* marca_angulo = nullptr;        // "°" for degrees, else null
  std::time_t instante = 0;                  // time of writing (the HTML date)
  const Camara* camara_incremento = nullptr; // the self-calibration's distortion model, when it has terms
  const Sistema* sistema_en_uso = nullptr;   // the system the results are in (null: the job's)
  const char16_t* ruta_camara_incremento = nullptr;  // full path of the run's stem + "_dif.int" (self-calibration)
  const Camara* camara_final = nullptr;      // the final camera (with self-calibration, or the input camera)
};

// The angle writer of the frames: sexagesimal for degrees, none otherwise.
EscritorAngulo escritor_angulo(const ContextoInforme& c);

// ---- The three report files, each on an open stream ----
// Text report (.inf), whole; the caller opens and closes the file.
void escribe_informe_texto(FlujoSalida* s, const ContextoInforme& c);
// Reduced text report of a failed adjustment: warnings, then (camera flags
// at most 1 and control points present) the likely wrong control points.
void escribe_informe_error(FlujoSalida* s, const TextosInforme& t, const RegistroEjecucion* registro,
                           const uint32_t* puntuacion, uint32_t n_apoyo, const RegistroPunto* apoyo);
// HTML report (.html), whole.
void escribe_informe_html(FlujoSalida* s, const ContextoInforme& c);
// Statistics file (.std), whole.
void escribe_informe_estadisticas(FlujoSalida* s, const ContextoInforme& c);

// ---- Text report sections ----
void escribe_cabecera(FlujoSalida* s, const ContextoInforme& c);
void escribe_estadisticas(FlujoSalida* s, const TextosInforme& t, const CuentasAjuste* calculadas,
                          uint32_t obs_imagen, const CuentasAjuste* totales);
void escribe_multiplicidad(FlujoSalida* s, const TextosInforme& t, const uint32_t* prefijo_rayos, uint32_t n);
// One a-priori value: text 21 when chosen by the run (negative) or not a
// number, then |v|, a blank, the unit and "\n".
void escribe_valor_automatico(FlujoSalida* s, const TextosInforme& t, float v, const char16_t* unidad);

// The self-calibration part of the parameters chapter (text or HTML).
void escribe_autocalibracion(FlujoSalida* s, const ContextoInforme& c, bool html);
// A GPS or INS parameter group exists (the set-precision sections need one).
bool hay_parametros_grupo(const ValoresInforme& v);

// The deviation block of the statistics file: a-priori values (absolute,
// 3 significant figures) and a-posteriori values with their ratio to the
// absolute a-priori value (2 significant figures).
void escribe_desviaciones_std(FlujoSalida* s, const TextosInforme& t, int32_t apoyo, int32_t gps, int32_t ins,
                              const float apriori[7], const float posteriori[7], int32_t unidad_angulo, float factor,
                              const char16_t* unidad_foto, const char16_t* unidad_terreno, const char* marca,
                              const char* nombre_unidad);

// ---- HTML report sections ----
void escribe_cabecera_html(FlujoSalida* s, const ContextoInforme& c, const char* marca);
void escribe_desviaciones_html(FlujoSalida* s, const ContextoInforme& c, const char* marca);
// "YYYY-MM-DDTHH:MM:SS+hh:mm" of the local time t, with the real UTC offset
// of that time (daylight saving included; "+00:00" for UTC); 25 characters
// and a terminator.
void fecha_iso8601(std::time_t t, char out[26]);

}  // namespace blockadj
