// The self-calibration model of a run: the set-up of the host's options (the
// parameter count, the bound basis and fields, the normalising radius), and
// for one image observation the derivative columns of the photo coordinates by
// the self-calibration parameters and the correction they make. Set up before
// the block is assembled; the columns serve the observation equations.
#pragma once
#include <cstdint>

#include "armonicos_autocalibracion.h"
#include "campos_autocalibracion.h"
#include "opciones_autocalibracion.h"

using FuncionRadial = float (*)(uint32_t k, float t);

// What the set-up binds for the run. p = 0 and no function bound: no
// self-calibration. Parameter order: focal length, principal point x, y (each
// when selected), then the set bits of the four masks in increasing order.
struct ModeloAutocalibracion {
  uint32_t p = 0;
  FuncionRadial radial = nullptr;      // b_k of the radial kind
  FuncionCampo campo_a = nullptr;      // field of the first general mask
  FuncionCampo campo_b = nullptr;      // field of the second general mask
  FuncionArmonico armonicos[7] = {};   // m = -3..3, entry 3 (m = 0) empty
  OpcionesAutocalibracion opciones{};  // the options as the set-up left them
};

// Extents of the measured photo coordinates of the active photographs.
struct ExtensionFotocoordenadas {
  float xmin, xmax, ymin, ymax;
};

// The normalising radius: r = sqrt(max(|xmin|, xmax)^2 + max(|ymin|, ymax)^2);
// the camera's calibrated radius when given (radio_camara non-null and
// positive) with 1.02 c >= r and c <= 1.3 r; else r rounded up to the next half
// unit of its second significant figure (57.3 -> 57.5, 57.5 -> 58, 0.8312 ->
// 0.835). Extents that give no positive finite r give the camera's radius, or 1.
float radio_normalizacion(const ExtensionFotocoordenadas& e, const float* radio_camara);

// The set-up, once per run. activa: argument 30 of the run; o: the host's
// record (may be null), rewritten in place: focal length clears radial term 1
// (the same scale), an unknown radial kind clears the form and every mask, an
// unknown form or two empty general masks clear the form (and an unknown one
// the general masks), bits beyond the terms are cleared, and with p > 0 the
// normalising radius is written. The model gets a copy of the record.
void prepara_autocalibracion(int32_t activa, OpcionesAutocalibracion* o, const ExtensionFotocoordenadas& e,
                             const float* radio_camara, ModeloAutocalibracion* m);

// One image observation at the computed photo coordinates (x, y), with
// u / w and v / w of its image vector (R (X - X0) = (u, v, w)), and the
// photograph's turned flag. valores: the p current parameter values (the
// focal length's value is not read). Writes the p derivative columns (fila_x
// then fila_y, in parameter order) and the correction (dx, dy) that the
// misclosures lose. Columns of the distortion terms are taken at the
// normalised coordinates s (x, y), s = 1 / radius (-s (x, y) when turned); a
// turned photograph's correction and columns are negated.
void columnas_autocalibracion(const ModeloAutocalibracion& m, const float* valores, double x, double y, double u_w,
                              double v_w, bool girada, float* fila_x, float* fila_y, float correccion[2]);

// A camera file that carries a self-calibration's distortion model (the final
// or increment camera of an earlier run: radial kind 1 or 2 in its
// description, the coefficients in its term arrays, element b for mask bit b).
// activa is false for any other camera, or when none of its terms applies.
struct CorreccionCamara {
  bool activa = false;
  ModeloAutocalibracion modelo{};
  float valores[40] = {};  // the coefficients in parameter order (at most 5 + 5 + 12 + 12)
};
// marcas: the camera's flags as the run applies them (bits 3-6: the term arrays in use).
void prepara_correccion_camara(const DescripcionAutocalibracion& d, uint32_t marcas, const float* const terminos[4],
                               CorreccionCamara* c);
// Photo coordinates (x, y), reduced to the principal point, become the point p
// whose modelled image, p plus the correction at p, is (x, y): the way the
// earlier adjustment related them.
void aplica_correccion_camara(const CorreccionCamara& c, double* x, double* y);
