// The block model of a run, a part of the run state: the computed photographs
// in the order of their unknowns, the model points, the GPS/INS sets and
// observations kept, the internal frame, the observation tables and the datum,
// and the elements of the block graphic. Phases 2 to 5 build it (modelo/,
// sistema_interno/, datum/, huellas/); every later phase reads it.
#pragma once
#include <cstdint>

#include "BV2D3D.h"
#include "registros_bloque.h"
#include "sistema.h"
#include "tabla_cuentas.h"

namespace blockadj {

inline constexpr uint32_t kNinguno = 0xFFFFFFFFu;  // u32 index "none"
inline constexpr double kNoDado = 65536.0;         // approximate GPS/INS value the file does not give

// Image-axis codes of a GPS/INS set.
inline constexpr uint32_t kEjesIdentidad = 0x01000001u;
inline constexpr uint32_t kEjesMediaVuelta = 0xFF0000FFu;
inline constexpr uint32_t kEjesCuartoPositivo = 0x0001FF00u;
inline constexpr uint32_t kEjesCuartoNegativo = 0x00FF0100u;

// conjuntoAproximado values below 0.
inline constexpr int32_t kSinConjunto = -1;
inline constexpr int32_t kConjuntoIncompleto = -2;
inline constexpr int32_t kAgrupacionDistinta = -3;

// Photographs, points and the band of the normal matrix (pre-steps).
struct DatosModelo {
  RegistroCentro* centros = nullptr;  // CentrosProy: name field = the matched Fotograma
  uint32_t n_centros = 0;
  RegistroPunto* puntos = nullptr;    // PuntosModelo
  uint32_t n_puntos = 0;
  uint32_t* puntosf_a_PuntosM = nullptr;  // per point name of the photographs file
  TablaCuentas cuentasComunes{};          // shared-point counts, keys = first-ordering positions
  uint32_t* posicionCentro = nullptr;     // first-ordering position -> final position
  uint32_t* centroEnPosicion = nullptr;   // final position -> first-ordering position
  uint32_t* finBanda = nullptr;
  uint32_t* inicio_niveles = nullptr;     // n_centros + 1
  uint32_t centros_apartados = 0;         // approximate centres without a photograph
  uint32_t puntos_fuera = 0;              // approximate points outside the model
  uint32_t calibracionUtil = 0;
  float extension[4] = {0, 0, 0, 0};      // photo-coordinate extents xmin, xmax, ymin, ymax
  float area[4] = {0, 0, 0, 0};           // calibrated area
  void* autocal = nullptr;                // ModeloAutocalibracion of the run (autocalibracion_ajuste.h)
  uint32_t n_autocal = 0;                 // self-calibration parameters
  float* valores_autocal = nullptr;       // one per self-calibration parameter, zeroed
  uint32_t* orden_centros = nullptr;      // "Orden CentrosProy"
  uint32_t* orden_puntos = nullptr;       // "Orden PuntosM"
  uint32_t* ordenApoyo = nullptr;
};

// GPS/INS sets and observations kept.
struct DatosNavegacion {
  GrupoNAV* grupos = nullptr;  // GruposNAV
  uint32_t n_grupos = 0;
  ObservacionGPS* gpss = nullptr;
  uint32_t n_gpss = 0;
  uint32_t* centroGps = nullptr;
  uint32_t* calc_a_orig = nullptr;  // "Calc_a_orig GruposNAV"
  uint32_t* acumulado = nullptr;    // "Acumulado GruposNAV"
  uint32_t* grupoGPS = nullptr;
  uint32_t* grupoINS = nullptr;
  uint32_t n_grupos_gps = 0, n_grupos_ins = 0;
  uint32_t* obs_con_gps = nullptr;  // per set
  uint32_t* obs_con_ins = nullptr;
  uint32_t* forzado_gps = nullptr;  // per set: GPS type forced to 1
  uint32_t* forzado_ins = nullptr;
  int32_t* id_gps = nullptr;        // per set: GPS group id of the file (-1 none)
  int32_t* id_ins = nullptr;
  uint32_t* codigoEjes = nullptr;
  int32_t* conjuntoAproximado = nullptr;
  int32_t* id_grupo_gps = nullptr;  // per GPS group: file id, -1 created here
  int32_t* id_grupo_ins = nullptr;
  uint32_t gruposExplicitos = 0;
  uint32_t conjuntosCompletos = 0;
  uint32_t componentes_gps = 0;     // 3 ngpss
  uint32_t n_obs_ins = 0;
  // After the datum: per navigation group (GPS, INS).
  uint8_t* tipo_grupo_gps = nullptr;
  uint8_t* tipo_grupo_ins = nullptr;
  uint32_t* primero_grupo_gps = nullptr;
  uint32_t* primero_grupo_ins = nullptr;
  uint32_t* obs_grupo_gps = nullptr;
  uint32_t* obs_grupo_ins = nullptr;
  uint8_t tipo_max_gps = 0, tipo_max_ins = 0;
  uint32_t* lista_ins = nullptr;    // INS observation list
  uint32_t* gps_de_centro = nullptr;
  uint32_t* ins_de_centro = nullptr;
};

// The transformation into the internal frame.
struct CambioSistema {
  Hel3Dg h3{};
  Trans_Polinomica2D t2{};
  uint32_t tres_d = 0;  // 1 = 3-D similarity, 0 = 2-D
};

struct DatosSistemaInterno {
  CambioSistema cambio{};
  double dZ = 0, a = 0, b = 0, mX = 0, mY = 0;
  double Rt[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  uint32_t F = 0, P = 0, H = 0, K = 0;
  uint32_t* pares_apoyo = nullptr;  // {control index, model index} pairs
  uint32_t n_pares = 0;
  uint8_t tipo_guardado = 0;
  const Sistema* sistema_en_uso = nullptr;
  uint32_t* niveles_apoyo = nullptr;
  uint32_t* niveles_nav = nullptr;
  RegistroCentro* epocas = nullptr;  // orientations of the navigation epochs, when computed (converted back too)
  uint32_t n_epocas = 0;
};

// Counts of the adjustment (CuentasAjuste).
struct CuentasAjuste {
  uint32_t fotos = 0, puntos = 0, apoyo = 0, grupos_gps = 0, obs_gps = 0, grupos_ins = 0, obs_ins = 0;
  uint32_t X = 0, Y = 0, Z = 0, total = 0;
};

struct ObservacionTabla {
  uint32_t punto;
  uint32_t apoyo;
  uint32_t centro;
  uint32_t medida;
};
static_assert(sizeof(ObservacionTabla) == 16);

struct IncidenciaPunto {
  uint32_t observacion;
  uint32_t centro;
};
static_assert(sizeof(IncidenciaPunto) == 8);

struct EnlaceApoyo {
  uint32_t punto;  // model point or kNinguno
  uint32_t tipo;   // the control point's type byte
};
static_assert(sizeof(EnlaceApoyo) == 8);

struct DatosDatum {
  EnlaceApoyo* enlace_apoyo = nullptr;
  uint32_t* PuntosM_a_puntosA = nullptr;
  uint32_t* puntosC_a_PuntosM = nullptr;
  ObservacionTabla* observaciones = nullptr;
  uint32_t n_observaciones = 0;
  uint32_t* Acumulado_CentrosProy = nullptr;
  uint32_t* Ppios_PuntoM_en_CP = nullptr;
  IncidenciaPunto* PuntoM_en_CentroProy = nullptr;
  CuentasAjuste cuentas{};
  uint32_t apoyo_con_bits = 0;
  uint32_t apoyo_observado = 0;
  uint32_t filas_navegacion = 0;
};

// Elements of the block graphic.
struct ElementoAjuste {
  uint64_t cero;
  const void* ajuste;
};
static_assert(sizeof(ElementoAjuste) == 16);

struct ElementoFoto {
  uint32_t tipo;  // 2
  uint32_t cero;
  const char* nombre;
  uint32_t n_huella;  // 12
  uint32_t relleno;
  double X, Y, Z;
  double* huella;
};
static_assert(sizeof(ElementoFoto) == 56);

struct ElementoPunto {
  uint32_t cero;
  uint32_t tipo;
  const char* nombre;
  double X, Y, Z;
};
static_assert(sizeof(ElementoPunto) == 40);

struct FinElementos {
  uint32_t a, b;  // 0xFFFFFFFF, 0xFFFFFFFF
  uint64_t cero;
};
static_assert(sizeof(FinElementos) == 16);

inline constexpr uint32_t kTipoEnlace = 0x1000;
inline constexpr uint32_t kTipoApoyo = 0x400;
inline constexpr uint32_t kTipoControl = 0x2000;

struct DatosGrafico {
  ElementoAjuste* ajustes = nullptr;
  ElementoFoto* fotos = nullptr;      // n_fotos elements, then the terminator
  uint32_t n_fotos = 0;
  ElementoPunto* puntos = nullptr;    // n_puntos elements, then the terminator
  uint32_t n_puntos = 0;
  double* huellas = nullptr;          // 36 doubles per computed photograph
  uint32_t listo = 0;
};

// The member `modelo` of the run state (estado_ajuste.h).
struct EstadoModelo {
  DatosModelo bloque;                   // photographs, model points, the band
  DatosNavegacion navegacion;           // GPS/INS sets and observations kept
  DatosSistemaInterno sistema_interno;  // the internal frame and the way back
  DatosDatum datum;                     // observation tables and the datum
  DatosGrafico grafico;                 // the block graphic's elements
};

}  // namespace blockadj
