// Reader of the simulated blocks (bloque_referencia.h).
#include "bloque_referencia.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace ajuste_ref {
namespace {

// Radians per gon: 200 gon are half a turn.
constexpr double kGon = M_PI / 200.0;

// Reads a text file as rows of fields separated by blanks and remembers the position, so that an
// error can name the file and the line. Opening a file that cannot be read throws at once.
struct Lineas {
  std::ifstream f;
  std::string ruta;
  int n = 0;
  explicit Lineas(const std::string& r) : f(r), ruta(r) {
    if (!f) throw std::runtime_error("cannot read " + r);
  }
  // Next line without its comment, split into fields; false at the end.
  bool siguiente(std::vector<std::string>& campos) {
    std::string l;
    while (std::getline(f, l)) {
      // Counts lines as they stand in the file, including blank and comment lines, so the number
      // in a message matches what an editor shows.
      ++n;
      size_t h = l.find('#');
      if (h != std::string::npos) l.resize(h);
      std::istringstream s(l);
      campos.clear();
      for (std::string c; s >> c;) campos.push_back(c);
      // A row handed back has at least one field, so callers can look at campos[0] without a test.
      // Longer rows must be checked by the caller.
      if (!campos.empty()) return true;
    }
    return false;
  }
  [[noreturn]] void falla(const std::string& que) const {
    throw std::runtime_error(ruta + ", line " + std::to_string(n) + ": " + que);
  }
  double numero(const std::string& s) const {
    char* fin = nullptr;
    double d = std::strtod(s.c_str(), &fin);
    // The whole field has to be a finite number: "1.5x", "nan" and "inf" are rejected, where
    // strtod alone would accept a leading part or a special value.
    if (fin == s.c_str() || *fin != '\0' || !std::isfinite(d)) falla("not a number: " + s);
    return d;
  }
};

// Camera values with neutral defaults. The measurement relation is x = x0 + a u + b v, y = y0 + cc
// u + d v, which starts as the identity and is applied when relacion is set. A radio of zero turns
// the distortion correction off.
struct Camara {
  double c = 0, ppx = 0, ppy = 0;
  bool relacion = false;
  double x0 = 0, y0 = 0, a = 1, b = 0, cc = 0, d = 1;
  double radio = 0, k[3] = {0, 0, 0}, p[2] = {0, 0};
};

Camara lee_camara(const std::string& ruta) {
  Lineas l(ruta);
  Camara c;
  std::vector<std::string> v;
  while (l.siguiente(v)) {
    const std::string& k = v[0];
    // A field that is absent counts as 0, so a short row is accepted, while a field that is
    // present must be a number.
    auto num = [&](size_t i) { return i < v.size() ? l.numero(v[i]) : 0.0; };
    if (k == "-camara" || k == "area") continue;
    if (k == "c") c.c = num(1);
    else if (k == "pp") c.ppx = num(1), c.ppy = num(2);
    else if (k == "pixel") {
      double px = num(1), ncol = num(2), nfil = num(3);
      c.relacion = true;
      // Turns pixel size, columns and rows into the affine relation, with the origin at the image
      // centre and y upwards. For 0.01, 1000 and 800, x0 is -5 and y0 is 4, so the measurement
      // (500, 400) becomes (0, 0).
      c.x0 = -ncol * px / 2, c.y0 = nfil * px / 2, c.a = px, c.b = 0, c.cc = 0, c.d = -px;
    } else if (k == "medida") {
      c.relacion = true;
      c.x0 = num(1), c.y0 = num(2), c.a = num(3), c.b = num(4), c.cc = num(5), c.d = num(6);
    } else if (k == "radio") c.radio = num(1);
    else if (k == "k") { for (int i = 0; i < 3; ++i) c.k[i] = num(1 + i); }
    else if (k == "p") { for (int i = 0; i < 2; ++i) c.p[i] = num(1 + i); }
    else l.falla("unexpected camera key " + k);
  }
  return c;
}

// Measurement -> photo coordinates as docs/formats/camara.md states it.
void a_fotocoordenadas(const Camara& c, double u, double v, double& x, double& y) {
  double xm = u, ym = v;
  // The steps depend on their order: first the relation, then the shift to the principal point,
  // and last the distortion, which is computed from coordinates already centred on that point.
  if (c.relacion) xm = c.x0 + c.a * u + c.b * v, ym = c.y0 + c.cc * u + c.d * v;
  xm -= c.ppx, ym -= c.ppy;
  if (c.radio > 0) {
    // The coordinates are divided by radio, so the coefficients apply to numbers without unit and
    // the correction is multiplied by radio again at the end. With xm = radio, ym = 0 and a first
    // k of 0.001 as the sole coefficient, x decreases by 0.001 * radio.
    double un = xm / c.radio, vn = ym / c.radio, r2 = un * un + vn * vn;
    double rad = r2 * (c.k[0] + r2 * (c.k[1] + r2 * c.k[2]));
    double dx = un * rad + c.p[0] * (r2 + 2 * un * un) + 2 * c.p[1] * un * vn;
    double dy = vn * rad + c.p[1] * (r2 + 2 * vn * vn) + 2 * c.p[0] * un * vn;
    xm -= c.radio * dx, ym -= c.radio * dy;
  }
  x = xm, y = ym;
}

// Reads "key = value" lines. The first equals sign separates the two, so a value may contain
// another. Lines without one are ignored, and a repeated key keeps its last value.
std::map<std::string, std::string> lee_ini(const std::string& ruta) {
  std::ifstream f(ruta);
  if (!f) throw std::runtime_error("cannot read " + ruta);
  std::map<std::string, std::string> r;
  for (std::string l; std::getline(f, l);) {
    size_t h = l.find('#');
    if (h != std::string::npos) l.resize(h);
    size_t i = l.find('=');
    if (i == std::string::npos) continue;
    auto recorta = [](std::string s) {
      s.erase(0, s.find_first_not_of(" \t"));
      // For a text of blanks alone the first erase has already emptied it. The search then returns
      // npos, and npos + 1 wraps to 0, which is valid on an empty string.
      s.erase(s.find_last_not_of(" \t") + 1);
      return s;
    };
    r[recorta(l.substr(0, i))] = recorta(l.substr(i + 1));
  }
  return r;
}

}  // namespace

// Rotation matrix in row order for angles in radians, equal to Rz(k) * Ry(f) * Rx(w). Callers
// convert from the file's unit before the call.
Mat3 matriz_opk(double w, double f, double k) {
  double sw = std::sin(w), cw = std::cos(w), sp = std::sin(f), cp = std::cos(f), sk = std::sin(k), ck = std::cos(k);
  return {cp * ck, sw * sp * ck - cw * sk, sw * sk + cw * sp * ck,
          cp * sk, sw * sp * sk + cw * ck, cw * sp * sk - sw * ck,
          -sp,     sw * cp,                cw * cp};
}

// Rotation from three parameters without trigonometric functions, where g is the axis times 2
// tan(theta/2). For g = (0, 0, 2), d is 1/4, the first element is 1 - 4/4 = 0 and the second is
// -1: a quarter turn about Z.
Mat3 cayley(const Vec3& g) {
  double gx = g[0], gy = g[1], gz = g[2];
  double d = 1.0 / ((gx * gx + gy * gy + gz * gz) / 2.0 + 2.0);
  return {1 - d * (gy * gy + gz * gz), d * gx * gy - 2 * d * gz,    d * gx * gz + 2 * d * gy,
          d * gx * gy + 2 * d * gz,    1 - d * (gx * gx + gz * gz), d * gy * gz - 2 * d * gx,
          d * gx * gz - 2 * d * gy,    d * gy * gz + 2 * d * gx,    1 - d * (gx * gx + gy * gy)};
}

Vec3 cayley_inverso(const Mat3& Q) {
  // Q - Q^T = 2 sin(theta) [n]x and 1 + trace = 2 + 2 cos(theta): g = 2 tan(theta/2) n.
  double s = 1.0 + Q[0] + Q[4] + Q[8];
  // Recovers the vector that cayley started from: the quarter turn about Z has s = 2 and gives 2 *
  // (1 + 1) / 2 = 2. At half a turn s is zero and the parameters do not exist, so this serves
  // rotations short of that.
  return {2.0 * (Q[7] - Q[5]) / s, 2.0 * (Q[2] - Q[6]) / s, 2.0 * (Q[3] - Q[1]) / s};
}

Mat3 producto(const Mat3& A, const Mat3& B) {
  // The braces set the matrix to zero, which the sums below rely on.
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[3 * i + j] += A[3 * i + k] * B[3 * k + j];
  return r;
}

// For a rotation matrix this is also the inverse.
Mat3 traspuesta(const Mat3& A) { return {A[0], A[3], A[6], A[1], A[4], A[7], A[2], A[5], A[8]}; }

std::string carpeta_simulaciones() {
  // The process number is part of the name, so test processes running at the same time do not
  // write into each other's folders.
  return (std::filesystem::temp_directory_path() / ("belvane_ajuste_ref_" + std::to_string(getpid()))).string();
}

// Runs the Python generator for one named block and returns its folder, ready for lee_bloque. The
// source folder comes from the environment when the variable is set, otherwise from the value
// built in at compile time.
std::string simula_bloque(const std::string& nombre, const std::string& opciones) {
  const char* fuente = std::getenv("BELVANE_SOURCE_DIR");
  std::string raiz = fuente ? fuente : BELVANE_SOURCE_DIR;
  std::filesystem::path dir = std::filesystem::path(carpeta_simulaciones()) / nombre;
  std::filesystem::create_directories(dir);
  // opciones stays outside the quotes, so the shell splits it into separate arguments. The
  // generator's output is discarded, which leaves the command in the exception as the trace of a
  // failure.
  std::string orden = "python3 '" + raiz + "/tools/genera_bloque.py' " + opciones + " '" + dir.string() +
                      "' >/dev/null 2>&1";
  if (std::system(orden.c_str()) != 0) throw std::runtime_error("the simulator failed: " + orden);
  return dir.string();
}

// Loads the files of a block in an order that matters: the ini gives the angle unit and the
// navigation file, the approximations create the points that measurements and control refer to,
// and the photographs must exist before the navigation rows. Links between them are indices into
// the vectors of the result.
Bloque lee_bloque(const std::string& carpeta) {
  Bloque b;
  const std::string d = carpeta + "/";
  auto ini = lee_ini(d + "bloque.ini");
  auto num = [&](const char* k) {
    auto it = ini.find(k);
    // A key that is not in the file counts as 0.
    return it == ini.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
  };
  // Gon is the default. "rad" gives a factor of 1, "sex" or "deg" gives pi / 180, and another text
  // leaves gon in place.
  double ang = kGon;
  if (ini.count("unidad_angular") && ini["unidad_angular"] == "rad") ang = 1;
  if (ini.count("unidad_angular") && (ini["unidad_angular"] == "sex" || ini["unidad_angular"] == "deg")) ang = M_PI / 180;
  Trabajo& t = b.trabajo;
  t.sigma_foto = num("sigma_foto"), t.sigma_apoyo_pl = num("sigma_apoyo_planimetrico");
  t.sigma_apoyo_al = num("sigma_apoyo_altimetrico"), t.sigma_gps_pl = num("sigma_gps_planimetrico");
  t.sigma_gps_al = num("sigma_gps_altimetrico");
  // The two INS values are angles and become radians here, while the other standard deviations
  // keep the unit of the file.
  t.sigma_ins_wf = num("sigma_ins_omega_phi") * ang, t.sigma_ins_k = num("sigma_ins_kappa") * ang;
  t.apoyo_ponderado = ini.count("apoyo_ponderado") && ini["apoyo_ponderado"] == "si";

  Camara cam = lee_camara(d + "bloque.int");
  b.radio_camara = cam.radio;
  // Length on the photograph of one unit of measurement along v: 1 without a relation, otherwise
  // the length of the vector (b, d). A pixel of 0.005 has d = -0.005 and gives 0.005, so a
  // sigma_foto of 0.5 becomes 0.0025.
  b.unidad_medida = !cam.relacion ? 1.0 : cam.b == 0 ? std::fabs(cam.d) : std::hypot(cam.b, cam.d);
  b.sigma_foto = std::fabs(t.sigma_foto) * b.unidad_medida;

  // Approximations first: they name the points.
  std::map<std::string, int> punto_de, foto_de;
  // Held aside by name, because a centre becomes a photograph of the block when the measurement
  // file lists it. Centres without measurements do not get that far.
  std::map<std::string, std::pair<Vec3, Mat3>> centros;
  {
    Lineas l(d + "bloque.apr");
    std::vector<std::string> v;
    while (l.siguiente(v)) {
      if (v[0] == "-uni") continue;
      // The number of fields tells the rows apart: 7 for a centre with position and angles, 4 for
      // a point with its coordinates.
      if (v.size() == 7) {
        centros[v[0]] = {{l.numero(v[1]), l.numero(v[2]), l.numero(v[3])},
                         matriz_opk(l.numero(v[4]) * ang, l.numero(v[5]) * ang, l.numero(v[6]) * ang)};
      } else if (v.size() == 4) {
        // The size before push_back is the index that the new point will have, so these two lines
        // must keep their order. The -1 below means that no control record is linked yet.
        punto_de[v[0]] = static_cast<int>(b.puntos.size());
        b.puntos.push_back({v[0], {l.numero(v[1]), l.numero(v[2]), l.numero(v[3])}, -1});
      } else {
        l.falla("neither a centre nor a point");
      }
    }
  }
  {
    Lineas l(d + "bloque.fot");
    std::vector<std::string> v;
    double c_def = 0;
    // Infinite starting values make the first measurement set both limits. A block without
    // measurements keeps them.
    b.extension_min = {INFINITY, INFINITY, 0}, b.extension_max = {-INFINITY, -INFINITY, 0};
    while (l.siguiente(v)) {
      if (v[0] == "-c") {
        c_def = l.numero(v.at(1));
      } else if (v[0] == "-f") {
        auto it = centros.find(v.at(1));
        if (it == centros.end()) l.falla("photograph without approximate values: " + v[1]);
        foto_de[v[1]] = static_cast<int>(b.fotos.size());
        // The principal distance comes from the camera file when it is positive there, then from
        // the third field of the row, and last from the latest "-c" row.
        b.fotos.push_back({v[1], cam.c > 0 ? cam.c : (v.size() > 2 ? l.numero(v[2]) : c_def), it->second.first,
                           it->second.second});
      } else {
        if (b.fotos.empty() || v.size() != 3) l.falla("measurement row expected");
        auto it = punto_de.find(v[0]);
        if (it == punto_de.end()) l.falla("point without approximate values: " + v[0]);
        // A measurement belongs to the photograph of the last "-f" row, so the order of rows in
        // this file carries meaning.
        Observacion o{static_cast<int>(b.fotos.size()) - 1, it->second, 0, 0};
        a_fotocoordenadas(cam, l.numero(v[1]), l.numero(v[2]), o.x, o.y);
        for (int k = 0; k < 2; ++k) {
          double q = k == 0 ? o.x : o.y;
          // the engine forms its extents in single precision
          b.extension_min[k] = std::min(b.extension_min[k], static_cast<double>(static_cast<float>(q)));
          b.extension_max[k] = std::max(b.extension_max[k], static_cast<double>(static_cast<float>(q)));
        }
        b.obs.push_back(o);
      }
    }
  }
  {
    Lineas l(d + "bloque.apy");
    std::vector<std::string> v;
    while (l.siguiente(v)) {
      if (v.size() != 8) l.falla("control row of 8 fields expected");
      Apoyo a{v[0], {l.numero(v[1]), l.numero(v[2]), l.numero(v[3])},
              {l.numero(v[5]), l.numero(v[6]), l.numero(v[7])}, {}, {}};
      for (int k = 0; k < 3; ++k) {
        // Capital letters are coordinates used as control and small ones are coordinates kept for
        // checking. "XYz" controls X and Y and checks Z.
        a.control[k] = v[4].find("XYZ"[k]) != std::string::npos;
        a.comprobacion[k] = v[4].find("xyz"[k]) != std::string::npos;
      }
      auto it = punto_de.find(a.nombre);
      // A record whose name is not among the points is still stored, but no point refers to it.
      // The index is taken before the record is added.
      if (it != punto_de.end()) b.puntos[it->second].apoyo = static_cast<int>(b.apoyo.size());
      b.apoyo.push_back(a);
    }
  }
  if (ini.count("gps")) {
    Lineas l(d + ini["gps"]);
    std::vector<std::string> v;
    while (l.siguiente(v)) {
      if (v[0] == "-uni") continue;
      if (v[0] == "-conjunto") {
        // Starts a set without GPS or INS, shown by -1 in both types, which is also what the word
        // "no" gives. The rows that follow go into this set until the next header.
        Conjunto c{v.at(1), -1, -1, 0, {0, 0, 0}, {}};
        for (size_t i = 2; i + 1 < v.size(); ++i) {
          if (v[i] == "gps") c.tipo_gps = v[i + 1] == "no" ? -1 : std::atoi(v[i + 1].c_str());
          if (v[i] == "ins") c.tipo_ins = v[i + 1] == "no" ? -1 : std::atoi(v[i + 1].c_str());
          if (v[i] == "offset" && i + 3 < v.size())
            c.brazo = {l.numero(v[i + 1]), l.numero(v[i + 2]), l.numero(v[i + 3])};
        }
        b.conjuntos.push_back(c);
        continue;
      }
      if (b.conjuntos.empty() || v.size() != 8) l.falla("GPS/INS row of 8 fields expected");
      auto it = foto_de.find(v[0]);
      if (it == foto_de.end()) continue;  // an epoch without photograph
      // An asterisk in the first GPS field or the first INS field means that this group of three
      // is absent. Its numbers are then not read, so the asterisk does not reach numero.
      ObservacionNav o{it->second, l.numero(v[1]), v[2] != "*", v[5] != "*", {}, {}};
      if (o.hay_gps) o.gps = {l.numero(v[2]), l.numero(v[3]), l.numero(v[4])};
      if (o.hay_ins) o.RI = matriz_opk(l.numero(v[5]) * ang, l.numero(v[6]) * ang, l.numero(v[7]) * ang);
      b.conjuntos.back().obs.push_back(o);
    }
    for (Conjunto& c : b.conjuntos) {
      double s = 0;
      for (const ObservacionNav& o : c.obs) s += o.t;
      // Times are made relative to the mean of the set: 10, 12 and 17 give a reference of 13 and
      // times -3, -1 and 4. This waits until the file is read, since the mean needs all the rows,
      // and rows without a photograph do not count in it.
      c.t_ref = c.obs.empty() ? 0 : s / static_cast<double>(c.obs.size());
      for (ObservacionNav& o : c.obs) o.t -= c.t_ref;
    }
  }
  {
    Lineas l(d + "verdad.txt");
    std::vector<std::string> v;
    int seccion = 0;
    while (l.siguiente(v)) {
      if (v[0] == "-conjuntos") { seccion = 1; continue; }
      if (v[0] == "-autocal") { seccion = 2; continue; }
      if (v[0] == "-groseros") { seccion = 3; continue; }
      if (seccion == 0 && v.size() == 7) {
        // The angles of the truth file are taken in gon, whatever unit the ini sets for the other
        // files.
        b.verdad.fotos[v[0]] = {{l.numero(v[1]), l.numero(v[2]), l.numero(v[3])},
                                matriz_opk(l.numero(v[4]) * kGon, l.numero(v[5]) * kGon, l.numero(v[6]) * kGon)};
      } else if (seccion == 0 && v.size() == 4) {
        b.verdad.puntos[v[0]] = {l.numero(v[1]), l.numero(v[2]), l.numero(v[3])};
      } else if (seccion == 1 && v.size() == 25) {
        VerdadConjunto c;
        c.tipo_gps = std::atoi(v[1].c_str()), c.tipo_ins = std::atoi(v[2].c_str()), c.t_ref = l.numero(v[3]);
        for (int k = 0; k < 3; ++k) {
          c.desplazamiento[k] = l.numero(v[4 + k]), c.deriva_gps[k] = l.numero(v[7 + k]);
          c.deriva_ins[k] = l.numero(v[19 + k]), c.brazo[k] = l.numero(v[22 + k]);
        }
        for (int k = 0; k < 9; ++k) c.montaje[k] = l.numero(v[10 + k]);
        b.verdad.conjuntos[v[0]] = c;
      } else if (seccion == 2 && v.size() == 5) {
        // In this section a row of five fields gives the radius in its first field, and rows of
        // four are grid nodes.
        b.verdad.hay_autocal = true, b.verdad.radio_autocal = l.numero(v[0]);
      } else if (seccion == 2 && v.size() == 4) {
        b.verdad.rejilla_autocal.push_back({l.numero(v[0]), l.numero(v[1]), l.numero(v[2]), l.numero(v[3])});
      } else if (seccion == 3 && v.size() == 4) {
        // The names and the two error components go into parallel vectors, so both must grow
        // together for index i to mean the same blunder.
        b.verdad.groseros.push_back({v[0], v[1]});
        b.verdad.error_grosero.push_back({l.numero(v[2]), l.numero(v[3])});
      } else {
        // A row that fits neither the section nor its number of fields stops the reading, so a
        // change in the generator's format shows up here.
        l.falla("unexpected truth line");
      }
    }
  }
  return b;
}

}  // namespace ajuste_ref
