// The block adjustment export `mainabsoluta` and the host records it takes.
// The host (host/cmd_adjust.cpp) fills these records; the run validates some
// of them in place (see each record). Layouts are fixed: the host and the
// result set depend on them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"
#include "conjunto_resultados.h"
#include "flujo_salida.h"
#include "lista_punteros.h"
#include "sistema.h"

// Result codes of mainabsoluta. Negative: the run was cut short (user, memory,
// internal); 0 and 101 success; positive: a fault of the data or the files.
// Codes are added, never renumbered; 8 and 13 are not used.
enum ResultadoAjuste : int32_t {
  kAjusteBien = 0,                  // every result file written (message 27)
  kAjusteAbortado = -1,             // user abort: buffer[0..1] = 0, stage name from unit 2
  kAjusteSinMemoria = -2,           // memory exhausted or an input file too big (message 28 + ...)
  kAjusteDesconocido = -10,         // unknown error (message 29), also a second call during a run (its own text)
  kAjusteSinCentros = 1,            // no projection centre matches a photograph (message 13)
  kAjusteFotogramas = 2,            // photographs file
  kAjusteCamara = 3,                // camera file
  kAjusteAproximados = 4,           // approximate values file
  kAjusteApoyo = 5,                 // control file
  kAjusteGPS = 6,                   // GPS/INS file
  kAjusteCamaraNoEncaja = 7,        // camera does not fit the photo coordinates
  kAjustePocosPuntos = 9,           // fewer than three calculable points (message 17)
  kAjusteFueraDeLaTierra = 10,      // a coordinate not finite after a transformation
  kAjusteFallido = 11,              // the adjustment failed (message 21)
  kAjusteDatum = 12,                // datum not determinable (message 14 or 18)
  kAjusteConErroresSalida = 101,    // success, but some result file was not written (message 32)
};

// A-priori standard deviations (argument 26), validated in place at entry:
// non-finite or 0 -> -1.0 (automatic; photo: -0.4 when argument 7 is 1); the two
// INS values, unless automatic, are converted from the job's angle unit to radians.
struct SigmasApriori {
  float foto;
  float apoyo_planimetrico;
  float apoyo_altimetrico;
  float gps_planimetrico;
  float gps_altimetrico;
  float ins_omega_phi;
  float ins_kappa;
};
static_assert(sizeof(SigmasApriori) == 28);

// Fill-level caps of the sparse solver (argument 29): three triples
// (structure, factorisation, selected inverse); made effective when the joint
// adjustment starts.
struct OpcionesNiveles {
  uint8_t niveles[9];
};
static_assert(sizeof(OpcionesNiveles) == 9);

// Estimator settings (argument 28): u8 type, then four 48-byte groups (photo,
// control, GPS, INS) whose fields belong to the robust estimator. The groups
// hold function pointers (the set-up writes them into the run's copy): the
// record is 8-byte aligned so that every group is.
struct alignas(8) OpcionesEstimador {
  uint8_t tipo;  // 0 = least squares
  uint8_t reservado[7];
  uint8_t grupos[4][48];
};
static_assert(sizeof(OpcionesEstimador) == 200 && offsetof(OpcionesEstimador, grupos) == 8);

// Self-calibration options (argument 31). 32 bytes: the fields take 28, and a
// reserved tail of 4 lets the camera's 28-byte description be copied from
// `radio` on without reading past the record. The host passes the whole 32.
struct OpcionesAutocalibracion {
  uint8_t focal;              // non-zero: the focal length is an unknown
  uint8_t punto_principal_x;  // non-zero: x of the principal point is an unknown
  uint8_t punto_principal_y;  // non-zero: y of the principal point is an unknown
  uint8_t reservado0;
  float radio;                // normalising radius (photo-coordinate units), written by the set-up
  uint8_t tipo_radial;        // 1: polynomials in r^2; 2: in r; anything else: no distortion terms
  uint8_t forma_general;      // 1 or 2: vector-field form of the general terms; else none
  uint8_t reservado1[2];
  uint32_t mascaras[4];       // bits 0-4 radial k = 1..5; bits 0-4 radial-rotational; bits 0-11 general a; general b
  uint8_t reservado2[4];
};
static_assert(sizeof(OpcionesAutocalibracion) == 32);
static_assert(offsetof(OpcionesAutocalibracion, radio) == 4);
static_assert(offsetof(OpcionesAutocalibracion, tipo_radial) == 8);
static_assert(offsetof(OpcionesAutocalibracion, mascaras) == 12);

// Output options (argument 35), offsets of the host interface.
struct OpcionesSalida {
  uint32_t ficheros;           // +0x00 file bits: bit k enables result file k (word 3 + k of the run record)
  uint8_t idioma_tex;          // +0x04 0xFF = the run's language
  uint8_t rutas_relativas;     // +0x05
  uint8_t reservado0[2];
  char16_t unidad_foto[6];     // +0x08 unit text of photo coordinates
  char16_t unidad_medida[6];   // +0x14 unit text of the measurements
  char16_t unidad_terreno[6];  // +0x20 unit text of terrain coordinates
  int8_t decimales[9];         // +0x2c..+0x34 output decimal settings
  uint8_t reservado2[3];
  uint8_t min_puntos_par;      // +0x38
  uint8_t clase_par;           // +0x39
  uint8_t orden_pares;         // +0x3a
  uint8_t reservado3[5];
  uint8_t bits_pares;          // +0x40 valid only with file bit 11
  uint8_t reservado4[7];
  const char16_t* dir_vexo;    // +0x48
  const char16_t* dir_patb;    // +0x50
  float vexo_rel[2];           // +0x58
  uint8_t bits_imaster;        // +0x60 valid only with file bit 13
  uint8_t reservado5[7];
  const char16_t* dir_imaster; // +0x68
  const char16_t* dir_imc;     // +0x70
  uint32_t contenido_informe;  // +0x78
  uint32_t contenido_estadisticas;  // +0x7c
  uint8_t reservado6[0x20];
  const void* graficos;        // +0xa0 null-ended list of residual graphic settings
};
static_assert(offsetof(OpcionesSalida, unidad_foto) == 0x08);
static_assert(offsetof(OpcionesSalida, unidad_medida) == 0x14);
static_assert(offsetof(OpcionesSalida, unidad_terreno) == 0x20);
static_assert(offsetof(OpcionesSalida, decimales) == 0x2c);
static_assert(offsetof(OpcionesSalida, min_puntos_par) == 0x38);
static_assert(offsetof(OpcionesSalida, bits_pares) == 0x40);
static_assert(offsetof(OpcionesSalida, dir_vexo) == 0x48);
static_assert(offsetof(OpcionesSalida, bits_imaster) == 0x60);
static_assert(offsetof(OpcionesSalida, dir_imc) == 0x70);
static_assert(offsetof(OpcionesSalida, contenido_informe) == 0x78);
static_assert(offsetof(OpcionesSalida, graficos) == 0xa0);

// File bits of OpcionesSalida::ficheros: bit k enables the result file or
// family k, whose outcome is word 3 + k of RegistroEjecucion.
inline constexpr uint32_t kFicheroResiduosTex = 1u << 2;        // _res.tex, the high-residual PDF source
inline constexpr uint32_t kFicheroEstadisticas = 1u << 3;       // .std
inline constexpr uint32_t kFicheroGraficoResiduos = 1u << 5;    // _res.gra (a graphic: no outcome in its word)
inline constexpr uint32_t kFicheroValoresAjustados = 1u << 8;   // .ajs
inline constexpr uint32_t kFicheroOrientaciones = 1u << 9;      // .ori
inline constexpr uint32_t kFicheroOrientacionesXml = 1u << 10;  // .ori.xml
inline constexpr uint32_t kFicheroIntercambio = 1u << 11;       // photograph and pair exchange files
inline constexpr uint32_t kFicheroListaOrientaciones = 1u << 12;  // .eo and _imu.eo
inline constexpr uint32_t kFicheroImageMaster = 1u << 13;
inline constexpr uint32_t kFicheroInformeTexto = 1u << 16;      // .inf
inline constexpr uint32_t kFicheroInformeHtml = 1u << 17;       // .html
inline constexpr uint32_t kFicheroConjunto = 1u << 18;          // .bnf, the binary result file
inline constexpr uint32_t kFicheroFuentePdf = 1u << 19;         // .tex, the PDF report source
inline constexpr uint32_t kFicheroCamaraAjustada = 1u << 24;    // _ajs.int
inline constexpr uint32_t kFicheroInformeCalibracion = 1u << 25;  // _int.tex
inline constexpr uint32_t kFicheroCamaraIni = 1u << 27;         // _int.ini, compact camera
inline constexpr uint32_t kFicheroCamaraCmr = 1u << 28;         // _int.cmr, compact camera
inline constexpr uint32_t kFicheroCamaraCam = 1u << 29;         // _int.cam, compact camera

// Words of RegistroEjecucion (below) besides those of the file bits.
inline constexpr int kPalabraCamara = 0;             // camera-check flags
inline constexpr int kPalabraIteraciones = 1;        // an adjustment stopped at its iteration limit
inline constexpr int kPalabraCamaraIncremento = 35;  // outcome of the increment camera file _dif.int
// Bits of the camera check (word kPalabraCamara). Exactly kCamaraDesajuste: a
// slight difference, the camera file's corrections applied; any other
// non-zero value: the camera file does not match the photo coordinates.
inline constexpr uint32_t kCamaraDesajuste = 1u;   // the photo coordinates pass the area a little, or cover under 70 %
inline constexpr uint32_t kCamaraMuyPequena = 2u;  // they cover under half of the area (or a tenth: fatal)
inline constexpr uint32_t kCamaraMuyGrande = 4u;   // they pass the area by far (or ten times: fatal)
inline constexpr uint32_t kCamaraFatal = 8u;       // the run ends (status kAjusteCamaraNoEncaja)
// The word holding the outcome of a file bit (a mask of one bit).
constexpr int palabra_de_fichero(uint32_t fichero) {
  int k = 0;
  while (k < 31 && (fichero >> k) != 1u) ++k;
  return 3 + k;
}
static_assert(palabra_de_fichero(kFicheroInformeTexto) == 19 && palabra_de_fichero(kFicheroCamaraCam) == 32);

// Result-set container (argument 40): ConjuntoResultados of conjunto_resultados.h.

// The run's record of camera checks and result-file outcomes (37 words).
struct RegistroEjecucion {
  uint32_t palabras[37];
};
static_assert(sizeof(RegistroEjecucion) == 148);

typedef uint32_t (*FuncionNiveles)(float);

// One bundle block adjustment. Arguments in the host's order:
//   1 progress window (null: none)      2 its message number     3 log (null or absent: none)
//   4 log detail bits                   5 run mode 0, 2, 3, 4     6 not used
//   7 1: default photo sigma -0.4       8 photographs file (base of every output name)
//   9 its format code (0 recognise, 1 marked, 2 plain)           10, 11 approximate values, format
//  12 non-zero: the approximate values carry a coordinate system  13, 14 control file or null, format
//  15, 16 GPS/INS file or null, format 17 GPS/INS reading option 18, 20 GPS / INS type for "host default"
//  19, 21 non-zero: default or ungrouped GPS / INS sets become type 1 and share one group
//  22 axis-turn option                 23, 24 camera file or null, its kind
//  25 marked copies: bit 1 .prm, 2 .pym, 3 .gpn                  26 a-priori standard deviations
//  27 three weight-tying flags         28 estimator               29 solver fill-level caps
//  30 non-zero: self-calibration       31 its options or null     32 option bits
//  33 job coordinate system            34 angle unit 0 rad, 1 gon, 2 degrees
//  35 output options                   36 residual-level function or null
//  37 residual level bounds ended by a non-finite value           38, 39 navigation-epoch options
//  40 result-set container or null     41 message buffer          42 language 0 es, 1 en, 2 it
// `mensaje` is the host's buffer of kCapacidadMensaje UTF-16 units
// (include/buffer_mensaje.h): the run never writes more. Required pointers
// (8, 26-29, 33, 35, 37, 41) that are null give -10 (message 0 when the buffer
// exists). One run at a time per process: a call while a run is under way (from
// a message the pump dispatched, or from another thread) returns -10 at once.
BV_EXPORT int32_t mainabsoluta(
    void* ventana, uint32_t mensaje_progreso, FlujoSalida* log, uint32_t detalle_log, int32_t modo,
    int32_t no_usado, int32_t sigma_foto_04, const char16_t* fotogramas, int32_t formato_fotogramas,
    const char16_t* aproximados, int32_t formato_aproximados, int32_t con_sistema,
    const char16_t* apoyo, int32_t formato_apoyo, const char16_t* gps, int32_t formato_gps,
    int32_t opcion_gps, int32_t tipo_gps, int32_t gps_unico, int32_t tipo_ins, int32_t ins_unico,
    int32_t giro_ejes, const char16_t* camara, int32_t tipo_camara, uint32_t copias_marcadas,
    SigmasApriori* sigmas, uint8_t* pesos_ligados, OpcionesEstimador* estimador, OpcionesNiveles* niveles,
    int32_t autocalibracion, OpcionesAutocalibracion* opciones_autocal, uint32_t opciones,
    Sistema* sistema, int32_t unidad_angular, OpcionesSalida* salida, FuncionNiveles funcion_niveles,
    const float* limites_niveles, int32_t orientaciones_epocas, int32_t residuos_epocas,
    ConjuntoResultados* resultados, char16_t* mensaje, int32_t idioma);

// What the host lists after a run: a copy of the last run's record
// (word 3 + k the outcome of result file k: 0 written, 1 to 4 open codes,
// 5 and up write errors) and, in `base` (capacity in UTF-16 units), the
// folder and stem the result files are named from. Returns 1 when that run
// reached its result-file stage (the files were written or tried), else 0.
// Valid until the next run starts.
BV_EXPORT int32_t ficheros_ultima_ejecucion(RegistroEjecucion* registro, char16_t* base, uint32_t capacidad);

// The figures of the last run's adjustment that the host prints at its end.
struct ResumenAjuste {
  uint32_t preparado;      // 1: the run reached the adjustment set-up (the counts below exist)
  uint32_t estadisticas;   // 1: the final statistics exist (none in run mode 2 or after an early end)
  uint32_t iteraciones;    // solutions of the joint adjustment
  uint32_t al_maximo;      // 1: the iterations stopped at their maximum
  uint32_t observaciones;  // observation components
  uint32_t incognitas;     // unknowns
  int64_t redundancia;     // observations - unknowns (signed)
  float sigma0;            // a-posteriori sigma0, photo units
  float sigma_foto;        // a-priori photo sigma, photo units
  int32_t modo;            // the run mode
  uint32_t reservado;
};
static_assert(sizeof(ResumenAjuste) == 48);
// Fills `r` from the last run (valid until the next run starts); returns r->preparado.
BV_EXPORT int32_t resumen_ultima_ejecucion(ResumenAjuste* r);
// The outcome of the last run's graphics, which have no word of the record:
// resultados[0] the residual graphic (stem + "_res.gra"), resultados[1] the
// block graphic (stem + ".gra"). -1 not written (nothing to draw, or the run
// ended before it), 0 written, 2 a name that does not fit, 4 refused (it
// would replace an input), else the graphic writer's result (-2 no memory,
// 6 cannot write, 16 and 17 an element the format cannot hold).
BV_EXPORT void graficos_ultima_ejecucion(int32_t resultados[2]);
