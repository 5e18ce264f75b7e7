// grafico_bloque: writes a graphic of the sample block (examples/bloque/) as
// the block adjustment's graphic would look, for the viewer's tests and for a
// first look at the viewer. From the true orientations and points of the
// simulation (verdad.txt), the control file (bloque.apy) and the camera
// (bloque.int): every photograph's footprint (the photo window's twelve
// border points cast onto the mean ground height) with its projection centre,
// the tie, control and check points with their kinds, and the control
// residuals (control file minus truth). Precision ellipsoids need an
// adjustment, so there are none. Written through Crea_fdibujo.
//   grafico_bloque EXAMPLES_DIR OUT.gra
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "BV2D3D.h"
#include "plotgen.h"

namespace {

struct Centro {
  std::string nombre;
  double X, Y, Z, o, p, k;
};
struct Punto {
  std::string nombre;
  double X, Y, Z;
};

std::vector<std::string> lineas(const std::string& ruta) {
  std::vector<std::string> r;
  std::ifstream f(ruta);
  for (std::string l; std::getline(f, l);) {
    size_t h = l.find('#');
    if (h != std::string::npos) l.resize(h);
    if (l.find_first_not_of(" \t\r") != std::string::npos) r.push_back(l);
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: grafico_bloque EXAMPLES_DIR OUT.gra\n");
    return 64;
  }
  std::string dir = std::string(argv[1]) + "/";
  std::vector<Centro> centros;
  std::vector<Punto> puntos;
  for (const std::string& l : lineas(dir + "verdad.txt")) {
    std::istringstream in(l);
    std::vector<std::string> c;
    for (std::string t; in >> t;) c.push_back(t);
    if (c.size() == 7)
      centros.push_back({c[0], std::stod(c[1]), std::stod(c[2]), std::stod(c[3]), std::stod(c[4]), std::stod(c[5]),
                         std::stod(c[6])});
    else if (c.size() == 4)
      puntos.push_back({c[0], std::stod(c[1]), std::stod(c[2]), std::stod(c[3])});
  }
  // Camera: principal distance and the photo window (pixels of a size) in mm.
  double c = 0, pixel = 0, ancho = 0, alto = 0;
  for (const std::string& l : lineas(dir + "bloque.int")) {
    std::istringstream in(l);
    std::string k;
    in >> k;
    if (k == "c") in >> c;
    if (k == "pixel") in >> pixel >> ancho >> alto;
  }
  // Control and check points: code letters X, Y, Z (control) and x, y, z (check).
  std::map<std::string, std::pair<uint32_t, Punto>> apoyo;
  for (const std::string& l : lineas(dir + "bloque.apy")) {
    std::istringstream in(l);
    Punto p;
    std::string codigo = "XYZ";
    in >> p.nombre >> p.X >> p.Y >> p.Z >> codigo;
    uint32_t control = 0, chequeo = 0;
    for (char ch : codigo) {
      if (ch == 'X') control |= 1;
      if (ch == 'Y') control |= 2;
      if (ch == 'Z') control |= 4;
      if (ch == 'x') chequeo |= 1;
      if (ch == 'y') chequeo |= 2;
      if (ch == 'z') chequeo |= 4;
    }
    // Kinds as the block adjustment gives them: control bits in bits 3-5,
    // check bits in bits 0-2, both with 0x2000.
    uint32_t tipo = 0x2000 | (control << 3) | chequeo;
    apoyo[p.nombre] = {tipo, p};
  }
  if (centros.empty() || puntos.empty() || !(c > 0) || !(pixel > 0)) {
    std::fprintf(stderr, "grafico_bloque: cannot read the sample block in %s\n", dir.c_str());
    return 2;
  }
  double zm = 0;
  for (const Punto& p : puntos) zm += p.Z;
  zm /= double(puntos.size());

  // The twelve border points of the photo window, as a closed ring.
  double xa = -ancho * pixel / 2, xb = ancho * pixel / 2, ya = -alto * pixel / 2, yb = alto * pixel / 2;
  double dx = (xb - xa) / 3, dy = (yb - ya) / 3;
  const double ventana[12][2] = {{xa, ya},      {xa, ya + dy}, {xa, yb - dy}, {xa, yb},      {xa + dx, yb}, {xb - dx, yb},
                                 {xb, yb},      {xb, yb - dy}, {xb, ya + dy}, {xb, ya},      {xb - dx, ya}, {xa + dx, ya}};
  std::vector<double> huellas(36 * centros.size());
  std::vector<GraRegistroContorno> fotos;
  const double gon = std::numbers::pi / 200;
  for (size_t i = 0; i < centros.size(); ++i) {
    const Centro& k = centros[i];
    double sc[6] = {std::sin(k.o * gon), std::cos(k.o * gon), std::sin(k.p * gon),
                    std::cos(k.p * gon), std::sin(k.k * gon), std::cos(k.k * gon)};
    double R[9];
    MatrizRotGT_ωφκ(sc, R);  // ground to image, row-major
    for (int j = 0; j < 12; ++j) {
      double r[3] = {ventana[j][0], ventana[j][1], -c};
      double d[3] = {R[0] * r[0] + R[3] * r[1] + R[6] * r[2], R[1] * r[0] + R[4] * r[1] + R[7] * r[2],
                     R[2] * r[0] + R[5] * r[1] + R[8] * r[2]};
      double t = (zm - k.Z) / d[2];
      huellas[36 * i + 3 * j] = k.X + t * d[0];
      huellas[36 * i + 3 * j + 1] = k.Y + t * d[1];
      huellas[36 * i + 3 * j + 2] = zm;
    }
    fotos.push_back({kGraFormaContorno, 0, k.nombre.c_str(), 12, 0, k.X, k.Y, k.Z, &huellas[36 * i]});
  }
  fotos.push_back({0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0, 0, 0, 0, 0, nullptr});

  std::vector<GraRegistroPunto> pts;
  std::vector<GraRegistroResiduo> residuos;
  for (const Punto& p : puntos) {
    auto a = apoyo.find(p.nombre);
    uint32_t tipo = a == apoyo.end() ? 0x1000 : a->second.first;
    pts.push_back({kGraFormaPunto, tipo, p.nombre.c_str(), p.X, p.Y, p.Z});
    if (a != apoyo.end()) {
      const Punto& q = a->second.second;
      // Control residuals as 0x4002, check residuals as 0x4003.
      uint32_t clase = (tipo & 0x38) ? 0x4002 : 0x4003;
      residuos.push_back({kGraFormaResiduo, clase, p.nombre.c_str(), p.X, p.Y, p.Z,
                          {float(q.X - p.X), float(q.Y - p.Y), float(q.Z - p.Z)}, 0});
    }
  }
  pts.push_back({0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0, 0, 0});
  residuos.push_back({0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, 0, 0, 0, {0, 0, 0}, 0});

  std::string salida = argv[2];
  std::u16string ruta(salida.begin(), salida.end());
  // The sample job names no coordinate system (a local one): none is written.
  int r = Crea_fdibujo(ruta.c_str(), 3, nullptr, nullptr, pts.data(), fotos.data(), residuos.data(), nullptr, nullptr);
  if (r != 0) {
    std::fprintf(stderr, "grafico_bloque: cannot write %s (%d)\n", salida.c_str(), r);
    return 2;
  }
  std::printf("%s: %zu photographs, %zu points, %zu control and check residuals\n", salida.c_str(),
              centros.size(), puntos.size(), residuos.size() - 1);
  return 0;
}
