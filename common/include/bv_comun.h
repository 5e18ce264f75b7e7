// Umbrella header of the common helpers linked into blockadj, relorient,
// ptransform and plotpanel: include this one to reach every helper.
#pragma once

#include "coincidencia_nombres.h"
#include "estimador_robusto.h"
#include "orden_natural.h"
#include "ordenaciones.h"
#include "productos_3x3.h"
#include "tabla_cuentas.h"
