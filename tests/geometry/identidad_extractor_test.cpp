// The kernel recognises its own omega-phi-kappa extractor when a caller in
// another shared library or in a non-PIE program passes it. Built as a
// non-PIE executable; the other caller is llamante_externo.cpp.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "BV2D3D.h"

extern "C" uint32_t codigo_desde_otra_biblioteca(const double R[9], double a[3]);
extern "C" ExtractorAngulos extractor_visto_desde_otra_biblioteca(void);

namespace {

double* envoltorio(double a[3], const double R[9]) { return Gmatriz_ωφκ_seg(a, R); }

// R = Rz(2.5) Ry(90 degrees) with R0 = R3 = 0 exactly: the extractor gives
// kappa = 2.5, so the kernel's own rule takes off a half turn (code 2),
// while the rule for other extractors looks at R0 = 0 and takes off none.
// The two rules answer differently only here, which tells them apart.
const double kR[9] = {0, -0.59847214410395655, -0.80114361554693370, 0, -0.80114361554693370,
                      0.59847214410395655, -1, 0, 0};

TEST(IdentidadExtractor, ThisProgramIsNotPositionIndependent) {
  // A non-PIE program is ET_EXEC; a PIE one is ET_DYN.
  FILE* f = std::fopen("/proc/self/exe", "rb");
  ASSERT_NE(nullptr, f);
  Elf64_Ehdr h;
  ASSERT_EQ(1u, std::fread(&h, sizeof h, 1, f));
  std::fclose(f);
  EXPECT_EQ(ET_EXEC, h.e_type);
}

TEST(IdentidadExtractor, RecognisedFromEveryCaller) {
  double a[3];
  uint32_t code = 99;
  Getoffset_matriz(a, kR, Gmatriz_ωφκ_seg, &code);
  EXPECT_EQ(2u, code) << "from this non-PIE program";
  EXPECT_EQ(2u, codigo_desde_otra_biblioteca(kR, a)) << "from another shared library";
  EXPECT_EQ(extractor_visto_desde_otra_biblioteca(), &Gmatriz_ωφκ_seg);
  Getoffset_matriz(a, kR, envoltorio, &code);
  EXPECT_EQ(0u, code) << "a different extractor takes the other rule";
}

}  // namespace
