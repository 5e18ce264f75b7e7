// The run's self-calibration set-up on the host's options record
// (OpcionesAutocalibracion, blockadj.h), through the model unit of
// autocalibracion/.
#pragma once
#include <cstdint>

#include "blockadj.h"

namespace blockadj {

// Sets up the self-calibration model of the run: activa is argument 30,
// opciones the host's record (may be null; the set-up writes the normalising
// radius and the cleaned masks back into it), ext the photo-coordinate extents
// (xmin, xmax, ymin, ymax), radio_camara the camera's calibrated radius (null:
// none). Returns a block from the runtime's door holding the model
// (ModeloAutocalibracion, autocalibracion/), or null when memory ran out; *p
// receives the parameter count.
void* prepara_autocalibracion_ajuste(int32_t activa, OpcionesAutocalibracion* opciones, const float ext[4],
                                     const float* radio_camara, uint32_t* p);

}  // namespace blockadj
