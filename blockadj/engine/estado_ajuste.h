// The state of one block adjustment run: the host's arguments, the values the
// entry derives from them (language, log, angle unit, file names), the run
// record, the memory list and the joint-adjustment mark, and the data sets each
// phase builds for the next (the block model's records in estado_modelo.h).
// One instance lives in module storage (a run serves one call at a time);
// every call re-initialises it.
#pragma once
#include <cstdint>
#include <string>

#include "blockadj.h"
#include "buffer_mensaje.h"
#include "estado_modelo.h"
#include "flujo_salida.h"
#include "preparacion/datos_ajuste.h"
#include "pares/pasadas.h"
#include "lista_punteros.h"
#include "readlib.h"
#include "registros_bloque.h"
#include "sistema.h"
#include "valores_informe.h"

namespace blockadj {

// How a step ends: go on, or one of the run's exits (the status word and the
// message are then in place, except for the exits that write their own).
enum class Fin { kSigue, kError, kMemoria, kUsuario, kDesconocido };

// Log detail bits (argument 4).
inline constexpr uint32_t kLogFicheros = 0x03;  // file-reading, marked-copy, graphic and result-file lines
inline constexpr uint32_t kLogPasos = 0x18;     // pre-step and iteration-step lines
inline constexpr uint32_t kLogAlterno = 0x10;   // also the split adjustment's GPS/INS approximation and end lines

// Option bits (argument 32).
inline constexpr uint32_t kOpcionApoyoPesado = 1u << 0;
inline constexpr uint32_t kOpcionSiempre = 1u << 1;
inline constexpr uint32_t kOpcionCentrosSinFoto = 1u << 2;
inline constexpr uint32_t kOpcionDatumLibre = 1u << 3;

// Marked copies (argument 25).
inline constexpr uint32_t kCopiaPrm = 1u << 1;
inline constexpr uint32_t kCopiaPym = 1u << 2;
inline constexpr uint32_t kCopiaGpn = 1u << 3;

// The host's arguments, as given (pointers borrowed for the run).
struct ArgumentosAjuste {
  void* ventana;
  uint32_t mensaje_progreso;
  FlujoSalida* log;
  uint32_t detalle_log;
  int32_t modo;
  int32_t sigma_foto_04;
  const char16_t* fotogramas;
  int32_t formato_fotogramas;
  const char16_t* aproximados;
  int32_t formato_aproximados;
  int32_t con_sistema;
  const char16_t* apoyo;
  int32_t formato_apoyo;
  const char16_t* gps;
  int32_t formato_gps;
  int32_t opcion_gps;
  int32_t tipo_gps;
  int32_t gps_unico;
  int32_t tipo_ins;
  int32_t ins_unico;
  int32_t giro_ejes;
  const char16_t* camara;
  int32_t tipo_camara;
  uint32_t copias_marcadas;
  SigmasApriori* sigmas;
  uint8_t* pesos_ligados;
  OpcionesEstimador* estimador;
  OpcionesNiveles* niveles;
  int32_t autocalibracion;
  OpcionesAutocalibracion* opciones_autocal;
  uint32_t opciones;
  Sistema* sistema;
  int32_t unidad_angular;
  OpcionesSalida* salida;
  FuncionNiveles funcion_niveles;
  const float* limites_niveles;
  int32_t orientaciones_epocas;
  int32_t residuos_epocas;
  ConjuntoResultados* resultados;
  char16_t* mensaje;
  int32_t idioma;
};

// Photographs and their measurements (input phase).
struct DatosFotogramas {
  Fotograma* fotos = nullptr;
  uint32_t n_fotos = 0;
  char* pool_fotos = nullptr;
  char* pool_puntos = nullptr;
  uint32_t* offsets_puntos = nullptr;
  uint32_t n_puntos = 0;
  FactorPrecisionFoto* factores = nullptr;  // ends with {null, -1}; registered through its cell
  uint32_t n_factores = 0;
  uint32_t capacidad_factores = 0;
  uint32_t* indice = nullptr;          // n_fotos + 1 prefix sums of the observations
  uint32_t* lista_puntos = nullptr;    // point index of every observation, photographs in order
  uint32_t n_observaciones = 0;
};

// Copy of one photograph's measurements before the camera converts them.
struct MedidasOriginales {
  ObservacionImagen* copia;
  uint32_t n;
  uint32_t capacidad;
};

struct DatosCamara {
  Camara camara{};              // flags word 0 without a camera file
  float area[4] = {0, 0, 0, 0};  // xmin, xmax, ymin, ymax of the camera check
  float unidad_medida = 1.0f;
  MedidasOriginales* originales = nullptr;  // one per photograph, when required
  uint32_t salida_propia = 0;      // the camera file is one of this run's camera outputs
  uint32_t salida_no_escrita = 0;  // ... and this run does not write that output
};

struct DatosAproximados {
  ListaCentros centros{};
  char* pool_centros = nullptr;
  ListaPuntos puntos{};
  char* pool_puntos = nullptr;
  ListaGrupos grupos{};
  char* pool_grupos = nullptr;
  uint32_t* codigos_ejes = nullptr;
  EntradaGrupoNAV* tabla_grupos = nullptr;
  float sigma = 0;
  Sistema sistema{};
  uint32_t con_sistema = 0;
  char16_t* camara = nullptr;
  uint32_t marcas = 0;
  uint32_t modo_sistema = 0;  // 1: the approximate values carry their own system
  uint32_t decimales1 = 0;    // angle decimals (later: residual precision codes)
  uint32_t decimales2 = 0;    // coordinate decimals
};

struct DatosApoyo {
  ListaPuntos puntos{};
  char* pool = nullptr;
  ListaTriples precisiones{};
  RegistroPunto* control = nullptr;  // check points; registered through its cell
  uint32_t n_control = 0;
  uint32_t capacidad_control = 0;
  uint32_t* control_a_apoyo = nullptr;  // per check point: its control index or 0xFFFFFFFF
  uint32_t capacidad_control_a_apoyo = 0;
};

struct DatosGPS {
  ListaGrupos grupos{};
  ListaObservacionesGPS observaciones{};
  char* pool = nullptr;
  ListaSextetos precisiones{};
  ListaTablaGrupos tabla{};
  uint32_t grupos_explicitos = 0;
  uint32_t sets_gps = 0, sets_ins = 0, obs_gps = 0, obs_ins = 0;
};

// The file names of a run, derived once at entry from the photographs path and
// never changed afterwards: every output is named folder + stem + its own
// ending. The three texts live in one block of the run's memory list.
struct NombresEjecucion {
  const char16_t* carpeta = u"";    // up to and including the last '/' or '\\' ("" without one)
  const char16_t* tallo = u"";      // the file name without its extension
  const char16_t* extension = u"";  // the extension with its dot (at most 4 units), or ""
  uint32_t n_carpeta = 0, n_tallo = 0, n_extension = 0;  // their lengths in units
};

// The format of each input file as its reader found it (1 marked, 2 plain).
struct FormatosLeidos {
  int32_t fotogramas = 0, aproximados = 0, apoyo = 0, gps = 0;
};

struct EstadoAjuste {
  ArgumentosAjuste argumentos{};  // the host's arguments: the only copy, filled by mainabsoluta
  int32_t estado = 0;             // the status word the export returns
  RegistroEjecucion registro{};
  ListaPunteros memoria = kListaNinguna;  // every block of the run is registered here
  void* marca_conjunto = nullptr;         // joint-adjustment mark cell
  uint32_t grafico_posible = 0;
  int idioma = 0;
  const char16_t* const* mensajes = nullptr;
  FlujoSalida* log = nullptr;  // null when absent
  uint32_t detalle_log = 0;
  uint32_t opciones = 0;
  double factor_angular = 1.0;
  float factor_angular_fl = 1.0f;
  const char16_t* unidad_angular_texto = u"rad";
  const char16_t* unidad_angular_simbolo = nullptr;  // "°" beside the degrees' name
  uint32_t n_niveles = 0;
  uint32_t n_limites_finitos = 0;  // finite bounds of argument 37: level arrays are sized for both counts
  NombresEjecucion nombres;
  FormatosLeidos formatos;
  // The readers and writers of the input phase write their error texts here,
  // never into the host's buffer: the run puts them there with its heading.
  char16_t texto_lector[kCapacidadMensaje] = {};

  DatosFotogramas fotogramas;
  DatosCamara camara;
  DatosAproximados aproximados;
  DatosApoyo apoyo;
  DatosGPS gps_ins;
  EstadoModelo modelo;  // phases 2 to 5 and what later phases read of them
  DatosAjuste ajuste;   // phases 6 to 9: the adjustment
  DatosPares pares;     // phase 11: navigation order, strips, candidate stereo pairs
  // Phase 13: the binary result set of the run (include/conjunto_resultados.h).
  struct DatosConjunto {
    ConjuntoResultados propio{};  // the container of the run's own (the host's gets the same tables)
    BloqueResultados* bloques = nullptr;
    ContadorResultados* contadores = nullptr;
    InformacionAjuste* informacion = nullptr;
    char16_t* rutas = nullptr;  // the path block of the information record
    uint32_t hecho = 0;
    // The centres' name field holds their photograph's name, no longer the
    // photograph: nothing after this may reach a photograph through a centre.
    bool centros_con_nombre = false;
  } conjunto;
  uint32_t etapa_resultados = 0;  // the result-file stage was reached
  char16_t base_resultados[4096] = {};  // its folder and stem (they outlive the run's memory, for the host)
  // Outcome of the residual graphic and of the block graphic, for the host
  // (they have no word of the record): -1 not written (nothing to draw, or
  // the run ended before), 0 written, 4 refused (it would replace an input),
  // 2 a name that does not fit, else the graphic writer's result.
  int32_t graficos[2] = {-1, -1};
  ValoresInforme informe;  // what the report writers read (filled before the result files)
};

}  // namespace blockadj
