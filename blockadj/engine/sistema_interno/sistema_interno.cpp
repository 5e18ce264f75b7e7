// The internal coordinate system (sistema_interno.h): reference pairs, the
// method, the first datum check, the preliminary pass in the job system, the
// completion of partly known control points, the conversions into the local
// frame, the finite check, the main pass, the suspicion levels and the way back.
#include "sistema_interno.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "BV2D3D.h"
#include "BVcrt.h"
#include "BVsistemas.h"
#include "aplica_semejanza.h"
#include "ejecucion.h"
#include "lectura.h"
#include "productos_3x3.h"
#include "tabla_nombres.h"

namespace blockadj {
namespace {

// Brings the model, the control points and the navigation positions into one local frame for the
// adjustment, and takes the result back afterwards. fase_sistema_interno pairs model records with
// references, chooses between a spatial similarity and a plane fit with height shift and tilt, and
// then runs the preliminary pass, the conversion and the main pass in that order. The pair lists
// hold pointers into the live records, so each step sees what the one before it changed.
// transforma_a_sistema_usuario later undoes the conversion with the system recorded as in use.
constexpr uint32_t kLogTransformacion = 0x10;  // log detail bit of the frame's two lines
constexpr uint32_t kVacio = 0x80000000u;      // reference index of an unused list entry
constexpr double kPlanoRelativo = 1e-12;      // det / trace^2 below it: the height points lie on one line
// Byte strides for the routines that walk the coordinates inside larger records.
constexpr uint32_t kCentro = sizeof(RegistroCentro), kPunto = sizeof(RegistroPunto), kNav = sizeof(ObservacionGPS);

// One list of reference pairs: ptrs[2i] the model record's X, ptrs[2i+1] the reference's.
struct ListaPares {
  // Pointers, not copies: a later transformation of the records shows through the list, and moving
  // the records would leave it dangling.
  double** ptrs = nullptr;
  // The complement sets the top bit, which tells the two kinds apart: navigation index 0 is stored
  // as 0xFFFFFFFF, and ~ gives the index back.
  uint32_t* ref = nullptr;  // control index, or ~navigation index
  uint32_t n = 0;
  void agrega(double* modelo, double* referencia, uint32_t indice) {
    ptrs[2 * n] = modelo;
    ptrs[2 * n + 1] = referencia;
    ref[n++] = indice;
  }
};

// A component counts as given through bit eje or bit eje + 3. Type 0x11 has bits 0 and 4, so X and
// Y are given and Z is not.
bool dado(uint8_t tipo, int eje) { return (tipo & (1u << eje)) || (tipo & (8u << eje)); }
bool completo(uint8_t tipo) { return dado(tipo, 0) && dado(tipo, 1) && dado(tipo, 2); }

bool finito(double x) { return std::isfinite(x); }

// Rt of a tilt (a along X, b along Y) and a similarity angle k (sin k, cos k).
void giro_plano(double a, double b, double sk, double ck, double Rt[9]) {
  double sc[6] = {std::sin(-b), std::cos(-b), std::sin(a), std::cos(a), sk, ck};
  MatrizRotGT_ωφκ(sc, Rt);
}

}  // namespace

// Returns 1 for the spatial similarity and 0 for the plane fit. A local job needs three full
// references whatever their shape; other systems need five that are not flat, so four full
// references still use the plane fit.
uint32_t metodo_3d(uint8_t tipo, uint32_t F, bool plano) {
  if (tipo == kSistemaLocal) return F >= 3 ? 1 : 0;
  return (F >= 5 && !plano) ? 1 : 0;
}

void estima_plano_2d(const ParesPlano& pr, Plano2D* r) {
  *r = Plano2D{};
  Trans_Polinomica2D& t = r->t;
  t.orden = 2;
  if (pr.P >= 2) {
    Trans_Polinomica2D___puntosxy_dbl(&t, pr.planimetricos, pr.P);
    // The scale is the square root of the determinant of the linear part. With ax = (0, 2) and ay
    // = (-2, 0) the determinant is 4 and the scale 2.
    r->s = std::sqrt(std::fabs(t.ax[0] * t.ay[1] - t.ax[1] * t.ay[0]));
  } else {
    // Fewer than two planimetric pairs cannot fix a similarity, so XY stays as it is with scale 1;
    // height shift and tilt are still estimated below.
    std::memset(&t, 0, sizeof t);
    t.orden = 2;
    t.ax[0] = 1;
    t.ay[1] = 1;
    r->s = 1;
  }
  const uint32_t H = pr.H;
  // Height shift: mean of reference Z - s model Z.
  if (H > 0) {
    double suma = 0;
    for (uint32_t i = 0; i < H; ++i) suma += pr.altimetricos[2 * i + 1][2] - r->s * pr.altimetricos[2 * i][2];
    // With s = 2, a model height of 10 and a reference height of 25 give a shift of 5.
    r->dZ = suma / H;
  }
  // Twice the antisymmetric and the diagonal part of the linear terms; dividing by their length
  // drops the scale. The example above gives sk = 4, ck = 0, hence sine 1 and cosine 0, a quarter
  // turn.
  double sk = t.ax[1] - t.ay[0], ck = t.ax[0] + t.ay[1];
  double lk = std::hypot(sk, ck);
  if (lk > 0) sk /= lk, ck /= lk;
  else sk = 0, ck = 1;
  if (H >= 3) {
    // Tilt on the transformed model coordinates: dz = a dx + b dy, centred on their mean.
    double mx = 0, my = 0;
    for (uint32_t i = 0; i < H; ++i) {
      double xy[2] = {pr.altimetricos[2 * i][0], pr.altimetricos[2 * i][1]};
      transforma_punto2D_dbl(&t, xy);
      mx += xy[0], my += xy[1];
    }
    mx /= H, my /= H;
    double sxx = 0, syy = 0, sxy = 0, szx = 0, szy = 0;
    for (uint32_t i = 0; i < H; ++i) {
      const double* m = pr.altimetricos[2 * i];
      double xy[2] = {m[0], m[1]};
      transforma_punto2D_dbl(&t, xy);
      double dx = xy[0] - mx, dy = xy[1] - my;
      // What scale and shift leave over. These values average zero because dZ is their mean, and
      // dx and dy are centred, so the fit needs no constant term.
      double dz = pr.altimetricos[2 * i + 1][2] - (r->s * m[2] + r->dZ);
      sxx += dx * dx, syy += dy * dy, sxy += dx * dy, szx += dz * dx, szy += dz * dy;
    }
    // The determinant is compared with the squared trace so that the test does not depend on the
    // size of the block. Points spread equally in all directions give a ratio of 0.25; points on a
    // line give 0.
    double det = sxx * syy - sxy * sxy, traza = sxx + syy;
    // Height points on one line leave the plane undetermined: no tilt then, as with too few points.
    if (traza > 0 && det > kPlanoRelativo * traza * traza) {
      r->a = (szx * syy - szy * sxy) / det;
      r->b = (szy * sxx - szx * sxy) / det;
      r->mX = mx, r->mY = my;
      r->inclinado = true;
    }
  }
  // The orientations turn with the plane and with the similarity's angle, tilt or not.
  giro_plano(r->a, r->b, sk, ck, r->Rt);
}

// paso is in bytes. With con_giro, the nine doubles after X, Y, Z must be the rotation matrix, as
// in the centre records; point records must pass false.
void aplica_plano_2d(const Plano2D& r, double* x, uint32_t paso, uint32_t n, bool con_giro) {
  for (uint32_t i = 0; i < n; ++i) {
    double* p = reinterpret_cast<double*>(reinterpret_cast<char*>(x) + size_t{paso} * i);
    transforma_punto2D_dbl(&r.t, p);
    // Uses XY after their transformation, because the tilt and its centre were estimated on
    // transformed coordinates.
    p[2] = r.s * p[2] + r.dZ + r.a * (p[0] - r.mX) + r.b * (p[1] - r.mY);
    if (con_giro) {
      double R[9];
      // The product goes through a temporary, since its first factor is also where the result is
      // stored.
      multiplica_3x3(p + 3, r.Rt, R);
      std::memcpy(p + 3, R, sizeof R);
    }
  }
}

// Rates each misfit against the sum of the others. For misfits 1, 1, 1, 3 the factor k is (5 / 2 +
// 0.7) * 3 = 9.6: the 3 gives 28.8 / 3, level 9, and a 1 gives 9.6 / 5, level 1. The 255 limit is
// tested by multiplication, so a single misfit among exact fits does not divide by zero.
void niveles_sospecha(const float* e, uint32_t n, uint32_t* niveles) {
  if (n == 0) return;
  float S = 0;
  for (uint32_t i = 0; i < n; ++i) S += e[i];
  float k = (5.0f / std::sqrt(static_cast<float>(n)) + 0.7f) * static_cast<float>(n - 1);
  for (uint32_t i = 0; i < n; ++i) {
    float ek = e[i] * k, resto = S - e[i];
    if (e[i] == 0.0f) niveles[i] = 0;  // an exact fit is not suspicious (and 0/0 has no level)
    else if (ek > 255.0f * resto) niveles[i] = 255;
    else niveles[i] = static_cast<uint32_t>(ek / resto);
  }
}

namespace {

struct Contexto {
  EstadoAjuste& e;
  // F takes references with all three coordinates, P those with X and Y, H those with Z; one
  // reference may be in all of them.
  ListaPares F, P, H;
  // Entries of F that come from control; the navigation entries follow them.
  uint32_t Fc = 0;
};

Fin crea_listas(Contexto& c) {
  EstadoAjuste& e = c.e;
  // Sized for all control points plus all navigation observations. An observation enters a list at
  // most once, because the two steps that add them split on tipo_gps.
  uint32_t cap = e.apoyo.puntos.n + e.modelo.navegacion.n_gpss;
  for (ListaPares* l : {&c.F, &c.P, &c.H}) {
    l->ptrs = reserva_n<double*>(c.e, 2 * size_t{cap});
    l->ref = reserva_n<uint32_t>(c.e, cap);
    if (!l->ptrs || !l->ref) return Fin::kMemoria;
    for (uint32_t i = 0; i < cap; ++i) l->ref[i] = kVacio;
  }
  return Fin::kSigue;
}

// 2. Control points found among the model points.
Fin pares_de_apoyo(EstadoAjuste& e) {
  DatosSistemaInterno& si = e.modelo.sistema_interno;
  const ListaPuntos& ap = e.apoyo.puntos;
  const DatosModelo& m = e.modelo.bloque;
  si.n_pares = 0;
  // Pairs lie flat: the control index at 2k, the model point index at 2k + 1. There can be no more
  // pairs than model points.
  si.pares_apoyo = reserva_n<uint32_t>(e, 2 * size_t{m.n_puntos});
  if (si.pares_apoyo == nullptr) return Fin::kMemoria;
  if (ap.n == 0) return Fin::kSigue;
  TablaNombres t{};
  if (!crea_tabla_nombres(&t, ap.n)) {
    libera_tabla_nombres(&t);
    return Fin::kMemoria;
  }
  // Control points of type 0 stay out of the table, so a model point with the same name remains
  // unpaired.
  for (uint32_t i = 0; i < ap.n; ++i)
    if (ap.datos[i].tipo != 0) inserta_nombre_tabla(&t, {ap.datos[i].nombre.nombre, kFinCadena, i});
  for (uint32_t p = 0; p < m.n_puntos; ++p) {
    uint32_t* v = busca_valor_tabla(&t, m.puntos[p].nombre.nombre);
    if (v == nullptr) continue;
    si.pares_apoyo[2 * si.n_pares] = *v;
    si.pares_apoyo[2 * si.n_pares + 1] = p;
    ++si.n_pares;
  }
  libera_tabla_nombres(&t);
  return Fin::kSigue;
}

// 5. Flatness of the reference points of the full list.
bool referencia_plana(const Contexto& c, const Sistema& s) {
  // Looks at one kind of reference alone, control if it makes up at least half of F. With six
  // entries, three of them control, the range is 0 to 3; with two, it is 2 to 6.
  uint32_t i0 = 0, i1 = c.F.n;
  if (2 * c.Fc >= c.F.n) i1 = c.Fc;
  else i0 = c.Fc;
  // No full references counts as flat, which leads to the plane fit outside a local job.
  if (i1 <= i0) return true;
  double mn[3] = {INFINITY, INFINITY, INFINITY}, mx[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (uint32_t i = i0; i < i1; ++i)
    for (int k = 0; k < 3; ++k) {
      double v = c.F.ptrs[2 * i + 1][k];
      mn[k] = std::fmin(mn[k], v), mx[k] = std::fmax(mx[k], v);
    }
  double dx = mx[0] - mn[0], dy = mx[1] - mn[1], dz = mx[2] - mn[2];
  if (s.tipo == kSistemaGeografico) {
    // Turns the degree spans into lengths so that they compare with heights. The longitude span
    // also shrinks with the cosine of the lowest latitude: at 60 degrees it halves.
    double f = s.a * std::numbers::pi / 180.0;
    dx *= f, dy *= f;
    bool y_latitud = s.parametro.orden_ejes == 1;
    double lat = (y_latitud ? mn[1] : mn[0]) * std::numbers::pi / 180.0;
    if (y_latitud) dx *= std::cos(lat);
    else dy *= std::cos(lat);
  }
  // Not flat when the horizontal extent is under five times the height range. With a range of 100,
  // an extent of 400 is not flat and one of 600 is.
  return !(dx * dx + dy * dy < 25 * dz * dz);
}

void mensaje_no_finito(EstadoAjuste& e, const char* nombre) {
  bvtexto::TextoAcotado t = mensaje_nuevo(e);
  t.agrega(e.mensajes[kMensajeLasCoordenadas]);
  agrega_nombre(t, nombre);
  t.agrega(e.mensajes[kMensajeFueraDeLaTierra]);
}

// The model's X, Y, Z of a pair transformed as the preliminary estimate says (mode 1).
void transforma_modelo(const CambioSistema& cs, const Plano2D& p2, double v[3]) {
  if (cs.tres_d) {
    const Hel3Dg& h = cs.h3;
    // The differences are taken before the loop because v is overwritten component by component.
    double d[3] = {v[0] - h.c1[0], v[1] - h.c1[1], v[2] - h.c1[2]};
    for (int k = 0; k < 3; ++k) v[k] = h.c2[k] + h.s * (h.R[3 * k] * d[0] + h.R[3 * k + 1] * d[1] + h.R[3 * k + 2] * d[2]);
  } else {
    // v has just three doubles, so the rotation part must stay off.
    aplica_plano_2d(p2, v, 24, 1, false);
  }
}

// 8. and 9. Preliminary pass in the job system and completion of partly known control points.
Fin pasada_preliminar(Contexto& c, int* modo_pasada) {
  EstadoAjuste& e = c.e;
  DatosSistemaInterno& si = e.modelo.sistema_interno;
  DatosModelo& m = e.modelo.bloque;
  Sistema& job = *e.argumentos.sistema;
  Sistema& apr = e.aproximados.sistema;
  RegistroPunto* apoyo = e.apoyo.puntos.datos;
  *modo_pasada = 0;
  bool iguales = cmp_Sistema(&job, &apr) == 0;
  // No preliminary estimate with fewer than two planimetric references, in a geographic job, or
  // when both systems agree and are not local.
  bool saltar = si.P < 2 || job.tipo == kSistemaGeografico || (iguales && job.tipo != kSistemaLocal);
  // Mode 0 estimates nothing, mode 1 estimates in order to fill in partly known control points,
  // and mode 2 also transforms the approximate centres and points themselves.
  int modo = 0;
  if (!saltar) {
    if ((e.opciones & kOpcionCentrosSinFoto) && e.aproximados.modo_sistema == 0 && apr.tipo == kSistemaLocal) {
      modo = 2;
    } else {
      modo = 0;
      // One control point with a missing component is enough for mode 1.
      for (uint32_t k = 0; k < si.n_pares; ++k)
        if (!completo(apoyo[si.pares_apoyo[2 * k]].tipo)) modo = 1;
    }
  }
  CambioSistema previo{};
  Plano2D p2{};
  if (modo != 0) {
    if (modo == 1 && apr.tipo == kSistemaGeografico) {
      // A similarity cannot be fitted to degrees, so the geographic approximations first go to a
      // local frame around their mean. al_marco_local checks for this case and does not convert
      // them again.
      double sx = 0, sy = 0;
      for (uint32_t p = 0; p < m.n_puntos; ++p) sx += m.puntos[p].X, sy += m.puntos[p].Y;
      apr.X0 = m.n_puntos ? sx / m.n_puntos : 0;
      apr.Y0 = m.n_puntos ? sy / m.n_puntos : 0;
      if (e.opciones & kOpcionCentrosSinFoto) {
        XYZlocal___proy(0, primer_X(e.aproximados.puntos.datos), kPunto, e.aproximados.puntos.n, &apr);
        XYZlocal___proy(1, primer_X(e.aproximados.centros.datos), kCentro, e.aproximados.centros.n, &apr);
        std::memcpy(m.puntos, e.aproximados.puntos.datos, m.n_puntos * sizeof(RegistroPunto));
        for (uint32_t i = 0; i < m.n_centros; ++i) {
          // Copies X, Y, Z and the nine rotation values that follow. Model and approximations must
          // share the same order of centres, and of points above.
          std::memcpy(&m.centros[i].X, &e.aproximados.centros.datos[i].X, 12 * sizeof(double));
        }
      } else {
        XYZlocal___proy(0, primer_X(m.puntos), kPunto, m.n_puntos, &apr);
        XYZlocal___proy(1, primer_X(m.centros), kCentro, m.n_centros, &apr);
      }
    }
    // The estimate stays in local variables; the main pass makes its own on the converted
    // coordinates.
    previo.tres_d = si.cambio.tres_d;
    if (previo.tres_d) {
      if (Hel3Dg___ptr_dbl(c.F.ptrs, c.F.n, &previo.h3, 1, 0, nullptr) != 0) return Fin::kMemoria;
      if (modo == 2) {
        transforma_semejanza_centros(e.aproximados.centros.datos, e.aproximados.centros.n, &previo.h3);
        transforma_semejanza_puntos(e.aproximados.puntos.datos, e.aproximados.puntos.n, &previo.h3);
      }
    } else {
      ParesPlano pp{c.P.ptrs, c.P.n, c.H.ptrs, c.H.n};
      estima_plano_2d(pp, &p2);
      if (modo == 2) {
        aplica_plano_2d(p2, primer_X(e.aproximados.centros.datos), kCentro, e.aproximados.centros.n, true);
        aplica_plano_2d(p2, primer_X(e.aproximados.puntos.datos), kPunto, e.aproximados.puntos.n, false);
      }
    }
  }
  *modo_pasada = modo;
  // 9. Completion in a projection job system.
  if (job.tipo != kSistemaLocal && job.tipo != kSistemaGeografico) {
    // The later conversion works on whole records, so a control point known just in height needs
    // an approximate X and Y first. The type is left alone, so the filled values still do not
    // count as given.
    for (uint32_t k = 0; k < si.n_pares; ++k) {
      RegistroPunto& a = apoyo[si.pares_apoyo[2 * k]];
      if (completo(a.tipo)) continue;
      uint32_t ip = si.pares_apoyo[2 * k + 1];
      // Mode 2 has already transformed the approximations, so they are read as they are; in mode 1
      // a copy of the model point is transformed.
      const RegistroPunto& mp = modo == 2 ? e.aproximados.puntos.datos[ip] : m.puntos[ip];
      double v[3] = {mp.X, mp.Y, mp.Z};
      if (modo == 1) transforma_modelo(previo, p2, v);
      if (!dado(a.tipo, 0)) a.X = v[0];
      if (!dado(a.tipo, 1)) a.Y = v[1];
      if (!dado(a.tipo, 2)) a.Z = v[2];
    }
  }
  return Fin::kSigue;
}

// 10. to 12. Conversions into the local frame and the finite check.
Fin al_marco_local(Contexto& c, int modo_pasada) {
  EstadoAjuste& e = c.e;
  DatosSistemaInterno& si = e.modelo.sistema_interno;
  DatosModelo& m = e.modelo.bloque;
  DatosNavegacion& v = e.modelo.navegacion;
  Sistema& job = *e.argumentos.sistema;
  Sistema& apr = e.aproximados.sistema;
  ListaPuntos& ap = e.apoyo.puntos;
  job.X0 = job.Y0 = 0;
  if (si.n_pares > 0 || si.P > 0) {
    double sx = 0, sy = 0;
    uint32_t n = 0;
    // The origin is the mean of the paired control points, or of the GPS positions when there are
    // no pairs. Control and navigation are converted with the same origin so that they stay
    // consistent.
    if (si.n_pares > 0) {
      for (uint32_t k = 0; k < si.n_pares; ++k) {
        const RegistroPunto& a = ap.datos[si.pares_apoyo[2 * k]];
        sx += a.X, sy += a.Y, ++n;
      }
    } else {
      for (uint32_t k = 0; k < v.n_gpss; ++k)
        if (v.gpss[k].con_gps) sx += v.gpss[k].posicion[0], sy += v.gpss[k].posicion[1], ++n;
    }
    job.X0 = n ? sx / n : 0;
    job.Y0 = n ? sy / n : 0;
    if (ap.n > 0) XYZlocal___proy(0, primer_X(ap.datos), kPunto, ap.n, &job);
    if (v.n_gpss > 0) XYZlocal___proy(1, v.gpss[0].posicion, kNav, v.n_gpss, &job);
  }
  bool iguales = cmp_Sistema(&job, &apr) == 0;
  // Skips approximations that are already local, including the geographic ones converted in the
  // preliminary pass.
  bool convertir = apr.tipo != kSistemaLocal && !(modo_pasada != 0 && apr.tipo == kSistemaGeografico);
  if (convertir) {
    const Sistema* s = &job;
    // With equal systems the model shares the job's origin and falls directly into its frame, so
    // the main pass has nothing to fit. Otherwise it gets an origin of its own and the main pass
    // closes the gap.
    if (!iguales) {
      double sx = 0, sy = 0;
      for (uint32_t p = 0; p < m.n_puntos; ++p) sx += m.puntos[p].X, sy += m.puntos[p].Y;
      apr.X0 = m.n_puntos ? sx / m.n_puntos : 0;
      apr.Y0 = m.n_puntos ? sy / m.n_puntos : 0;
      s = &apr;
    }
    XYZlocal___proy(0, primer_X(m.puntos), kPunto, m.n_puntos, s);
    XYZlocal___proy(1, primer_X(m.centros), kCentro, m.n_centros, s);
  }
  // 12. Every converted X and Y must be finite.
  for (uint32_t i = 0; i < ap.n; ++i)
    if (!finito(ap.datos[i].X) || !finito(ap.datos[i].Y)) {
      mensaje_no_finito(e, ap.datos[i].nombre.nombre);
      return error_datos(e, kAjusteFueraDeLaTierra);
    }
  for (uint32_t k = 0; k < v.n_gpss; ++k)
    if (!finito(v.gpss[k].posicion[0]) || !finito(v.gpss[k].posicion[1])) {
      mensaje_no_finito(e, v.gpss[k].nombre.nombre);
      return error_datos(e, kAjusteFueraDeLaTierra);
    }
  // Local approximations were not converted, so they are not checked.
  if (apr.tipo != kSistemaLocal) {
    for (uint32_t p = 0; p < m.n_puntos; ++p)
      if (!finito(m.puntos[p].X) || !finito(m.puntos[p].Y)) {
        mensaje_no_finito(e, m.puntos[p].nombre.nombre);
        return error_datos(e, kAjusteFueraDeLaTierra);
      }
    for (uint32_t i = 0; i < m.n_centros; ++i)
      if (!finito(m.centros[i].X) || !finito(m.centros[i].Y)) {
        mensaje_no_finito(e, m.centros[i].nombre.foto->nombre.nombre);
        return error_datos(e, kAjusteFueraDeLaTierra);
      }
  }
  return Fin::kSigue;
}

// 13. Main pass in the local frame.
Fin pasada_principal(Contexto& c) {
  EstadoAjuste& e = c.e;
  DatosSistemaInterno& si = e.modelo.sistema_interno;
  DatosModelo& m = e.modelo.bloque;
  // Both sides were converted from the same system with one origin, so no fit is needed.
  if (cmp_Sistema(e.argumentos.sistema, &e.aproximados.sistema) == 0 && e.aproximados.sistema.tipo != kSistemaLocal) return Fin::kSigue;
  if (si.cambio.tres_d) {
    // Estimated anew: the pair pointers now lead to coordinates in the local frame.
    if (Hel3Dg___ptr_dbl(c.F.ptrs, c.F.n, &si.cambio.h3, 1, 0, nullptr) != 0) return Fin::kMemoria;
    transforma_semejanza_centros(m.centros, m.n_centros, &si.cambio.h3);
    transforma_semejanza_puntos(m.puntos, m.n_puntos, &si.cambio.h3);
    return Fin::kSigue;
  }
  Plano2D p2{};
  if (si.P >= 2) {
    ParesPlano pp{c.P.ptrs, c.P.n, c.H.ptrs, c.H.n};
    estima_plano_2d(pp, &p2);
    // The height shift and the tilt of the main pass work on the transformed
    // XY and Z := s Z, as the estimate does.
  } else {
    // A shift by the mean differences of the given components.
    const RegistroPunto* ap = e.apoyo.puntos.datos;
    double sx = 0, sy = 0;
    uint32_t nx = 0, ny = 0;
    for (uint32_t k = 0; k < si.n_pares; ++k) {
      const RegistroPunto& a = ap[si.pares_apoyo[2 * k]];
      const RegistroPunto& p = m.puntos[si.pares_apoyo[2 * k + 1]];
      if (dado(a.tipo, 0)) sx += p.X - a.X, ++nx;
      if (dado(a.tipo, 1)) sy += p.Y - a.Y, ++ny;
    }
    // Without a given X or Y nothing ties the block to the job's system, so the way back and the
    // drawings use the approximations' system.
    if (nx == 0 && ny == 0) si.sistema_en_uso = &e.aproximados.sistema;
    // Height shift and tilt on the model as it is; the shift moves the tilt's centre alike.
    ParesPlano pp{nullptr, 0, c.H.ptrs, c.H.n};
    estima_plano_2d(pp, &p2);
    // The differences are model minus reference, hence the change of sign: a model X of 110
    // against 100 gives dX = 10 and a shift of -10.
    double dX = nx ? sx / nx : 0, dY = ny ? sy / ny : 0;
    p2.t.c1[0] = p2.t.c1[1] = 0;
    p2.t.c2[0] = -dX, p2.t.c2[1] = -dY;
    // The tilt centre was computed before the shift, while aplica_plano_2d measures from shifted
    // coordinates. With dX = 10, a centre at 500 moves to 490.
    if (p2.inclinado) p2.mX -= dX, p2.mY -= dY;
  }
  si.cambio.t2 = p2.t;
  si.dZ = p2.dZ, si.a = p2.a, si.b = p2.b, si.mX = p2.mX, si.mY = p2.mY;
  std::memcpy(si.Rt, p2.Rt, sizeof si.Rt);
  // Centres carry a rotation that must turn with the block; points do not.
  aplica_plano_2d(p2, primer_X(m.centros), kCentro, m.n_centros, true);
  aplica_plano_2d(p2, primer_X(m.puntos), kPunto, m.n_puntos, false);
  return Fin::kSigue;
}

// 15. Suspicion levels of the reference points.
Fin niveles_de_referencia(Contexto& c) {
  EstadoAjuste& e = c.e;
  DatosSistemaInterno& si = e.modelo.sistema_interno;
  uint32_t na = e.apoyo.puntos.n, nn = e.modelo.navegacion.n_gpss;
  si.niveles_apoyo = reserva_n<uint32_t>(e, na);
  si.niveles_nav = reserva_n<uint32_t>(e, nn);
  uint32_t cap = na + nn;
  float* dis = reserva_n<float>(e, cap);
  uint32_t* niv = reserva_n<uint32_t>(e, cap);
  if (!si.niveles_apoyo || !si.niveles_nav || !dis || !niv) return Fin::kMemoria;
  std::memset(si.niveles_apoyo, 0, (na ? na : 1) * sizeof(uint32_t));
  std::memset(si.niveles_nav, 0, (nn ? nn : 1) * sizeof(uint32_t));
  auto guarda = [&](const ListaPares& l) {
    for (uint32_t i = 0; i < l.n; ++i) {
      uint32_t r = l.ref[i];
      // The top bit marks a navigation entry, and ~r recovers its index.
      uint32_t* d = (r & 0x80000000u) ? &si.niveles_nav[~r] : &si.niveles_apoyo[r];
      // A reference can be rated in both P and H; the higher level stays.
      if (niv[i] > *d) *d = niv[i];
    }
  };
  auto dif = [](const ListaPares& l, uint32_t i, int k) {
    // The model was transformed in place, so the plain difference is the misfit after the fit.
    return static_cast<float>(std::fabs(l.ptrs[2 * i + 1][k] - l.ptrs[2 * i][k]));
  };
  if (si.cambio.tres_d) {
    for (uint32_t i = 0; i < c.F.n; ++i) dis[i] = dif(c.F, i, 0) + dif(c.F, i, 1) + dif(c.F, i, 2);
    niveles_sospecha(dis, c.F.n, niv);
    guarda(c.F);
  } else {
    // Two points fit a plane similarity exactly and one height fits a shift exactly, so levels
    // need at least three and two references.
    if (si.P >= 3) {
      for (uint32_t i = 0; i < c.P.n; ++i) dis[i] = dif(c.P, i, 0) + dif(c.P, i, 1);
      niveles_sospecha(dis, c.P.n, niv);
      guarda(c.P);
    }
    if (si.H >= 2) {
      for (uint32_t i = 0; i < c.H.n; ++i) dis[i] = dif(c.H, i, 2);
      niveles_sospecha(dis, c.H.n, niv);
      guarda(c.H);
    }
  }
  return Fin::kSigue;
}

}  // namespace

Fin fase_sistema_interno(EstadoAjuste& e) {
  DatosSistemaInterno& si = e.modelo.sistema_interno;
  si = DatosSistemaInterno{};
  Sistema& job = *e.argumentos.sistema;
  Sistema& apr = e.aproximados.sistema;
  si.sistema_en_uso = &job;
  DatosModelo& m = e.modelo.bloque;
  DatosNavegacion& v = e.modelo.navegacion;
  // 1.
  if (log_detalle(e, kLogTransformacion) && (job.tipo != kSistemaLocal || apr.tipo != kSistemaLocal))
    log_texto(e, "Transformando los datos a un sistema de coordenadas interno\n");
  Fin f = pares_de_apoyo(e);
  if (f != Fin::kSigue) return f;
  Contexto c{e, {}, {}, {}};
  f = crea_listas(c);
  if (f != Fin::kSigue) return f;
  // 3. Lists from control.
  RegistroPunto* apoyo = e.apoyo.puntos.datos;
  for (uint32_t k = 0; k < si.n_pares; ++k) {
    uint32_t ia = si.pares_apoyo[2 * k], ip = si.pares_apoyo[2 * k + 1];
    uint8_t t = apoyo[ia].tipo;
    double* mod = &m.puntos[ip].X;
    double* ref = &apoyo[ia].X;
    // Type 7 enters all three lists, type 3 just P and type 4 just H.
    if ((t & 3) == 3) c.P.agrega(mod, ref, ia);
    if (t & 4) c.H.agrega(mod, ref, ia);
    if ((t & 7) == 7) c.F.agrega(mod, ref, ia);
  }
  // Has to be taken before the navigation entries are added, since referencia_plana splits F here.
  c.Fc = c.F.n;
  // 4. Lists from navigation observations without shift parameters.
  for (uint32_t k = 0; k < v.n_gpss; ++k) {
    ObservacionGPS& o = v.gpss[k];
    if (!o.con_gps || o.tipo_gps != 0) continue;
    double* mod = &m.centros[v.centroGps[k]].X;
    c.F.agrega(mod, o.posicion, ~k);
    c.P.agrega(mod, o.posicion, ~k);
    c.H.agrega(mod, o.posicion, ~k);
  }
  // 5. Method.
  si.cambio.tres_d = metodo_3d(job.tipo, c.F.n, referencia_plana(c, job));
  si.cambio.t2.orden = 2;
  // 6. Weaker GPS positions help the planimetric and height lists.
  if (c.F.n < 3 && (c.P.n < 2 || c.H.n < 2 || (c.P.n == 2 && c.H.n == 2)))
    for (uint32_t k = 0; k < v.n_gpss; ++k) {
      // The method is already chosen, and these positions go to P and H but not to F, so they
      // cannot bring about a spatial fit.
      ObservacionGPS& o = v.gpss[k];
      if (!o.con_gps || o.tipo_gps == 0) continue;
      double* mod = &m.centros[v.centroGps[k]].X;
      c.P.agrega(mod, o.posicion, ~k);
      c.H.agrega(mod, o.posicion, ~k);
    }
  si.F = c.F.n, si.P = c.P.n, si.H = c.H.n;
  // Counts the given coordinates. A datum has seven unknowns, so two planimetric and two height
  // references (K = 6) fall short, while two and three (K = 7) pass.
  si.K = si.H + 2 * si.P;
  // 7. First datum check.
  if (si.P == 0 || si.H == 0 || si.K <= 6) {
    if (!(e.opciones & kOpcionDatumLibre)) {
      pon_mensaje(e, kMensajeApoyoInsuficiente);
      return error_datos(e, kAjusteDatum);
    }
    // A free datum with fewer than two planimetric references turns the job into a local one. This
    // changes the caller's Sistema in place; the former type is kept in tipo_guardado.
    if (si.P < 2) {
      si.tipo_guardado = job.tipo;
      job.tipo = kSistemaLocal;
      e.apoyo.n_control = 0;
    }
  }
  int modo = 0;
  // The order matters: the preliminary pass fills in control coordinates that the conversion
  // needs, and the main pass fits what the conversion produced.
  f = pasada_preliminar(c, &modo);
  if (f != Fin::kSigue) return f;
  f = al_marco_local(c, modo);
  if (f != Fin::kSigue) return f;
  f = pasada_principal(c);
  if (f != Fin::kSigue) return f;
  // 14.
  if (log_detalle(e, kLogTransformacion) && (job.tipo != kSistemaLocal || si.tipo_guardado != 0 || apr.tipo != kSistemaLocal))
    log_texto(e, "Fin de la transformación\n");
  return niveles_de_referencia(c);
}

Fin transforma_a_sistema_usuario(EstadoAjuste& e) {
  const Sistema* s = e.modelo.sistema_interno.sistema_en_uso != nullptr ? e.modelo.sistema_interno.sistema_en_uso : e.argumentos.sistema;
  DatosModelo& m = e.modelo.bloque;
  DatosGrafico& g = e.modelo.grafico;
  // Footprints hold twelve vertices per photograph. Their result is not collected, so a vertex
  // that fails to convert does not stop the run.
  if (g.listo && g.n_fotos > 0) proy___XYZlocal(0, g.huellas, 3 * sizeof(double), 12 * g.n_fotos, s);
  int32_t r = m.n_puntos ? proy___XYZlocal(0, primer_X(m.puntos), kPunto, m.n_puntos, s) : 0;
  // Results are joined with |= so that one failure among points, centres or epochs is enough for
  // the error below.
  if (m.n_centros) r |= proy___XYZlocal(1, primer_X(m.centros), kCentro, m.n_centros, s);
  if (e.modelo.sistema_interno.epocas != nullptr && e.modelo.sistema_interno.n_epocas > 0)
    r |= proy___XYZlocal(1, primer_X(e.modelo.sistema_interno.epocas), kCentro, e.modelo.sistema_interno.n_epocas, s);
  if (r != 0) {
    pon_mensaje(e, kMensajePuntosFueraDeLaTierra);
    return error_datos(e, kAjusteFueraDeLaTierra);
  }
  return Fin::kSigue;
}

}  // namespace blockadj
