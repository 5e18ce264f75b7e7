// Test helper: a simulated block of flight lines with known strips, as the
// arrangement of strips and pairs reads it. Lines of `fotos` photographs
// `base` apart along X, `separacion` apart along Y, flown alternately east and
// west (the westward lines turned by 180 degrees about the vertical, as a
// real block is flown); a frame camera 99 x 67.5 mm, c = 100.5 mm, at
// `altura` over gently rolling ground; tie points on a grid. The observation
// table, the points' incidence lists and the photographs sharing points are
// built from exact projections.
#pragma once
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "BVcrt.h"
#include "pares/pasadas.h"

namespace prueba {

using namespace blockadj;

inline constexpr double kC = 0.1005;
inline constexpr double kMedioX = 0.0495, kMedioY = 0.03375;

// Blocks of the door, freed with the helper.
struct Memoria {
  std::vector<void*> bloques;
  ~Memoria() {
    for (void* p : bloques) bv_free(p);
  }
  Reservador reservador() {
    return {this, [](void* c, size_t n) -> void* {
              void* p = bv_malloc(n);
              if (p != nullptr) static_cast<Memoria*>(c)->bloques.push_back(p);
              return p;
            }};
  }
};

struct OpcionesBloque {
  uint32_t lineas = 3, fotos = 8;
  double base = 400, separacion = 470, altura = 1000, paso = 40;
  bool alternas = true;  // westward lines turned by 180 degrees
};

struct BloquePasadas {
  OpcionesBloque op;
  std::deque<std::string> nombres;
  std::vector<Fotograma> fotos;
  std::vector<RegistroCentro> centros;
  std::vector<uint32_t> linea, posicion;  // truth: flight line and position along it (in flight order)
  std::vector<ObservacionTabla> tabla;
  std::vector<uint32_t> fin;
  std::vector<uint32_t> prefijo;
  std::vector<IncidenciaPunto> incidencia;
  std::vector<ObservacionGPS> gpss;
  std::vector<uint32_t> centro_gps;
  Memoria memoria;
  VecinosFotos vecinos{};

  explicit BloquePasadas(const OpcionesBloque& o = {}) : op(o) { construye(); }

  static void giro_z(double k, double R[9]) {
    double c = std::cos(k), s = std::sin(k);
    // Ground to image of a camera turned by kappa about the vertical.
    double M[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    std::memcpy(R, M, sizeof M);
  }

  void construye() {
    uint32_t n = op.lineas * op.fotos;
    fotos.resize(n);
    centros.resize(n);
    for (uint32_t l = 0; l < op.lineas; ++l)
      for (uint32_t k = 0; k < op.fotos; ++k) {
        bool oeste = op.alternas && (l % 2 == 1);
        uint32_t i = l * op.fotos + k;  // photographs numbered in flight order
        uint32_t columna = oeste ? op.fotos - 1 - k : k;
        RegistroCentro& c = centros[i];
        c = RegistroCentro{};
        c.X = columna * op.base + 3.0 * std::sin(i);
        c.Y = l * op.separacion + 4.0 * std::cos(i);
        c.Z = op.altura + 2.0 * std::sin(2.0 * i);
        giro_z((oeste ? M_PI : 0.0) + 0.01 * std::sin(3.0 * i), c.R);
        c.marcas = 1;
        fotos[i] = Fotograma{};
        fotos[i].nombre.nombre = nombres.emplace_back(std::to_string(1000 * (l + 1) + k + 1)).c_str();
        fotos[i].distancia_principal = kC;
        c.nombre.foto = &fotos[i];
        linea.push_back(l);
        posicion.push_back(k);
      }
    // Ground points and their projections.
    double xmax = (op.fotos - 1) * op.base, ymax = (op.lineas - 1) * op.separacion;
    std::vector<std::array<double, 3>> puntos;
    for (double y = -400; y <= ymax + 400; y += op.paso)
      for (double x = -600; x <= xmax + 600; x += op.paso)
        puntos.push_back({x, y, 15.0 * std::sin(x / 300.0) * std::cos(y / 250.0)});
    std::vector<std::vector<IncidenciaPunto>> rayos(puntos.size());
    for (uint32_t i = 0; i < n; ++i) {
      const RegistroCentro& c = centros[i];
      uint32_t medida = 0;
      for (uint32_t p = 0; p < puntos.size(); ++p) {
        double d[3] = {puntos[p][0] - c.X, puntos[p][1] - c.Y, puntos[p][2] - c.Z};
        double u = c.R[0] * d[0] + c.R[1] * d[1] + c.R[2] * d[2];
        double v = c.R[3] * d[0] + c.R[4] * d[1] + c.R[5] * d[2];
        double w = c.R[6] * d[0] + c.R[7] * d[1] + c.R[8] * d[2];
        double x = -kC * u / w, y = -kC * v / w;
        if (std::fabs(x) > kMedioX || std::fabs(y) > kMedioY) continue;
        rayos[p].push_back({static_cast<uint32_t>(tabla.size()), i});
        tabla.push_back({p, 0xFFFFFFFFu, i, medida++});
      }
      fin.push_back(static_cast<uint32_t>(tabla.size()));
    }
    prefijo.push_back(0);
    for (auto& r : rayos) {
      for (auto& x : r) incidencia.push_back(x);
      incidencia.push_back({0xFFFFFFFFu, 0xFFFFFFFFu});
      prefijo.push_back(static_cast<uint32_t>(incidencia.size()));
    }
    vecinos_de_incidencia(n, prefijo.data(), incidencia.data(), static_cast<uint32_t>(puntos.size()),
                          memoria.reservador(), &vecinos);
    // One GPS/INS observation per photograph, one set per line, in flight order.
    for (uint32_t i = 0; i < n; ++i) {
      ObservacionGPS g{};
      g.conjunto = linea[i];
      g.con_gps = 1;
      gpss.push_back(g);
      centro_gps.push_back(i);
    }
  }

  BloquePares entrada(bool gps) const {
    BloquePares b;
    b.centros = centros.data();
    b.n = static_cast<uint32_t>(centros.size());
    b.observaciones = tabla.data();
    b.fin_observaciones = fin.data();
    b.vecinos = vecinos;
    if (gps) {
      b.gpss = gpss.data();
      b.centro_gps = centro_gps.data();
      b.n_gpss = static_cast<uint32_t>(gpss.size());
    }
    return b;
  }

  uint32_t comunes(uint32_t i, uint32_t j) const {
    for (uint32_t k = vecinos.inicio[i]; k < vecinos.inicio[i + 1]; ++k)
      if (vecinos.vecino[k] == j) return vecinos.comunes[k];
    return 0;
  }
};

// The strips of a result as lists of photographs in listing order.
inline std::vector<std::vector<uint32_t>> pasadas_de(const DatosPasadas& d, uint32_t familia) {
  std::vector<std::vector<uint32_t>> r;
  for (uint32_t k = 0; k < d.n_pasadas; ++k) {
    if ((d.tabla[k].familia & 1) != familia) continue;
    std::vector<uint32_t> p;
    for (uint32_t i = d.tabla[k].inicio; d.lista[i] != kFinPasada; ++i) p.push_back(d.lista[i]);
    r.push_back(p);
  }
  return r;
}

}  // namespace prueba
