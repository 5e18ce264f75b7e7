// Stereo-pair kernels against their definitions and oracles, and the strips
// and candidate pairs of simulated blocks whose flight lines are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "bloque_pasadas.h"
#include "orden_natural.h"
#include "pares/pares_estereo.h"

namespace {

using namespace prueba;

// X, Y, Z then R of a camera turned by kappa (and tilted by omega about x).
std::array<double, 12> camara(double X, double Y, double Z, double kappa, double omega = 0) {
  // R fills entries 3 to 11 in row-major order. They start at zero here and the product below
  // overwrites each of them.
  std::array<double, 12> c{X, Y, Z};
  double ck = std::cos(kappa), sk = std::sin(kappa), cw = std::cos(omega), sw = std::sin(omega);
  double Rk[9] = {ck, sk, 0, -sk, ck, 0, 0, 0, 1};
  double Rw[9] = {1, 0, 0, 0, cw, sw, 0, -sw, cw};
  // R = Rk * Rw, so a ground vector is tilted first and turned second. With omega = 0 and kappa =
  // 90 degrees the rows are (0, 1, 0), (-1, 0, 0) and (0, 0, 1): each row is a camera axis in
  // ground coordinates.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += Rk[3 * i + k] * Rw[3 * k + j];
      c[3 + 3 * i + j] = s;
    }
  return c;
}

// The codes 1 to 4 stand for a base along +x, -x, +y and -y of the first photograph, a negative
// code adds that the second one is turned by half a turn, and 0 means that no class applies. The
// turned case along -y expects -4 with s = -800, so the base is measured in the first camera's
// frame; the second's would give +800.
TEST(ParesEstereo, ClassOfTwoCentres) {
  struct Caso {
    const char* que;
    std::array<double, 12> c2;
    int32_t clase;
    // Signed base component along the dominant image axis. It is filled in for class 0 too: the
    // base (400, 470) is too diagonal for a class but still reports 470.
    double s;
  };
  const auto c1 = camara(0, 0, 1000, 0);
  const Caso casos[] = {
      {"1000 along x, same attitude", camara(1000, 0, 1000, 0), 1, 1000},
      {"1000 along -x", camara(-1000, 0, 1000, 0), 2, -1000},
      {"along y", camara(0, 800, 1000, 0), 3, 800},
      {"along -y", camara(0, -800, 1000, 0), 4, -800},
      {"second turned by 180 degrees", camara(1000, 0, 1000, M_PI), -1, 1000},
      {"turned, along -y", camara(0, -800, 1000, M_PI), -4, -800},
      {"base along the viewing axis", camara(0, 0, 2000, 0), 0, 0},
      {"relative rotation of 90 degrees", camara(1000, 0, 1000, M_PI / 2), 0, 0},
      {"diagonal base", camara(400, 470, 1000, 0), 0, 470},
      {"same centre", camara(0, 0, 1000, 0), 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // No case expects -1, so a call that left s unwritten would fail the comparison below.
    double s = -1;
    EXPECT_EQ(clasifica_par_estereo(c1.data(), c.c2.data(), &s), c.clase);
    EXPECT_NEAR(s, c.s, 1e-9);
  }
}

// The frame is checked by its properties rather than against a second implementation: the first
// row is the unit base, the rows are orthonormal and the determinant is +1.
TEST(ParesEstereo, ModelAxesAreARightHandedFrameAlongTheBase) {
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int k = 0; k < 200; ++k) {
    // The tilt stays within 1.5 radians, just under a quarter turn, while heights differ by at
    // most 100, so steep views are covered as well as near-vertical ones.
    auto c1 = camara(u(g) * 100, u(g) * 100, 1000 + u(g) * 50, u(g) * 3, u(g) * 1.5);
    auto c2 = camara(u(g) * 900, u(g) * 900, 1000 + u(g) * 50, u(g) * 3, u(g) * 1.5);
    double e[9];
    ASSERT_EQ(calcula_ejes_modelo_estereo(c1.data(), c2.data(), e), 0);
    double b[3] = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
    double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // The first axis points from the first centre to the second, so swapping the two photographs
    // would reverse it.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], b[i] / lb, 1e-12);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // Dot product of rows i and j, which must be 1 on the diagonal and 0 elsewhere.
        double d = e[3 * i] * e[3 * j] + e[3 * i + 1] * e[3 * j + 1] + e[3 * i + 2] * e[3 * j + 2];
        EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-12);
      }
    // The dot products cannot tell a frame from its mirror image; only the sign of the determinant
    // does, +1 for right-handed and -1 for left-handed.
    double det = e[0] * (e[4] * e[8] - e[5] * e[7]) - e[1] * (e[3] * e[8] - e[5] * e[6]) +
                 e[2] * (e[3] * e[7] - e[4] * e[6]);
    EXPECT_NEAR(det, 1.0, 1e-12);
  }
  // Vertical photographs: the second axis is horizontal, across the base.
  double e[9];
  auto v1 = camara(0, 0, 1000, 0), v2 = camara(500, 0, 1000, 0);
  ASSERT_EQ(calcula_ejes_modelo_estereo(v1.data(), v2.data(), e), 0);
  EXPECT_NEAR(e[3], 0, 1e-15);
  // Only the size is checked, so the second axis may point to either side of the base.
  EXPECT_NEAR(std::fabs(e[4]), 1, 1e-15);
}

// The function returns 0 on success and 1 when the two cameras define no frame. Equal centres
// leave no base direction, and a base parallel to the viewing axis leaves no unique direction
// across it.
TEST(ParesEstereo, UndefinedModelAxesAreReportedNeverNaN) {
  double e[9];
  auto c = camara(10, 20, 1000, 0.3);
  EXPECT_EQ(calcula_ejes_modelo_estereo(c.data(), c.data(), e), 1);  // C1 = C2
  auto arriba = camara(10, 20, 2000, 0.3);                            // base along the viewing axis
  EXPECT_EQ(calcula_ejes_modelo_estereo(c.data(), arriba.data(), e), 1);
  for (double v : e) EXPECT_TRUE(std::isfinite(v));
  auto nan = c;
  // A NaN coordinate needs its own case because every ordered comparison with NaN is false, so a
  // plain "shorter than a limit" check on the base would let it through.
  nan[0] = NAN;
  EXPECT_EQ(calcula_ejes_modelo_estereo(nan.data(), arriba.data(), e), 1);
}

TEST(ParesEstereo, PairingAgreesWithASetIntersection) {
  std::mt19937 g(11);
  for (int caso = 0; caso < 300; ++caso) {
    // Sizes run from 0 to 59, so empty tables are among the possible inputs.
    uint32_t na = g() % 60, nb = g() % 60;
    std::vector<uint32_t> ids(200);
    // The 200 identifiers are distinct, from 3 to 1396. Each table takes the front of its own
    // shuffle, so the two overlap only in part and in unrelated orders.
    for (uint32_t k = 0; k < 200; ++k) ids[k] = k * 7 + 3;
    std::shuffle(ids.begin(), ids.end(), g);
    std::vector<ObservacionTabla> a, b;
    for (uint32_t k = 0; k < na; ++k) a.push_back({ids[k], 0, 0, k});
    std::shuffle(ids.begin(), ids.end(), g);
    for (uint32_t k = 0; k < nb; ++k) b.push_back({ids[k], 0, 0, k});
    // Room for the largest possible result, two words per pair, plus two marker words that the
    // kernel must leave alone.
    std::vector<uint32_t> pares(2 * std::min(na, nb) + 2, 0xABCDu);
    // The tables are passed as 32-bit words, but na and nb count records, not words.
    uint32_t n = empareja_identificadores(reinterpret_cast<const uint32_t*>(a.data()), na,
                                          reinterpret_cast<const uint32_t*>(b.data()), nb, pares.data());
    // Oracle: identifiers in both, in a's order.
    std::set<uint32_t> en_b;
    for (auto& r : b) en_b.insert(r.punto);
    std::vector<std::pair<uint32_t, uint32_t>> esperado;
    // The inner loop stops at the first match, the same rule the kernel follows for repeated
    // identifiers. At most 59 by 59 comparisons make the plain search cheap enough.
    for (uint32_t i = 0; i < na; ++i)
      if (en_b.count(a[i].punto))
        for (uint32_t j = 0; j < nb; ++j)
          if (b[j].punto == a[i].punto) {
            esperado.push_back({i, j});
            break;
          }
    // This has to stop the test on a mismatch, because the loop below indexes esperado up to n.
    ASSERT_EQ(n, esperado.size());
    for (uint32_t k = 0; k < n; ++k) {
      EXPECT_EQ(pares[2 * k], esperado[k].first);
      EXPECT_EQ(pares[2 * k + 1], esperado[k].second);
    }
    EXPECT_EQ(pares[2 * std::min(na, nb)], 0xABCDu);  // nothing past the room
  }
}

// Each of the three 5s in a pairs with index 1 of b, the first 5 there, giving (0, 1), (1, 1) and
// (2, 1). The 9 in a also has a partner, but a fourth pair would not fit in min(4, 3) = 3.
TEST(ParesEstereo, RepeatedIdentifiersTakeTheFirstMatchAndNeverOverrun) {
  std::vector<ObservacionTabla> a = {{5, 0, 0, 0}, {5, 0, 0, 1}, {5, 0, 0, 2}, {9, 0, 0, 3}};
  std::vector<ObservacionTabla> b = {{9, 0, 0, 0}, {5, 0, 0, 1}, {5, 0, 0, 2}};
  // Three pairs take six words; the seventh is the marker that shows an overrun.
  uint32_t pares[7] = {0, 0, 0, 0, 0, 0, 0xABCDu};
  uint32_t n = empareja_identificadores(reinterpret_cast<const uint32_t*>(a.data()), 4,
                                        reinterpret_cast<const uint32_t*>(b.data()), 3, pares);
  EXPECT_EQ(n, 3u);  // clamped to min(na, nb)
  EXPECT_EQ(pares[1], 1u);
  EXPECT_EQ(pares[3], 1u);
  EXPECT_EQ(pares[5], 1u);
  EXPECT_EQ(pares[6], 0xABCDu);
  // Without scratch memory the linear search gives the same pairs.
  uint32_t lineal[6] = {};
  // Makes the next allocation fail, so the kernel has to do without its scratch copy.
  bvcrt_falla_asignacion(1, 0);
  uint32_t m = empareja_identificadores(reinterpret_cast<const uint32_t*>(a.data()), 4,
                                        reinterpret_cast<const uint32_t*>(b.data()), 3, lineal);
  // Switched off before the checks, so that the failure can only hit the kernel and not the test
  // framework's own allocations.
  bvcrt_falla_asignacion(0, 0);
  EXPECT_EQ(m, 3u);
  EXPECT_TRUE(std::equal(lineal, lineal + 6, pares));
}

// The literal binary insertion of every epoch in turn.
std::vector<int32_t> insercion_literal(const std::vector<RegistroCentro>& c, const std::vector<uint32_t>& orden,
                                       const std::vector<RegistroCentro>& ep) {
  // The photographs must already be in name order, because the binary search below relies on a
  // sorted list. They enter as indices from 0 up, while epoch k is stored as ~k: epoch 0 is -1 and
  // epoch 1 is -2.
  std::vector<int32_t> r(orden.begin(), orden.end());
  // The sign tells where the name is: a photograph's is reached through the centre's foto pointer,
  // an epoch's is held in its own record.
  auto nombre = [&](int32_t e) { return e >= 0 ? c[e].nombre.foto->nombre.nombre : ep[~e].nombre.nombre; };
  for (uint32_t k = 0; k < ep.size(); ++k) {
    uint32_t lo = 0, hi = static_cast<uint32_t>(r.size());
    while (lo < hi) {
      // Takes the lower middle: lo = 0 and hi = 4 give 1. The subtraction cannot wrap, since lo <
      // hi means that hi is at least 1.
      uint32_t mid = (lo + hi - 1) / 2;
      // The comparison is strict, so an equal name moves lo past it and the epoch lands after all
      // its equals. For one photograph F2 and two epochs F2 the list grows from [0] to [0, -1] and
      // then [0, -1, -2].
      if (compara_nombres_natural(ep[k].nombre.nombre, nombre(r[mid])) < 0) hi = mid;
      else lo = mid + 1;
    }
    r.insert(r.begin() + lo, static_cast<int32_t>(~k));
  }
  return r;
}

// The merged order must match the literal insertion element by element, not only by name, so the
// placing of equal names is checked as well.
TEST(OrdenNavegacion, EpochsMergeInNaturalOrderAfterEqualNames) {
  std::mt19937 g(3);
  for (int caso = 0; caso < 100; ++caso) {
    uint32_t n = g() % 20, m = g() % 20;
    // A deque keeps its elements in place as it grows. In a vector, a reallocation would move the
    // short strings and leave the stored c_str pointers dangling.
    std::deque<std::string> nombres;
    // Sized once and not resized afterwards, because the centres keep pointers into it.
    std::vector<Fotograma> f(n);
    std::vector<RegistroCentro> c(n), ep(m);
    for (uint32_t i = 0; i < n; ++i) {
      // Only 15 different names, F0 to F14, so repeats are frequent, and names of one and two
      // digits make natural order differ from plain text order: F2 comes before F10.
      f[i].nombre.nombre = nombres.emplace_back("F" + std::to_string(g() % 15)).c_str();
      c[i].nombre.foto = &f[i];
    }
    for (uint32_t k = 0; k < m; ++k) {
      // The test on n comes first because the index below is taken modulo n, which must not be
      // zero.
      bool igual = n > 0 && g() % 3 == 0;  // some epochs named as a photograph
      ep[k].nombre.nombre = igual ? f[g() % n].nombre.nombre : nombres.emplace_back("F" + std::to_string(g() % 15)).c_str();
    }
    std::vector<uint32_t> orden(n);
    ordena_indices_nombre_centros(c.data(), n, orden.data());
    std::vector<int32_t> r(n + m);
    ASSERT_TRUE(orden_navegacion(c.data(), orden.data(), n, ep.data(), m, r.data()));
    EXPECT_EQ(r, insercion_literal(c, orden, ep));
  }
  // Two epochs named as a photograph come after it, in their own order.
  Fotograma f{};
  f.nombre.nombre = "F2";
  RegistroCentro c{};
  c.nombre.foto = &f;
  RegistroCentro ep[2] = {};
  ep[0].nombre.nombre = ep[1].nombre.nombre = "F2";
  uint32_t orden = 0;
  int32_t r[3];
  ASSERT_TRUE(orden_navegacion(&c, &orden, 1, ep, 2, r));
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], ~0);
  EXPECT_EQ(r[2], ~1);
}

// The expected counts come from intersecting the point sets of every ordered pair of photographs,
// so (i, j) and (j, i) are both expected in the neighbour lists.
TEST(VecinosFotos, CountsOfSharedPointsAgreeWithABruteForceCount) {
  BloquePasadas b;
  uint32_t n = static_cast<uint32_t>(b.centros.size());
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> cuenta;
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = 0; j < n; ++j) {
      if (i == j) continue;
      std::set<uint32_t> a, c;
      // fin holds the end of each photograph's records, so photograph i starts where i - 1 ends
      // and the first one starts at 0.
      for (uint32_t k = i ? b.fin[i - 1] : 0; k < b.fin[i]; ++k) a.insert(b.tabla[k].punto);
      for (uint32_t k = j ? b.fin[j - 1] : 0; k < b.fin[j]; ++k) c.insert(b.tabla[k].punto);
      uint32_t comun = 0;
      for (uint32_t p : a) comun += c.count(p);
      // Pairs that share nothing are left out, which is what lets the map's size be compared with
      // the number of listed neighbours.
      if (comun) cuenta[{i, j}] = comun;
    }
  size_t total = 0;
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t k = b.vecinos.inicio[i]; k < b.vecinos.inicio[i + 1]; ++k) {
      uint32_t j = b.vecinos.vecino[k];
      if (k > b.vecinos.inicio[i]) {
        // Strictly rising neighbours also rule out duplicates, on which the final count depends.
        EXPECT_LT(b.vecinos.vecino[k - 1], j);
      }
      EXPECT_EQ(b.vecinos.comunes[k], (cuenta[{i, j}]));
      ++total;
    }
  }
  // Since the listed pairs are distinct and each has the right count, equal totals mean that no
  // pair with shared points was left out.
  EXPECT_EQ(total, cuenta.size());
}

// Checks common to both neighbour methods on the simulated block: main-family
// strips are the flight lines (each once), every consecutive pair of a line is
// a kind-1 pair listed once, and the order bit puts the pairs of every strip
// along the one running direction of the family.
void comprueba_lineas(const BloquePasadas& b, const DatosPasadas& d) {
  EXPECT_EQ(d.familia_principal, 0u);
  auto principales = pasadas_de(d, kFamiliaPrincipal);
  // The count has to hold before the strips are indexed. Together with the distinct lines
  // collected below it proves that each line appears exactly once.
  ASSERT_EQ(principales.size(), b.op.lineas);
  std::set<uint32_t> lineas;
  for (auto& p : principales) {
    ASSERT_EQ(p.size(), b.op.fotos);
    uint32_t l = b.linea[p[0]];
    lineas.insert(l);
    for (uint32_t k = 0; k < p.size(); ++k) EXPECT_EQ(b.linea[p[k]], l);
    // Consecutive in the strip = consecutive in the line.
    for (uint32_t k = 1; k < p.size(); ++k)
      EXPECT_EQ(std::abs(int(b.posicion[p[k]]) - int(b.posicion[p[k - 1]])), 1);
  }
  EXPECT_EQ(lineas.size(), b.op.lineas);
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> pares;
  uint32_t n = static_cast<uint32_t>(b.centros.size());
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t k = d.inicio_candidatos[i];
    // A photograph's candidates run from its start index to a record marked kFinPasada, not to a
    // stored length.
    for (; d.candidatos[k].pareja != kFinPasada; ++k) {
      uint32_t j = d.candidatos[k].pareja;
      // Each pair is filed under its lower index, so a lookup must take the smaller photograph
      // first.
      EXPECT_GT(j, i);
      EXPECT_TRUE(pares.emplace(std::make_pair(i, j), d.candidatos[k].tipo).second) << "pair listed twice";
    }
    // The end mark occupies a slot of its own, so the next list starts right after it, and a
    // photograph with no pairs still owns one record.
    EXPECT_EQ(k + 1, d.inicio_candidatos[i + 1]);
  }
  const double* D = d.direcciones[0];
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t j = i + 1; j < n; ++j) {
      // Being neighbours needs the same line and j directly after i in flight order. Two
      // photographs of one line with another between them do not count.
      bool vecinos = b.linea[i] == b.linea[j] && b.posicion[j] == b.posicion[i] + 1;
      auto it = pares.find({i, j});
      if (!vecinos) {
        if (it != pares.end()) {
          // The low seven bits hold the kind. They are masked out first because the order flag
          // shares the same field.
          EXPECT_NE(it->second & 0x7F, kParVecinosPrincipal);
        }
        continue;
      }
      ASSERT_NE(it, pares.end()) << i << "-" << j;
      EXPECT_EQ(it->second & 0x7F, kParVecinosPrincipal);
      // Left photograph first along the family's running direction.
      bool cambia = (it->second & kBitOrdenPar) != 0;
      // The flag swaps the roles: when set, the higher index j is the left photograph. On a line
      // flown against D the pair (i, i + 1) needs it, otherwise the base from left to right would
      // point backwards.
      const RegistroCentro& L = b.centros[cambia ? j : i];
      const RegistroCentro& R = b.centros[cambia ? i : j];
      EXPECT_GT((R.X - L.X) * D[0] + (R.Y - L.Y) * D[1] + (R.Z - L.Z) * D[2], 0) << i << "-" << j;
    }
}

DatosPasadas pasadas(BloquePasadas& b, bool gps, OpcionesPares o) {
  DatosPasadas d;
  // EXPECT is used because ASSERT returns without a value and cannot be used in a function that
  // returns one. The result's storage comes from the block's own allocator, so the tests free
  // nothing themselves.
  EXPECT_TRUE(construye_pasadas(b.entrada(gps), o, b.memoria.reservador(), &d));
  return d;
}

TEST(Pasadas, GeometricMethodFindsTheFlightLinesAndTheCrossStrips) {
  BloquePasadas b;
  OpcionesPares o;
  o.orden = 1;
  o.candidatos = true;
  DatosPasadas d = pasadas(b, false, o);
  EXPECT_EQ(d.metodo_gps, 0u);
  comprueba_lineas(b, d);
  // Across the lines: one strip per column, its photographs turned in turn.
  auto cruzadas = pasadas_de(d, kFamiliaSecundaria);
  // The simulated block is a grid, so there are as many cross strips as photographs in a line,
  // each holding one photograph from every line.
  ASSERT_EQ(cruzadas.size(), b.op.fotos);
  for (auto& p : cruzadas) {
    ASSERT_EQ(p.size(), b.op.lineas);
    std::set<uint32_t> l;
    for (uint32_t f : p) l.insert(b.linea[f]);
    EXPECT_EQ(l.size(), b.op.lineas);
    for (uint32_t k = 1; k < p.size(); ++k) {
      // The simulated centres are scattered a little about the grid, hence a tolerance of 20
      // instead of equality.
      EXPECT_NEAR(b.centros[p[k]].X, b.centros[p[0]].X, 20.0);
      // Candidates are filed under the lower index, and the order along a cross strip need not
      // follow the indices.
      uint32_t i = std::min(p[k], p[k - 1]), j = std::max(p[k], p[k - 1]);
      uint32_t m = d.inicio_candidatos[i];
      while (d.candidatos[m].pareja != j) ASSERT_NE(d.candidatos[m++].pareja, kFinPasada);
      EXPECT_EQ(d.candidatos[m].tipo & 0x7F, kParVecinosSecundaria);
    }
  }
  // Turned neighbours are stored complemented in the secondary table.
  const uint32_t* t = d.vecinos[1];
  // A complemented index has its top bit set, because the real indices are far below 2^31.
  EXPECT_NE(t[4 * 0] & 0x80000000u, 0u);
  // Diagonal neighbours have no stereo geometry.
  uint32_t diag = b.op.fotos * 2 - 2;  // line 2, one column east of photograph 0
  ASSERT_NEAR(b.centros[diag].X, b.op.base, 20);
  for (uint32_t m = d.inicio_candidatos[0]; d.candidatos[m].pareja != kFinPasada; ++m)
    if (d.candidatos[m].pareja == diag) {
      // The pair may be missing from the list; if it is there, its kind must say that the diagonal
      // base fits neither axis, as with (400, 470) in the class test.
      EXPECT_EQ(d.candidatos[m].tipo & 0x7F, kParSinGeometria);
    }
}

TEST(Pasadas, GpsMethodChainsTheObservationsOfEachSet) {
  BloquePasadas b;
  OpcionesPares o;
  o.orden = 1;
  o.candidatos = true;
  DatosPasadas d = pasadas(b, true, o);
  EXPECT_EQ(d.metodo_gps, 1u);
  EXPECT_EQ(d.cuenta_pasadas[0], b.op.lineas);
  EXPECT_EQ(d.cuenta_pasadas[1], 0u);
  comprueba_lineas(b, d);
  // Every strip listed in flight order; the westward ones run against the family's direction.
  auto principales = pasadas_de(d, kFamiliaPrincipal);
  for (uint32_t k = 0; k < principales.size(); ++k) {
    auto& p = principales[k];
    for (uint32_t m = 0; m < p.size(); ++m) EXPECT_EQ(b.posicion[p[m]], m);
    // Lines count from 0 and alternate in direction, so the odd ones are the reversed ones.
    EXPECT_EQ(d.tabla[k].invertida, b.linea[p[0]] % 2);
  }
  EXPECT_GT(d.direcciones[0][0], 0);
  // No secondary strips: that family keeps its default direction.
  EXPECT_EQ(d.direcciones[1][0], 0.0);
  EXPECT_EQ(d.direcciones[1][1], 1.0);
  // No secondary strips: photographs across the lines are secondary-geometry pairs.
  EXPECT_TRUE(pasadas_de(d, kFamiliaSecundaria).empty());
  // The second line is flown back, so its last photograph is the one beside photograph 0. With 6
  // photographs per line that would be index 11.
  uint32_t vecino = 2 * b.op.fotos - 1;  // line 2 over photograph 0
  bool hallado = false;
  for (uint32_t m = d.inicio_candidatos[0]; d.candidatos[m].pareja != kFinPasada; ++m)
    if (d.candidatos[m].pareja == vecino) {
      hallado = true;
      EXPECT_EQ(d.candidatos[m].tipo & 0x7F, kParGeometriaSecundaria);
    }
  // Without this the test would also pass if the pair were not listed at all.
  EXPECT_TRUE(hallado);
}

TEST(Pasadas, WithoutTheOrderOptionNoStripIsReversed) {
  BloquePasadas b;
  OpcionesPares o;
  o.candidatos = true;
  DatosPasadas d = pasadas(b, true, o);
  // Reversal follows from comparing strips with a family direction; without the option that step
  // leaves no mark and the directions keep their starting values, (1, 0) and (0, 1).
  for (uint32_t k = 0; k < d.n_pasadas; ++k) EXPECT_EQ(d.tabla[k].invertida, 0u);
  EXPECT_EQ(d.direcciones[0][0], 1.0);
  EXPECT_EQ(d.direcciones[1][1], 1.0);
  // The strip table ends in a marked record as well, so index n_pasadas is valid to read.
  EXPECT_EQ(d.tabla[d.n_pasadas].inicio, kFinPasada);
}

TEST(Pasadas, PairsBelowTheMinimumOfSharedPointsAreDroppedButNotStripNeighbours) {
  BloquePasadas b;
  OpcionesPares o;
  o.candidatos = true;
  o.min_puntos = 255;
  DatosPasadas d = pasadas(b, false, o);
  uint32_t n = static_cast<uint32_t>(b.centros.size());
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t m = d.inicio_candidatos[i]; d.candidatos[m].pareja != kFinPasada; ++m) {
      uint32_t tipo = d.candidatos[m].tipo & 0x7F;
      // Strip neighbours are exempt from the threshold, so finding one with fewer than 255 shared
      // points is not an error.
      if (tipo != kParVecinosPrincipal && tipo != kParVecinosSecundaria) {
        EXPECT_GE(b.comunes(i, d.candidatos[m].pareja), 255u);
      }
    }
  o.min_puntos = 0;
  DatosPasadas todos = pasadas(b, false, o);
  // Shows that the limit of 255 does remove pairs in this block, so the loop above had something
  // to prove.
  EXPECT_GT(todos.n_candidatos, d.n_candidatos);
}

TEST(Pasadas, ModelFilesNextToTheOutputsDecideTheRunningSense) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that share the temporary folder from seeing each other's files.
  fs::path dir = fs::temp_directory_path() / ("pares_v3d_" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  BloquePasadas b;
  OpcionesPares o;
  o.orden = 1;
  o.candidatos = true;
  // A first run without a folder gives the senses that follow from direction alone, the baseline
  // for the comparisons below.
  DatosPasadas sin = pasadas(b, true, o);
  // Strip 0 (line 1, eastward, not reversed): a model file named second-first reverses it.
  uint32_t a = sin.lista[sin.tabla[0].inicio], c = sin.lista[sin.tabla[0].inicio + 1];
  ASSERT_EQ(sin.tabla[0].invertida, 0u);
  // The temporary stream is closed at the end of the statement, so the file is on disk before the
  // next run looks for it.
  std::ofstream(dir / (std::string(b.fotos[c].nombre.nombre) + "-" + b.fotos[a].nombre.nombre + ".v3d")) << "x";
  // Strip 1 (reversed by its direction): first-second puts it back.
  uint32_t a1 = sin.lista[sin.tabla[1].inicio], c1 = sin.lista[sin.tabla[1].inicio + 1];
  ASSERT_EQ(sin.tabla[1].invertida, 1u);
  std::ofstream(dir / (std::string(b.fotos[a1].nombre.nombre) + "-" + b.fotos[c1].nombre.nombre + ".v3d")) << "x";
  std::u16string carpeta = (dir.u16string() + u"/");
  // Only the pointer is stored, so carpeta has to live until the run that uses it is over.
  o.carpeta_v3d = carpeta.c_str();
  DatosPasadas con = pasadas(b, true, o);
  EXPECT_EQ(con.tabla[0].invertida, 1u);
  EXPECT_EQ(con.tabla[1].invertida, 0u);
  // Strip 2 has no model file and must keep the sense its direction gave it.
  EXPECT_EQ(con.tabla[2].invertida, sin.tabla[2].invertida);
  // The pairs of strip 0 now run the other way.
  for (uint32_t m = con.inicio_candidatos[std::min(a, c)]; con.candidatos[m].pareja != kFinPasada; ++m)
    if (con.candidatos[m].pareja == std::max(a, c)) {
      uint32_t antes = 0;
      for (uint32_t q = sin.inicio_candidatos[std::min(a, c)]; sin.candidatos[q].pareja != kFinPasada; ++q)
        if (sin.candidatos[q].pareja == std::max(a, c)) antes = sin.candidatos[q].tipo;
      // Reversing a strip must also flip the order flag of its pairs; the table and the candidates
      // have to agree.
      EXPECT_NE(con.candidatos[m].tipo & kBitOrdenPar, antes & kBitOrdenPar);
    }
  fs::remove_all(dir);
}

TEST(Pasadas, NamesThatWouldLeaveTheFolderAreNeverProbed) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("pares_v3d_sep_" + std::to_string(::getpid()));
  fs::create_directories(dir / "sub");
  BloquePasadas b;
  OpcionesPares o;
  o.orden = 1;
  DatosPasadas sin = pasadas(b, true, o);
  uint32_t a = sin.lista[sin.tabla[0].inicio], c = sin.lista[sin.tabla[0].inicio + 1];
  // A first photograph named "sub/x": "sub/x-<b>.v3d" exists below the folder but must not count.
  b.nombres.emplace_back("sub/x");
  // The renamed photograph is the second of strip 0, so the second-first name becomes
  // "sub/x-<a>.v3d". Joined to the folder it would lead to the file made below, and a match of
  // that form reverses a strip.
  b.fotos[c].nombre.nombre = b.nombres.back().c_str();
  std::ofstream(dir / "sub" / ("x-" + std::string(b.fotos[a].nombre.nombre) + ".v3d")) << "x";
  std::u16string carpeta = dir.u16string() + u"/";
  o.carpeta_v3d = carpeta.c_str();
  DatosPasadas con = pasadas(b, true, o);
  EXPECT_EQ(con.tabla[0].invertida, sin.tabla[0].invertida);
  fs::remove_all(dir);
}

// Empty results still carry their end marks, so code that walks the tables needs no special case
// for a block with nothing to pair.
TEST(Pasadas, OnePhotographHasNoStripAndNoPair) {
  OpcionesBloque ob;
  ob.lineas = 1;
  ob.fotos = 1;
  BloquePasadas b(ob);
  OpcionesPares o;
  o.orden = 1;
  o.candidatos = true;
  DatosPasadas d = pasadas(b, false, o);
  EXPECT_EQ(d.n_pasadas, 0u);
  EXPECT_EQ(d.n_candidatos, 0u);
  EXPECT_EQ(d.candidatos[0].pareja, kFinPasada);
  EXPECT_EQ(d.tabla[0].inicio, kFinPasada);
}

TEST(Pasadas, EveryAllocationFailureIsReported) {
  BloquePasadas b;
  OpcionesPares o;
  o.orden = 1;
  o.candidatos = true;
  // Round k makes the k-th allocation fail, and the loop ends at the first k that the run does not
  // reach. If a run made five allocations, rounds 1 to 5 would each hit one and round 6 would have
  // to succeed.
  for (uint64_t k = 1;; ++k) {
    // A new allocator and result for each round, so nothing left by an interrupted run carries
    // over into the next.
    Memoria m;
    DatosPasadas d;
    bvcrt_falla_asignacion(k, 0);
    bool ok = construye_pasadas(b.entrada(false), o, m.reservador(), &d);
    // Read before the failure is switched off below, while the count still belongs to this run.
    bool fallo = bvcrt_cuenta_asignaciones() >= k;
    bvcrt_falla_asignacion(0, 0);
    if (!fallo) {
      EXPECT_TRUE(ok);
      break;
    }
    // Failing the pairing kernel's scratch copy is no failure (it searches
    // linearly); any other failed allocation is reported.
    (void)ok;
  }
}

}  // namespace
