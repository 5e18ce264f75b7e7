// The LAPACK that BVmatrices calls at run time is the project's deliberate
// choice, Debian's serial OpenBLAS, whatever the system's libblas.so.3 and
// liblapack.so.3 alternatives point at (cmake/Belvane.cmake).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "BVmatrices.h"

namespace {

TEST(BibliotecaLapack, LaQueSeLlamaEsOpenBlasSerie) {
  double m[4] = {4.0, 1.0, 0.0, 3.0};
  ASSERT_EQ(BVinvsim_dbl(m, 2), 0);  // the library is loaded and used

  // What BVmatrices binds dpotrf_ to: the first definition in the process.
  void* dpotrf = dlsym(RTLD_DEFAULT, "dpotrf_");
  ASSERT_NE(dpotrf, nullptr);
  Dl_info info{};
  ASSERT_NE(dladdr(dpotrf, &info), 0);
  EXPECT_NE(std::string(info.dli_fname).find("openblas-serial"), std::string::npos) << info.dli_fname;

  // OpenBLAS's own word on its threading: 0 = sequential build.
  using Paralelo = int (*)();
  const auto paralelo = reinterpret_cast<Paralelo>(dlsym(RTLD_DEFAULT, "openblas_get_parallel"));
  ASSERT_NE(paralelo, nullptr) << "the LAPACK in use is not OpenBLAS";
  EXPECT_EQ(paralelo(), 0);
}

}  // namespace
