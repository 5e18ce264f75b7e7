// The viewer panel's logic below the window layer (static library
// plotpanel_logica, linked into plotpanel): everything the panel decides that
// is not window glue, each piece tested without a display. docs/grafico.md.
#pragma once
#include "panel_comandos.h"
#include "panel_configuraciones.h"
#include "panel_mensajes.h"
#include "panel_opciones.h"
#include "panel_vista.h"
