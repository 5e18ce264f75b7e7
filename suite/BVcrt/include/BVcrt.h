// BVcrt, the suite runtime: allocation door and allocation lists, buffered
// UTF-8 output streams with the one number format of the system, UTF-16
// strings, paths, directory search and file copy. Every function is an
// extern "C" export; none prints, throws or aborts. Guide: docs/bvcrt.md.
#pragma once

#include "bvcrt_memoria.h"
#include "bvcrt_flujo.h"
#include "bvcrt_numero.h"
#include "bvcrt_cadenas.h"
#include "bvcrt_rutas.h"
