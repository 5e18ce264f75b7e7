// ptransform: the 3-D similarity (Helmert) transformation between a reference
// file (system 1) and a file to transform (system 2), both holding points
// and/or projection centres paired by name:
//
//     X1 = CG1 + l R (X2 - CG2)
//
// CG1, CG2 weighted centroids of the used common elements, l the scale, R a
// rotation (row-major, R = Rz(kappa) Ry(phi) Rx(omega)). Each export reads the
// two files through readlib, estimates, and writes, as `OpcionesSemejanza`
// asks, the report (reference path + ".inf"), the transformed coordinates
// (reference path + ".ajs", docs/formats/aproximados.md) and, for the
// unweighted exports, the XML orientation file (reference path with ".ori.xml"
// in place of an extension of at most three characters, docs/formats/ori-xml.md).
// Guide: docs/ptransform.md.
//
// Common rules of the three exports:
// - One call at a time per thread; no state survives a call.
// - `mensaje` is the caller's UTF-16 buffer of kCapacidadMensaje units
//   (buffer_mensaje.h): it receives the final or error text, cut to fit.
// - `idioma`: 0 Spanish, 1 English, 2 Italian; other values act as 0.
// - `tipo_ref`, `tipo_trf`: 0 a control-point file (docs/formats/apoyo.md),
//   any other value an approximate-values file (docs/formats/aproximados.md).
// - The options record is only read: the percentage and the report sections
//   are worked on in copies. A percentage that is not a number, negative or
//   above 100 is taken as 0 or 100.
// - `Sistema` records are only read (a local tangent system is set up on a
//   copy; its origin appears in the report and the ".ori.xml" file).
// - Outputs are written to a temporary file next to the final name and put in
//   place when complete: a failed write leaves no partial file (and keeps an
//   older file of that name). An output whose name is that of an input file
//   is not written.
// - Every name pairs at most once: an element of the file to transform whose
//   name repeats an earlier one of the same kind is left out of the pairing
//   and named in the final message. A repeated reference name pairs with its
//   first element.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"
#include "sistema.h"

// Result codes of the exports (one table; codes are added, never renumbered).
// Negative: the call could not run to its end for lack of resources or of
// valid arguments; positive: a result of the data or of the outputs.
enum ResultadoSemejanza : int {
  kSemejanzaBien = 0,              // done; the outputs asked for are written
  kSemejanzaAmbosFijos = 1,        // transforma_completo: reference fixed and same precisions both set
  kSemejanzaErrorFichero = 2,      // a reader reported an error in one of the files (its text follows the file's heading)
  kSemejanzaPocosComunes = 4,      // fewer than 3 used common elements
  kSemejanzaSinSolucion = 5,       // no valid transformation: the estimation did not converge or the geometry is degenerate
  kSemejanzaSistemaLocal = 6,      // coordinates could not be converted to or from the local tangent system
  kSemejanzaPrecisiones = 7,       // an a-priori sigma the common elements need is 0 or not a number
  kSemejanzaSalidaFallida = 101,   // computed, but an output file could not be written (named in the message)
  kSemejanzaSinMemoria = -2,       // out of memory, or an input file too big for memory
  kSemejanzaArgumentos = -10,      // a required pointer is null
  // Any other negative value: a reader's own negative code, after its text.
};

// Options of a transformation (16 bytes), read only.
struct OpcionesSemejanza {
  uint32_t salidas;            // bit 0 ".ajs", bit 1 ".inf", bit 2 ".ori.xml" (unweighted exports only)
  uint32_t contenido_ajs;      // bit 0 projection centres, bit 1 points
  uint32_t secciones_informe;  // bit 0 residuals of the used elements in system 1, bit 1 in system 2, bit 2 highest
                               // residuals, bit 3 residuals of the excluded elements, bit 18 precisions of the
                               // parameters, bit 19 precision of transformed points
  float porcentaje;            // percentage of the used elements listed among the highest residuals (0 to 100)
};
static_assert(sizeof(OpcionesSemejanza) == 16);

// A-priori standard deviations of one file (metres, or the file's unit).
// transforma_completo writes it back: a fixed reference returns 0, same
// precisions return four quiet NaNs in the record of the file to transform, a
// negative value returns its absolute value. On a failed call it is left as given.
struct PrecisionesApriori {
  float fotos_planimetria;   // projection centres X, Y
  float fotos_altimetria;    // projection centres Z
  float puntos_planimetria;  // points X, Y
  float puntos_altimetria;   // points Z
};
static_assert(sizeof(PrecisionesApriori) == 16);

// Weighted transformation. Each common element is weighted by the a-priori
// variances of both files (group sigmas of `sigmas_ref` and `sigmas_trf`,
// times the per-element factors of the files' precision columns):
// - `ref_fijo`: the reference coordinates are errorless (only the file to
//   transform is weighted); they are not moved.
// - `mismas_precisiones`: the file to transform has the reference's precisions.
//   With `ref_fijo` as well: result 1, nothing read.
// - `con_escala`: estimate l (else l = 1).
// - `fuerza_apriori`: precisions from the a-priori variances (variance factor 1).
// - `giros_grandes`: omega and phi may be large. With both files weighted this
//   runs the full-weight estimator for large rotations; with a fixed reference
//   or same precisions it starts the small-rotation estimator from the
//   closed-form rotation.
// - `sistema_ref`, `sistema_trf` (may be null): not used for the computation.
BV_EXPORT int transforma_completo(const char16_t* fichero_ref, int tipo_ref, Sistema* sistema_ref,
                                  const char16_t* fichero_trf, int tipo_trf, Sistema* sistema_trf, int ref_fijo,
                                  PrecisionesApriori* sigmas_ref, int mismas_precisiones,
                                  PrecisionesApriori* sigmas_trf, int con_escala, int fuerza_apriori,
                                  int giros_grandes, OpcionesSemejanza* opciones, char16_t* mensaje, int idioma);

// Unweighted transformation: every common element has the same weight.
// - `sistema_ref` (may be null): when given and not local (kind != 0), the
//   estimation and the residuals are in its local tangent system about the
//   mean X, Y of the used reference elements; the ".ajs" coordinates are
//   converted back to the system. The ".ori.xml" file holds the system and
//   that origin; without a system it has no System element and origin 0, 0.
// - `sistema_trf`: not used for the computation.
// - `ref_fijo`: the reference coordinates are not moved.
// - `giros_grandes`: start from the closed-form rotation.
BV_EXPORT int transforma_facil(const char16_t* fichero_ref, int tipo_ref, Sistema* sistema_ref,
                               const char16_t* fichero_trf, int tipo_trf, Sistema* sistema_trf, int ref_fijo,
                               int con_escala, int giros_grandes, OpcionesSemejanza* opciones, char16_t* mensaje,
                               int idioma);

// transforma_facil with no system for the file to transform, the reference
// fixed, small rotations, and its own options: the report (residuals of the
// used and of the excluded elements in system 1, precision of transformed
// points) and the ".ori.xml" file; no ".ajs" file.
BV_EXPORT int transforma_terreno_a_local(const char16_t* fichero_ref, int tipo_ref, Sistema* sistema_ref,
                                         const char16_t* fichero_trf, int tipo_trf, int con_escala,
                                         char16_t* mensaje, int idioma);
