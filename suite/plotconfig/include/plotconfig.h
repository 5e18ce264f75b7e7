// plotconfig: the display configurations of the viewer panel (which element
// types are hidden, which show their names, the label and style of every
// type), the .cfg file that holds one (docs/formats/configuracion.md), and the
// element-type sets. Read by plotload (configurations embedded in a graphic),
// drawn by plotdraw, changed by the panel. Every block handed across libraries
// is a malloc/realloc/free block (through BVcrt's door).
//
// Element types: an element of a graphic carries a 32-bit kind (`tipo`); its
// class is tipo >> 12 (0 outlines, 1 tie points or image residuals, 2 control
// and check points, 3 ellipsoids or distortion lines, 4 control residuals, ...).
// The panel's trees list classes; sets hold classes; meanings are given for a
// class (key = class << 12) or for one exact kind (key with low 12 bits != 0).
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"

// ---- Result codes of the readers and writers (one table) -------------------
inline constexpr int kCfgLeido = 0;             // read
inline constexpr int kCfgLeidoConAvisos = 100;  // read; some lines were ignored (warning list)
inline constexpr int kCfgSinMemoria = -2;       // out of memory: nothing read, nothing kept
inline constexpr int kCfgNoAbre = 6;            // the file cannot be opened, read or written
inline constexpr int kCfgNoEsConfiguracion = 7; // the first line is not a configuration header
inline constexpr int kCfgDemasiadoReciente = 8; // written by a later version of the format
inline constexpr int kCfgDemasiadoAntigua = 9;  // written by a version no longer read
inline constexpr int kCfgErrorContenido = 17;   // a line that stops the reading (text in the error buffer)
inline constexpr int kCfgDemasiadoGrande = 5;   // above kCfgBytesMax

inline constexpr uint32_t kCfgVersion = 1;        // version written
inline constexpr uint32_t kCfgVersionMinima = 1;  // oldest version read
inline constexpr size_t kCfgBytesMax = size_t{16} << 20;
inline constexpr size_t kCfgEtiquetaMax = 255;    // UTF-16 units of a label or a name
inline constexpr uint32_t kCfgSignificadosMax = 4096;
inline constexpr size_t kCfgCapacidadError = 512; // units of the error text buffer

// ---- Element-type set ------------------------------------------------------
// A set of classes: keys kept sorted, without repeats, in a malloc block. A
// zeroed record is the empty set. Every operation is safe on any count,
// including 0; a failed growth leaves the set as it was.
struct ConjuntoTipos {
  uint32_t n;          // keys stored
  uint32_t capacidad;  // keys the block holds
  uint32_t* claves;    // n keys, ascending; null when capacidad is 0
  uint32_t reservado;
  uint32_t reservado2;
};
static_assert(sizeof(ConjuntoTipos) == 24);

// 1 when t is in the set, else 0 (null set: 0).
BV_EXPORT int conjunto_contiene(const ConjuntoTipos* c, uint32_t t);
// Adds t: 1 added, 0 already there, -2 out of memory (set unchanged).
BV_EXPORT int conjunto_inserta(ConjuntoTipos* c, uint32_t t);
// Removes t: 1 removed, 0 was not there.
BV_EXPORT int conjunto_quita(ConjuntoTipos* c, uint32_t t);
// Empties the set and frees its block (null accepted).
BV_EXPORT void conjunto_libera(ConjuntoTipos* c);

// ---- Styles and meanings ---------------------------------------------------
enum SimboloElemento : uint32_t {
  kSimboloNinguno = 0,
  kSimboloCruz = 1,       // an upright cross +
  kSimboloAspa = 2,       // a diagonal cross x
  kSimboloCirculo = 3,
  kSimboloCuadrado = 4,
  kSimboloTriangulo = 5,
  kSimboloPunto = 6,      // a filled disc
};

// How elements of a kind are drawn. Screen sizes are pixels; on paper they are
// factors of the export's base sizes (line width, symbol size, text height).
struct EstiloElemento {
  uint32_t color;          // 0xAARRGGBB (alpha 0 = not drawn at all)
  uint32_t simbolo;        // SimboloElemento, at points and reference points
  float grosor;            // line width, pixels (> 0)
  float tamano;            // symbol size, pixels (>= 0)
  float alto_texto;        // height of the names, pixels (> 0)
  float factor_vector;     // drawing units per unit of a residual or distortion vector
  float factor_elipse;     // scale of the error ellipses (1 = one sigma)
  uint32_t reservado;
};
static_assert(sizeof(EstiloElemento) == 32);

// Which style fields a meaning gives (the others come from the class meaning,
// then from the built-in defaults).
enum CampoEstilo : uint32_t {
  kCampoColor = 1u << 0,
  kCampoSimbolo = 1u << 1,
  kCampoGrosor = 1u << 2,
  kCampoTamano = 1u << 3,
  kCampoTexto = 1u << 4,
  kCampoVector = 1u << 5,
  kCampoElipse = 1u << 6,
  kCamposTodos = 0x7F,
};

struct Significado {
  uint32_t clave;          // class << 12 (low 12 bits 0), or one exact kind
  uint32_t campos;         // CampoEstilo bits given here
  char16_t* etiqueta[3];   // Spanish, English, Italian label (each may be null)
  EstiloElemento estilo;
};
static_assert(sizeof(Significado) == 64);

struct NodoResuelto;  // cache of resolved meanings, owned by the configuration

// The data record of a configuration: the panel's two sets, the meanings.
struct DatosConfiguracion {
  ConjuntoTipos ocultos;     // set 1: classes not drawn (first tree: unchecked)
  ConjuntoTipos rotulados;   // set 2: classes drawn with their names (second tree: checked)
  Significado* significados; // n_significados, keys unique, ascending
  uint32_t n_significados;
  uint32_t capacidad;
  uint32_t color_fondo;      // background 0xAARRGGBB (alpha ignored)
  uint32_t color_seleccion;  // selected elements (option value 1)
  uint32_t color_candidato;  // highlighted pick candidate (option value 2)
  uint32_t reservado;
  NodoResuelto* resueltos;   // labels handed out by get_SolvedSignificados live here
};

// A configuration, moved as a whole (56 bytes). Blocks: nombre and datos are
// malloc blocks owned by the record; free_Plotconfig releases them.
struct ConfiguracionGrafico {
  uint32_t version;          // format version it was read from (kCfgVersion when made here)
  uint32_t origen;           // OrigenConfiguracion
  char16_t* nombre;          // may be null (the panel then names it)
  DatosConfiguracion* datos; // never null in a configuration filled by this library
  uint8_t reservado[32];
};
static_assert(sizeof(ConfiguracionGrafico) == 56);

enum OrigenConfiguracion : uint32_t {
  kOrigenMemoria = 0,     // made by nueva_configuracion
  kOrigenFichero = 1,     // read from a .cfg file
  kOrigenGrafico = 2,     // embedded in a .gra file
  kOrigenPredeterminada = 3,  // made by the loader for a graphic that came with none
};

// A resolved meaning: the label in one language and the full style of a key.
struct SignificadoResuelto {
  uint32_t clave;
  uint32_t idioma;
  const char16_t* etiqueta;  // never null
  EstiloElemento estilo;
};

// Warning list of the readers: nodes {next, text}, malloc blocks.
struct TextoEnlazado {
  TextoEnlazado* siguiente;
  char16_t* texto;
};

// ---- Configurations ---------------------------------------------------------
// Fills c with an empty configuration (no sets, no meanings, default colours)
// named `nombre` (copied; null = no name). 0, or -2 (c zeroed).
BV_EXPORT int nueva_configuracion(ConfiguracionGrafico* c, const char16_t* nombre);
// Deep copy of src into dst (dst's old content is not freed). 0 or -2 (dst zeroed).
BV_EXPORT int copia_configuracion(ConfiguracionGrafico* dst, const ConfiguracionGrafico* src);
// Frees name, data, meanings, labels and sets; zeroes the record. Null accepted.
BV_EXPORT void free_Plotconfig(ConfiguracionGrafico* c);
// Adds or replaces the meaning of s->clave (labels copied). 0 or -2 (unchanged).
// Drops the cache of resolved meanings, so earlier SignificadoResuelto
// pointers of this configuration are invalid afterwards.
BV_EXPORT int pon_significado(DatosConfiguracion* d, const Significado* s);

// The meaning of a key in a configuration (null: the built-in defaults): an
// exact-kind meaning (low 12 bits of clave not 0), else the class meaning,
// else the default of the class; missing style fields are completed in that
// order. idioma 0 Spanish, 1 English, 2 Italian (others as 0); a label missing
// in that language is taken from another language, else a built-in one.
// Returns a record owned by the configuration (valid until it is freed or
// pon_significado changes it); null when out of memory, or when
// configuracion is null (use estilo_de_tipo then).
BV_EXPORT const SignificadoResuelto* get_SolvedSignificados(uint32_t clave, uint32_t idioma,
                                                            ConfiguracionGrafico* configuracion);
// Its label (borrowed from the configuration; never freed by the caller).
// Null for a null meaning.
BV_EXPORT const char16_t* make_Significado_string(const SignificadoResuelto* s);
// The style only, without allocating (for drawing): as get_SolvedSignificados.
// Null configuration: the built-in defaults.
BV_EXPORT void estilo_de_tipo(const ConfiguracionGrafico* configuracion, uint32_t clave, EstiloElemento* estilo);
// The built-in label of a class in a language, for a graphic whose class holds
// elements of the dominant geometry `forma` (kGraForma* of plotgen, or
// 0xFFFFFFFF when unknown). A static text; null for a class without one
// (get_SolvedSignificados then labels it "Tipo N" / "Type N").
BV_EXPORT const char16_t* etiqueta_predeterminada(uint32_t clase, uint32_t forma, uint32_t idioma);

// ---- The .cfg file ----------------------------------------------------------
// Reads a configuration file into *nueva (its previous content is ignored).
// Returns 0 or 100 (read; 100: lines were ignored, one warning each appended
// to *avisos), -2 (out of memory), or 5, 6, 7, 8, 9, 17 (not read; *nueva is
// zeroed and error receives the reason, at most kCfgCapacidadError units).
// Warnings and error texts are in the language idioma. avisos may be null
// (warnings then dropped); *avisos is appended to, not cleared.
BV_EXPORT int carga_fichero_configuracion(const char16_t* ruta, ConfiguracionGrafico* nueva,
                                          TextoEnlazado** avisos, char16_t* error, uint32_t idioma);
// The same from bytes in memory (a configuration embedded in a graphic).
BV_EXPORT int lee_configuracion_memoria(const char* bytes, size_t n, ConfiguracionGrafico* nueva,
                                        TextoEnlazado** avisos, char16_t* error, uint32_t idioma);
// Frees a warning list (null accepted).
BV_EXPORT void free_linkedStrings(TextoEnlazado* lista);

// Writes a configuration file: to a temporary file beside ruta, renamed over
// ruta only when every byte was written (a failure leaves no half file and
// the old file untouched). nombre may be null (no name line). Returns 0, -2,
// or 6 (cannot write; mensaje, when not null, receives "could not write
// <file>" in idioma, at most capacidad units).
BV_EXPORT int escribe_configuracion(const char16_t* ruta, const DatosConfiguracion* datos, const char16_t* nombre,
                                    char16_t* mensaje, size_t capacidad, uint32_t idioma);
// The same text into a malloc block (*texto, *n bytes, NUL after them). 0 or -2.
BV_EXPORT int escribe_configuracion_memoria(const DatosConfiguracion* datos, const char16_t* nombre, char** texto,
                                            size_t* n);
