// The compact camera of a self-calibration and its three files: the camera
// block file "[CAMERA_1]" (_int.ini, with the offset of the inertial unit),
// and the compact camera files _int.cmr and _int.cam (docs/formats/
// camara_compacta.md). The compact form keeps a radial distortion only:
// dr = K0 r + K1 r^3 + K2 r^5 + K3 r^7 + K4 r^9 (r in photo units), with the
// sign of both distortion models (measured = ideal + distortion).
#pragma once
#include <cstdint>

#include "estado_ajuste.h"

namespace blockadj {

// Result of interna_kpb___Belvane at or above which there is no compact camera.
inline constexpr int32_t kSinCompacta = 8;

// Fills *out from the final camera: half sizes of its area (in the area's
// units: pixels with a measurement relation), INC = the pixel size of the
// relation, principal point, principal distance and K0..K4. 0 done;
// kSinCompacta when the distortion is not radial powers of r^2: decentering,
// radial-rotational or general terms, or a radial basis in r.
int32_t interna_kpb___Belvane(const Camara* camara, CamaraCompacta* out, int32_t cero);

// Orientation code of the inertial unit for the _int.ini file: 16 none; else
// the quarter-turn code of Getoffset_matriz made 0, -1, 2, 1, and the angles
// (radians) of the set's mounting with the turns removed.
int32_t codigo_orientacion_ins(const EstadoAjuste& e, double angulos[3]);

// The three files on their paths; each returns the stream's outcome.
int32_t escribe_int_ini(const char16_t* ruta, const CamaraCompacta& k, uint32_t marcas_camara, int32_t codigo,
                        const double angulos[3]);
int32_t escribe_ficheroint_cmr(const char16_t* ruta, const CamaraCompacta* k, int32_t cero1, int32_t cero2);
int32_t escribe_ficheroint_Vexo(const char16_t* ruta, const CamaraCompacta* k, int32_t cero1, int32_t cero2);

}  // namespace blockadj
