// Synthetic aerial-block normal equations for the solver tests and benchmark
// (bloque_sintetico.h). Every contribution is a Gram product J^T J of random
// observation rows, so the matrix is symmetric positive definite.
#include "bloque_sintetico.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "BVcrt.h"
#include "modelo/orden_centros.h"
#include "registros_bloque.h"
#include "solver/niveles_relleno.h"
#include "tabla_cuentas.h"

namespace prueba_solver {

namespace {

// Generates random block-structured normal equations and pours them into the solver's arrays.
// genera_bloque sums Gram products of random rows into diagonal blocks, couplings and borders, and
// tripletes_superiores lists the upper triangle of that same matrix for other solvers.
// prepara_solver builds the profile, reserves the arrays and then calls vierte_en_solver, which
// can be called again to refill them with numbers alone. orden_del_proyecto stands apart: its
// result can be given to genera_bloque as OpcionesBloque::posicion. The block and the prepared
// solver must agree in structure, since link slots are computed from the block's own offsets.
struct Foto {
  uint32_t pasada, posicion;
};

// Adds J_a^T J_b (J_a: r x ca, J_b: r x cb, row-major) into C (ca x cb).
void suma_gram(double* C, const double* Ja, uint32_t ca, const double* Jb, uint32_t cb, uint32_t r) {
  // The product is added to C, so the caller zeroes C or leaves in it what the sum should extend.
  // C is packed with cb columns, which is why products for part of a wider matrix go through a
  // temporary first.
  for (uint32_t x = 0; x < ca; ++x)
    for (uint32_t y = 0; y < cb; ++y) {
      double s = 0.0;
      for (uint32_t q = 0; q < r; ++q) s += Ja[q * ca + x] * Jb[q * cb + y];
      C[x * cb + y] += s;
    }
}

}  // namespace

// One generator serves all parts in a fixed sequence, so equal options give an equal block, and an
// extra draw anywhere changes the numbers after it.
BloqueSintetico genera_bloque(const OpcionesBloque& o) {
  std::mt19937_64 rng(o.semilla);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  BloqueSintetico b;
  const uint32_t S = o.pasadas, P = o.fotos_pasada;
  b.n = S * P;
  b.k = o.k;
  // With 3 strips of 6, strip 1 place 2 gets index 8 strip after strip and 2 * 3 + 1 = 7 across
  // the strips.
  const auto indice = [&](uint32_t s, uint32_t p) {
    if (!o.posicion.empty()) return o.posicion[s * P + p];
    return o.orden_por_pasadas ? s * P + p : p * S + s;
  };
  std::vector<Foto> fotos(b.n);
  for (uint32_t s = 0; s < S; ++s)
    for (uint32_t p = 0; p < P; ++p) fotos[indice(s, p)] = {s, p};

  // Own observations of each photograph: a well-conditioned 6 x 6 Gram block.
  b.D.assign(b.n, {});
  for (uint32_t i = 0; i < b.n; ++i) {
    double H[36];
    // Multiples of 7 are the diagonal of the 6 x 6 matrix. Diagonal elements stay at 1.7 or more
    // while the other five of a row sum to at most 1.5, so H is regular and its Gram product
    // positive definite.
    for (int t = 0; t < 36; ++t) H[t] = 0.3 * u(rng) + ((t % 7) == 0 ? 2.0 : 0.0);
    // The free X translation needs a zero response in all row types: column 0 is cleared here and
    // in the navigation and self-calibration rows, and in pair rows the two X columns are
    // opposite, so equal shifts cancel.
    if (o.traslacion_x_libre)
      for (int r = 0; r < 6; ++r) H[6 * r] = 0.0;
    suma_gram(b.D[i].data(), H, 6, H, 6, 6);
  }

  // Neighbours: the same strip at distance 1 and 2, the strips beside at
  // distance 0..2: 14 for an inner photograph. Shared points as 3 rows
  // touching both photographs.
  for (uint32_t s = 0; s < S; ++s)
    for (uint32_t p = 0; p < P; ++p)
      for (int ds = -1; ds <= 1; ++ds)
        for (int dp = -2; dp <= 2; ++dp) {
          const int s2 = int(s) + ds, p2 = int(p) + dp;
          if ((ds == 0 && dp == 0) || s2 < 0 || s2 >= int(S) || p2 < 0 || p2 >= int(P)) continue;
          uint32_t i = indice(s, p), j = indice(uint32_t(s2), uint32_t(p2));
          // The loops meet each pair from both ends; only the visit with i < j goes on, so its
          // rows are drawn and added once.
          if (i > j) continue;
          const uint8_t nivel = ds == 0 ? (std::abs(dp) == 1 ? 1 : 2) : (std::abs(dp) <= 1 ? 3 : 4);
          double J[3 * 12];
          for (double& v : J) v = 0.5 * u(rng);
          if (o.traslacion_x_libre)
            for (int r = 0; r < 3; ++r) J[12 * r + 6] = -J[12 * r];
          Pareja par{i, j, nivel, {}};
          double G[144] = {};
          suma_gram(G, J, 12, J, 12, 3);
          for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
              b.D[i][6 * r + c] += G[12 * r + c];
              b.D[j][6 * r + c] += G[12 * (6 + r) + 6 + c];
              // This is the lower left block of G, with rows of j and columns of i, so it must be
              // transposed when used in the upper triangle.
              par.O[6 * r + c] = G[12 * (6 + r) + c];
            }
          b.parejas.push_back(par);
        }
  std::sort(b.parejas.begin(), b.parejas.end(),
            [](const Pareja& x, const Pareja& y) { return x.i != y.i ? x.i < y.i : x.j < y.j; });

  // Envelope: band ends never decrease along the order.
  b.inicio_niveles.assign(b.n + 1, 0);
  std::vector<uint32_t> fin(b.n);
  for (uint32_t i = 0; i < b.n; ++i) fin[i] = i;
  for (const Pareja& par : b.parejas) fin[par.i] = std::max(fin[par.i], par.j);
  // Carrying the largest end forward makes the envelope monotone. With pairs (0,3) and (1,2) among
  // 4 photographs, the ends 3,2,2,3 become 3,3,3,3, the widths 3,2,1,0 and the offsets 0,3,5,6,6.
  for (uint32_t i = 1; i < b.n; ++i) fin[i] = std::max(fin[i], fin[i - 1]);
  for (uint32_t i = 0; i < b.n; ++i) b.inicio_niveles[i + 1] = b.inicio_niveles[i] + (fin[i] - i);
  b.niveles.assign(b.inicio_niveles[b.n], 0);
  // The slot is the distance past the diagonal, less one. Band slots without a pair keep level 0,
  // meaning no direct coupling.
  for (const Pareja& par : b.parejas) b.niveles[b.inicio_niveles[par.i] + (par.j - par.i - 1)] = par.nivel;

  // Navigation border: T groups per parameter group, one parameter group per
  // strip (or one for all); groups numbered backwards from the end of the
  // border in the order in which the photographs meet them.
  const uint32_t T = o.grupos_por_pasada;
  b.inicio_enlaces_nav.assign(b.n + 1, 0);
  b.enlaces.assign(b.n, {});
  if (T) {
    // The minimum keeps the unsigned difference from wrapping when more strips are declared
    // without navigation than exist.
    const uint32_t conjuntos = o.grupo_comun ? 1 : S - std::min(S, o.pasadas_sin_nav);
    const uint32_t G = T * conjuntos;
    b.m = 3 * G;
    b.orla_nav.assign(size_t{b.m} * b.m, 0.0);
    std::vector<int> rango(S, -1);
    int vistos = 0;
    for (uint32_t i = 0; i < b.n; ++i) {
      const Foto f = fotos[i];
      const bool con_nav = f.pasada >= o.pasadas_sin_nav;
      const uint32_t conjunto = o.grupo_comun ? 0 : f.pasada;
      if (con_nav && rango[conjunto] < 0) rango[conjunto] = vistos++;
      // A photograph gets slots for all groups met so far, including those it does not observe
      // itself. This runs before the skip below, so photographs without navigation still get their
      // offset.
      b.inicio_enlaces_nav[i + 1] = b.inicio_enlaces_nav[i] + T * uint32_t(vistos);
      if (!con_nav) continue;
      // GPS-like rows: centre + shift + t drift, weighted, with some attitude
      // leakage so that the link blocks are full 3 x 6.
      const double t = u(rng), w = 1.0 + 0.5 * u(rng);
      const uint32_t cols = 6 + 3 * T;
      std::vector<double> J(3 * cols, 0.0);
      for (int r = 0; r < 3; ++r) {
        J[r * cols + r] = (o.traslacion_x_libre && r == 0) ? 0.0 : w;
        for (int c = 3; c < 6; ++c) J[r * cols + c] = 0.2 * w * u(rng);
        // The first group acts as a constant shift and the further ones are scaled by t, so T = 1
        // gives a shift alone.
        for (uint32_t g = 0; g < T; ++g) J[r * cols + 6 + 3 * g + r] = w * (g == 0 ? 1.0 : t);
      }
      std::vector<double> Gm(size_t{cols} * cols, 0.0);
      suma_gram(Gm.data(), J.data(), cols, J.data(), cols, 3);
      for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) b.D[i][6 * r + c] += Gm[r * cols + c];
      // With T = 2 and three strips G is 6: the first parameter group met starts at border group
      // 4, the second at 2 and the third at 0. The groups met so far are therefore always the last
      // ones of the border.
      const uint32_t primero = G - T * (uint32_t(rango[conjunto]) + 1);
      for (uint32_t g = 0; g < T; ++g) {
        EnlaceNav e{primero + g, {}};
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 6; ++c) e.B[6 * r + c] = Gm[(6 + 3 * g + r) * cols + c];
        b.enlaces[i].push_back(e);
        for (uint32_t g2 = 0; g2 < T; ++g2)
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
              b.orla_nav[(3 * (primero + g) + r) * b.m + 3 * (primero + g2) + c] +=
                  Gm[(6 + 3 * g + r) * cols + 6 + 3 * g2 + c];
      }
    }
    // One photograph gives three rows, too few for the six unknowns of T = 2; this term keeps the
    // border definite for such a strip.
    for (uint32_t q = 0; q < b.m; ++q) b.orla_nav[size_t{q} * b.m + q] += 1e-2;  // weak prior
  }

  // Self-calibration: two image rows per photograph touch its six unknowns
  // and all k parameters; a unit prior on each parameter.
  if (b.k) {
    const uint32_t K = b.k, cols = 6 + K;
    b.filas_autocal.assign(size_t{b.n} * K * 6, 0.0);
    b.orla_autocal.assign(size_t{K} * K, 0.0);
    std::vector<double> J(2 * cols), Gm(size_t{cols} * cols);
    for (uint32_t i = 0; i < b.n; ++i) {
      for (double& v : J) v = 0.5 * u(rng);
      if (o.traslacion_x_libre) J[0] = J[cols] = 0.0;
      // The buffer is shared by all photographs and suma_gram adds to it, so without clearing it
      // the earlier products would be counted again.
      std::fill(Gm.begin(), Gm.end(), 0.0);
      suma_gram(Gm.data(), J.data(), cols, J.data(), cols, 2);
      for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) b.D[i][6 * r + c] += Gm[r * cols + c];
      for (uint32_t t = 0; t < K; ++t)
        for (int c = 0; c < 6; ++c) b.filas_autocal[(size_t{i} * K + t) * 6 + c] += Gm[(6 + t) * cols + c];
      for (uint32_t t = 0; t < K; ++t)
        for (uint32_t v = 0; v < K; ++v) b.orla_autocal[t * K + v] += Gm[(6 + t) * cols + 6 + v];
    }
    // The image rows number only 2n, so the prior also keeps the corner definite when k is larger
    // than that.
    for (uint32_t t = 0; t < K; ++t) b.orla_autocal[t * K + t] += 1.0;
  }

  b.termino.resize(b.orden());
  for (double& v : b.termino) v = u(rng);
  return b;
}

std::vector<Triplete> tripletes_superiores(const BloqueSintetico& b) {
  std::vector<Triplete> t;
  const uint32_t N6 = 6 * b.n, M = b.m, K = b.k;
  for (uint32_t i = 0; i < b.n; ++i)
    for (uint32_t r = 0; r < 6; ++r)
      for (uint32_t c = r; c < 6; ++c) t.push_back({6 * i + r, 6 * i + c, b.D[i][6 * r + c]});
  // O is stored with rows of j, so its indices are swapped to land above the diagonal: for pair
  // (1,3), element (2,4) of O goes to row 10, column 20.
  for (const Pareja& p : b.parejas)
    for (uint32_t r = 0; r < 6; ++r)
      for (uint32_t c = 0; c < 6; ++c) t.push_back({6 * p.i + c, 6 * p.j + r, p.O[6 * r + c]});
  for (uint32_t i = 0; i < b.n; ++i)
    for (const EnlaceNav& e : b.enlaces[i])
      for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 6; ++c) t.push_back({6 * i + c, N6 + 3 * e.grupo + r, e.B[6 * r + c]});
  // Zeros are left out because parameter groups of different strips share no observation.
  for (uint32_t r = 0; r < M; ++r)
    for (uint32_t c = r; c < M; ++c)
      if (b.orla_nav[size_t{r} * M + c] != 0.0) t.push_back({N6 + r, N6 + c, b.orla_nav[size_t{r} * M + c]});
  for (uint32_t i = 0; i < b.n; ++i)
    for (uint32_t q = 0; q < K; ++q)
      for (uint32_t c = 0; c < 6; ++c)
        t.push_back({6 * i + c, N6 + M + q, b.filas_autocal[(size_t{i} * K + q) * 6 + c]});
  for (uint32_t r = 0; r < K; ++r)
    for (uint32_t c = r; c < K; ++c) t.push_back({N6 + M + r, N6 + M + c, b.orla_autocal[size_t{r} * K + c]});
  return t;
}

std::vector<uint32_t> orden_del_proyecto(uint32_t pasadas, uint32_t fotos_pasada, uint64_t semilla) {
  const uint32_t S = pasadas, P = fotos_pasada, n = S * P;
  // Shuffled file order: centre c is photograph barajado[c] (s * P + p).
  std::vector<uint32_t> barajado(n);
  for (uint32_t f = 0; f < n; ++f) barajado[f] = f;
  std::mt19937_64 rng(semilla);
  std::shuffle(barajado.begin(), barajado.end(), rng);
  std::vector<uint32_t> centro_de(n);
  // Inverse of barajado: from strip and place to the shuffled centre number.
  for (uint32_t c = 0; c < n; ++c) centro_de[barajado[c]] = c;
  // One tie point per neighbouring pair (the pairs genera_bloque couples).
  std::vector<std::vector<ObservacionImagen>> obs(n);
  uint32_t puntos = 0;
  for (uint32_t s = 0; s < S; ++s)
    for (uint32_t p = 0; p < P; ++p)
      for (int ds = 0; ds <= 1; ++ds)
        for (int dp = -2; dp <= 2; ++dp) {
          const int s2 = int(s) + ds, p2 = int(p) + dp;
          // Looking only forward, to places 1 and 2 ahead in the strip and to the next strip,
          // gives each neighbouring pair one point.
          if ((ds == 0 && dp <= 0) || s2 >= int(S) || p2 < 0 || p2 >= int(P)) continue;
          ObservacionImagen o{};
          o.punto = puntos++;
          o.tipo = 3;
          obs[centro_de[s * P + p]].push_back(o);
          obs[centro_de[uint32_t(s2) * P + uint32_t(p2)]].push_back(o);
        }
  std::vector<Fotograma> fotos(n);
  std::vector<RegistroCentro> centros(n);
  for (uint32_t c = 0; c < n; ++c) {
    // The photographs borrow these arrays, and the centres point into fotos, so none of the
    // vectors may be resized before the ordering is done.
    fotos[c].observaciones = obs[c].data();
    fotos[c].n_observaciones = uint32_t(obs[c].size());
    fotos[c].activo = 1;
    centros[c] = RegistroCentro{};
    centros[c].nombre.foto = &fotos[c];
    centros[c].X = 600.0 * (barajado[c] % P);  // base along the strip
    centros[c].Y = 1400.0 * (barajado[c] / P);  // strips side by side
  }
  std::vector<uint32_t> mapa(puntos);
  for (uint32_t t = 0; t < puntos; ++t) mapa[t] = t;
  const blockadj::MedidasBloque m{centros.data(), n, mapa.data(), puntos};
  std::vector<uint32_t> primera(n), posicion_centro(n), centro_en_posicion(n), fin_banda(n), inicio(n + 1);
  TablaCuentas t{};
  t.capacidad = 2 * n > 4 ? 2 * n : 4;
  t.nodos = static_cast<NodoCuentas*>(bv_malloc(size_t{t.capacidad} * sizeof(NodoCuentas)));
  // The second ordering takes the first one's result in primera, and the short circuit skips both
  // when the table could not be allocated. The table is freed on success and failure alike.
  bool ok = t.nodos && blockadj::primer_orden_centros(m, primera.data()) &&
            blockadj::orden_final_centros(m, primera.data(), puntos, &t, posicion_centro.data(),
                                          centro_en_posicion.data(), fin_banda.data(), inicio.data());
  if (t.nodos) bv_free(t.nodos);
  if (!ok) return {};
  // primera[pos] = centre; posicion_centro[pos] = final position.
  std::vector<uint32_t> posicion(n);
  // Three numberings are chained: if primera[0] is 5, barajado[5] is 8 and posicion_centro[0] is
  // 2, photograph 8 goes to position 2.
  for (uint32_t pos = 0; pos < n; ++pos) posicion[barajado[primera[pos]]] = posicion_centro[pos];
  return posicion;
}

// The body runs before the member vectors are destroyed, so the arrays s points to still exist
// during the release.
SolverPreparado::~SolverPreparado() { libera_sistema_bloques(&s); }

// The structure is copied into p and s points at those copies, so p's vectors must not be resized
// while s is in use.
bool prepara_solver(const BloqueSintetico& b, bool simple, uint8_t cota_estructura, SolverPreparado* p,
                    bool en_sitio) {
  p->simple = simple;
  p->niveles = b.niveles;
  p->inicio_niveles = b.inicio_niveles;
  p->inicio_enlaces_nav = b.inicio_enlaces_nav;
  SistemaBloques& s = p->s;
  s.n = b.n;
  s.m = b.m;
  s.k = b.k;
  s.niveles = p->niveles.data();
  s.inicio_niveles = p->inicio_niveles.data();
  s.inicio_enlaces_nav = p->inicio_enlaces_nav.data();
  if (simple) {
    p->inicio_fila = b.inicio_niveles;
  } else {
    propaga_niveles_relleno(p->niveles.data(), b.n, p->inicio_niveles.data(), cota_estructura);
    p->inicio_fila.assign(b.n + 1, 0);
    p->columnas.clear();
    for (uint32_t i = 0; i < b.n; ++i) {
      // Only band slots with a non-zero level after propagation enter the profile: levels 1,0,3 in
      // row 2 give columns 3 and 5.
      for (uint32_t q = 0; q < b.inicio_niveles[i + 1] - b.inicio_niveles[i]; ++q)
        if (p->niveles[b.inicio_niveles[i] + q]) p->columnas.push_back(i + 1 + q);
      p->inicio_fila[i + 1] = uint32_t(p->columnas.size());
    }
    // Taken only after the last push_back, since growth would move the data.
    s.columnas = p->columnas.data();
  }
  s.inicio_fila = p->inicio_fila.data();
  if (reserva_sistema_bloques(&s, en_sitio) != kSolverBien) return false;
  if (b.m) {
    // Marks of the links the observations touch, then (level-limited) their
    // symbolic fill.
    const uint32_t G = b.m / 3;
    for (uint32_t i = 0; i < b.n; ++i) {
      const uint32_t ci = b.inicio_enlaces_nav[i + 1] - b.inicio_enlaces_nav[i];
      // A photograph's ci slots stand for the last ci border groups: with G = 6 and ci = 4 they
      // are groups 2 to 5, and group 4 has slot 2.
      for (const EnlaceNav& e : b.enlaces[i]) s.marcas_nav[b.inicio_enlaces_nav[i] + (e.grupo - (G - ci))] = 1;
    }
    if (!simple) marca_conexiones_fotogramas(s.columnas, b.n, s.inicio_fila, s.inicio_enlaces_nav, s.marcas_nav);
  }
  vierte_en_solver(b, p);
  return true;
}

void vierte_en_solver(const BloqueSintetico& b, SolverPreparado* p) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const bool simple = p->simple;
  SistemaBloques& s = p->s;
  // Profile entries without a pair receive no copy below, so old numbers would remain in them on a
  // refill.
  if (entradas_perfil(s)) std::memset(s.bloques_acoplamiento, 0, 36 * entradas_perfil(s) * sizeof(double));
  // No generated row touches both navigation and self-calibration unknowns, so zero is the true
  // value of this coupling.
  if (s.k && s.m) std::memset(s.acoplamiento_orlas, 0, size_t{s.m} * s.k * sizeof(double));

  for (uint32_t i = 0; i < b.n; ++i)
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) s.bloques_diagonales[36 * size_t{i} + 6 * r + c] = c >= r ? b.D[i][6 * r + c] : nan;
  for (const Pareja& par : b.parejas) {
    size_t e = SIZE_MAX;
    if (simple) {
      // The plain profile is the whole band, so the slot follows from the distance: a row starting
      // at 5 with i = 1 and j = 4 uses slot 7. The other variant drops columns and has to search
      // for j.
      e = s.inicio_fila[par.i] + (par.j - par.i - 1);
    } else {
      for (size_t t = s.inicio_fila[par.i]; t < s.inicio_fila[par.i + 1]; ++t)
        if (s.columnas[t] == par.j) e = t;
    }
    std::memcpy(s.bloques_acoplamiento + 36 * e, par.O.data(), sizeof par.O);
  }
  if (b.m) {
    const size_t enlaces = b.inicio_enlaces_nav[b.n];
    // Stale values in every unmarked link; marked ones zero, observed ones
    // overwritten below.
    for (size_t t = 0; t < enlaces; ++t) {
      const double v = (simple || s.marcas_nav[t]) ? 0.0 : 1e30;
      for (size_t q = 0; q < 18; ++q) s.bloques_nav[18 * t + q] = v;
    }
    const uint32_t G = b.m / 3;
    for (uint32_t i = 0; i < b.n; ++i) {
      const uint32_t ci = b.inicio_enlaces_nav[i + 1] - b.inicio_enlaces_nav[i];
      for (const EnlaceNav& e : b.enlaces[i])
        std::memcpy(s.bloques_nav + 18 * (b.inicio_enlaces_nav[i] + (e.grupo - (G - ci))), e.B.data(), sizeof e.B);
    }
    for (uint32_t r = 0; r < b.m; ++r)
      for (uint32_t c = 0; c < b.m; ++c)
        s.orla_nav[size_t{r} * b.m + c] = c >= r ? b.orla_nav[size_t{r} * b.m + c] : nan;
  }
  if (b.k) {
    std::memcpy(s.filas_autocal, b.filas_autocal.data(), b.filas_autocal.size() * sizeof(double));
    for (uint32_t r = 0; r < b.k; ++r)
      for (uint32_t c = 0; c < b.k; ++c)
        s.orla_autocal[size_t{r} * b.k + c] = c >= r ? b.orla_autocal[size_t{r} * b.k + c] : nan;
  }
  // The right-hand side is one vector in the block, ordered photographs, navigation,
  // self-calibration; the solver takes it as three arrays.
  std::memcpy(s.termino, b.termino.data(), 6 * size_t{b.n} * sizeof(double));
  if (b.m) std::memcpy(s.termino_nav, b.termino.data() + 6 * size_t{b.n}, b.m * sizeof(double));
  if (b.k) std::memcpy(s.termino_autocal, b.termino.data() + 6 * size_t{b.n} + b.m, b.k * sizeof(double));
}

size_t bytes_solver(const SistemaBloques& s) {
  const size_t E = entradas_perfil(s), L = enlaces_nav(s), N = s.n, M = s.m, K = s.k;
  // Sharing one array for blocks and multipliers saves 288 bytes per coupling: with two
  // photographs, one coupling and no borders, the doubles take 1056 bytes instead of 1344.
  const size_t copias = s.multiplicadores == s.bloques_acoplamiento ? 1 : 2;
  size_t b = 8 * (36 * N + copias * (36 * E + 18 * L + 6 * N * K) + M * M + K * K + M * K + 2 * (6 * N + M + K));
  // Integer storage: two offset arrays of n + 1 four-byte entries, one byte per link mark, four
  // per listed column and one per band level.
  b += 4 * (N + 1) * 2 + L + (s.columnas ? 4 * E : 0) + (s.niveles ? s.inicio_niveles[s.n] : 0);
  return b;
}

}  // namespace prueba_solver
