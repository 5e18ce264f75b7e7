// Run-time choice of the solver's kernel set (despacho_nucleos.h).
#include "despacho_nucleos.h"

namespace solver_bloques {
namespace {

bool procesador_con_fma() {
  // Fills the processor data that the checks below read, in case a static constructor gets here
  // first.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

JuegoNucleos g_forzado = JuegoNucleos::kAutomatico;

}  // namespace

bool usa_nucleos_fma() {
  static const bool kProcesador = procesador_con_fma();
  switch (g_forzado) {
    case JuegoNucleos::kSimples: return false;
    case JuegoNucleos::kFma: return true;
    default: return kProcesador;
  }
}

bool fuerza_nucleos(JuegoNucleos juego) {
  // usa_nucleos_fma answers true for kFma without asking the processor, so an unsupported set must
  // be refused here, before g_forzado changes.
  if (juego == JuegoNucleos::kFma && !procesador_con_fma()) return false;
  g_forzado = juego;
  return true;
}

}  // namespace solver_bloques
