// Readers of the block's input files in our own text formats (docs/formats/),
// their marked-copy writers, and the out-pairs they fill. Called by the block
// adjustment run (input phase) and by the point-set transformation.
//
// Results of every reader: 0 read; -2 out of memory; 5 file too big for memory
// (no text written); any other value an error whose text (file name, line
// number, reason) the reader has written into the buffer given to
// readlib_set_globals, in its language. On any result but 0 every output is
// null or 0: nothing is left for the caller to release. On 0, every returned
// array and pool is one block of the runtime's allocation door that the caller
// registers in its allocation list. Names come back as u32 offsets into their
// pool; every pool ends with one extra zero byte after its last name.
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "registros_bloque.h"
#include "sistema.h"

// Reader results beside 0, -2 and 5.
inline constexpr int32_t kReadlibNoAbre = 1;     // the file cannot be opened or read
inline constexpr int32_t kReadlibArgumento = 2;  // format code or reading option not known
inline constexpr int32_t kReadlibContenido = 3;  // the file's content breaks its format
inline constexpr int32_t kReadlibGrande = 5;     // file too big for memory
inline constexpr int32_t kReadlibSinMemoria = -2;

// Format codes (by reference: 0 = recognise, 1 = marked, 2 = plain columns; a
// reader writes back 1 or 2).
inline constexpr int32_t kFormatoDetectar = 0;
inline constexpr int32_t kFormatoMarcado = 1;
inline constexpr int32_t kFormatoColumnas = 2;

// Out-pairs: the array, then its count in the next 8-byte slot (and the capacity where named).
struct ListaFotogramas { Fotograma* datos; uint32_t n; uint32_t reservado; };
struct ListaFactores { FactorPrecisionFoto* datos; uint32_t n; uint32_t capacidad; };
struct ListaCentros { RegistroCentro* datos; uint32_t n; uint32_t capacidad; };
struct ListaPuntos { RegistroPunto* datos; uint32_t n; uint32_t capacidad; };
struct ListaGrupos { GrupoNAV* datos; uint32_t n; uint32_t capacidad; };
struct ListaObservacionesGPS { ObservacionGPS* datos; uint32_t n; uint32_t capacidad; };
struct ListaTriples { float* datos; uint32_t n; uint32_t capacidad; };  // n entries of 3 floats
struct ListaSextetos { float* datos; uint32_t n; uint32_t capacidad; }; // n entries of 6 floats
// Group table of the GPS/INS sets: one entry per set.
struct EntradaGrupoNAV {
  int32_t grupo_gps;      // >= 0 id, -1 none, -2 same as the previous set
  int32_t grupo_ins;
  uint32_t forzado_gps;   // non-zero: the GPS type was forced to 1 in the file
  uint32_t forzado_ins;
};
static_assert(sizeof(EntradaGrupoNAV) == 16);
struct ListaTablaGrupos { EntradaGrupoNAV* datos; uint32_t n; uint32_t capacidad; };
static_assert(sizeof(ListaFotogramas) == 16 && sizeof(ListaFactores) == 16);

// Section-marker bits reported by the approximate-values reader.
inline constexpr uint32_t kMarcaCentros = 1u << 1;  // "-ccpp" seen (always set for plain files)
inline constexpr uint32_t kMarcaPuntos = 1u << 2;   // "-pp" seen (always set for plain files)

// Mode-mask bits of lee_ficheroapr_all.
inline constexpr uint32_t kModoCentros = 0x02;
inline constexpr uint32_t kModoPuntos = 0x04;
inline constexpr uint32_t kModoGrupos = 0x08;
inline constexpr uint32_t kModoSistema = 0x10;
inline constexpr uint32_t kModoClaves = 0x20;

// Language (0 Spanish, 1 English, 2 Italian, other values Spanish), the buffer
// that receives the readers' error texts, and its capacity in UTF-16 units
// (0 = kCapacidadMensaje). Per thread; call once per run before the first reader.
BV_EXPORT void readlib_set_globals(int32_t idioma, char16_t* buffer, uint32_t capacidad);

// Photographs file with its image measurements. `ruta` is left unchanged;
// `punto_extension` is not used. `sigma_foto` is the a-priori photo-coordinate
// standard deviation (its absolute value divides the individual ones into factors).
BV_EXPORT int32_t lee_ficherof(char16_t* ruta, int32_t* formato, char16_t* punto_extension,
                               int32_t constante, ListaFotogramas* fotos, char** pool_fotos,
                               ListaFactores* factores, char** pool_puntos, uint32_t** offsets_puntos,
                               uint32_t* n_puntos, float sigma_foto);

// Approximate values: projection centres, points, optionally GPS/INS sets, the
// file's coordinate system and key values. Angles in radians in the records.
// `camara` receives a UTF-16 path block from the door (or null).
BV_EXPORT int32_t lee_ficheroapr_all(
    const char16_t* ruta, int32_t* formato, void* no_usado1, ListaCentros* centros, char** pool_centros,
    void* no_usado2, ListaPuntos* puntos, char** pool_puntos, void* no_usado3, ListaGrupos* grupos,
    uint32_t** codigos_ejes, EntradaGrupoNAV** tabla_grupos, char** pool_grupos, float* sigma,
    uint32_t* con_sistema, Sistema* sistema, char16_t** camara, uint32_t* marcas, uint32_t* no_usado4,
    uint32_t modo, uint32_t* decimales1, uint32_t* decimales2, float s1, float s2, float s3, float s4,
    float s5, float s6);

// Approximate values as the point-set transformation reads them: centres
// and points with their individual precisions ("s" columns). Each precision
// table holds entry 0 (the group values, factors 1) and one entry per record
// with individual values, whose index the record keeps (centres in
// del_lector1, points in precision; 0 = group values); a centre entry is six
// factors (X, Y, Z, omega, phi, kappa), a point entry three (X, Y, Z), each
// the value over the a-priori sigma of its kind when that is positive, else
// the value itself (angles in radians). Every list's capacity is its count.
// `constante` is not used; decimales1/2 (may be null) receive the largest
// decimal count of the angles and of the coordinates. The GPS/INS sets, key
// values and system of the file are read (and checked) but not returned.
BV_EXPORT int32_t lee_ficheroapr(const char16_t* ruta, int32_t* formato, int32_t constante, ListaCentros* centros,
                                 char** pool_centros, ListaSextetos* precisiones_centros, ListaPuntos* puntos,
                                 char** pool_puntos, ListaTriples* precisiones_puntos, uint32_t* decimales1,
                                 uint32_t* decimales2, float sigma_fotos_pl, float sigma_fotos_alt,
                                 float sigma_puntos_pl, float sigma_puntos_alt, float sigma_giros_wf,
                                 float sigma_giros_k);

// Control and check points. The precision table holds entry 0 (reserved, ones)
// and one float triple of factors per point with individual values.
BV_EXPORT int32_t lee_ficheroapy(const char16_t* ruta, int32_t* formato, int32_t constante,
                                 ListaPuntos* puntos, char** pool, ListaTriples* precisiones,
                                 float sigma_planimetrica, float sigma_altimetrica, uint32_t* decimales2);

// GPS/INS sets and observations. Reading option 0 is the only layout; the
// precision table holds entry 0 (reserved) and one sextet of factors per
// observation with individual values (INS ones in radians over the radian a priori).
BV_EXPORT int32_t lee_ficherogps(const char16_t* ruta, int32_t* formato, int32_t opcion, int32_t constante,
                                 ListaGrupos* grupos, ListaObservacionesGPS* observaciones, char** pool,
                                 ListaSextetos* precisiones, ListaTablaGrupos* tabla_grupos,
                                 uint32_t* decimales2, float sigma_gps_pl, float sigma_gps_alt,
                                 float sigma_ins_wf, float sigma_ins_k);

// Marked copies (0 = written; -2 out of memory; 1 the file could not be written,
// text in the buffer). Records carry name addresses. Angles are written in
// `unidad_angular` (0 rad, 1 gon, 2 degrees).
BV_EXPORT int32_t escribe_prm(const char16_t* ruta, const RegistroCentro* centros, uint32_t n_centros,
                              const RegistroPunto* puntos, uint32_t n_puntos, int32_t unidad_angular,
                              uint32_t decimales1, uint32_t decimales2, int32_t constante);
BV_EXPORT int32_t escribe_prmpym(const char16_t* ruta, const void* nulo1, uint32_t cero1, const void* nulo2,
                                 const RegistroPunto* puntos, uint32_t n_puntos, const float* precisiones,
                                 int32_t cero2, int32_t tres, uint32_t decimales2, int32_t cero3, int32_t dos,
                                 int32_t cero4, float m1, float m2, float sigma_planimetrica,
                                 float sigma_altimetrica, float m3, float m4);
BV_EXPORT int32_t escribe_gpm(const char16_t* ruta, const GrupoNAV* grupos, uint32_t n_grupos,
                              const ObservacionGPS* observaciones, uint32_t n_observaciones,
                              const float* precisiones, uint32_t decimales2, int32_t dos, float sigma_gps_pl,
                              float sigma_gps_alt, float sigma_ins_wf, float sigma_ins_k);

// Per-photograph exchange files (docs/formats/intercambio.md): every
// measurement of the photograph with both coordinates, named from the point
// pool of the photographs file. Written beside the path and renamed into
// place; 0 = written, else the stream's outcome (1 to 4 open codes, 5 to 7
// write errors).
// PAT-B photograph file (".f").
BV_EXPORT int32_t escribe_fpatb(const char16_t* ruta, const Fotograma* foto, const char* pool_puntos,
                                const uint32_t* offsets_puntos);
// Image Master photo-coordinate file (".imc"), with the x and y maximum of the calibrated area.
BV_EXPORT int32_t escribe_fimaster(const char16_t* ruta, const Fotograma* foto, const char* pool_puntos,
                                   const uint32_t* offsets_puntos, float x_maximo, float y_maximo);

// PAT-B model file (".mod", written by writelib's escribe_patb_mod): the two
// photographs' model positions and the model points (names as offsets into
// the pool, kind 7). Results as the readers'.
BV_EXPORT int32_t lee_ficheromod(const char16_t* ruta, double centro1[3], double centro2[3], ListaPuntos* puntos,
                                 char** pool);
