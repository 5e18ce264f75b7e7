// Untrusted files: byte mutations and truncations of valid files never crash a
// reader and give only documented results; every reader survives a failed
// allocation at each step with -2 and no leak (ASan).
#include <gtest/gtest.h>

#include <random>

#include "lectores_comun.h"

using namespace prueba;

namespace {

// Position i must suit the reader that lee_indice(i) picks. Each text has to be valid, because
// both tests expect a result of 0 from it when nothing is disturbed.
const char* kValidos[4] = {
    "-c 100\n-f F1 99 inactiva\nP1 1 2 s 0.5\nP2 * 3\n-f F2\nP1 4 5 off\n",
    "-sistema\ntipo utm\nhuso 30 S\n-keyvals\ncamara c.int\nsigma 1\n-uni gon\n-ccpp\nF1 1 2 3 0 0 0 XY\n"
    "-pp\nP1 1 2 3 xyz\n-gruposgi\nf F1 grupogps 1 gpsderiva 1 2 3 insderiva 0 0 0 situacion -00-\n",
    "-pp\nA 1 2 3 XY s 0.1 * 0.2\nB 1 2 3 xyz\n",
    "-uni gon\n-conjunto S gps 1 ins def grupogps = offset 1 2 3\nF1 0 1 2 3 0 0 0 offset 0 0 1 s 1 1 1 1 1 1\n",
};

int32_t lee_indice(int i, const std::u16string& ruta) {
  switch (i) {
    case 0: return Fotos(ruta).r;
    case 1: return Aproximados(ruta).r;
    case 2: return Apoyo(ruta).r;
    default: return GPS(ruta).r;
  }
}

}  // namespace

TEST(Robustez, MutatedFilesGiveDocumentedResults) {
  Carpeta d("mutado");
  Globales g;
  // The fixed seed repeats the same mutations on every run, so a failure can be reproduced.
  std::mt19937 rnd(2026);
  // Mostly characters with a meaning in the formats, plus bytes that form or break UTF-8. The
  // final zero of the literal is left out by sizeof - 1.
  const char kBytes[] = " \t\n\r-*#.0123456789eE+sXYZxyz\xC3\xA1\xFF";
  for (int lector = 0; lector < 4; ++lector) {
    std::string base = kValidos[lector];
    ASSERT_EQ(lee_indice(lector, u16(d.escribe("v.txt", base))), 0) << lector << g.texto();
    for (int iter = 0; iter < 300; ++iter) {
      std::string m = base;
      int cambios = 1 + rnd() % 4;
      for (int k = 0; k < cambios; ++k) {
        size_t p = rnd() % m.size();
        switch (rnd() % 3) {
          case 0: m[p] = kBytes[rnd() % (sizeof(kBytes) - 1)]; break;
          case 1: m.erase(p, 1 + rnd() % 5); break;
          default: m.insert(p, 1, kBytes[rnd() % (sizeof(kBytes) - 1)]); break;
        }
        // Keeps the size above zero, since the next edit takes a remainder by it.
        if (m.empty()) m = "x";
      }
      int32_t r = lee_indice(lector, u16(d.escribe("m.txt", m)));
      ASSERT_TRUE(r == 0 || r == kReadlibContenido) << lector << " [" << m << "] " << r;
    }
  }
}

TEST(Robustez, EveryAllocationOfEveryReaderMayFail) {
  Carpeta d("memoria");
  Globales g;
  for (int lector = 0; lector < 4; ++lector) {
    std::u16string ruta = u16(d.escribe("v.txt", kValidos[lector]));
    for (uint64_t k = 1;; ++k) {
      // Makes allocation k fail. The count is read before the call that switches this off.
      bvcrt_falla_asignacion(k, 0);
      int32_t r = lee_indice(lector, ruta);
      uint64_t hechas = bvcrt_cuenta_asignaciones();
      bvcrt_falla_asignacion(0, 0);
      // Fewer than k allocations means the failure never struck, so the reading was complete and
      // must succeed.
      if (hechas < k) {
        ASSERT_EQ(r, 0);
        break;
      }
      ASSERT_TRUE(r == 0 || r == kReadlibSinMemoria) << lector << " k=" << k << " r=" << r;
      // Stops the loop if the count never falls below k.
      ASSERT_LT(k, 10000u);
    }
  }
}
