// The photograph order: first ordering from an extreme photograph, symmetric
// shared-point counts, the band every sharing pair falls into, and the small
// kernels of the assembly (kappa of a matrix, decimal exponent, axis codes).
#include "modelo/orden_centros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "bloque_sintetico.h"

namespace {

using namespace prueba;

// Number of point names two photographs share (brute force).
uint32_t comunes(const Fotograma& a, const Fotograma& b) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < a.n_observaciones; ++i)
    for (uint32_t j = 0; j < b.n_observaciones; ++j) n += a.observaciones[i].punto == b.observaciones[j].punto;
  return n;
}

// Largest distance in positions between two photographs that share a point.
uint32_t banda(const std::vector<const Fotograma*>& orden) {
  uint32_t b = 0;
  for (size_t i = 0; i < orden.size(); ++i)
    for (size_t j = i + 1; j < orden.size(); ++j)
      if (comunes(*orden[i], *orden[j]) > 0) b = std::max<uint32_t>(b, static_cast<uint32_t>(j - i));
  return b;
}

TEST(OrdenCentros, ShuffledStripsGetANarrowBandThatHoldsEverySharingPair) {
  Opciones o;
  o.pasadas = 3;
  o.fotos_por_pasada = 10;  // 30 photographs: the distance ordering is used
  std::vector<uint32_t> orden(30);
  for (uint32_t i = 0; i < 30; ++i) orden[i] = i;
  std::mt19937 g(7);
  std::shuffle(orden.begin(), orden.end(), g);
  o.orden_centros = orden;
  Bloque b(o);
  ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
  const DatosModelo& m = b.e.modelo.bloque;
  ASSERT_EQ(m.n_centros, 30u);
  std::vector<const Fotograma*> final_, archivo, natural;
  for (uint32_t p = 0; p < 30; ++p) final_.push_back(m.centros[p].nombre.foto);
  for (uint32_t i = 0; i < 30; ++i) archivo.push_back(&b.e.fotogramas.fotos[orden[i]]), natural.push_back(&b.e.fotogramas.fotos[i]);
  // Every photograph sharing a point with p lies before finBanda[p].
  for (uint32_t p = 0; p < 30; ++p)
    for (uint32_t q = p + 1; q < 30; ++q)
      if (comunes(*final_[p], *final_[q]) > 0) {
        EXPECT_LT(q, m.finBanda[p]) << p << " " << q;
      }
  // The band is about that of flying order, and far below the shuffled one.
  EXPECT_LE(banda(final_), banda(natural) + 2);
  EXPECT_LT(banda(final_), banda(archivo));
  // inicio_niveles counts the band rows.
  EXPECT_EQ(m.inicio_niveles[0], 0u);
  for (uint32_t p = 0; p < 30; ++p) EXPECT_EQ(m.inicio_niveles[p + 1] - m.inicio_niveles[p], m.finBanda[p] - p - 1);
  // The two maps are inverse permutations.
  for (uint32_t p = 0; p < 30; ++p) EXPECT_EQ(m.posicionCentro[m.centroEnPosicion[p]], p);
}

TEST(OrdenCentros, SharedPointCountsAreSymmetricAndExact) {
  Bloque b(Opciones{});
  ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
  const DatosModelo& m = b.e.modelo.bloque;
  // Keys and owners are first-ordering positions; with 8 photographs that is the file order.
  for (uint32_t a = 0; a < 8; ++a)
    for (uint32_t c = 0; c < 8; ++c) {
      if (a == c) continue;
      uint32_t n = comunes(b.e.fotogramas.fotos[a], b.e.fotogramas.fotos[c]);
      ParCuenta* p = busca_contador_clave(b.e.modelo.bloque.cuentasComunes.nodos, a, static_cast<int32_t>(c));
      EXPECT_EQ(p ? p->cuenta : 0u, n) << a << " " << c;
    }
  (void)m;
}

TEST(OrdenCentros, UpToTwentyFourPhotographsKeepTheirFirstOrder) {
  for (uint32_t n : {24u, 25u}) {
    SCOPED_TRACE(n);
    Opciones o;
    o.pasadas = 1;
    o.fotos_por_pasada = n;
    std::vector<uint32_t> orden(n);
    for (uint32_t i = 0; i < n; ++i) orden[i] = (i * 7) % n;  // a permutation (7 and n coprime)
    o.orden_centros = orden;
    Bloque b(o);
    ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
    // Rebuild the centre records as the assembly saw them (file order).
    std::vector<RegistroCentro> cs(n);
    for (uint32_t j = 0; j < n; ++j) {
      cs[j] = b.e.aproximados.centros.datos[j];
      cs[j].nombre.foto = &b.e.fotogramas.fotos[orden[j]];
    }
    std::vector<uint32_t> primera(n);
    MedidasBloque mb{cs.data(), n, b.e.modelo.bloque.puntosf_a_PuntosM, b.e.fotogramas.n_puntos};
    ASSERT_TRUE(primer_orden_centros(mb, primera.data()));
    if (n == 24) {
      for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(primera[i], i);
    } else {
      // Starts at an end photograph of the strip, the nearer ones first.
      uint32_t s = primera[0];
      EXPECT_TRUE(orden[s] == 0 || orden[s] == n - 1);
      EXPECT_EQ(std::abs(static_cast<int>(orden[primera[1]]) - static_cast<int>(orden[s])), 1);
    }
  }
}

TEST(OrdenCentros, PhotographsWithoutSharedPointsCloseTheirOwnBand) {
  Opciones o;
  o.pasadas = 1;
  o.fotos_por_pasada = 3;
  o.base = 5000;  // far apart: no point is seen twice
  o.paso_puntos = 100;
  Bloque b(o);
  ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
  for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(b.e.modelo.bloque.finBanda[p], p + 1);
}

TEST(NucleosModelo, KappaOfMatricesBuiltFromKnownAngles) {
  struct Caso {
    double w, f, k;
  };
  for (Caso c : {Caso{0, 0, 0}, Caso{0.1, -0.2, 0.7}, Caso{-0.3, 0.4, -2.5}, Caso{0.2, 1.3, 0.4}, Caso{0.1, -1.4, 3.0}}) {
    SCOPED_TRACE(c.k);
    // m = Rx(w) Ry(f) Rz(k), row-major.
    double cw = std::cos(c.w), sw = std::sin(c.w), cf = std::cos(c.f), sf = std::sin(c.f), ck = std::cos(c.k),
           sk = std::sin(c.k);
    double m[9] = {cf * ck, -cf * sk, sf,
                   cw * sk + sw * sf * ck, cw * ck - sw * sf * sk, -sw * cf,
                   sw * sk - cw * sf * ck, sw * ck + cw * sf * sk, cw * cf};
    EXPECT_NEAR(kappa_de_matriz(m), c.k, 1e-12);
  }
  double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(kappa_de_matriz(id), 0.0);
}

TEST(NucleosModelo, DecimalExponentAndAxisCodes) {
  struct Caso {
    float x;
    int e;
  };
  for (Caso c : {Caso{0, -127}, Caso{NAN, -127}, Caso{INFINITY, -127}, Caso{1, 0}, Caso{9.99f, 0}, Caso{10, 1},
                 Caso{0.1f, -1}, Caso{0.000714f, -4}, Caso{-250, 2}, Caso{3e38f, 38}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(exponente_decimal(c.x), c.e);
  }
  const double pi = std::numbers::pi;
  EXPECT_EQ(codigo_ejes_de_kappa(0.1), kEjesIdentidad);
  EXPECT_EQ(codigo_ejes_de_kappa(-3.0), kEjesMediaVuelta);
  EXPECT_EQ(codigo_ejes_de_kappa(pi / 2), kEjesCuartoPositivo);
  EXPECT_EQ(codigo_ejes_de_kappa(-pi / 2), kEjesCuartoNegativo);
}

}  // namespace

namespace {

TEST(OrdenCentros, TwoStripsOfFourInBreadthFirstOrder) {
  prueba::Opciones o;
  o.base = 900;  // each photograph overlaps its neighbours in the strip and the two or three across
  o.separacion = 1000;
  prueba::Bloque b(o);
  ASSERT_EQ(blockadj::fase_pasos_previos(b.e), blockadj::Fin::kSigue);
  const blockadj::DatosModelo& m = b.e.modelo.bloque;
  std::string orden;
  for (uint32_t p = 0; p < 8; ++p) orden += static_cast<char>('A' + (m.centros[p].nombre.foto - b.e.fotogramas.fotos));
  std::vector<uint32_t> fin(m.finBanda, m.finBanda + 8), ini(m.inicio_niveles, m.inicio_niveles + 9);
  EXPECT_EQ(orden, "ABEFCGDH");
  EXPECT_EQ(fin, (std::vector<uint32_t>{4, 6, 6, 6, 8, 8, 8, 8}));
  EXPECT_EQ(ini, (std::vector<uint32_t>{0, 3, 7, 10, 12, 15, 17, 18, 18}));
}

}  // namespace
