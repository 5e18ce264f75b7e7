// The run's door to the coordinate-system layer: prepares a Sistema record.
#pragma once
#include "sistema.h"

namespace blockadj {

// setup_Sistema of the coordinate-system layer when it is linked; the record
// is otherwise left as the host filled it.
void prepara_sistema(Sistema* s);

}  // namespace blockadj
