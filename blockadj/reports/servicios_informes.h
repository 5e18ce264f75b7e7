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
#include "estadisticas_informe.h"
#include "flujo_salida.h"
#include "registros_bloque.h"
#include "textos_informe.h"

namespace blockadj {

struct ObservacionTabla;  // modelo/modelo_bloque.h
struct CuentasAjuste;

// ---- Median precisions (records in include/estadisticas_informe.h) ----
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

// ---- Zone means ----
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
// Words of RegistroEjecucion and the camera-check bits: blockadj.h.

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

namespace blockadj {

// ---- Listings -------------------------------------------------------------
// (The HTML heading of every section, escribe_seccion_html, is a common
// helper: escritura_informe.h.)

// The projection-centre listing: one row per order entry (e >= 0 photograph
// e, skipped when not computed; e < 0 navigation epoch ~e, never skipped;
// without an order, row i is photograph i): prefix, name (width 9), X, Y, Z
// (width 13), omega, phi, kappa x factor (width 11) by the angle convention
// (0 the matrix itself, 1 its transpose, 2 the matrix with rows and columns
// in the order third, first, second; the absolute factor with 1 and 2);
// with mean heights, for photographs: H (width 11, dec_z - 2 decimals, never
// below 0) and GSD = pixel x H / c (width 9), or "-" for a photograph without
// observations; "   1" with the constant column; "   interp." or
// "   extrap." after epochs with epoch marks. HTML: heading, <pre> block,
// names escaped; text with the block marker: prefix + "-ccpp\n" first.
void escribe_par_centros_informe(FlujoSalida* s, const TextosInforme& t, int32_t html, const char* prefijo,
                                 const RegistroCentro* fotos, const RegistroCentro* epocas, uint32_t filas,
                                 const int32_t* orden, int32_t convencion, const float* alturas, float tamano_pixel,
                                 uint32_t dec_xy, uint32_t dec_z, double factor, uint32_t dec_ang,
                                 int32_t columna_constante, int32_t marcas_epoca, int32_t marca_bloque);

// The point listing: "    ", name (width 9), X, Y, Z (width 13), "   1"
// with the constant column; with control marks a 6-character field (three
// blanks and "X", "Y", "Z" or blanks for the controlled components), then
// "  !" for a point seen in two photographs with at most one controlled
// component and "  !!" for a point seen in one.
void escribe_par_puntos_informe(FlujoSalida* s, const TextosInforme& t, int32_t html, const RegistroPunto* puntos,
                                uint32_t n, const uint32_t* orden, uint32_t dec_xy, uint32_t dec_z,
                                int32_t columna_constante, int32_t marcas_apoyo, const uint32_t* prefijo_rayos,
                                const uint32_t* indice_apoyo, const RegistroPunto* apoyo, int32_t marca_bloque);

// ---- GPS/INS set listings (text, or HTML with html not 0) ----------------
// Sets: `n` calculated sets; numeros: per set the number printed minus 1;
// fines: per set the exclusive end of its observations in `obs`. Angle
// decimals 4 (factor above 50), 5 (above 5) or 6. A set with neither GPS nor
// INS data prints nothing; a set without observations prints no range.
void escribe_par_grupos(FlujoSalida* s, const TextosInforme& t, int32_t html, const GrupoNAV* sets, uint32_t n,
                        const uint32_t* numeros, const uint32_t* fines, const ObservacionGPS* obs, uint32_t dec,
                        double factor);
// Precisions of the set parameters with their ratio to the value; INS
// cofactors per INS group of order 3 x min(INS type, 2).
void escribe_precisiones_grupos(FlujoSalida* s, const TextosInforme& t, int32_t html, const GrupoNAV* sets, uint32_t n,
                                const uint32_t* numeros, const uint32_t* grupo_gps, const uint32_t* grupo_ins,
                                const uint32_t* fines, const ObservacionGPS* obs, uint32_t dec,
                                const double* var_despl, const double* var_deriva, const double* const* cof_ins,
                                float factor, float sigma0);
// Residuals of every observation with level marks (INS precision -127 = automatic).
void escribe_res_gps_ins(FlujoSalida* s, const TextosInforme& t, int32_t html, const GrupoNAV* sets, uint32_t n,
                         const uint32_t* numeros, const uint32_t* fines, const ObservacionGPS* obs,
                         const float* res_gps, const float* norm_gps, const float* res_ins, const float* norm_ins,
                         float factor, int32_t marcas, const float* niveles, uint32_t n_niveles, int32_t prec_gps,
                         int32_t prec_ins);

// ---- Matrices, levels and zones -------------------------------------------
// Coordinates and rotation matrix of every computed centre and epoch (HTML:
// epochs marked "(interp.)" or "(extrap.)" by their own flag).
void escribe_par_matrices(FlujoSalida* s, const TextosInforme& t, int32_t html, const RegistroCentro* fotos,
                          const RegistroCentro* epocas, uint32_t filas, const int32_t* orden, uint32_t dec_xy,
                          uint32_t dec_z, uint32_t dec_matriz);
// Proportions above each level (HTML); null groups left out; a group with no
// residual prints "-".
void escribe_niveles_html(FlujoSalida* s, const TextosInforme& t, const uint32_t* fotos, uint32_t n,
                          const uint32_t* apoyo, const uint32_t* gps, const uint32_t* ins);
// Zone means (HTML); decimals from the decade of |escala| / 14, 0 to 15;
// 3 significant figures when the scale is 0 or not finite.
void escribe_res_zonas_html(FlujoSalida* s, const TextosInforme& t, const ResiduosZonas* z, float escala,
                            int32_t girada);
// HTML warnings: nothing when every input is 0.
void escribe_avisos_html(FlujoSalida* s, const TextosInforme& t, const RegistroEjecucion* r, int32_t leyenda,
                         int32_t datum);
void escribe_estadisticas_html(FlujoSalida* s, const TextosInforme& t, const CuentasAjuste* k, uint32_t obs_imagen,
                               const CuentasAjuste* totales);
void escribe_multiplicidad_html(FlujoSalida* s, const TextosInforme& t, const uint32_t* prefijo, uint32_t n);

}  // namespace blockadj
