// Exchange files of a block adjustment for stereo plotting and other
// photogrammetric programs (formats: docs/formats/intercambio.md): Image
// Master exterior orientations, pair lists and pair files, Vexo relative and
// absolute orientations of a stereo pair, PAT-B models.
//
// Conventions shared by every writer here:
// - Each opens its own file: written beside the path and renamed into place
//   when complete. Returns 0, or the stream's outcome (1 unknown open error,
//   2 invalid name, 3 no more files, 4 writing not allowed, 5 to 7 write or
//   close errors): a failure leaves no half file.
// - A centre is 12 doubles: X, Y, Z and the rotation matrix (ground to image,
//   row-major), the tail of a RegistroCentro from X on. Axes are 3 x 3,
//   row-major, one axis per row.
// - Names are UTF-8 as read, written whole. Numbers without a decimal count
//   are written in their shortest exact form (they read back as the same double).
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "registros_bloque.h"
#include "sistema.h"

// Image Master exterior orientation of one photograph (".ext"): its name
// (the record's name field holds the name's address), X, Y, Z, the matrix.
BV_EXPORT int32_t escribe_imaster_ext(const char16_t* ruta, const RegistroCentro* centro);

// Candidate pair of a photograph (the arrangement's ParCandidato): partner
// (0xFFFFFFFF ends a photograph's run) and kind 1 to 5 with bit 7 = the
// partner is the left photograph.
struct ParLista {
  uint32_t pareja;
  uint32_t tipo;
};
// Strip of the strip table (the arrangement's EntradaPasada).
struct PasadaLista {
  uint32_t inicio;     // offset in the strip list; 0xFFFFFFFF ends the table
  uint32_t familia;    // 0 main, 1 secondary family (bits 0x40, 0x80: loose ends)
  uint32_t invertida;  // the strip runs from its last photograph to its first
};

// Image Master pair list (".pairlist"). `centros`: the computed centres
// (name field = the photograph, Fotograma); `pares` and `inicios` (n + 1):
// the candidate pairs; `familia_principal`: 0 photo x, 1 photo y;
// `lista`/`pasadas`: the strip list and table; `familias`: strips of the main
// family only (1) or of both (2); `limite`: the pair class limit index (0 to
// 3: kinds up to 1, 2, 4, 5; above 3 taken as 3); `con_tipos`: 1 writes each
// pair's kind beside it.
BV_EXPORT int32_t escribe_imaster_pairlist(const char16_t* ruta, const RegistroCentro* centros, uint32_t n,
                                           const ParLista* pares, const uint32_t* inicios,
                                           uint32_t familia_principal, const uint32_t* lista,
                                           const PasadaLista* pasadas, uint32_t familias, uint32_t limite,
                                           uint32_t con_tipos);

// Image Master pair file (".rel"): the first and second photograph of the
// pair, each with its name, its centre in the pair's system and the model
// axes placed at its centre in the job's system.
BV_EXPORT int32_t escribe_imaster_rel(const char16_t* ruta, const char* nombre1, const char* nombre2,
                                      const double centro1[12], const double ejes1[12], const double centro2[12],
                                      const double ejes2[12]);

// Vexo relative orientation (".rel"): the model photographs (left at the
// origin with the identity, right at the base with the relative rotation),
// the left principal distance, and per common point its name, its photo
// coordinates in both photographs and its model point. `obs_izq`/`obs_der`:
// the photographs' measurements (photo coordinates); `tabla_izq`/`tabla_der`:
// the observation-table entries of each photograph (16 bytes, the fourth u32
// the measurement's index); `pares`: n index pairs into those tables;
// `nombres`: the n point names. Angles times `factor_angulo` with
// `decimales_angulo` decimals; `valor1`, `valor2` written as given.
BV_EXPORT int32_t escribe_vexo_rel(const char16_t* ruta, const double izquierda[12], const double derecha[12],
                                   double c_izquierda, const double* modelo, uint32_t n,
                                   const ObservacionImagen* obs_izq, const ObservacionImagen* obs_der,
                                   const uint32_t* tabla_izq, const uint32_t* tabla_der, const uint32_t* pares,
                                   uint32_t dimension, double factor_angulo, uint32_t decimales_angulo, float valor1,
                                   float valor2, const char* nombre_fichero, const char* const* nombres);

// Vexo absolute orientation (".abs"): the two photographs' centres in the
// job's system (name fields = name addresses), the model scale, and per point
// its model coordinates and its adjusted ground point (name from the record).
BV_EXPORT int32_t escribe_vexo_abs(const char16_t* ruta, const RegistroCentro* izquierda,
                                   const RegistroCentro* derecha, double escala, const double* modelo,
                                   const RegistroPunto* puntos, uint32_t n, uint32_t decimales, uint32_t dimension,
                                   uint32_t decimales_matriz, double factor_angulo, uint32_t decimales_angulo,
                                   const char* nombre_fichero);

// Vexo absolute orientation in the pair's system (".abs2"): the pair's
// system (its kind and local origin are written), the model pose {origin, rotation} (12 doubles), the model
// scale, and per point its model coordinates, its coordinates in the pair's
// system and its adjusted ground point.
BV_EXPORT int32_t escribe_Vexo_abs2(const char16_t* ruta, const Sistema* sistema_par, const double pose[12],
                                    double escala, const double* modelo, const RegistroPunto* puntos_par,
                                    const RegistroPunto* puntos, uint32_t n, uint32_t decimales, uint32_t dimension,
                                    double factor_angulo, const char* nombre_fichero);

// PAT-B model (".mod", read back by readlib's lee_ficheromod): the two
// photographs' names and model positions, then the model points (name and
// X, Y, Z from `puntos`, whose name fields hold addresses), every value in
// its shortest exact form. `version`: the layout (1, the only one).
BV_EXPORT int32_t escribe_patb_mod(const char16_t* ruta, const double izquierda[12], const double derecha[12],
                                   const char* nombre_izq, const char* nombre_der, const RegistroPunto* puntos,
                                   uint32_t n, uint32_t version);
