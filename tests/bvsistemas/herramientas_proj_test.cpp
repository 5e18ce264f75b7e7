// The conversions into a system's local frame and back, checked against
// PROJ's own command-line tools run as child processes: `cct` with an explicit
// pipeline ending in +proj=topocentric at the local origin, and `cs2cs` to
// geocentric coordinates, from which the test builds the east-north-up frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "BVsistemas.h"
#include "registro_prueba.h"

extern char** environ;

namespace {

constexpr double kGrado = std::numbers::pi / 180.0;

// Agreement with the tools: the requirement is the millimetre. Both sides run
// the same PROJ operations, so what separates them is the tools' printed
// decimals (chosen below to a micrometre or better) and our frame's own
// rounding; a millimetre would still catch a wrong ellipsoid, origin, zone,
// hemisphere, axis order or undulation, all of which move points by metres.
constexpr double kTolHerramientas = 1e-3;  // m
// Rotation elements after the round trip through our own calls (the tools
// carry no rotations): central differences leave rounding of about 1e-10.
constexpr double kTolGiroIdaVuelta = 1e-9;

// Decimals the tools print: metres to 0.1 nm, degrees to 1e-11 (1 um on the
// ground).
constexpr const char* kDecimalesCct = "11";
constexpr const char* kDecimalesCs2cs = "11";

struct Caso {
  std::string nombre;
  Sistema s;
  // The system as a PROJ definition, written here from the record's meaning
  // (test side), and the ellipsoid alone.
  std::string crs, elipsoide;
  bool geografico, lat_lon;
  double metros_por_unidad_x, metros_por_unidad_y;  // near the origin
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

std::vector<Caso> casos() {
  std::vector<Caso> c;
  Sistema utm{};
  utm.tipo = kSistemaUTM;
  utm.zona = 30;
  utm.X0 = 440000;
  utm.Y0 = 4474000;
  c.push_back({"utm30n", utm, "+proj=utm +zone=30 +ellps=WGS84", "+ellps=WGS84", false, false, 1, 1});
  utm.zona = 19;
  utm.hemisferio_sur = 1;
  std::strcpy(utm.elipsoide, "GRS 80");
  utm.ondulacion = 31.25;
  utm.X0 = 350000;
  utm.Y0 = 6300000;
  c.push_back({"utm19s", utm, "+proj=utm +zone=19 +south +ellps=GRS80", "+ellps=GRS80", false, false, 1, 1});

  // The conic with its ellipsoid given by numbers only (International 1924).
  Sistema lcc{};
  lcc.tipo = kSistemaLambert;
  const double f = 1 / 297.0;
  lcc.a = 6378388;
  lcc.e2 = f * (2 - f);
  lcc.ondulacion = 48.5;
  lcc.parametro.latitud = 46.8;
  lcc.meridiano_central = 2.337229166666667;
  lcc.factor_escala = 0.99987742;
  lcc.falso_este = 600000;
  lcc.falso_norte = 2200000;
  lcc.X0 = 612000;
  lcc.Y0 = 2180000;
  c.push_back({"lambert", lcc,
               "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=2.337229166666667 +k_0=0.99987742 +x_0=600000 "
               "+y_0=2200000 +ellps=intl",
               "+ellps=intl", false, false, 1, 1});

  const double mg = 6378137.0 * kGrado;
  Sistema geo{};
  geo.tipo = kSistemaGeografico;
  geo.parametro.orden_ejes = 1;
  geo.X0 = -3.70;
  geo.Y0 = 40.42;
  c.push_back({"geographic_lon_lat", geo, "+proj=longlat +ellps=WGS84", "+ellps=WGS84", true, false,
               mg * std::cos(40.42 * kGrado), mg});
  geo = Sistema{};
  geo.tipo = kSistemaGeografico;
  geo.ondulacion = -27.0;
  geo.X0 = -33.86;
  geo.Y0 = 151.21;
  c.push_back({"geographic_lat_lon", geo, "+proj=longlat +ellps=WGS84", "+ellps=WGS84", true, true, mg,
               mg * std::cos(33.86 * kGrado)});
  return c;
}

// Record of a centre as the engine holds it: X, Y, Z, rotation, and something
// else, so that the stride is not the record's own size.
using prueba_sistemas::Registro;
using prueba_sistemas::rotacion;

// Points in the system's coordinates: a block of 35 km by 30 km around the
// origin, heights from below the geoid to a flying height.
std::vector<Registro> bloque(const Caso& c) {
  std::vector<Registro> r;
  int i = 0;
  for (double dx : {-20000.0, 0.0, 15000.0})
    for (double dy : {-10000.0, 0.0, 20000.0})
      for (double z : {-40.0, 0.0, 3200.0}) {
        Registro g{};
        g.xyz[0] = c.s.X0 + dx / c.metros_por_unidad_x;
        g.xyz[1] = c.s.Y0 + dy / c.metros_por_unidad_y;
        g.xyz[2] = z;
        rotacion(0.03 * i + 0.01, -0.02 * i + 0.3, 0.5 * i + 0.1, g.R);
        g.otro[0] = i++;
        r.push_back(g);
      }
  return r;
}

// Points in the local frame.
std::vector<std::array<double, 3>> locales() {
  std::vector<std::array<double, 3>> p;
  for (double x : {-15000.0, 0.0, 12000.0})
    for (double y : {-9000.0, 0.0, 18000.0})
      for (double z : {-60.0, 900.0}) p.push_back({x, y, z});
  return p;
}

// --- Child processes ---------------------------------------------------------

bool en_el_path(const char* programa) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view resto(path);
  while (true) {
    const auto dos_puntos = resto.find(':');
    std::string dir(resto.substr(0, dos_puntos));
    if (dir.empty()) dir = ".";
    if (access((dir + "/" + programa).c_str(), X_OK) == 0) return true;
    if (dos_puntos == std::string_view::npos) return false;
    resto.remove_prefix(dos_puntos + 1);
  }
}

// Runs argv[0] (searched in PATH, no shell) with `entrada` on its stdin and
// returns its stdout, or nothing when it could not run or did not exit 0. The
// child gets the C locale, so its decimal point is '.', and PROJ's network off.
std::optional<std::string> ejecuta(const std::vector<std::string>& argv, const std::string& entrada) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_texto;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG", 4) != 0 && std::strncmp(*e, "PROJ_NETWORK=", 13) != 0)
      env_texto.emplace_back(*e);
  env_texto.emplace_back("LC_ALL=C");
  env_texto.emplace_back("PROJ_NETWORK=OFF");
  std::vector<char*> env;
  for (auto& e : env_texto) env.push_back(e.data());
  env.push_back(nullptr);

  int a_hijo[2], de_hijo[2];
  if (pipe(a_hijo) != 0) return std::nullopt;
  if (pipe(de_hijo) != 0) {
    close(a_hijo[0]);
    close(a_hijo[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, a_hijo[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&acciones, de_hijo[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  for (int fd : {a_hijo[0], a_hijo[1], de_hijo[0], de_hijo[1]}) posix_spawn_file_actions_addclose(&acciones, fd);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, args[0], &acciones, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&acciones);
  close(a_hijo[0]);
  close(de_hijo[1]);
  if (err != 0) {
    close(a_hijo[1]);
    close(de_hijo[0]);
    return std::nullopt;
  }

  // Feed and drain together, so that neither pipe can fill up and stall both.
  std::string salida;
  std::size_t escrito = 0;
  int fd_entrada = a_hijo[1];
  if (entrada.empty()) {
    close(fd_entrada);
    fd_entrada = -1;
  }
  bool abierta = true;
  while (abierta) {
    pollfd p[2] = {{de_hijo[0], POLLIN, 0}, {fd_entrada, POLLOUT, 0}};
    if (poll(p, fd_entrada >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fd_entrada >= 0 && (p[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t w = write(fd_entrada, entrada.data() + escrito, entrada.size() - escrito);
      if (w > 0) escrito += static_cast<std::size_t>(w);
      if (w < 0 || escrito == entrada.size()) {
        close(fd_entrada);
        fd_entrada = -1;
      }
    }
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      const ssize_t r = read(de_hijo[0], buf, sizeof buf);
      if (r > 0)
        salida.append(buf, static_cast<std::size_t>(r));
      else if (r == 0 || errno != EINTR)
        abierta = false;
    }
  }
  if (fd_entrada >= 0) close(fd_entrada);
  close(de_hijo[0]);
  int estado = 0;
  while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return std::nullopt;
  return salida;
}

std::vector<std::string> palabras(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  for (std::string p; in >> p;) w.push_back(p);
  return w;
}

// Numbers written and read without the locale: the shortest text that reads
// back to the same double, and from_chars.
void escribe(std::string& s, double v) {
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, v);
  s.append(b, r.ptr);
  s.push_back(' ');
}

// The first `n` numbers of every line; an empty table when a line has fewer
// (a tool prints '*' or 'inf' for a point it could not convert).
std::vector<std::vector<double>> lee_tabla(const std::string& texto, std::size_t n) {
  std::vector<std::vector<double>> t;
  std::size_t i = 0;
  while (i < texto.size()) {
    std::size_t fin = texto.find('\n', i);
    if (fin == std::string::npos) fin = texto.size();
    const char* p = texto.data() + i;
    const char* const e = texto.data() + fin;
    std::vector<double> fila;
    while (fila.size() < n) {
      while (p < e && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
      double v = 0;
      const auto r = std::from_chars(p, e, v);
      if (r.ec != std::errc() || !std::isfinite(v)) return {};
      fila.push_back(v);
      p = r.ptr;
    }
    t.push_back(std::move(fila));
    i = fin + 1;
  }
  return t;
}

// --- The test side of the frame ----------------------------------------------

class HerramientasProj : public ::testing::TestWithParam<Caso> {
 protected:
  void SetUp() override {
    if (!en_el_path("cct") || !en_el_path("cs2cs"))
      GTEST_SKIP() << "PROJ's command-line tools cct and cs2cs are not installed (Debian package proj-bin)";
  }

  // cs2cs from the system to `destino`, points given as (X, Y, Z) of the
  // system (Z orthometric); returns n numbers per point.
  static std::vector<std::vector<double>> cs2cs(const Caso& c, const std::string& destino,
                                                const std::vector<std::array<double, 3>>& p) {
    std::vector<std::string> argv = {"cs2cs", "-d", kDecimalesCs2cs};
    if (c.lat_lon) argv.push_back("-r");  // input latitude first
    for (auto& w : palabras(c.crs + " +to " + destino)) argv.push_back(w);
    std::string entrada;
    for (const auto& q : p) {
      escribe(entrada, q[0]);
      escribe(entrada, q[1]);
      escribe(entrada, q[2] + c.s.ondulacion);
      entrada.push_back('\n');
    }
    const auto salida = ejecuta(argv, entrada);
    if (!salida) return {};
    auto t = lee_tabla(*salida, 3);
    return t.size() == p.size() ? t : std::vector<std::vector<double>>{};
  }

  // Longitude and latitude (degrees) of the local origin, by cs2cs.
  static std::optional<std::array<double, 2>> origen(const Caso& c) {
    const auto t = cs2cs(c, "+proj=longlat " + c.elipsoide, {{c.s.X0, c.s.Y0, 0.0}});
    if (t.size() != 1) return std::nullopt;
    return std::array<double, 2>{t[0][0], t[0][1]};
  }

  // cct through system -> lon, lat -> geocentric -> topocentric at the origin,
  // forward or inverse (-I); input and output rows of x, y, z.
  static std::vector<std::vector<double>> cct(const Caso& c, const std::array<double, 2>& o, bool inversa,
                                              const std::vector<std::array<double, 3>>& p) {
    std::string tubo = "+proj=pipeline ";
    if (c.geografico)
      tubo += std::string(c.lat_lon ? "+step +proj=axisswap +order=2,1 " : "") +
              "+step +proj=unitconvert +xy_in=deg +xy_out=rad ";
    else
      tubo += "+step +inv " + c.crs + " ";
    std::string origen_txt;
    escribe(origen_txt, o[0]);
    escribe(origen_txt, o[1]);
    escribe(origen_txt, c.s.ondulacion);
    const auto ov = palabras(origen_txt);
    tubo += "+step +proj=cart " + c.elipsoide + " +step +proj=topocentric " + c.elipsoide + " +lon_0=" + ov[0] +
            " +lat_0=" + ov[1] + " +h_0=" + ov[2];
    std::vector<std::string> argv = {"cct", "-d", kDecimalesCct};
    if (inversa) argv.push_back("-I");
    for (auto& w : palabras(tubo)) argv.push_back(w);
    std::string entrada;
    for (const auto& q : p) {
      escribe(entrada, q[0]);
      escribe(entrada, q[1]);
      escribe(entrada, inversa ? q[2] : q[2] + c.s.ondulacion);
      entrada += "0\n";
    }
    const auto salida = ejecuta(argv, entrada);
    if (!salida) return {};
    auto t = lee_tabla(*salida, 3);
    if (t.size() != p.size()) return {};
    if (inversa)
      for (auto& f : t) f[2] -= c.s.ondulacion;
    return t;
  }
};

// Into the local frame (positions and rotations), compared with cct's
// topocentric pipeline, then back; the rotations come back to what they were.
TEST_P(HerramientasProj, LocalFrameAgreesWithCct) {
  const Caso& c = GetParam();
  const auto o = origen(c);
  ASSERT_TRUE(o) << "cs2cs could not give the origin";
  auto r = bloque(c);
  const auto original = r;
  std::vector<std::array<double, 3>> puntos;
  for (const auto& g : r) puntos.push_back({g.xyz[0], g.xyz[1], g.xyz[2]});
  const auto ref = cct(c, *o, false, puntos);
  ASSERT_EQ(ref.size(), puntos.size()) << "cct failed or printed something unexpected";

  ASSERT_EQ(XYZlocal___proy(1, r[0].xyz, sizeof(Registro), r.size(), &c.s), kSistemasBien);
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[i].xyz[k], ref[i][k], kTolHerramientas);
  }
  ASSERT_EQ(proy___XYZlocal(1, r[0].xyz, sizeof(Registro), r.size(), &c.s), kSistemasBien);
  for (std::size_t i = 0; i < r.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR((r[i].xyz[0] - original[i].xyz[0]) * c.metros_por_unidad_x, 0, kTolHerramientas);
    EXPECT_NEAR((r[i].xyz[1] - original[i].xyz[1]) * c.metros_por_unidad_y, 0, kTolHerramientas);
    EXPECT_NEAR(r[i].xyz[2] - original[i].xyz[2], 0, kTolHerramientas);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(r[i].R[k], original[i].R[k], kTolGiroIdaVuelta);
    EXPECT_EQ(r[i].otro[0], original[i].otro[0]);
  }
}

// Out of the local frame, compared with cct's inverse of the same pipeline.
TEST_P(HerramientasProj, BackFromLocalFrameAgreesWithCctInverse) {
  const Caso& c = GetParam();
  const auto o = origen(c);
  ASSERT_TRUE(o) << "cs2cs could not give the origin";
  auto p = locales();
  const auto ref = cct(c, *o, true, p);
  ASSERT_EQ(ref.size(), p.size()) << "cct -I failed or printed something unexpected";
  ASSERT_EQ(proy___XYZlocal(0, p[0].data(), sizeof p[0], p.size(), &c.s), kSistemasBien);
  for (std::size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR((p[i][0] - ref[i][0]) * c.metros_por_unidad_x, 0, kTolHerramientas);
    EXPECT_NEAR((p[i][1] - ref[i][1]) * c.metros_por_unidad_y, 0, kTolHerramientas);
    EXPECT_NEAR(p[i][2] - ref[i][2], 0, kTolHerramientas);
  }
}

// Both directions against geocentric points from cs2cs: the local point is
// E0 (P - P0) with the east-north-up rows E0 at the origin, written here.
TEST_P(HerramientasProj, LocalFrameAgreesWithCs2csGeocentric) {
  const Caso& c = GetParam();
  const auto o = origen(c);
  ASSERT_TRUE(o) << "cs2cs could not give the origin";
  const double l0 = (*o)[0] * kGrado, f0 = (*o)[1] * kGrado;
  const double E0[3][3] = {{-std::sin(l0), std::cos(l0), 0},
                           {-std::sin(f0) * std::cos(l0), -std::sin(f0) * std::sin(l0), std::cos(f0)},
                           {std::cos(f0) * std::cos(l0), std::cos(f0) * std::sin(l0), std::sin(f0)}};

  // Forward: the block's points; backward: the local grid taken back by us.
  std::vector<std::array<double, 3>> sistema;
  for (const auto& g : bloque(c)) sistema.push_back({g.xyz[0], g.xyz[1], g.xyz[2]});
  const std::size_t n_ida = sistema.size();
  auto local = sistema;
  ASSERT_EQ(XYZlocal___proy(0, local[0].data(), sizeof local[0], local.size(), &c.s), kSistemasBien);
  const auto grid = locales();
  auto vuelta = grid;
  ASSERT_EQ(proy___XYZlocal(0, vuelta[0].data(), sizeof vuelta[0], vuelta.size(), &c.s), kSistemasBien);
  for (std::size_t i = 0; i < grid.size(); ++i) {
    sistema.push_back(vuelta[i]);
    local.push_back(grid[i]);
  }
  sistema.push_back({c.s.X0, c.s.Y0, 0.0});  // P0, at the undulation's height
  const auto P = cs2cs(c, "+proj=geocent " + c.elipsoide, sistema);
  ASSERT_EQ(P.size(), sistema.size()) << "cs2cs failed or printed something unexpected";
  const auto& P0 = P.back();
  for (std::size_t i = 0; i + 1 < P.size(); ++i) {
    SCOPED_TRACE(i < n_ida ? "forward " + std::to_string(i) : "back " + std::to_string(i - n_ida));
    for (int k = 0; k < 3; ++k) {
      double e = 0;
      for (int j = 0; j < 3; ++j) e += E0[k][j] * (P[i][j] - P0[j]);
      EXPECT_NEAR(local[i][k], e, kTolHerramientas);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sistemas, HerramientasProj, ::testing::ValuesIn(casos()),
                         [](const auto& info) { return info.param.nombre; });

}  // namespace
