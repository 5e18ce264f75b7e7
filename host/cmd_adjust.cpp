// `belvane adjust`: the bundle block adjustment of a block. Not wired to the
// block adjustment library yet: it says so and ends with kSalidaNoDisponible.
// The job runner and helpers are in host_common.h.
#include "host_comandos.h"

namespace host {
namespace {

int ejecuta_adjust(const Contexto& ctx, int, char**) {
  std::fprintf(ctx.errores, "belvane adjust: the block adjustment is not available in this build yet\n");
  return kSalidaNoDisponible;
}

}  // namespace

const Comando kComandoAdjust = {
    "adjust",
    "bundle block adjustment of a block of aerial photographs",
    "usage: belvane [--lang es|en|it] adjust PROJECT [options]\n"
    "\n"
    "Runs the bundle block adjustment of the block that PROJECT describes:\n"
    "photographs, camera, approximate values, control and GPS/INS files.\n"
    "Progress texts go to standard error, the final message to standard output.\n"
    "Ctrl-C aborts the adjustment at its next check (a second Ctrl-C ends at once).\n"
    "\n"
    "Not available in this build yet.\n",
    ejecuta_adjust,
};

}  // namespace host
