// The subcommands of the host, one per cmd_*.cpp file; main.cpp lists them in
// its dispatch table. A new command adds its file, one line here and one
// entry in the table.
#pragma once
#include "host_common.h"

namespace host {

extern const Comando kComandoAdjust;  // cmd_adjust.cpp: bundle block adjustment
extern const Comando kComandoOrient;  // cmd_orient.cpp: pairwise orientations
extern const Comando kComandoTransform;  // cmd_transform.cpp: point-set transformation
extern const Comando kComandoView;    // cmd_view.cpp: the viewer panel on a graphic file
extern const Comando kComandoSubform; // cmd_subform.cpp: a subordinate window module

}  // namespace host
