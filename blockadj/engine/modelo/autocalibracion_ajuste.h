// The run's self-calibration set-up on the host's options record. The host's
// record (28 bytes, blockadj.h) is shorter than the model's working copy (32
// bytes), so the set-up runs on a copy and only the host's 28 bytes go back.
// This header names neither record, so that both sides can include it.
#pragma once
#include <cstdint>

namespace blockadj {

inline constexpr uint32_t kBytesOpcionesHost = 28;

// Sets up the self-calibration model of the run: activa is argument 30,
// opciones_host the host's record (may be null; rewritten in place), ext the
// photo-coordinate extents (xmin, xmax, ymin, ymax), radio_camara the camera's
// calibrated radius (null: none). Returns a block from the runtime's door
// holding the model (ModeloAutocalibracion, autocalibracion/), or null when
// memory ran out; *p receives the parameter count.
void* prepara_autocalibracion_ajuste(int32_t activa, void* opciones_host, const float ext[4],
                                     const float* radio_camara, uint32_t* p);

}  // namespace blockadj
