// The allocation door of the system (bv_malloc and kin) and its failure hook,
// which lets tests fail the k-th allocation and so reach every out-of-memory
// exit. Called by every library of the tree and by BVcrt's own bookkeeping.
#include <atomic>
#include <cstdlib>

#include "bvcrt_memoria.h"

namespace {

std::atomic<uint64_t> g_cuenta{0};      // allocations since the hook was last set
std::atomic<uint64_t> g_falla_en{0};    // 0 = no injection
std::atomic<int> g_persistente{0};

// True when this allocation must fail; counts it either way.
bool toca_fallar() {
  const uint64_t n = g_cuenta.fetch_add(1, std::memory_order_relaxed) + 1;
  const uint64_t k = g_falla_en.load(std::memory_order_relaxed);
  if (k == 0) return false;
  const bool falla = g_persistente.load(std::memory_order_relaxed) ? n >= k : n == k;
  if (falla) bvcrt_fallo_inyectado();
  return falla;
}

}  // namespace

BV_EXPORT __attribute__((noinline)) void bvcrt_fallo_inyectado(void) {
  // Kept as a real call for a debugger breakpoint; the asm stops the compiler
  // from removing it as empty.
  asm volatile("");
}

BV_EXPORT void bvcrt_falla_asignacion(uint64_t k, int persistente) {
  g_falla_en.store(0, std::memory_order_relaxed);
  g_cuenta.store(0, std::memory_order_relaxed);
  g_persistente.store(persistente != 0, std::memory_order_relaxed);
  g_falla_en.store(k, std::memory_order_relaxed);
}

BV_EXPORT uint64_t bvcrt_cuenta_asignaciones(void) { return g_cuenta.load(std::memory_order_relaxed); }

BV_EXPORT void* bv_malloc(size_t size) {
  if (toca_fallar()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

BV_EXPORT void* bv_calloc(size_t n, size_t size) {
  const bool falla = toca_fallar();
  size_t total = 0;
  if (__builtin_mul_overflow(n, size, &total)) return nullptr;
  if (falla) return nullptr;
  return total == 0 ? std::calloc(1, 1) : std::calloc(n, size);
}

BV_EXPORT void* bv_realloc(void* block, size_t size) {
  if (toca_fallar()) return nullptr;
  return std::realloc(block, size == 0 ? 1 : size);
}

BV_EXPORT void bv_free(void* block) { std::free(block); }

BV_EXPORT int bv_puerta_abierta(void) { return toca_fallar() ? 0 : 1; }
