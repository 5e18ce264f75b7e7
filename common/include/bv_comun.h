// Umbrella header of the common helpers linked into blockadj, relorient,
// ptransform and plotpanel: include this one to reach every helper.
// Guide: docs/common.md.
#pragma once

#include "aplica_semejanza.h"
#include "cadenas16.h"
#include "coincidencia_nombres.h"
#include "escritores_numero.h"
#include "estimador_robusto.h"
#include "geometria_puntos.h"
#include "interseccion_rayos.h"
#include "mensajes_fichero.h"
#include "orden_natural.h"
#include "ordenaciones.h"
#include "productos_3x3.h"
#include "tabla_cuentas.h"
