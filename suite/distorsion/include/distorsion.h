// The camera (inner orientation) layer: reader of our camera file
// (docs/formats/camara.md), the conversion of measurements into photo
// coordinates, and the lens-distortion corrections. Called by the input phase
// of the block adjustment run and, later, by its camera outputs.
//
// Model, in photo units (e.g. mm), with (x, y) the measured photo coordinates
// reduced to the principal point, R the normalising radius, u = x/R, v = y/R,
// r2 = u^2 + v^2 (radial K1..K3 and decentering P1, P2 terms, Brown 1966/1971):
//   dx = R [u (K1 r2 + K2 r2^2 + K3 r2^3) + P1 (r2 + 2u^2) + 2 P2 u v]
//   dy = R [v (K1 r2 + K2 r2^2 + K3 r2^3) + P2 (r2 + 2v^2) + 2 P1 u v]
// corrected = measured - (dx, dy): the corrections are evaluated at the measured position.
#pragma once
#include <cstdint>
#include <cstring>

#include "bv_export.h"
#include "registros_bloque.h"

// Camera flags (Camara::marcas) set by the reader.
inline constexpr uint32_t kCamaraMedida = 1u << 0;        // measurement -> photo relation present
inline constexpr uint32_t kCamaraArea = 1u << 2;          // calibrated area list valid
inline constexpr uint32_t kCamaraRadial = 1u << 3;        // radial terms K present
inline constexpr uint32_t kCamaraDescentrado = 1u << 4;   // decentering terms P present
inline constexpr uint32_t kCamaraTerminos = 0x78u;        // bits 3-6: any distortion term
inline constexpr uint32_t kCamaraPuntoAjustado = 1u << 1; // the principal point holds adjusted increments
// The model of the term masks and arrays, by autocalibracion.tipo_radial
// (docs/formats/camara.md): 0 the camera file's (mask 0 = K1..K3, mask 1 =
// P1, P2); 1 or 2 the self-calibration's (radial basis of that kind,
// radial-rotational, the two general masks). This layer evaluates the first.
inline constexpr uint8_t kModeloFichero = 0;

// Term arrays: terminos[0] = K1..K3 (bit k-1 of mascaras[0]), terminos[1] = P1, P2
// (bits of mascaras[1]); each an own block of 16 floats.
inline constexpr uint32_t kTerminosPorArray = 16;

// Camera-file kinds (argument 24 of the run): 0 = our text camera file; others not available.
inline constexpr int32_t kTipoCamaraTexto = 0;

// The relation measurement -> photo coordinates stored in distorsion's bytes of Camara:
// x = x0 + a u + b v ; y = y0 + c u + d v (b is escala1, d is escala2).
struct RelacionMedida {
  double x0, y0, a, b, c, d;
};
inline RelacionMedida relacion_medida(const Camara& cam) {
  auto toma = [&](size_t off) {
    double v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&cam) + off, sizeof(v));
    return v;
  };
  return {toma(0x10), toma(0x18), toma(0x20), cam.escala1, toma(0x30), cam.escala2};
}

struct CorreccionDistorsion {
  float dx, dy;
};

// Reads the camera file `ruta` of kind `tipo` into `*camara` (all fields set).
// Results as the readers of readlib: 0 read; -2 out of memory; 5 file too big;
// 1 cannot open, 2 kind not available, 3 bad content, with the text written into
// `buffer` (capacity kCapacidadMensaje) in `idioma`. On 0 the area list and the
// term arrays are blocks of the runtime's door that the caller registers; on
// any other result they are null. `uno`, `cero` are not used.
BV_EXPORT int32_t lee_ficheroint_bfpp(const char16_t* ruta, int32_t tipo, Camara* camara, int32_t uno,
                                      int32_t cero, char16_t* buffer, int32_t idioma);

// Converts every measurement of the photograph in place: the measurement
// relation (flag bit 0), minus the principal point, minus the distortion
// corrections (flag bits 3-4). Camera and photograph must not overlap.
BV_EXPORT void medida_a_fotocoord_Foto(Fotograma* foto, const Camara* camara);

// Distortion corrections at the photo coordinates xy (reduced to the principal
// point); zero when the camera's term flags are clear or its terms are of the
// self-calibration model (not evaluated here).
BV_EXPORT CorreccionDistorsion calcula_distorsion(const double xy[2], const Camara* camara);

// Writes `camara` as our camera file at `ruta` (replacing it), so that
// lee_ficheroint_bfpp reads the same camera back: principal distance with
// dec_foto decimals, principal point with `dec` decimals, the relation, the
// area and the terms exactly (17 and 9 significant figures), the model's
// keys (k, p about radio; or autocal and t0..t3). Returns the stream's
// outcome (0 written); on failure a text about the file goes into buffer
// (capacity kCapacidadMensaje; null: none) in idioma.
BV_EXPORT int32_t escribe_ficheroint(const char16_t* ruta, const Camara* camara, uint32_t dec, uint32_t dec_foto,
                                     char16_t* buffer, int32_t idioma);

// The final camera of a self-calibration that used a camera file: the file's
// camera (relation, calibrated area) with the increment camera's adjusted
// principal distance, the principal point plus the increments, and one
// distortion model: the camera file's terms, or the increment's when the file
// has none. The area list and the term arrays of *final_ are new blocks of
// the runtime's door (the caller registers them). Returns 0; -2 out of memory
// (nothing allocated left); kCombinacionDosModelos when both cameras have
// terms: the final camera keeps the camera file's, the increment's stay in
// the increment camera (its own file).
inline constexpr int32_t kCombinacionDosModelos = 8;
BV_EXPORT int32_t combina_internas(const Camara* entrada, const Camara* incremento, Camara* final_);
