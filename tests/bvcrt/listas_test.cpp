// Allocation lists and the allocation door of BVcrt: random sequences of
// register / reallocate-through-cell / remove / mark / release checked
// against a model (ASan proves no leak and no double free), and the k-th
// allocation failure hook in its transient and persistent modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "BVcrt.h"

namespace {

// Resets the failure hook whatever a test did.
struct SinInyeccion : ::testing::Test {
  void TearDown() override { bvcrt_falla_asignacion(0, 0); }
};

using Door = SinInyeccion;
using Lists = SinInyeccion;

TEST_F(Door, TransientFailsOnlyTheKth) {
  bvcrt_falla_asignacion(3, 0);
  std::vector<void*> b;
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    void* p = bv_malloc(16);
    EXPECT_EQ(p == nullptr, i == 3);
    b.push_back(p);
  }
  EXPECT_EQ(bvcrt_cuenta_asignaciones(), 6u);
  for (void* p : b) bv_free(p);
}

TEST_F(Door, PersistentFailsFromTheKthOn) {
  bvcrt_falla_asignacion(2, 1);
  void* a = bv_malloc(8);
  void* c = bv_calloc(2, 8);
  void* r = bv_realloc(a, 64);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(r, nullptr);  // old block kept: a is still ours
  static_cast<char*>(a)[7] = 1;
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(bvcrt_cuenta_asignaciones(), 0u);
  r = bv_realloc(a, 64);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(static_cast<char*>(r)[7], 1);
  bv_free(r);
}

TEST_F(Door, CallocOverflowAndZeroSizes) {
  EXPECT_EQ(bv_calloc(SIZE_MAX / 2, 3), nullptr);
  void* z = bv_calloc(0, 8);
  void* m = bv_malloc(0);
  EXPECT_NE(z, nullptr);
  EXPECT_NE(m, nullptr);
  bv_free(z);
  bv_free(m);
  bv_free(nullptr);
}

// The model: an ordered list of registrations, direct (block) or indirect (cell).
struct Modelo {
  struct R {
    bool indirecto;
    void* bloque;
    int celda;  // index into the cell pool
  };
  std::vector<R> regs;
};

TEST_F(Lists, RandomSequencesAgainstModel) {
  std::mt19937 rng(20261227);
  for (int ronda = 0; ronda < 40; ++ronda) {
    SCOPED_TRACE(ronda);
    const ListaPunteros l = get_new_plist();
    ASSERT_NE(l, kListaNinguna);
    constexpr int kCeldas = 24;
    void* celdas[kCeldas] = {};
    std::vector<bool> celda_usada(kCeldas, false);
    Modelo m;
    for (int paso = 0; paso < 300; ++paso) {
      const int op = static_cast<int>(rng() % 7);
      if (op <= 1) {  // direct block
        void* b = bv_malloc(1 + rng() % 64);
        ASSERT_EQ(addto_delete(l, b), 0);
        m.regs.push_back({false, b, -1});
      } else if (op == 2) {  // a cell, holding a block or a mark
        int c = static_cast<int>(rng() % kCeldas);
        if (celda_usada[c]) continue;
        celdas[c] = (rng() % 3 == 0) ? nullptr : bv_malloc(8);
        ASSERT_EQ(addto_delete_ind(l, &celdas[c]), 0);
        celda_usada[c] = true;
        m.regs.push_back({true, nullptr, c});
      } else if (op == 3) {  // reallocate through a registered cell
        int c = static_cast<int>(rng() % kCeldas);
        if (!celda_usada[c]) continue;
        void* n = bv_realloc(celdas[c], 16 + rng() % 256);
        ASSERT_NE(n, nullptr);
        celdas[c] = n;
      } else if (op == 4 && !m.regs.empty()) {  // take back a registration
        const size_t i = rng() % m.regs.size();
        Modelo::R r = m.regs[i];
        if (r.indirecto) {
          remove_from_delete(l, &celdas[r.celda]);
          bv_free(celdas[r.celda]);
          celdas[r.celda] = nullptr;
          celda_usada[r.celda] = false;
        } else {
          void* cel = r.bloque;
          remove_from_delete(l, &cel);  // a direct registration matched by the cell's content
          bv_free(r.bloque);
        }
        m.regs.erase(m.regs.begin() + static_cast<long>(i));
      } else if (op == 5 && !m.regs.empty()) {  // release down to a registered cell
        std::vector<size_t> marcas;
        for (size_t i = 0; i < m.regs.size(); ++i)
          if (m.regs[i].indirecto) marcas.push_back(i);
        if (marcas.empty()) continue;
        const size_t i = marcas[rng() % marcas.size()];
        free_down_to(l, &celdas[m.regs[i].celda]);
        for (size_t j = i; j < m.regs.size(); ++j)
          if (m.regs[j].indirecto) {
            EXPECT_EQ(celdas[m.regs[j].celda], nullptr);
            celda_usada[m.regs[j].celda] = false;
          }
        m.regs.resize(i);
      } else if (op == 6) {  // a mark that is not registered: no-op
        void* suelta = nullptr;
        free_down_to(l, &suelta);
      }
      ASSERT_EQ(plist_count(l), m.regs.size());
    }
    free_plist(l);
    EXPECT_EQ(plist_count(l), 0u);
  }
}

TEST_F(Lists, ReleaseInReverseOrderOfRegistration) {
  // A cell inside a block registered before it: reverse order reads the cell
  // before its block is freed (ASan would report the use after free otherwise).
  const ListaPunteros l = get_new_plist();
  void** contenedor = static_cast<void**>(bv_malloc(sizeof(void*)));
  ASSERT_EQ(addto_delete(l, contenedor), 0);
  *contenedor = bv_malloc(32);
  ASSERT_EQ(addto_delete_ind(l, contenedor), 0);
  free_plist(l);
}

TEST_F(Lists, NullBlockAndUnknownList) {
  const ListaPunteros l = get_new_plist();
  EXPECT_EQ(addto_delete(l, nullptr), 0);
  EXPECT_EQ(plist_count(l), 0u);
  free_plist(l);
  void* b = bv_malloc(4);
  EXPECT_EQ(addto_delete(l, b), -10);  // freed list: block left alone
  EXPECT_EQ(addto_delete(kListaNinguna, b), -10);
  bv_free(b);
  free_plist(kListaNinguna);
}

TEST_F(Lists, MovingABlockToAnotherList) {
  const ListaPunteros a = get_new_plist(), b = get_new_plist();
  void* p = bv_malloc(10);
  ASSERT_EQ(addto_delete(a, p), 0);
  void* cel = p;
  remove_from_delete(a, &cel);
  ASSERT_EQ(addto_delete(b, p), 0);
  EXPECT_EQ(plist_count(a), 0u);
  free_plist(a);
  EXPECT_EQ(plist_count(b), 1u);
  free_plist(b);
}

// Several host threads with a list each, making and ending lists meanwhile:
// the table's mutex keeps every registration (ASan/UBSan see no race damage).
TEST_F(Lists, SeveralThreadsWithTheirOwnLists) {
  std::vector<std::thread> hilos;
  std::vector<uint32_t> cuentas(4, 0);
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([h, &cuentas] {
      for (int vuelta = 0; vuelta < 20; ++vuelta) {
        const ListaPunteros l = get_new_plist();
        if (l == kListaNinguna) return;
        for (int i = 0; i < 50; ++i) addto_delete(l, bv_malloc(16));
        cuentas[static_cast<size_t>(h)] += plist_count(l);
        free_plist(l);
      }
    });
  }
  for (auto& t : hilos) t.join();
  for (uint32_t c : cuentas) EXPECT_EQ(c, 20u * 50u);
}

// Every allocation of a registration sequence failed in turn: each failing
// register returns -2 having freed its block, and nothing leaks.
TEST_F(Lists, EachAllocationFailedInTurn) {
  for (int persistente = 0; persistente <= 1; ++persistente) {
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE(testing::Message() << "k=" << k << " persistent=" << persistente);
      bvcrt_falla_asignacion(k, persistente);
      bool fallo = false;
      const ListaPunteros l = get_new_plist();
      void* cel = nullptr;
      if (l == kListaNinguna) {
        fallo = true;
      } else {
        for (int i = 0; i < 20 && !fallo; ++i) {
          void* b = bv_malloc(8);
          if (b == nullptr) {
            fallo = true;
            break;
          }
          int r;
          if (i == 7) {
            cel = b;
            r = addto_delete_ind(l, &cel);
            if (r == -2) {
              EXPECT_EQ(cel, nullptr);
            }
          } else {
            r = addto_delete(l, b);
          }
          ASSERT_TRUE(r == 0 || r == -2);
          fallo = r == -2;
        }
        free_plist(l);
      }
      const uint64_t n = bvcrt_cuenta_asignaciones();
      bvcrt_falla_asignacion(0, 0);
      if (!fallo) {
        EXPECT_LT(n, k);  // the whole sequence ran without reaching the k-th
        break;
      }
    }
  }
}

}  // namespace
