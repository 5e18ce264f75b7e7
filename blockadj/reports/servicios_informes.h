// What the block adjustment run calls of its reports: the statistics prepared
// for the reports (median precisions, zone means, level counts, residual
// classes), the content predicates of the output options, and the section
// writers, including the reduced text report of the failed-adjustment exits.
// One header for the engine and the reports alike. Writers take the open
// stream first, write at its position, leave it open and return nothing:
// a write failure shows only in the stream's status. Texts come from the
// TextosInforme table the caller passes (the run's language).
#pragma once
#include <cstdint>

#include "blockadj.h"
#include "flujo_salida.h"
#include "registros_bloque.h"
#include "textos_informe.h"

namespace blockadj {

struct ObservacionTabla;  // modelo/modelo_bloque.h

// ---- Median precisions --------------------------------------------------
// Median planimetric and height precision of the control points and of the
// tie points (all of them, and by the number of photographs they are seen in).
// A precision is sqrt(median) x sigma0, planimetric from (qxx + qyy) / 2.
// A field that cannot be given (a non-finite median) holds NaN; a class
// without points holds count 0 and precisions 0.
struct PrecisionesMedianas {
  uint32_t apoyo_planimetrico_n;  // control points in the planimetric median
  uint32_t apoyo_altimetrico_n;   // control points in the height median
  float apoyo_planimetrico;
  float apoyo_altimetrico;
  uint32_t enlace_n;              // tie points with at least one ray (sum of the three classes)
  float enlace_planimetrico;
  float enlace_altimetrico;
  uint32_t dos_n;                 // tie points in exactly 2 photographs
  float dos_planimetrico;
  float dos_altimetrico;
  uint32_t tres_n;                // ... in exactly 3
  float tres_planimetrico;
  float tres_altimetrico;
  uint32_t otros_n;               // ... in 1, or in 4 or more
  float otros_planimetrico;
  float otros_altimetrico;
};
static_assert(sizeof(PrecisionesMedianas) == 64);

// Fills *out. orden: the n computed points in listing order (indices into
// the cofactors and the prefix); apoyo_de_punto: per point its control record
// index or 0xFFFFFFFF; apoyo: the control records (kind bits 0-2 = X, Y, Z
// known); con_apoyo_pesado: control weighted as observations (the control
// medians are formed only then); cofactores: 9 doubles per point (row-major
// 3 x 3; elements 0, 4, 8 = X, Y, Z); prefijo_rayos: n + 1 entries, point p is
// seen in prefijo[p+1] - prefijo[p] - 1 photographs. trabajo1..3: n floats
// each, the caller's (nothing is allocated here). The median of k values is
// the value at sorted position k / 2 (from 0), for control and tie points
// alike. Returns 0, or -2 when a control median is not finite (its field is
// then NaN; every other field is filled).
int32_t calcula_precisiones_medianas(const uint32_t* orden, uint32_t n, const uint32_t* apoyo_de_punto,
                                     const RegistroPunto* apoyo, int32_t con_apoyo_pesado,
                                     const double* cofactores, float sigma0, const uint32_t* prefijo_rayos,
                                     PrecisionesMedianas* out, float* trabajo1, float* trabajo2, float* trabajo3);

// ---- Zone means ---------------------------------------------------------
// Mean (vx, vy) of the image residuals in each zone of the 3 x 3 division of
// the photo-coordinate window: zone z = column + 3 row, column 0 = lowest x
// third, row 0 = lowest y third; mean x of zone z at 2z, mean y at 2z + 1;
// quiet NaN (0xFFC00000) for an empty zone.
struct ResiduosZonas {
  float media[18];
};
static_assert(sizeof(ResiduosZonas) == 72);

// residuos: (vx, vy) per entry of the observation table (which holds kind-3
// observations only); observaciones: the n_obs entries; centros: the computed
// centres, whose name field holds the photograph (observation `medida` of the
// photograph gives x, y); ventana: {xmin, xmax, ymin, ymax}. When photographs
// were turned by INS, gps_de_foto (per centre its ObservacionGPS index or
// 0xFFFFFFFF), gps and codigos_ejes (per GPS/INS set, by the observation's
// set index) bring each photograph's coordinates and residuals back to the
// unturned frame; otherwise pass three nulls. A coordinate on a third's bound
// belongs to the upper third; a NaN coordinate to the middle one.
void calcula_residuos_zonas(const float* residuos, uint32_t n_obs, const ObservacionTabla* observaciones,
                            const RegistroCentro* centros, const float ventana[4], ResiduosZonas* zonas,
                            const uint32_t* gps_de_foto, const ObservacionGPS* gps, const uint32_t* codigos_ejes);

// ---- Level counts -------------------------------------------------------
// Levels: the host's ascending residual bounds, ended by the first value that
// is not finite; L = the number of bounds before it (niveles_finitos).
// Each counter clears cuentas[0..L] and adds 1 to cuentas[k] for each value v,
// k = the number of leading bounds at or below |v| (0 for a NaN v, and for
// every v when L = 0). The run then turns each array into suffix sums
// (a_sumas_acumuladas): entry 0 = all values, entry k = values at or above
// level k.
uint32_t niveles_finitos(const float* niveles);
// Entries the photo-coordinate count array needs: it also holds the eight
// residual classes of the PDF report, so max(L, 7) + 1 (at least 8).
uint32_t longitud_cuentas_fotocoordenadas(const float* niveles);

// x and y of n observations (2n values).
void cuenta_niveles_fotocoordenadas(uint32_t* cuentas, const float* valores, uint32_t n, const float* niveles);
// X, Y, Z of n control points; for each point whose incluir entry is not 0,
// the components whose bit (0 X, 1 Y, 2 Z) is set in its kind byte.
void cuenta_niveles_apoyo(uint32_t* cuentas, const float* valores, uint32_t n, const float* niveles,
                          const RegistroPunto* apoyo, const uint32_t* incluir);
// The three components of each of n observations whose GPS byte is set.
void cuenta_niveles_gps(uint32_t* cuentas, const float* valores, uint32_t n, const float* niveles,
                        const ObservacionGPS* obs);
// The three components k (values 3k..3k+2) of each of n INS entries whose
// observation obs[indice[k]] has its INS byte set.
void cuenta_niveles_ins(uint32_t* cuentas, const float* valores, uint32_t n, const float* niveles,
                        const ObservacionGPS* obs, const uint32_t* indice);
// cuentas[k] := sum of cuentas[k..L], k = L - 1 down to 0.
void a_sumas_acumuladas(uint32_t* cuentas, uint32_t L);

// ---- Residual classes ---------------------------------------------------
// Class of |x|: 0 below 1.0 (and NaN), 1 from 1.0, 2 from 1.5, 3 from 1.8,
// 4 from 2.0, 5 from 2.5, 6 from 3.2, 7 from 4.0 (a bound belongs to the
// class above it). clase_residuo(FLT_MAX) = 7 sizes the count arrays.
uint32_t clase_residuo(float x);
using ClasificadorResiduo = uint32_t (*)(float);
// cuentas: clasificador(FLT_MAX) + 1 entries (8), cleared, then one count per
// class over the 2n values.
void cuenta_clases(uint32_t* cuentas, const float* valores, uint32_t n, ClasificadorResiduo clasificador);

// ---- Content predicates of the output options ---------------------------
// ContenidoInforme bits.
inline constexpr uint32_t kInfResFotos = 1u << 0;
inline constexpr uint32_t kInfResApoyo = 1u << 1;
inline constexpr uint32_t kInfResGpsIns = 1u << 2;
inline constexpr uint32_t kInfResControl = 1u << 3;
inline constexpr uint32_t kInfNivelesZonas = 1u << 4;
inline constexpr uint32_t kInfElevados = 1u << 5;
inline constexpr uint32_t kInfCentros = 1u << 16;
inline constexpr uint32_t kInfPuntos = 1u << 17;
inline constexpr uint32_t kInfGrupos = 1u << 18;
inline constexpr uint32_t kInfMatrices = 1u << 19;
inline constexpr uint32_t kInfPrecCentros = 1u << 20;
inline constexpr uint32_t kInfPrecPuntos = 1u << 21;
inline constexpr uint32_t kInfPrecGrupos = 1u << 22;
inline constexpr uint32_t kInfOpcionCentros = 1u << 23;
inline constexpr uint32_t kInfOpcionPuntos = 1u << 24;
// ContenidoEstadisticas bits.
inline constexpr uint32_t kStdNivelesZonas = 1u << 0;
inline constexpr uint32_t kStdPrecCentros = 1u << 16;
inline constexpr uint32_t kStdPrecPuntos = 1u << 17;
inline constexpr uint32_t kStdPrecGrupos = 1u << 18;
inline constexpr uint32_t kStdCovCentros0 = 1u << 19;
inline constexpr uint32_t kStdCovCentros1 = 1u << 20;
inline constexpr uint32_t kStdCovPuntos0 = 1u << 21;
inline constexpr uint32_t kStdCovPuntos1 = 1u << 22;

// The "!" legend: photo residuals, high residuals, centre or point listing,
// or centre precisions (the point listing prints the "!" marks, so it counts).
uint32_t pide_leyenda(const OpcionesSalida* o);
// The same on a content word (the HTML frame's reduced copy): bits 0, 5, 16, 17 or 21.
uint32_t pide_leyenda_html(const uint32_t* contenido);
uint32_t pide_residuos(const OpcionesSalida* o);      // any of bits 0-15
uint32_t pide_parametros(const OpcionesSalida* o);    // any of bits 16-19
uint32_t pide_precisiones(const OpcionesSalida* o);   // any of bits 20-22
uint32_t pide_precisiones_std(const OpcionesSalida* o);  // statistics bits 16-18
uint32_t pide_covarianzas_std(const OpcionesSalida* o);  // statistics bits 19-22

// ---- Text report: warnings and the failed-adjustment list ----------------
// Words of RegistroEjecucion.
inline constexpr int kPalabraCamara = 0;       // camera-check flags
inline constexpr int kPalabraIteraciones = 1;  // the adjustment stopped at its iteration limit
// Camera-check flags (word 0): 1 = a slight difference, the file's corrections
// applied; any other non-zero value = the camera file does not match, with
// bit 1 the photo coordinates covering much less than the camera's area and
// bit 2 the photo coordinates passing well beyond its calibrated area.
inline constexpr uint32_t kCamaraDiferenciaLeve = 1;
inline constexpr uint32_t kCamaraAreaMenor = 1u << 1;
inline constexpr uint32_t kCamaraAreaSobrepasada = 1u << 2;

// A line feed, then the camera-check warnings and the iteration-limit box
// (nothing more when both words are 0).
void escribe_avisos(FlujoSalida* s, const TextosInforme& t, const RegistroEjecucion* copia);

// The control points that are likely wrong, by suspicion level (one per
// point): those above 10 under text 33; else those above 7 under text 34;
// else those above 4 under text 35; else (and with no control point) text 36.
// A listed point is eight blanks, its name and a line feed.
void escribe_apoyo_erroneo(FlujoSalida* s, const TextosInforme& t, const uint32_t* nivel, uint32_t n,
                           const RegistroPunto* apoyo);

}  // namespace blockadj
