// plotdraw: the view of a graphic (Gra_Vista) with its 32-bit back buffer,
// drawing with cairo, element search near a window point, and the PostScript
// and DXF exports written from the elements. Used by the viewer panel.
//
// Coordinates. Ground: the graphic's X, Y (east, north). Internal: ground
// minus the graphic's origin (the centre of its extent), so that doubles keep
// the precision a view needs. Window: pixels of the drawing area, x to the
// right, y down, (0, 0) the top-left corner of the top-left pixel; a pixel's
// centre is at +0.5.
//
// The back buffer: `pixeles`, `fila` pixels per row, `filas` rows, top-down,
// each pixel 0x00RRGGBB in a u32 (bytes B, G, R, X in memory: a top-down
// 32-bit DIB, and cairo's RGB24). The window's pixel (x, y) is
// pixeles[(buf_y + y) * fila + buf_x + x]. The buffer is at least the window;
// moving the view's edges (cambia_tamanno_ventana) keeps the pixels that stay
// in the window, and only the uncovered strips need drawing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"
#include "plotload.h"

// Results of the operations (one table).
inline constexpr int kDibujoCorrecto = 0;
inline constexpr int kDibujoSinMemoria = -2;
inline constexpr int kDibujoSinVista = 1;      // the view is not set up, or has no graphic
inline constexpr int kDibujoRechazado = 2;     // a zoom to a rectangle that is empty, not finite or beyond the limits
inline constexpr int kDibujoNoEscribe = 6;     // export: the file cannot be written (message given)
inline constexpr int kDibujoArgumentos = 3;    // export: options not usable (scale not positive and finite)

// Drawing modes of dibuja_nuevo.
enum ModoDibujo : uint32_t {
  kModoFranja = 0,      // an uncovered strip after a move
  kModoCompleto = 1,    // a full redraw of a view that is not fitted
  kModoAjustado = 2,    // a full redraw of a fitted view
  kModoOpciones = 3,    // the listed elements' area only (their bounding boxes, grown by the highlight)
};

// A window rectangle (fields in this order).
struct RectVentana {
  int32_t x, y, alto, ancho;
};
static_assert(sizeof(RectVentana) == 16);

// A per-element display option (32 bytes). The panel links them; plotdraw
// only reads them. kind 1 = selection (value 1 selected, 2 highlighted
// candidate); kind 0 = draw the element without options.
struct strGra_LinkedOpcionE {
  strGra_LinkedOpcionE* siguiente;
  strGra_LinkedOpcionE* anterior;
  uint32_t elemento;
  uint32_t tipo;
  uint32_t valor;
  uint32_t relleno;
};
static_assert(sizeof(strGra_LinkedOpcionE) == 32);

inline constexpr uint32_t kOpcionSinOpciones = 0;
inline constexpr uint32_t kOpcionSeleccion = 1;
inline constexpr uint32_t kValorSeleccionado = 1;
inline constexpr uint32_t kValorCandidato = 2;

struct _PuntoXYZ_double {
  double X, Y, Z;
};

struct VistaInterna;  // plotdraw's own state (cairo surface, spatial index, style cache)

// A view. A zeroed record is "no view" (free_vista accepts it).
struct Gra_Vista {
  uint32_t* pixeles;
  int32_t fila;        // pixels per row of the buffer
  int32_t filas;       // rows of the buffer
  int32_t buf_x, buf_y;  // buffer position of the window's top-left pixel
  int32_t ancho, alto;   // window size in pixels (>= 0)
  double escala;         // pixels per ground unit
  double x0, y0;         // internal coordinates of the window's top-left corner
  const strGra_Graficoenmemoria* grafico;
  VistaInterna* interno;

#ifdef __cplusplus
  // Shows the window rectangle (x0, y0)-(x1, y1) (any corner order): its
  // centre goes to the window's centre, the scale grows until its larger
  // relative side fills the window. 0 done (the whole buffer must be redrawn),
  // 2 refused (nothing changed).
  inline int zoom(float x0, float y0, float x1, float y1);
  // Moves the window's left, top, right and bottom edges by these pixels
  // (positive = right or down); the scale stays. 0, or -2 (view unchanged).
  inline int cambia_tamanno_ventana(int32_t dl, int32_t dt, int32_t dr, int32_t db);
  // Internal coordinates of a window point (Z 0).
  inline _PuntoXYZ_double ventana_a_interno(float x, float y) const;
#endif
};

// Options of the PostScript export (7 floats): [0] scale (paper / ground, for
// 1:N it is 1/N), [1] left and [2] bottom margins in cm, [3] text height in
// mm, [4] symbol size in mm, [5] line width in mm, [6] arrow-head length of
// the vectors in mm. Style sizes of the configuration are factors of [3]-[5].
struct Gra_Opcionesps {
  float v[7];
};
// Options of the DXF export (null: defaults). texto: text height in ground units (0 = 1% of the extent).
struct Gra_Opcionesdxf {
  double alto_texto;
  uint32_t reservado[4];
};

inline constexpr size_t kCapacidadMensajeExporta = 400;

// ---- Views -------------------------------------------------------------------
// Sets a view up for a graphic with a window alto x ancho (negative taken as
// 0): scale 1 about the origin, buffer allocated, spatial index built. An old
// view in *v is freed first. 0, or -2 (the view is left zeroed).
BV_EXPORT int setup_vista_identity(Gra_Vista* v, int32_t alto, int32_t ancho, const strGra_Graficoenmemoria* grafico);
// Frees the buffer and plotdraw's state; zeroes the record (zeroed accepted).
BV_EXPORT void free_vista(Gra_Vista* v);
// Fits the whole graphic in the window with a margin (fraction of the window
// on each side, 0.1 = 10 %). A graphic without extent (one point, or none)
// is shown 100 ground units across the window's smaller side. 0, or 1 (no view).
BV_EXPORT int calcula_sis_lienzo_ajustado(Gra_Vista* v, float margen);
BV_EXPORT int gra_vista_zoom(Gra_Vista* v, float x0, float y0, float x1, float y1);
BV_EXPORT int gra_vista_cambia_tamanno_ventana(Gra_Vista* v, int32_t dl, int32_t dt, int32_t dr, int32_t db);
BV_EXPORT _PuntoXYZ_double gra_vista_ventana_a_interno(const Gra_Vista* v, float x, float y);
// Internal to ground, in place.
BV_EXPORT void terreno___interno(_PuntoXYZ_double* p, const strGra_Graficoenmemoria* grafico);
// The window point of ground coordinates (for tests and tools).
BV_EXPORT void gra_vista_terreno_a_ventana(const Gra_Vista* v, double X, double Y, double* x, double* y);
// The part of r inside the window (a height or width of 0 = none).
BV_EXPORT void obtiene_invalido(const Gra_Vista* v, RectVentana r, RectVentana* fuera);

// ---- Graphic facts -----------------------------------------------------------
// The classes present (tipo >> 12 of every element), ascending, ended by
// 0xFFFFFFFF, in a malloc block (*lista; the caller frees it with free).
// 0 or -2 (*lista null).
BV_EXPORT int get_tipos_presentes(const strGra_Graficoenmemoria* grafico, uint32_t** lista);
// Decimals of the coordinates shown (negative: the caller uses 3).
BV_EXPORT int32_t retrive_precisionX(const strGra_Graficoenmemoria* grafico);
BV_EXPORT int32_t retrive_precisionY(const strGra_Graficoenmemoria* grafico);
BV_EXPORT int32_t retrive_precisionZ(const strGra_Graficoenmemoria* grafico);

// ---- Drawing -------------------------------------------------------------------
// Draws rectangle r of the window into the back buffer: background, then
// every element of a class not hidden by the configuration in force (g.actual;
// none: defaults, nothing hidden), names of the classes of its second set,
// selected and candidate elements in their colours (options). Mode 3 draws only
// the union of the listed elements' boxes (grown by the highlight width),
// inside r, with everything in it. Nothing outside r (clipped to the window)
// is touched. banderas: reserved (the panel passes 2). 0 or 1.
BV_EXPORT int dibuja_nuevo(strGra_GraficoCompleto g, Gra_Vista* v, uint32_t modo, RectVentana r, uint32_t banderas,
                           const strGra_LinkedOpcionE* opciones);
// Mode 3 with the area taken from one list and the options from another (so
// that redrawing one element keeps the highlight of a selected neighbour).
BV_EXPORT int dibuja_zona_opciones(strGra_GraficoCompleto g, Gra_Vista* v, RectVentana r, uint32_t banderas,
                                   const strGra_LinkedOpcionE* zona, const strGra_LinkedOpcionE* opciones);

// ---- Picking ---------------------------------------------------------------------
// The ids of the drawn elements (classes not hidden) whose geometry passes
// within tolerancia pixels of the window point (x, y) (pixel centre at +0.5),
// nearest first, ties by id. *ids: a malloc block (free), null when *n is 0.
// opciones: unused (null). 0 or -2 (*ids null, *n 0).
BV_EXPORT int obtiene_elementos_entorno(strGra_GraficoCompleto g, const Gra_Vista* v, int32_t x, int32_t y,
                                        float tolerancia, uint32_t** ids, uint32_t* n,
                                        const strGra_LinkedOpcionE* opciones);

// ---- Exports ------------------------------------------------------------------------
// PostScript (EPS-compatible, one page): the part of the graphic the view
// shows (the whole graphic when v is null) at the scale opciones->v[0], the
// page as large as the part plus the margins. The file is written to a
// temporary file and renamed over ruta only when complete. reservado: 0.
// idioma: language of mensaje (kCapacidadMensajeExporta units). 0, -2, 3 or 6.
BV_EXPORT int gra_a_ps(const char16_t* ruta, uint32_t reservado, strGra_GraficoCompleto g, const Gra_Vista* v,
                       const strGra_LinkedOpcionE* opciones, const Gra_Opcionesps* opciones_ps, char16_t* mensaje,
                       uint32_t idioma);
// DXF (R12, ASCII): every element of a class not hidden, in ground
// coordinates written with 17 significant digits, one layer per class. 0, -2 or 6.
BV_EXPORT int gra_a_dxf(const char16_t* ruta, strGra_GraficoCompleto g, const strGra_LinkedOpcionE* opciones,
                        const Gra_Opcionesdxf* opciones_dxf, char16_t* mensaje, uint32_t idioma);

#ifdef __cplusplus
inline int Gra_Vista::zoom(float ax, float ay, float bx, float by) { return gra_vista_zoom(this, ax, ay, bx, by); }
inline int Gra_Vista::cambia_tamanno_ventana(int32_t dl, int32_t dt, int32_t dr, int32_t db) {
  return gra_vista_cambia_tamanno_ventana(this, dl, dt, dr, db);
}
inline _PuntoXYZ_double Gra_Vista::ventana_a_interno(float x, float y) const {
  return gra_vista_ventana_a_interno(this, x, y);
}
#endif
