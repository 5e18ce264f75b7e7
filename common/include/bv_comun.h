// Umbrella header of the common helpers linked into blockadj, relorient,
// ptransform and plotpanel: include this one to reach every helper.
#pragma once

#include "tabla_cuentas.h"
