// Highest residuals and remaining elements (resultados.h).
#include "resultados.h"

#include <algorithm>
#include <cmath>

#include "BVcrt.h"
#include "lectura.h"

namespace ptransform {
namespace {

// Elements of the file to transform that go to the ".ajs" file: neither paired
// nor left out as a repeat of a paired name. Their indices, in file order.
uint32_t* restantes(const ListaDinamica& pares, uint32_t comunes, uint32_t q, const uint8_t* repetido, uint32_t& m) {
  // Works on one flag byte per element: all start as wanted, the repeats and the paired ones are
  // cleared, and the count of what is left sizes the returned list exactly. The caller frees that
  // list; the flags are freed here on both outcomes of the second allocation.
  uint8_t* lleva = static_cast<uint8_t*>(bv_malloc(q));
  if (!lleva) return nullptr;
  // A null repetido means that no element is a repeat.
  for (uint32_t i = 0; i < q; ++i) lleva[i] = repetido && repetido[i] ? 0 : 1;
  // Even slots of the pair list hold the index in the file to transform, odd slots the index in
  // the reference list. comunes has to count the excluded pairs too, or their elements would be
  // appended to a reference list that already has them.
  for (uint32_t k = 0; k < comunes; ++k) lleva[pares.datos[2 * k]] = 0;
  m = 0;
  for (uint32_t i = 0; i < q; ++i) m += lleva[i];
  // Asking for at least one entry keeps m = 0 apart from a failure: null then means only that
  // memory ran out.
  uint32_t* lista = static_cast<uint32_t*>(bv_malloc(size_t(m ? m : 1) * sizeof(uint32_t)));
  if (lista) {
    uint32_t j = 0;
    for (uint32_t i = 0; i < q; ++i)
      if (lleva[i]) lista[j++] = i;
  }
  bv_free(lleva);
  return lista;
}

// Room for one more record in a reader's list (created registered with the
// call's list when it has no block yet).
template <class Lista, class Registro>
bool hueco(Contexto& c, Lista& l, uint32_t m) {
  // Sizing the first block for m records lets a caller that appends m of them fill it without
  // growing: m = 7 gives 7 places, m = 2 gives 4. The address of l.datos is registered, not the
  // block, because crece may later replace the block through that same pointer.
  if (!l.datos) {
    const uint32_t cap = m > 4 ? m : 4;
    l.datos = static_cast<Registro*>(bv_malloc(size_t(cap) * sizeof(Registro)));
    l.n = 0;
    l.capacidad = l.datos ? cap : 0;
    if (!l.datos || !registra_celda(c, reinterpret_cast<void**>(&l.datos))) {
      l.capacidad = 0;
      return false;
    }
  }
  // Only makes room; the caller writes at datos[n] and advances n itself.
  return l.n < l.capacidad || crece(reinterpret_cast<void**>(&l.datos), l.capacidad, sizeof(Registro));
}

}  // namespace

uint32_t longitud_mayores(uint32_t n, float p) {
  // Besides keeping short lists whole, this return protects the unsigned n - 2 below, which would
  // wrap for n = 0 or 1.
  if (n <= 12) return n;
  // For n = 100, p = 0.25 gives k = 25, while p = 0.05 gives 5, raised to 10. For n = 13, p = 0.9
  // gives 12, which is at least 11, so all 13 are kept.
  const int64_t k64 = static_cast<int64_t>(double(n) * double(p) + 0.5);
  const auto k = static_cast<uint32_t>(k64);
  if (k >= n - 2) return n;
  return k > 10 ? k : 10;
}

void inserta_mayor(float* kept, uint32_t* indices, uint32_t K, float w, uint32_t i) {
  // K is tested first because K - 1 would wrap at 0. The negated >= also turns away a NaN, which w
  // < kept[K - 1] would let through.
  if (K == 0 || !(w >= kept[K - 1])) return;
  uint32_t lo = 0, hi = K;
  // With kept = {9, 5, 5, 2} and w = 5, mid = 1 moves hi to 1, then mid = 0 moves lo to 1. The
  // value goes in at place 1, ahead of its equals, and the 2 drops off the end.
  while (lo < hi) {
    const uint32_t mid = (lo + hi - 1) / 2;
    if (w >= kept[mid]) hi = mid;
    else lo = mid + 1;
  }
  // Runs from the end down so that each place is copied before it is overwritten.
  for (uint32_t j = K - 1; j > lo; --j) {
    kept[j] = kept[j - 1];
    indices[j] = indices[j - 1];
  }
  kept[lo] = w;
  indices[lo] = i;
}

bool mayores(const float* w, uint32_t n, uint32_t K, float* kept, uint32_t* indices) {
  // Sorts indices rather than values, so w stays untouched. For w = {3, NaN, 7, 7} and K = 3 the
  // result is kept = {7, 7, 3} with indices = {3, 2, 0}.
  uint32_t* orden = static_cast<uint32_t*>(bv_malloc(size_t(n ? n : 1) * sizeof(uint32_t)));
  if (!orden) return false;
  uint32_t m = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (w[i] >= 0) orden[m++] = i;  // a NaN, or a value below the initial zeros, never enters
  // The index decides ties, since partial_sort does not keep the order of equal elements. The
  // comparison is a valid strict ordering only because the NaNs were filtered out above.
  auto antes = [&](uint32_t a, uint32_t b) { return w[a] > w[b] || (w[a] == w[b] && a > b); };
  // Fewer than K values may have passed the filter; without the minimum, orden + k could go beyond
  // orden + m.
  const uint32_t k = std::min(K, m);
  std::partial_sort(orden, orden + k, orden + m, antes);
  for (uint32_t j = 0; j < K; ++j) {
    kept[j] = j < k ? w[orden[j]] : 0.0f;
    indices[j] = j < k ? orden[j] : 0;
  }
  bv_free(orden);
  return true;
}

int transforma_centros_restantes(Contexto& c, ListaCentros& ref, const RegistroCentro* trf, uint32_t q,
                                 const ListaDinamica& pares, uint32_t comunes, const Transformacion& T) {
  uint32_t m = 0;
  uint32_t* lista = restantes(pares, comunes, q, c.repetido_centros, m);
  if (!lista) return -2;
  int r = 0;
  const double* R = T.R;
  for (uint32_t j = 0; j < m && r == 0; ++j) {
    // Called before each append, as ref may already be full of records from the reader. A failure
    // ends the loop but still reaches the bv_free below; records appended so far stay in ref.
    if (!hueco<ListaCentros, RegistroCentro>(c, ref, m)) {
      r = -2;
      break;
    }
    // A full copy: the name and the other fields go along unchanged, and the source list is not
    // modified.
    RegistroCentro x = trf[lista[j]];
    const double d[3] = {x.X - T.cg2[0], x.Y - T.cg2[1], x.Z - T.cg2[2]};
    x.X = T.l * (R[0] * d[0] + R[1] * d[1] + R[2] * d[2]) + T.cg1[0];
    x.Y = T.l * (R[3] * d[0] + R[4] * d[1] + R[5] * d[2]) + T.cg1[1];
    x.Z = T.l * (R[6] * d[0] + R[7] * d[1] + R[8] * d[2]) + T.cg1[2];
    // Element (a, b) is row a of the centre's matrix times row b of R, which is the product with R
    // transposed. It needs its own array because x.R is still being read while the product forms.
    // The scale stays out, so the result remains a rotation if both factors are.
    double M[9];
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        M[3 * a + b] = x.R[3 * a] * R[3 * b] + x.R[3 * a + 1] * R[3 * b + 1] + x.R[3 * a + 2] * R[3 * b + 2];
    for (int k = 0; k < 9; ++k) x.R[k] = M[k];
    ref.datos[ref.n++] = x;
  }
  bv_free(lista);
  return r;
}

int transforma_puntos_restantes(Contexto& c, ListaPuntos& ref, const RegistroPunto* trf, uint32_t q,
                                const ListaDinamica& pares, uint32_t comunes, const Transformacion& T) {
  uint32_t m = 0;
  uint32_t* lista = restantes(pares, comunes, q, c.repetido_puntos, m);
  if (!lista) return -2;
  // Scale and rotation are multiplied once for all points. A point has no rotation to turn, so R
  // is not needed on its own here.
  double lR[9];
  for (int k = 0; k < 9; ++k) lR[k] = T.l * T.R[k];
  int r = 0;
  for (uint32_t j = 0; j < m && r == 0; ++j) {
    if (!hueco<ListaPuntos, RegistroPunto>(c, ref, m)) {
      r = -2;
      break;
    }
    RegistroPunto x = trf[lista[j]];
    const double d[3] = {x.X - T.cg2[0], x.Y - T.cg2[1], x.Z - T.cg2[2]};
    x.X = lR[0] * d[0] + lR[1] * d[1] + lR[2] * d[2] + T.cg1[0];
    x.Y = lR[3] * d[0] + lR[4] * d[1] + lR[5] * d[2] + T.cg1[1];
    x.Z = lR[6] * d[0] + lR[7] * d[1] + lR[8] * d[2] + T.cg1[2];
    ref.datos[ref.n++] = x;
  }
  bv_free(lista);
  return r;
}

int prepara_resultados(Contexto& c) {
  const Emparejado& e = c.e;
  c.mayores = static_cast<float*>(reserva(c, size_t(c.K ? c.K : 1) * sizeof(float)));
  c.indices_mayores = static_cast<uint32_t*>(reserva(c, size_t(c.K ? c.K : 1) * sizeof(uint32_t)));
  c.nombres_usados = static_cast<const char**>(reserva(c, size_t(e.n) * sizeof(char*)));
  c.nombres_excluidos = static_cast<const char**>(reserva(c, size_t(e.x ? e.x : 1) * sizeof(char*)));
  if (!c.mayores || !c.indices_mayores || !c.nombres_usados || !c.nombres_excluidos) return -2;
  // Needs c.K and c.cuadrados already set, the latter with e.n values; the places in
  // c.indices_mayores count within those e.n.
  if (!mayores(c.cuadrados, e.n, c.K, c.mayores, c.indices_mayores)) return -2;

  // Names first: carrying may move the reference lists.
  auto nombre_centro = [&](uint32_t k) { return c.ref.centros.datos[e.pares_centros.datos[2 * k + 1]].nombre.nombre; };
  auto nombre_punto = [&](uint32_t k) { return c.ref.puntos.datos[e.pares_puntos.datos[2 * k + 1]].nombre.nombre; };
  // j runs on through both loops, so centres come first and points follow: with nc = 2 and np = 3
  // the points take places 2 to 4.
  uint32_t j = 0;
  for (uint32_t k = 0; k < e.nc; ++k) c.nombres_usados[j++] = nombre_centro(k);
  for (uint32_t k = 0; k < e.np; ++k) c.nombres_usados[j++] = nombre_punto(k);
  j = 0;
  // The pair lists hold the used pairs first and the excluded ones right after them, hence the
  // offsets e.nc and e.np.
  for (uint32_t k = 0; k < e.xc; ++k) c.nombres_excluidos[j++] = nombre_centro(e.nc + k);
  for (uint32_t k = 0; k < e.xp; ++k) c.nombres_excluidos[j++] = nombre_punto(e.np + k);

  if (c.op.salidas & 1u) {
    // Equal counts mean that every element is paired and nothing is left to carry. The count
    // passed on covers used and excluded pairs alike.
    if (c.trf.centros.n > e.nc + e.xc)
      if (int r = transforma_centros_restantes(c, c.ref.centros, c.trf.centros.datos, c.trf.centros.n,
                                               e.pares_centros, e.nc + e.xc, c.T))
        return r;
    if (c.trf.puntos.n > e.np + e.xp)
      if (int r = transforma_puntos_restantes(c, c.ref.puntos, c.trf.puntos.datos, c.trf.puntos.n, e.pares_puntos,
                                              e.np + e.xp, c.T))
        return r;
  }
  return 0;
}

}  // namespace ptransform
