// Structure of the solver for a run (estructura_solver.h).
#include "conjunto/estructura_solver.h"

#include <algorithm>

#include "BVcrt.h"

namespace blockadj {
namespace {

// The start of the plateau of S that ends at index i (the smallest j <= i with
// S[j] = S[i]).
uint32_t inicio_meseta(const uint32_t* S, uint32_t i) {
  while (i > 0 && S[i - 1] == S[i]) --i;
  return i;
}

}  // namespace

uint32_t umbral_de_tabla(const uint32_t* S, uint32_t M, uint32_t n, uint32_t E) {
  // For E = 1000 and n = 100 this is 10 * 0.667 + 0.5 = 7.17, so q = 7, the upper bound of the
  // choice unless the floor of 6 is higher.
  float qf = static_cast<float>(E) / static_cast<float>(n) * 0.667f + 0.5f;
  uint32_t q = static_cast<uint32_t>(qf);
  if (S[0] <= n || n < 3) return std::max(q, 6u);
  // For n = 100, L = 94. S never increases, so a becomes the first index with at most 94 pairs, or
  // M.
  uint32_t L = n - n / 16;
  uint32_t a = 1;
  while (a < M && S[a] > L) ++a;
  uint32_t b = inicio_meseta(S, a - 1);
  uint32_t d = a;
  if (a < M) {
    d = a + 1;
    while (d < M && !(S[d] < S[a])) ++d;
  }
  uint32_t e = d;
  // When d already falls below half of n, the window moves one plateau towards smaller
  // multiplicities.
  if (S[d] < n / 2) {
    uint32_t antiguo_b = b, antiguo_d = d;
    d = a;
    a = b;
    // The plateau before the old b; none when the old b already is the first.
    b = antiguo_b == 0 ? 0 : inicio_meseta(S, antiguo_b - 1);
    e = antiguo_d;
  } else if (e != M) {
    e = d + 1;
    while (e < M && !(S[e] < S[d])) ++e;
  }
  // b <= a <= d <= e and S does not increase, so these unsigned drops cannot wrap.
  uint32_t D1 = S[b] - S[a], D2 = S[a] - S[d], D3 = S[d] - S[e];
  uint32_t eleccion;
  if (D3 > D1 && D3 > D2)
    eleccion = D3 > 2 * (D1 + D2) ? e : d;
  else
    eleccion = D2 > D1 ? d : a;
  return std::max(std::min(eleccion, q), 6u);
}

uint32_t umbral_multiplicidad(const TablaCuentas& cuentas, const uint32_t* centroEnPosicion,
                              const uint32_t* posicionCentro, uint32_t n, uint32_t E) {
  auto recorre = [&](auto&& f) {
    for (uint32_t p = 0; p < n; ++p) {
      uint32_t nodo = centroEnPosicion[p];
      for (;;) {
        const NodoCuentas& nc = cuentas.nodos[nodo];
        // Only partners later in the final order count, so a pair recorded from both sides is
        // taken once.
        for (const ParCuenta& par : nc.pares)
          if (par.clave >= 0 && posicionCentro[par.clave] > p) f(par.cuenta);
        if (nc.enlace == 0) break;
        // enlace is an offset from the current node; 0 ends the chain.
        nodo += nc.enlace;
      }
    }
  };
  uint32_t M = 1;
  recorre([&](uint32_t c) { M = std::max(M, c); });
  uint32_t* S = static_cast<uint32_t*>(bv_calloc(size_t{M} + 1, sizeof(uint32_t)));
  if (S == nullptr) return 0;
  recorre([&](uint32_t c) {
    if (c > 0) ++S[c - 1];
  });
  S[M] = 0;
  // Turns exact counts into "at least" counts: pairs sharing 1, 1 and 3 points give 2, 0, 1, 0 and
  // then 3, 1, 1, 0.
  for (uint32_t i = M; i-- > 0;) S[i] += S[i + 1];
  uint32_t T = umbral_de_tabla(S, M, n, E);
  bv_free(S);
  return T;
}

uint8_t nivel_inicial(uint32_t c, uint32_t T) {
  if (c == 0) return 0;
  // T = 18 gives T8 = 16, Th = 8 and T3 = 6: 16 points or more are level 1, 8 to 15 level 2, 6 or
  // 7 level 3, fewer level 4.
  uint32_t T8 = 8 * T / 9, Th = T <= 12 ? T / 2 : 9 * T / 19, T3 = (T + 1) / 3;
  if (c >= Th) return c >= T8 ? 1 : 2;
  return c >= T3 ? 3 : 4;
}

TopesNiveles topes_efectivos(const OpcionesNiveles& o, bool con_navegacion) {
  uint32_t e = o.niveles[0], f = o.niveles[3], i = o.niveles[6];
  if (e == 0xFF) e = con_navegacion ? 24 : 60;
  if (f == 0xFF) f = con_navegacion ? 24 : 72;
  // Must follow the 0xFF test; otherwise "no limit" would be replaced by the default.
  if (e == 0) e = 255;
  if (f < e) f = e;
  if (i == 0xFF || i < f) i = f;
  return {static_cast<uint8_t>(e), static_cast<uint8_t>(f), static_cast<uint8_t>(i)};
}

void devuelve_topes(const TopesNiveles& t, OpcionesNiveles* o) {
  auto byte = [](uint8_t v) { return v == 255 ? uint8_t{0} : v; };
  o->niveles[0] = byte(t.estructura);
  o->niveles[3] = byte(t.factorizacion);
  o->niveles[6] = byte(t.inversa);
}

}  // namespace blockadj
