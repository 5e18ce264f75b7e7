// Coordinate-system preparation for the run (sistemas.h).
#include "sistemas.h"

#if __has_include("BVsistemas.h")
#include "BVsistemas.h"
#define BLOCKADJ_CON_SISTEMAS 1
#endif

namespace blockadj {

void prepara_sistema(Sistema* s) {
#ifdef BLOCKADJ_CON_SISTEMAS
  setup_Sistema(s);
#else
  (void)s;
#endif
}

}  // namespace blockadj
