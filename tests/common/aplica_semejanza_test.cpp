// Similarity application: identity, forward then inverse, the image vectors
// kept (scaled by s) for random ground points, and only X, Y, Z and the
// rotation touched in the records.
#include "aplica_semejanza.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cstring>
#include <random>

#include "rotacion_prueba.h"

namespace {

using prueba::M3;
using Eigen::Vector3d;

// Coordinates of order 1e5 m: a few ulps of that after a round trip.
constexpr double kTolMetros = 1e-9;
// Rotation elements are at most 1 in size, so this allows some tens of rounding units.
constexpr double kTolRotacion = 1e-14;

Vector3d pos(const RegistroCentro& c) { return {c.X, c.Y, c.Z}; }
M3 rot(const RegistroCentro& c) { return Eigen::Map<const M3>(c.R); }

// Random data from a fixed seed. Each test builds its own generator and so starts from the same
// state; adding or removing a draw changes all the values drawn after it.
struct Caso {
  std::mt19937 rng{47};
  double u(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
  Hel3Dg T() {
    Hel3Dg t;
    for (double& v : t.c1) v = u(-1e5, 1e5);
    for (double& v : t.c2) v = u(-1e5, 1e5);
    // Kept well away from zero, since the inverse has to divide by the scale.
    t.s = u(0.5, 2);
    prueba::copia(prueba::rotacion(u(-3, 3), u(-1.5, 1.5), u(-3, 3)), t.R);
    return t;
  }
  RegistroCentro centro() {
    RegistroCentro c;
    // Fills the fields that the conversions must leave alone with a nonzero pattern, so that a
    // stray write shows up in the byte comparison.
    std::memset(&c, 0x5A, sizeof c);
    // With ground points no higher than 200, a centre is at least 300 m above them and the image
    // vector can't shrink to zero.
    c.X = u(-1e5, 1e5), c.Y = u(-1e5, 1e5), c.Z = u(500, 3000);
    prueba::copia(prueba::rotacion(u(-0.2, 0.2), u(-0.2, 0.2), u(-3, 3)), c.R);
    return c;
  }
};

TEST(AplicaSemejanza, IdentityForwardInverseAndImageVectors) {
  Caso k;
  Hel3Dg id{};
  // With c1 = c2, s = 1 and no rotation, c2 + s R (X - c1) gives back X, apart from the rounding
  // of subtracting and adding the centre. The rotation has no such step and is compared exactly.
  id.c1[0] = id.c2[0] = 10, id.c1[1] = id.c2[1] = -20, id.c1[2] = id.c2[2] = 30;
  id.s = 1;
  prueba::copia(M3::Identity(), id.R);
  for (int n = 0; n < 100; ++n) {
    SCOPED_TRACE(n);
    const RegistroCentro original = k.centro();
    RegistroCentro c = original;
    transforma_semejanza_centros(&c, 1, &id);
    EXPECT_LT((pos(c) - pos(original)).norm(), kTolMetros);
    EXPECT_EQ(rot(c), rot(original));
    transforma_inversa_centros(&c, 1, &id, 1);
    EXPECT_LT((pos(c) - pos(original)).norm(), kTolMetros);

    const Hel3Dg T = k.T();
    const M3 R = Eigen::Map<const M3>(T.R);
    const Vector3d G(k.u(-1e5, 1e5), k.u(-1e5, 1e5), k.u(0, 200));
    RegistroPunto p{};
    p.X = G[0], p.Y = G[1], p.Z = G[2];
    c = original;
    transforma_semejanza_centros(&c, 1, &T);
    transforma_semejanza_puntos(&p, 1, &T);
    const Vector3d Gp(p.X, p.Y, p.Z);
    EXPECT_LT((Gp - (Vector3d(T.c2) + T.s * R * (G - Vector3d(T.c1)))).norm(), kTolMetros);
    // The image vector of every ground point is the old one times s.
    const Vector3d antes = rot(original) * (G - pos(original));
    // The new rotation has to absorb the transpose of R, so that R cancels and only the scale
    // remains: with s = 2, (100, -50, -800) becomes (200, -100, -1600). The tolerance grows with
    // the vector's length, plus a fixed part for the rounding of the coordinates.
    EXPECT_LT((rot(c) * (Gp - pos(c)) - T.s * antes).norm(), 1e-12 * antes.norm() * T.s + 1e-9);

    // The inverse for points takes an array of pointers to records, whereas the forward call takes
    // the records themselves.
    RegistroPunto* pp = &p;
    // Must be copied before c is taken back, since both inverses start from the transformed
    // centre.
    RegistroCentro relativo = c;
    transforma_inversa_centros(&c, 1, &T, 1);
    transforma_inversa_centros(&relativo, 1, &T, 0);
    transforma_inversa_puntos(&pp, 1, &T, 1);
    EXPECT_LT((pos(c) - pos(original)).norm(), kTolMetros);
    EXPECT_LT((rot(c) - rot(original)).cwiseAbs().maxCoeff(), kTolRotacion);
    // With a last argument of 0 the result stays relative to c1: an original X of 1500 with c1[0]
    // = 1000 comes back as 500. Adding c1 must restore the position.
    EXPECT_LT((pos(relativo) + Vector3d(T.c1) - pos(original)).norm(), kTolMetros);
    EXPECT_LT((Vector3d(p.X, p.Y, p.Z) - G).norm(), kTolMetros);
    // Nothing else of the records changed.
    EXPECT_EQ(std::memcmp(&c, &original, offsetof(RegistroCentro, X)), 0);
    // Together with the check before it, this covers the bytes ahead of X and those from
    // del_lector0 to the end of the record.
    EXPECT_EQ(std::memcmp(&c.del_lector0, &original.del_lector0, sizeof c - offsetof(RegistroCentro, del_lector0)), 0);
  }
}

TEST(AplicaSemejanza, ArraysAndEmpty) {
  Caso k;
  const Hel3Dg T = k.T();
  RegistroCentro c[3] = {k.centro(), k.centro(), k.centro()};
  // Copied before the array call, which works in place.
  RegistroCentro uno[3] = {c[0], c[1], c[2]};
  transforma_semejanza_centros(c, 3, &T);
  for (int i = 0; i < 3; ++i) {
    transforma_semejanza_centros(&uno[i], 1, &T);
    // Equality is bit for bit, so a record's result can't depend on its place in the array or on
    // how many are converted together.
    EXPECT_EQ(std::memcmp(&c[i], &uno[i], sizeof c[i]), 0) << i;
  }
  // With a count of zero the null array must not be read; these calls only have to return.
  transforma_semejanza_centros(nullptr, 0, &T);
  transforma_inversa_centros(nullptr, 0, &T, 1);
  transforma_semejanza_puntos(nullptr, 0, &T);
  transforma_inversa_puntos(nullptr, 0, &T, 1);
}

}  // namespace
