// Structure stage of the block solver: fill levels by hand and against
// CHOLMOD's symbolic factor in the same (natural) order, the level-limited
// profile, and the symbolic fill of the navigation links.
#include "solver/niveles_relleno.h"

#include <gtest/gtest.h>

#include <cholmod.h>

#include <set>
#include <utility>
#include <vector>

#include "BVcrt.h"
#include "bloque_sintetico.h"

using namespace prueba_solver;

namespace {

// Four photographs, full envelope to the last: row 0 = (0,1) (0,2) (0,3),
// row 1 = (1,2) (1,3), row 2 = (2,3).
struct CasoNiveles {
  uint8_t cota;
  uint8_t inicial_12;   // level of (1, 2) before the propagation
  uint8_t nivel_12, nivel_23;
};

class PropagacionNiveles : public ::testing::TestWithParam<CasoNiveles> {};

TEST_P(PropagacionNiveles, CaminosMinimosHastaLaCota) {
  const CasoNiveles& c = GetParam();
  const uint32_t inicio[] = {0, 3, 5, 6, 6};
  std::vector<uint8_t> niveles = {1, 2, 0, c.inicial_12, 3, 0};
  propaga_niveles_relleno(niveles.data(), 4, inicio, c.cota);
  EXPECT_EQ(niveles[3], c.nivel_12);  // (1,2): from row 0, 1 + 2
  EXPECT_EQ(niveles[5], c.nivel_23);  // (2,3): from row 1, level(1,2) + 3
  EXPECT_EQ(niveles[2], 0);           // (0,3): nothing reaches it
}

INSTANTIATE_TEST_SUITE_P(
    Tabla, PropagacionNiveles,
    ::testing::Values(CasoNiveles{255, 0, 3, 6}, CasoNiveles{0, 0, 3, 6},  // 0 acts as 255
                      CasoNiveles{6, 0, 3, 6}, CasoNiveles{5, 0, 3, 0},    // 3 + 3 above the cap
                      CasoNiveles{2, 0, 0, 0},                              // 1 + 2 above the cap
                      CasoNiveles{255, 5, 3, 6},                            // a larger level is lowered
                      CasoNiveles{255, 2, 2, 5}));                          // a smaller one stays

// Level sums are formed in int: 200 + 100 must not wrap to 44 and pass.
TEST(PropagacionNiveles, SumaSinDesbordeDeOchoBits) {
  const uint32_t inicio[] = {0, 2, 3, 3};
  std::vector<uint8_t> niveles = {200, 100, 0};
  propaga_niveles_relleno(niveles.data(), 3, inicio, 255);
  EXPECT_EQ(niveles[2], 0);
  niveles = {200, 55, 0};
  propaga_niveles_relleno(niveles.data(), 3, inicio, 255);
  EXPECT_EQ(niveles[2], 255);
}

// With no cap the fill levels mark exactly the pattern of the Cholesky
// factor in the same order: CHOLMOD, natural ordering, simplicial.
TEST(PropagacionNiveles, PatronIgualQueFactorSimbolicoDeCholmod) {
  OpcionesBloque o;
  o.pasadas = 5;
  o.fotos_pasada = 12;
  o.orden_por_pasadas = false;
  for (bool por_pasadas : {false, true}) {
    o.orden_por_pasadas = por_pasadas;
    const BloqueSintetico b = genera_bloque(o);
    std::vector<uint8_t> niveles = b.niveles;
    propaga_niveles_relleno(niveles.data(), b.n, b.inicio_niveles.data(), 255);

    cholmod_common cc;
    cholmod_start(&cc);
    cc.print = 0;
    cc.nmethods = 1;
    cc.method[0].ordering = CHOLMOD_NATURAL;
    cc.postorder = 0;
    cc.supernodal = CHOLMOD_SIMPLICIAL;
    // One node per photograph, diagonally dominant values so that no entry
    // cancels; upper triangle (stype 1).
    cholmod_triplet* T = cholmod_allocate_triplet(b.n, b.n, b.n + b.parejas.size(), 1, CHOLMOD_REAL, &cc);
    auto* fi = static_cast<int*>(T->i);
    auto* co = static_cast<int*>(T->j);
    auto* va = static_cast<double*>(T->x);
    for (uint32_t i = 0; i < b.n; ++i) {
      fi[T->nnz] = int(i), co[T->nnz] = int(i), va[T->nnz] = 100.0;
      ++T->nnz;
    }
    for (const Pareja& p : b.parejas) {
      fi[T->nnz] = int(p.i), co[T->nnz] = int(p.j), va[T->nnz] = -1.0;
      ++T->nnz;
    }
    cholmod_sparse* A = cholmod_triplet_to_sparse(T, 0, &cc);
    cholmod_factor* L = cholmod_analyze(A, &cc);
    ASSERT_TRUE(L);
    ASSERT_TRUE(cholmod_factorize(A, L, &cc));
    ASSERT_EQ(L->is_super, 0);
    std::set<std::pair<uint32_t, uint32_t>> patron_cholmod, patron_niveles;
    const auto* Lp = static_cast<const int*>(L->p);
    const auto* Li = static_cast<const int*>(L->i);
    const auto* Ln = static_cast<const int*>(L->nz);
    for (uint32_t c = 0; c < b.n; ++c)
      for (int t = Lp[c]; t < Lp[c] + Ln[c]; ++t)
        if (uint32_t(Li[t]) != c) patron_cholmod.insert({c, uint32_t(Li[t])});
    for (uint32_t i = 0; i < b.n; ++i)
      for (uint32_t q = 0; q < b.inicio_niveles[i + 1] - b.inicio_niveles[i]; ++q)
        if (niveles[b.inicio_niveles[i] + q]) patron_niveles.insert({i, i + 1 + q});
    EXPECT_EQ(patron_niveles, patron_cholmod) << (por_pasadas ? "strip order" : "across order");
    cholmod_free_factor(&L, &cc);
    cholmod_free_sparse(&A, &cc);
    cholmod_free_triplet(&T, &cc);
    cholmod_finish(&cc);
  }
}

TEST(PerfilNiveles, EntradasDeNivelNoNuloYFalloDeAsignacion) {
  const uint32_t inicio[] = {0, 3, 5, 6, 6};
  const uint8_t niveles[] = {1, 0, 4, 0, 3, 0};
  EXPECT_EQ(banda_completa(niveles, 4, inicio), 0u);
  const uint8_t llenos[] = {1, 1, 4, 2, 3, 9};
  EXPECT_EQ(banda_completa(llenos, 4, inicio), 1u);
  uint32_t *f = nullptr, *c = nullptr;
  ASSERT_EQ(construye_perfil_niveles(niveles, 4, inicio, &f, &c), kSolverBien);
  EXPECT_EQ(std::vector<uint32_t>(f, f + 5), (std::vector<uint32_t>{0, 2, 3, 3, 3}));
  EXPECT_EQ(std::vector<uint32_t>(c, c + 3), (std::vector<uint32_t>{1, 3, 3}));
  libera_perfil_niveles(f, c);
  for (uint64_t k = 1; k <= 2; ++k) {
    bvcrt_falla_asignacion(k, 0);
    EXPECT_EQ(construye_perfil_niveles(niveles, 4, inicio, &f, &c), kSolverSinMemoria) << k;
    bvcrt_falla_asignacion(0, 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(c, nullptr);
  }
  libera_perfil_niveles(nullptr, nullptr);
}

// Photograph 0 links the last group (c = 1), 1 and 2 the last two (c = 2),
// 3 the last three. Entries (0,2), (1,3), (2,3).
TEST(MarcasNavegacion, RellenoSimbolicoAlineadoAlFinal) {
  const uint32_t inicio_fila[] = {0, 1, 2, 3, 3};
  const uint32_t columnas[] = {2, 3, 3};
  const uint32_t enlaces[] = {0, 1, 3, 5, 8};
  std::vector<uint8_t> marcas = {1, /*1:*/ 1, 0, /*2:*/ 0, 0, /*3:*/ 0, 0, 0};
  marca_conexiones_fotogramas(columnas, 4, inicio_fila, enlaces, marcas.data());
  // 0 -> 2: its group (the last) is link 1 of photograph 2.
  // 1 -> 3: links 0 (group G-2) of 1 -> link 1 of 3.
  // 2 -> 3: link 1 of 2 (set by 0) -> link 2 of 3.
  EXPECT_EQ(marcas, (std::vector<uint8_t>{1, 1, 0, 0, 1, 0, 1, 1}));
}

}  // namespace
