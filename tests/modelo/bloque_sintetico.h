// Test helper: a synthetic block with known truth, put straight into a run
// state as the input phase leaves it (photographs with exact photo
// coordinates, approximate values in a frame of their own, control points,
// GPS positions), so that phases 2 to 5 can run on it.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "BVcrt.h"
#include "datum/datum.h"
#include "ejecucion.h"
#include "mensajes_ajuste.h"
#include "modelo/ensambla_modelo.h"
#include "sistema_interno/sistema_interno.h"

namespace prueba {

using namespace blockadj;

inline constexpr double kC = 0.153;  // principal distance, m

// Approximations = similarity of the truth: A = s Rz(theta) T + t.
struct Similitud {
  double s = 1, theta = 0, tx = 0, ty = 0, tz = 0;
  // in and out must be different arrays, because in[0] is read again after out[0] is written. With
  // s = 2 and theta at 90 degrees, (1, 0, 0) goes to (0, 2, 0) plus the translation.
  void aplica(const double in[3], double out[3]) const {
    double c = std::cos(theta), sn = std::sin(theta);
    out[0] = s * (c * in[0] - sn * in[1]) + tx;
    out[1] = s * (sn * in[0] + c * in[1]) + ty;
    out[2] = s * in[2] + tz;
  }
  // R of a photograph in the approximations' frame: ground vectors turn by Rz(theta).
  void gira(const double R[9], double out[9]) const {
    double c = std::cos(theta), sn = std::sin(theta);
    // If ground vectors turn by Rz, then R times Rz transposed gives the same photo vector as
    // before. Scale and translation do not enter a rotation.
    double Rz_t[9] = {c, sn, 0, -sn, c, 0, 0, 0, 1};  // Rz(theta)^T
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // out is cleared while R is still being read, so the two must not overlap.
        out[3 * i + j] = 0;
        for (int k = 0; k < 3; ++k) out[3 * i + j] += R[3 * i + k] * Rz_t[3 * k + j];
      }
  }
};

struct Opciones {
  uint32_t pasadas = 2, fotos_por_pasada = 4;
  // At height 1000 a photograph reaches about 752 m to each side (0.115 / 0.153 * 1000), so a base
  // of 600 gives roughly 60 % forward overlap and a separation of 700 about 53 % between strips.
  double base = 600, separacion = 700, altura = 1000;
  double paso_puntos = 250;
  Similitud aprox{};
  // Control: every k-th point gets type `tipo_apoyo` (0 = none).
  uint32_t cada_apoyo = 0;
  uint8_t tipo_apoyo = 7;
  // When not empty it must hold a valid index for every photograph, since construye reads one per
  // centre without checking the size.
  std::vector<uint32_t> orden_centros;  // file order of the approximate centres (empty = natural)
  bool gps = false;                     // one GPS position per photograph, type 0
  uint8_t tipo_gps = 0;
  // Takes precedence over gps: with both set, the observations carry attitudes only.
  bool con_ins_solo = false;            // INS attitudes only, no GPS position
  uint32_t opciones = kOpcionSiempre;
};

struct Bloque {
  EstadoAjuste e{};
  Sistema job{};
  OpcionesSalida salida{};
  char16_t mensaje[kCapacidadMensaje] = {};
  std::vector<std::array<double, 12>> centros;  // truth: X, Y, Z, R
  std::vector<std::array<double, 3>> puntos;    // truth
  // A deque does not move its elements when it grows at the end, so the pointers given out by
  // nombre stay valid. In a vector, short strings would move together with their characters.
  std::deque<std::string> nombres;
  Opciones op;

  // Zeroed array handed to e.memoria, which releases it. A size of zero still allocates one
  // element, so empty lists get a real pointer too.
  template <typename T>
  T* bloque(size_t n) {
    T* p = static_cast<T*>(bv_malloc((n == 0 ? 1 : n) * sizeof(T)));
    std::memset(static_cast<void*>(p), 0, (n == 0 ? 1 : n) * sizeof(T));
    EXPECT_EQ(addto_delete(e.memoria, p), 0);
    return p;
  }
  // Like bloque, but what is registered is the address of the pointer, so the cell itself has to
  // stay in place for as long as e.memoria lives.
  template <typename T>
  T* celda(T** c, size_t n) {
    *c = static_cast<T*>(bv_malloc((n == 0 ? 1 : n) * sizeof(T)));
    std::memset(static_cast<void*>(*c), 0, (n == 0 ? 1 : n) * sizeof(T));
    EXPECT_EQ(addto_delete_ind(e.memoria, reinterpret_cast<void**>(c)), 0);
    return *c;
  }
  const char* nombre(const std::string& s) { return nombres.emplace_back(s).c_str(); }

  explicit Bloque(const Opciones& o) : op(o) {
    // The list must exist before construye, because every block allocated there is registered in
    // it.
    e.memoria = get_new_plist();
    e.argumentos.sistema = &job;
    e.argumentos.mensaje = mensaje;
    e.argumentos.salida = &salida;
    e.idioma = 1;
    e.mensajes = tabla_mensajes(1);
    e.opciones = o.opciones;
    e.aproximados.sistema.tipo = kSistemaLocal;
    construye();
  }
  ~Bloque() { free_plist(e.memoria); }

  // The order matters: truth first, then the photographs that project it, then the approximations,
  // control points and GPS data, which reuse the truth and the photographs' names.
  void construye() {
    const uint32_t nf = op.pasadas * op.fotos_por_pasada;
    for (uint32_t s = 0; s < op.pasadas; ++s)
      for (uint32_t k = 0; k < op.fotos_por_pasada; ++k) {
        double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // Small attitudes, so that the photographs are not exactly vertical.
        double w = 0.01 * std::sin(1.0 + s + 2.0 * k), f = 0.01 * std::cos(0.5 + 3.0 * s + k), q = 0.02 * k;
        double sc[6] = {std::sin(w), std::cos(w), std::sin(f), std::cos(f), std::sin(q), std::cos(q)};
        MatrizRotGT_ωφκ(sc, R);
        // Strip 1, photograph 2 with the default options stands at (1200, 700, 1010). The nine
        // rotation terms start at zero and are filled by the copy below.
        std::array<double, 12> c{k * op.base, s * op.separacion, op.altura + 5.0 * k};
        std::memcpy(c.data() + 3, R, sizeof R);
        centros.push_back(c);
      }
    double xmax = (op.fotos_por_pasada - 1) * op.base, ymax = (op.pasadas - 1) * op.separacion;
    // The grid goes 300 m beyond the outer centres, and the tiny tolerance keeps a last row that
    // rounding would drop. The defaults give 10 columns by 6 rows, 60 points.
    for (double y = -300; y <= ymax + 300 + 1e-9; y += op.paso_puntos)
      for (double x = -300; x <= xmax + 300 + 1e-9; x += op.paso_puntos)
        puntos.push_back({x, y, 20.0 * std::sin(x / 400.0) * std::cos(y / 300.0)});
    const uint32_t np = static_cast<uint32_t>(puntos.size());
    // Photographs file: point names and pools.
    DatosFotogramas& f = e.fotogramas;
    std::string pool;
    f.offsets_puntos = bloque<uint32_t>(np);
    for (uint32_t i = 0; i < np; ++i) {
      f.offsets_puntos[i] = static_cast<uint32_t>(pool.size());
      // The same text is built again for the approximate and control points, so the names agree
      // across the lists. With three-digit numbers the offsets run 0, 5, 10.
      pool += "P" + std::to_string(100 + i);
      pool.push_back('\0');
    }
    f.pool_puntos = bloque<char>(pool.size() + 1);  // and the readers' closing zero
    std::memcpy(f.pool_puntos, pool.data(), pool.size());
    f.n_puntos = np;
    f.fotos = bloque<Fotograma>(nf);
    f.n_fotos = nf;
    // One entry more than photographs: the points of photograph i are lista_puntos from indice[i]
    // up to, but not including, indice[i + 1].
    f.indice = bloque<uint32_t>(size_t{nf} + 1);
    std::vector<uint32_t> lista;
    for (uint32_t i = 0; i < nf; ++i) {
      Fotograma& fo = f.fotos[i];
      fo.nombre.nombre = nombre("F" + std::to_string(10 + i));
      fo.distancia_principal = kC;
      fo.activo = 1;
      std::vector<ObservacionImagen> obs;
      const auto& c = centros[i];
      for (uint32_t p = 0; p < np; ++p) {
        double d[3] = {puntos[p][0] - c[0], puntos[p][1] - c[1], puntos[p][2] - c[2]};
        double u = c[3] * d[0] + c[4] * d[1] + c[5] * d[2];
        double v = c[6] * d[0] + c[7] * d[1] + c[8] * d[2];
        double ww = c[9] * d[0] + c[10] * d[1] + c[11] * d[2];
        // Collinearity without noise. ww is negative for a point below the camera, hence the minus
        // sign: seen vertically from 1000 m, a point 500 m to the east gives x = 0.0765.
        double x = -kC * u / ww, y = -kC * v / ww;
        // Points beyond 0.115 m on either axis fall outside the image and get no observation.
        if (std::fabs(x) > 0.115 || std::fabs(y) > 0.115) continue;
        ObservacionImagen o{};
        o.punto = p;
        o.x = x;
        o.y = y;
        o.tipo = 3;
        obs.push_back(o);
      }
      fo.observaciones = bloque<ObservacionImagen>(obs.size());
      std::memcpy(fo.observaciones, obs.data(), obs.size() * sizeof(ObservacionImagen));
      fo.n_observaciones = static_cast<uint32_t>(obs.size());
      f.indice[i] = static_cast<uint32_t>(lista.size());
      for (const auto& o : obs) lista.push_back(o.punto);
    }
    f.indice[nf] = static_cast<uint32_t>(lista.size());
    f.lista_puntos = bloque<uint32_t>(lista.size());
    std::memcpy(f.lista_puntos, lista.data(), lista.size() * sizeof(uint32_t));
    f.n_observaciones = static_cast<uint32_t>(lista.size());
    // Approximate values in the approximations' frame.
    ListaCentros& ac = e.aproximados.centros;
    celda(&ac.datos, nf);
    ac.n = ac.capacidad = nf;
    for (uint32_t j = 0; j < nf; ++j) {
      // j is the place in the list and i the photograph. With an order starting 2, 0, the first
      // record describes photograph 2, and only its name tells so.
      uint32_t i = op.orden_centros.empty() ? j : op.orden_centros[j];
      RegistroCentro& r = ac.datos[j];
      r.nombre.nombre = f.fotos[i].nombre.nombre;
      // Writes three doubles starting at X, so X, Y and Z must be adjacent in the record.
      op.aprox.aplica(centros[i].data(), &r.X);
      op.aprox.gira(centros[i].data() + 3, r.R);
      r.marcas = 1;
    }
    ListaPuntos& ap = e.aproximados.puntos;
    celda(&ap.datos, np);
    ap.n = ap.capacidad = np;
    for (uint32_t p = 0; p < np; ++p) {
      RegistroPunto& r = ap.datos[p];
      r.nombre.nombre = nombre("P" + std::to_string(100 + p));
      op.aprox.aplica(puntos[p].data(), &r.X);
      r.tipo = 7;
    }
    // Control points in the truth frame.
    ListaPuntos& apo = e.apoyo.puntos;
    // Room for every point, although n grows only for the chosen ones: with 60 points and
    // cada_apoyo = 7, points 0, 7 and so on up to 56 give nine.
    celda(&apo.datos, np);
    apo.capacidad = np;
    if (op.cada_apoyo > 0)
      for (uint32_t p = 0; p < np; p += op.cada_apoyo) {
        RegistroPunto& r = apo.datos[apo.n++];
        r.nombre.nombre = nombre("P" + std::to_string(100 + p));
        // Taken from the truth without the similarity, so control and approximations differ by
        // exactly op.aprox.
        r.X = puntos[p][0], r.Y = puntos[p][1], r.Z = puntos[p][2];
        r.tipo = op.tipo_apoyo;
      }
    // GPS positions of every photograph, one set.
    if (op.gps || op.con_ins_solo) {
      celda(&e.gps_ins.grupos.datos, 1);
      e.gps_ins.grupos.n = e.gps_ins.grupos.capacidad = 1;
      GrupoNAV& g = e.gps_ins.grupos.datos[0];
      g.nombre.nombre = nombre("S1");
      // The source that is not used gets the no-type value, both in the group and, further down,
      // in each observation.
      g.tipo_gps = op.con_ins_solo ? kTipoNavNinguno : op.tipo_gps;
      g.tipo_ins = op.con_ins_solo ? 0 : kTipoNavNinguno;
      g.con_gps = !op.con_ins_solo;
      g.con_ins = op.con_ins_solo;
      g.n_observaciones = nf;
      celda(&e.gps_ins.observaciones.datos, nf);
      e.gps_ins.observaciones.n = e.gps_ins.observaciones.capacidad = nf;
      for (uint32_t i = 0; i < nf; ++i) {
        ObservacionGPS& o = e.gps_ins.observaciones.datos[i];
        o.nombre.nombre = f.fotos[i].nombre.nombre;
        // The position is the true projection centre itself, with no antenna offset, drift or
        // noise added.
        std::memcpy(o.posicion, centros[i].data(), 3 * sizeof(double));
        std::memcpy(o.actitud, centros[i].data() + 3, 9 * sizeof(double));
        o.tiempo = 10.0 * i;
        o.con_gps = !op.con_ins_solo;
        o.con_ins = op.con_ins_solo;
        o.tipo_gps = g.tipo_gps;
        o.tipo_ins = g.tipo_ins;
      }
      e.gps_ins.tabla.datos = bloque<EntradaGrupoNAV>(1);
      e.gps_ins.tabla.datos[0] = {-1, -1, 0, 0};
      e.gps_ins.tabla.n = 1;
    }
  }

  // Phases 2 to 5 in order; the first that does not go on ends the walk.
  Fin fases(int hasta = 5) {
    Fin (*f[4])(EstadoAjuste&) = {fase_pasos_previos, fase_sistema_interno, fase_datum, fase_grupos_aproximados};
    // hasta is a phase number and f[0] is phase 2: 3 runs two phases, 1 runs none, and 5 is the
    // highest the array allows.
    for (int i = 0; i < hasta - 1; ++i) {
      // Each phase works on the state left by the one before it, so the walk stops at the first
      // result other than kSigue and returns it.
      Fin r = f[i](e);
      if (r != Fin::kSigue) return r;
    }
    return Fin::kSigue;
  }
  std::u16string texto() const { return std::u16string(mensaje); }
};

}  // namespace prueba
