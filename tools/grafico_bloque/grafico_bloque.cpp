// Writes a block graphic (.gra) of the sample block from its true values, for
// the viewer's tests and for a first look with `belvane view`: one footprint
// per photograph (the camera frame cast through the true orientation onto the
// plane of the mean ground height, the projection centre as reference point),
// the tie points, and the control and check points with their kinds.
//   grafico_bloque examples/bloque OUT.gra
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plotgen.h"

namespace {

struct Centro {
  std::string nombre;
  double X, Y, Z, omega, phi, kappa;  // gon
};
struct Punto {
  std::string nombre;
  double X, Y, Z;
};

// Ground-to-image rotation of omega, phi, kappa (radians), row-major.
void rotacion(double w, double p, double k, double R[9]) {
  const double cw = std::cos(w), sw = std::sin(w), cp = std::cos(p), sp = std::sin(p), ck = std::cos(k),
               sk = std::sin(k);
  R[0] = cp * ck;
  R[1] = cw * sk + sw * sp * ck;
  R[2] = sw * sk - cw * sp * ck;
  R[3] = -cp * sk;
  R[4] = cw * ck - sw * sp * sk;
  R[5] = sw * ck + cw * sp * sk;
  R[6] = sp;
  R[7] = -sw * cp;
  R[8] = cw * cp;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: grafico_bloque FOLDER OUT.gra\n");
    return 64;
  }
  const std::string carpeta = argv[1];
  std::ifstream verdad(carpeta + "/verdad.txt");
  if (!verdad) {
    std::fprintf(stderr, "grafico_bloque: cannot read %s/verdad.txt\n", argv[1]);
    return 1;
  }
  std::vector<Centro> centros;
  std::vector<Punto> puntos;
  for (std::string l; std::getline(verdad, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    std::vector<std::string> c;
    for (std::string t; s >> t;) c.push_back(t);
    if (c.size() == 7) centros.push_back({c[0], std::stod(c[1]), std::stod(c[2]), std::stod(c[3]), std::stod(c[4]),
                                          std::stod(c[5]), std::stod(c[6])});
    else if (c.size() == 4) puntos.push_back({c[0], std::stod(c[1]), std::stod(c[2]), std::stod(c[3])});
  }
  // Control (XYZ) and check (xyz) points and their components.
  std::map<std::string, uint32_t> clases;
  std::ifstream apoyo(carpeta + "/bloque.apy");
  for (std::string l; std::getline(apoyo, l);) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    std::string n, x, y, z, cod;
    if (!(s >> n >> x >> y >> z >> cod)) continue;
    uint32_t bits = 0;
    for (char ch : cod) {
      if (ch == 'X') bits |= 1u << 3;
      if (ch == 'Y') bits |= 1u << 4;
      if (ch == 'Z') bits |= 1u << 5;
      if (ch == 'x') bits |= 1u << 0;
      if (ch == 'y') bits |= 1u << 1;
      if (ch == 'z') bits |= 1u << 2;
    }
    clases[n] = 0x2000u | bits;
  }
  if (centros.empty() || puntos.empty()) {
    std::fprintf(stderr, "grafico_bloque: no centres or points in %s/verdad.txt\n", argv[1]);
    return 1;
  }
  double zm = 0;
  for (const auto& p : puntos) zm += p.Z;
  zm /= double(puntos.size());
  // The frame of the sample camera: 11000 x 7500 pixels of 9 micrometres, c = 100.5 mm.
  const double c = 100.5, ax = 11000 * 0.009 / 2, ay = 7500 * 0.009 / 2;
  const double esquinas[4][2] = {{-ax, -ay}, {ax, -ay}, {ax, ay}, {-ax, ay}};
  std::vector<std::vector<double>> anillos(centros.size());
  std::vector<GraRegistroContorno> contornos;
  for (size_t i = 0; i < centros.size(); ++i) {
    const Centro& f = centros[i];
    const double g = M_PI / 200;
    double R[9];
    rotacion(f.omega * g, f.phi * g, f.kappa * g, R);
    for (const auto& e : esquinas) {
      // Image vector (x, y, -c) to ground: R transposed; onto Z = zm.
      const double dx = R[0] * e[0] + R[3] * e[1] - R[6] * c, dy = R[1] * e[0] + R[4] * e[1] - R[7] * c,
                   dz = R[2] * e[0] + R[5] * e[1] - R[8] * c;
      const double t = (zm - f.Z) / dz;
      anillos[i].insert(anillos[i].end(), {f.X + t * dx, f.Y + t * dy, zm});
    }
  }
  for (size_t i = 0; i < centros.size(); ++i)
    contornos.push_back(GraRegistroContorno{2, 0, centros[i].nombre.c_str(), 4, 0, centros[i].X, centros[i].Y,
                                            centros[i].Z, anillos[i].data()});
  std::vector<GraRegistroPunto> pts;
  for (const auto& p : puntos) {
    const auto it = clases.find(p.nombre);
    pts.push_back(GraRegistroPunto{0, it == clases.end() ? 0x1000u : it->second, p.nombre.c_str(), p.X, p.Y, p.Z});
  }
  // Each list ends with its end record right after the records (one block of bytes).
  std::vector<unsigned char> l1(contornos.size() * sizeof(GraRegistroContorno) + sizeof(GraFinLista));
  std::memcpy(l1.data(), contornos.data(), contornos.size() * sizeof(GraRegistroContorno));
  const GraFinLista fin{0xFFFFFFFFu, 0xFFFFFFFFu, nullptr};
  std::memcpy(l1.data() + contornos.size() * sizeof(GraRegistroContorno), &fin, sizeof fin);
  std::vector<unsigned char> l2(pts.size() * sizeof(GraRegistroPunto) + sizeof(GraFinLista));
  std::memcpy(l2.data(), pts.data(), pts.size() * sizeof(GraRegistroPunto));
  std::memcpy(l2.data() + pts.size() * sizeof(GraRegistroPunto), &fin, sizeof fin);
  const std::string salida = argv[2];
  const std::u16string ruta(salida.begin(), salida.end());
  const int r = Crea_fdibujo(ruta.c_str(), 3, nullptr, nullptr, l1.data(), l2.data(), nullptr, nullptr, nullptr);
  if (r != 0) {
    std::fprintf(stderr, "grafico_bloque: %s not written (result %d)\n", argv[2], r);
    return 1;
  }
  std::printf("%s: %zu footprints, %zu points\n", argv[2], contornos.size(), pts.size());
  return 0;
}
