// Test scenes of the point-set transformation: a block of points and
// projection centres with a known similarity X1 = t + l R X2 between the file
// to transform (system 2) and the reference (system 1), optional noise drawn
// with given sigmas, written as the files the exports read.
#pragma once
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "BV2D3D.h"

namespace prueba {

struct Similitud {
  double t[3] = {0, 0, 0};
  double l = 1;
  double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Rotation of `angulo` radians about the axis (ax, ay, az) (normalised here).
inline void rotacion_eje(double ax, double ay, double az, double angulo, double R[9]) {
  const double n = std::sqrt(ax * ax + ay * ay + az * az);
  ax /= n, ay /= n, az /= n;
  const double c = std::cos(angulo), s = std::sin(angulo), v = 1 - c;
  const double M[9] = {c + ax * ax * v,      ax * ay * v - az * s, ax * az * v + ay * s,
                       ay * ax * v + az * s, c + ay * ay * v,      ay * az * v - ax * s,
                       az * ax * v - ay * s, az * ay * v + ax * s, c + az * az * v};
  for (int k = 0; k < 9; ++k) R[k] = M[k];
}

inline void aplica(const Similitud& T, const double x[3], double y[3]) {
  for (int i = 0; i < 3; ++i) y[i] = T.t[i] + T.l * (T.R[3 * i] * x[0] + T.R[3 * i + 1] * x[1] + T.R[3 * i + 2] * x[2]);
}

struct Elemento {
  std::string nombre;
  double x2[3];   // file to transform
  double x1[3];   // reference
  double R2[9];   // centres: attitude in system 2
  bool centro = false;
  bool solo_trf = false;  // written only to the file to transform
  std::string codigo2, codigo1;  // code column ("" none)
  double s2[3] = {0, 0, 0}, s1[3] = {0, 0, 0};  // individual sigmas ("s" columns; 0 none)
};

struct Escena {
  std::vector<Elemento> e;
  Similitud T;
};

// n elements (the first nc of them centres) spread over `ancho` metres with
// heights up to `alto`, around `origen` in system 2; X1 = T(X2) exactly, T
// acting about `origen` (X1 = origen + t + l R (X2 - origen)), so that both
// files hold coordinates of the same region.
inline Escena escena(uint32_t n, uint32_t nc, const Similitud& T, double ancho, double alto, const double origen[3],
                     uint32_t semilla) {
  std::mt19937_64 rng(semilla);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  Escena s;
  s.T = T;
  for (uint32_t i = 0; i < n; ++i) {
    Elemento el;
    el.centro = i < nc;
    el.nombre = (el.centro ? "C" : "P") + std::to_string(i);
    el.x2[0] = origen[0] + ancho * u(rng);
    el.x2[1] = origen[1] + ancho * u(rng);
    el.x2[2] = origen[2] + alto * (u(rng) + 0.5) + (el.centro ? 1500 : 0);
    const double rel[3] = {el.x2[0] - origen[0], el.x2[1] - origen[1], el.x2[2] - origen[2]};
    aplica(T, rel, el.x1);
    for (int j = 0; j < 3; ++j) el.x1[j] += origen[j];
    rotacion_eje(u(rng), u(rng), 1, 0.2 * u(rng), el.R2);
    s.e.push_back(el);
  }
  return s;
}

// Gaussian noise on each file's coordinates: plan and height sigmas of the
// centres and of the points, per file (0 leaves that file exact).
struct Ruido {
  double trf[4] = {0, 0, 0, 0};  // centres plan, centres height, points plan, points height
  double ref[4] = {0, 0, 0, 0};
};

inline void agrega_ruido(Escena& s, const Ruido& r, std::mt19937_64& rng) {
  std::normal_distribution<double> g(0, 1);
  for (Elemento& el : s.e) {
    const int k = el.centro ? 0 : 2;
    for (int j = 0; j < 3; ++j) {
      const double f2 = el.s2[j] > 0 ? el.s2[j] : r.trf[k + (j == 2)];
      const double f1 = el.s1[j] > 0 ? el.s1[j] : r.ref[k + (j == 2)];
      el.x2[j] += f2 * g(rng);
      el.x1[j] += f1 * g(rng);
    }
  }
}

inline std::string numero(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// The elements of one side as an approximate-values file (marked form;
// angles in radians) or, with `apoyo`, a control file (points only).
inline std::string fichero(const Escena& s, bool lado_ref, bool apoyo = false) {
  std::string t = apoyo ? "" : "-uni rad\n-ccpp\n";
  auto fila = [&](const Elemento& el) -> std::string {
    if (lado_ref && el.solo_trf) return "";
    const double* x = lado_ref ? el.x1 : el.x2;
    std::string f = el.nombre + " " + numero(x[0]) + " " + numero(x[1]) + " " + numero(x[2]);
    if (el.centro) {
      double a[3];
      Gmatriz_ωφκ_seg(a, el.R2);
      for (double v : a) f += " " + numero(v);
    }
    const std::string& cod = lado_ref ? el.codigo1 : el.codigo2;
    if (!cod.empty()) f += " " + cod;
    const double* sg = lado_ref ? el.s1 : el.s2;
    if (sg[0] > 0 || sg[1] > 0 || sg[2] > 0) {
      f += " s";
      for (int j = 0; j < 3; ++j) f += " " + (sg[j] > 0 ? numero(sg[j]) : std::string("*"));
      if (el.centro) f += " * * *";
    }
    return f + "\n";
  };
  if (!apoyo)
    for (const Elemento& el : s.e)
      if (el.centro) t += fila(el);
  t += "-pp\n";
  for (const Elemento& el : s.e)
    if (!el.centro) t += fila(el);
  return t;
}

}  // namespace prueba
