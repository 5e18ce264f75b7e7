// `belvane orient`: pairwise orientations (photo pairs, models, joins). Not
// wired to the pairwise-orientation library yet: it says so and ends with
// kSalidaNoDisponible. The job runner and helpers are in host_common.h.
#include "host_comandos.h"

namespace host {
namespace {

int ejecuta_orient(const Contexto& ctx, int, char**) {
  std::fprintf(ctx.errores, "belvane orient: the pairwise orientations are not available in this build yet\n");
  return kSalidaNoDisponible;
}

}  // namespace

const Comando kComandoOrient = {
    "orient",
    "pairwise orientations: photo pairs, models and their joins",
    "usage: belvane [--lang es|en|it] orient [options]\n"
    "\n"
    "Relative orientation of photo pairs, adding photographs to models,\n"
    "joining models and the adjustment of a model.\n"
    "\n"
    "Not available in this build yet.\n",
    ejecuta_orient,
};

}  // namespace host
