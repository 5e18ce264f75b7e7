// A test-only shared library that passes the kernel's omega-phi-kappa
// extractor to Getoffset_matriz from outside the kernel, as the engine's
// reports do.
#include "BV2D3D.h"

BV_EXPORT uint32_t codigo_desde_otra_biblioteca(const double R[9], double a[3]) {
  uint32_t code = 99;
  Getoffset_matriz(a, R, Gmatriz_ωφκ_seg, &code);
  return code;
}

BV_EXPORT ExtractorAngulos extractor_visto_desde_otra_biblioteca(void) { return Gmatriz_ωφκ_seg; }
