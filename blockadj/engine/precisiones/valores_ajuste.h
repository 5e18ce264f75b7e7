// The adjustment's run values for the report writers (the fields of
// ValoresInforme marked [ajuste]), linked once phase 9 has run; run mode 2
// marks that there are no statistics.
#pragma once
#include "estado_ajuste.h"

namespace blockadj {

void vincula_valores_ajuste(EstadoAjuste& e);

}  // namespace blockadj
