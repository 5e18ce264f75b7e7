// Similarity application to centre and point records (see aplica_semejanza.h).
// The scaled matrix is formed once per call; per record the position is
// replaced first, then the rotation product goes through a temporary.
#include "aplica_semejanza.h"

#include <cstring>

#include "productos_3x3.h"

namespace {

// Both record kinds hold X, Y, Z as three named doubles.
template <class Registro>
void directa(Registro& r, const double sR[9], const Hel3Dg* T) {
  const double d[3] = {r.X - T->c1[0], r.Y - T->c1[1], r.Z - T->c1[2]};
  double x[3];
  for (int i = 0; i < 3; ++i) x[i] = sR[3 * i] * d[0] + sR[3 * i + 1] * d[1] + sR[3 * i + 2] * d[2] + T->c2[i];
  r.X = x[0], r.Y = x[1], r.Z = x[2];
}

template <class Registro>
void inversa(Registro& r, const double Rs[9], const Hel3Dg* T, int sumar_c1) {
  const double d[3] = {r.X - T->c2[0], r.Y - T->c2[1], r.Z - T->c2[2]};
  double x[3];
  for (int j = 0; j < 3; ++j) {
    x[j] = Rs[j] * d[0] + Rs[3 + j] * d[1] + Rs[6 + j] * d[2];
    if (sumar_c1) x[j] += T->c1[j];
  }
  r.X = x[0], r.Y = x[1], r.Z = x[2];
}

}  // namespace

extern "C" {

void transforma_semejanza_centros(RegistroCentro* c, uint32_t n, const Hel3Dg* T) {
  double sR[9];
  for (int k = 0; k < 9; ++k) sR[k] = T->s * T->R[k];
  for (uint32_t i = 0; i < n; ++i) {
    directa(c[i], sR, T);
    double giro[9];
    multiplica_3x3_traspuesta(c[i].R, T->R, giro);
    std::memcpy(c[i].R, giro, sizeof giro);
  }
}

void transforma_semejanza_puntos(RegistroPunto* p, uint32_t n, const Hel3Dg* T) {
  double sR[9];
  for (int k = 0; k < 9; ++k) sR[k] = T->s * T->R[k];
  for (uint32_t i = 0; i < n; ++i) directa(p[i], sR, T);
}

void transforma_inversa_centros(RegistroCentro* c, uint32_t n, const Hel3Dg* T, int sumar_c1) {
  const double inv = 1.0 / T->s;
  double Rs[9];
  for (int k = 0; k < 9; ++k) Rs[k] = T->R[k] * inv;
  for (uint32_t i = 0; i < n; ++i) {
    inversa(c[i], Rs, T, sumar_c1);
    double giro[9];
    multiplica_3x3(c[i].R, T->R, giro);
    std::memcpy(c[i].R, giro, sizeof giro);
  }
}

void transforma_inversa_puntos(RegistroPunto** p, uint32_t n, const Hel3Dg* T, int sumar_c1) {
  const double inv = 1.0 / T->s;
  double Rs[9];
  for (int k = 0; k < 9; ++k) Rs[k] = T->R[k] * inv;
  for (uint32_t i = 0; i < n; ++i) inversa(*p[i], Rs, T, sumar_c1);
}

}  // extern "C"
