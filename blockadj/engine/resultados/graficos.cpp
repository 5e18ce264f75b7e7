// The graphics of a run (graficos.h).
#include "graficos.h"

#include <cmath>
#include <cstring>

#include "BVcrt.h"
#include "autocalibracion/modelo_autocalibracion.h"
#include "distorsion.h"
#include "ejecucion.h"
#include "huellas/huellas.h"
#include "plotgen.h"
#include "resultados/etapa_resultados.h"

namespace blockadj {
namespace {

// Turns the run's results into drawing files. Two writers build arrays of fixed-size records in
// the run's memory through Lista, close them with the end record and hand them to Crea_fdibujo;
// the third, for a run that stops early, passes on just the element lists that already exist.
// ruta_grafico settles the path first, and a refusal or the value Crea_fdibujo returns goes into
// that drawing's slot of EstadoAjuste::graficos. The records hold pointers to names, corners and
// vectors, so the memory behind them has to last until Crea_fdibujo returns.
constexpr uint32_t kObservacionEnlace = 0x1001, kObservacionApoyo = 0x1002;
constexpr uint32_t kLineaDistorsion = 0x3000;
constexpr uint32_t kElipsoideCentro = 0x3000, kElipsoidePunto = 0x3002;
constexpr uint32_t kResiduoApoyo = 0x4002, kResiduoControl = 0x4003;
// Twenty steps of 0.05 span a whole side of the frame, so a change of this count needs a matching
// change of that step.
constexpr uint32_t kPuntosLinea = 21;
const GraFinLista kFin{0xFFFFFFFFu, 0xFFFFFFFFu, nullptr};

// The model's element lists go to the plotter as its own record types without conversion, so a
// difference in size would shift the records after the first. The checks catch a change of size,
// not a swap of two fields of equal size.
static_assert(sizeof(ElementoAjuste) == sizeof(GraAjusteLista));
static_assert(sizeof(ElementoFoto) == sizeof(GraRegistroContorno));
static_assert(sizeof(ElementoPunto) == sizeof(GraRegistroPunto));
static_assert(sizeof(FinElementos) == sizeof(GraFinLista));

// A list of records of one type, ended by the list end.
template <typename T>
struct Lista {
  uint8_t* p = nullptr;
  // Records handed out so far, not the room reserved; the reserved count is not kept.
  size_t n = 0;
  // m is an upper bound: a caller may fill fewer records, and the end record has its own room on
  // top of the m.
  bool reserva(EstadoAjuste& e, size_t m) {
    p = static_cast<uint8_t*>(blockadj::reserva(e, m * sizeof(T) + sizeof(GraFinLista)));
    return p != nullptr;
  }
  // There is no bounds check, so the caller must not ask for more records than it reserved. The
  // record's contents are unset; callers assign it whole.
  T& siguiente() { return *reinterpret_cast<T*>(p + (n++) * sizeof(T)); }
  // The end record goes right after the last record used, so a list from which elements were
  // skipped has no gap. An empty list is just the end record. Needs a successful reserva before
  // it.
  const void* cierra() {
    std::memcpy(p + n * sizeof(T), &kFin, sizeof kFin);
    return p;
  }
};

constexpr int kResiduos = 0, kBloque = 1;  // index of each graphic's outcome in EstadoAjuste::graficos

// stem + suffix in the photographs folder, or null (does not fit, or names an
// input: the graphic's outcome says which).
const char16_t* ruta_grafico(EstadoAjuste& e, int grafico, const char16_t* sufijo, char16_t* ruta, size_t capacidad) {
  int truncado = 0;
  strbuild16(ruta, capacidad, &truncado, e.nombres.carpeta, e.nombres.tallo, sufijo, nullptr);
  // Truncation is tested first, because a cut path is not the name that the comparison with the
  // inputs should see.
  if (truncado) {
    e.graficos[grafico] = static_cast<int32_t>(kFlujoNombreInvalido);
    return nullptr;
  }
  if (es_fichero_de_entrada(e, ruta)) {
    e.graficos[grafico] = static_cast<int32_t>(kFlujoEscrituraProhibida);
    return nullptr;
  }
  return ruta;
}

// Distortion at a photo coordinate of the final camera: the camera file's
// model through the camera layer, the self-calibration's through the run's model.
void distorsion(EstadoAjuste& e, const Camara& cam, double x, double y, float v[2]) {
  // Cleared at the start so that the returns without a usable model give a zero vector.
  v[0] = v[1] = 0;
  if (cam.autocalibracion.tipo_radial == kModeloFichero) {
    const double xy[2] = {x, y};
    CorreccionDistorsion d = calcula_distorsion(xy, &cam);
    v[0] = d.dx, v[1] = d.dy;
    return;
  }
  const auto* m = static_cast<const ModeloAutocalibracion*>(e.modelo.bloque.autocal);
  const ValoresInforme& vi = e.informe;
  // The local arrays below hold 64 values; a larger model gives no distortion instead of
  // overrunning them.
  if (m == nullptr || m->p == 0 || vi.correcciones_autocal == nullptr || m->p > 64) return;
  float valores[64], fx[64], fy[64], c[2] = {0, 0};
  std::memcpy(valores, vi.correcciones_autocal, m->p * sizeof(float));
  // The principal point's values out: only the distortion terms.
  uint32_t k = m->opciones.focal ? 1 : 0;
  // k follows the order of the values: focal, then x and y of the principal point, counting just
  // the options that are on. With all three on, slots 1 and 2 are cleared; with y alone, slot 0.
  if (m->opciones.punto_principal_x && k < m->p) valores[k++] = 0;
  if (m->opciones.punto_principal_y && k < m->p) valores[k++] = 0;
  // Only the summed correction c is used; fx and fy are there because the call needs somewhere to
  // write its columns.
  columnas_autocalibracion(*m, valores, x, y, 0, 0, false, fx, fy, c);
  v[0] = c[0], v[1] = c[1];
}

}  // namespace

void escribe_grafico_residuos(EstadoAjuste& e, const ContextoInforme& c) {
  if (!(e.argumentos.salida->ficheros & kFicheroGraficoResiduos)) return;
  const ValoresInforme& v = *c.v;
  if (v.residuos_fotos == nullptr || v.observaciones_imagen == nullptr) return;
  if (log_detalle(e, kLogFicheros)) log_texto(e, "\tEscribiendo el gráfico con los residuos de las fotocoordenadas\n");
  char16_t ruta[kBvRutaMax];
  if (ruta_grafico(e, kResiduos, u"_res.gra", ruta, kBvRutaMax) == nullptr) return;
  // A failed reservation further down returns without touching the slot, so this value is what
  // remains as the outcome.
  e.graficos[kResiduos] = kGraSinMemoria;  // until it is written
  // Order of the window: w[0] and w[1] bound x, w[2] and w[3] bound y.
  const float* w = v.ventana_fotocoordenadas;
  // The photo-coordinate frame.
  Lista<GraRegistroContorno> marco;
  auto* esquinas = static_cast<double*>(reserva(e, 12 * sizeof(double)));
  if (!marco.reserva(e, 1) || esquinas == nullptr) return;
  // Four corners as x, y, z triples, going round the frame without repeating the first one.
  const double ring[12] = {w[0], w[2], 0, w[1], w[2], 0, w[1], w[3], 0, w[0], w[3], 0};
  std::memcpy(esquinas, ring, sizeof ring);
  GraRegistroContorno& f = marco.siguiente();
  f = GraRegistroContorno{2, 0, nullptr, 4, 0, 0.5 * (w[0] + w[1]), 0.5 * (w[2] + w[3]), 0, esquinas};
  // One residual per image observation, at the photo coordinates the adjustment used.
  Lista<GraRegistroResiduo> obs;
  if (!obs.reserva(e, v.n_obs_imagen)) return;
  for (uint32_t k = 0; k < v.n_obs_imagen; ++k) {
    const ObservacionTabla& o = v.observaciones_imagen[k];
    // The table row gives indices: the centre leads to its photograph, and medida selects the
    // measurement there.
    const ObservacionImagen& m = v.centros_ajustados[o.centro].nombre.foto->observaciones[o.medida];
    GraRegistroResiduo& r = obs.siguiente();
    r = GraRegistroResiduo{};
    r.tipo = 3;
    r.banderas = o.apoyo != kNinguno ? kObservacionApoyo : kObservacionEnlace;
    r.X = m.x, r.Y = m.y, r.Z = 0;
    // Residuals are stored as x, y pairs, so observation 3 reads entries 6 and 7. The size_t keeps
    // the doubling from wrapping in 32 bits.
    r.v[0] = v.residuos_fotos[2 * size_t{k}], r.v[1] = v.residuos_fotos[2 * size_t{k} + 1], r.v[2] = 0;
  }
  // With a final camera: its distortion on a grid of 6 and 5 lines of 21 points.
  Lista<GraRegistroLinea> rejilla;
  const Camara* cam = c.camara_final;
  if (cam != nullptr) {
    const uint32_t lineas = 11;
    auto* puntos = static_cast<double*>(reserva(e, size_t{lineas} * kPuntosLinea * 3 * sizeof(double)));
    auto* vectores = static_cast<GraVectorLinea*>(reserva(e, size_t{lineas} * kPuntosLinea * sizeof(GraVectorLinea)));
    if (puntos == nullptr || vectores == nullptr || !rejilla.reserva(e, lineas)) return;
    const double W = w[1] - w[0], H = w[3] - w[2];
    for (uint32_t l = 0; l < lineas; ++l) {
      double* pl = puntos + size_t{l} * kPuntosLinea * 3;
      GraVectorLinea* vl = vectores + size_t{l} * kPuntosLinea;
      for (uint32_t j = 0; j < kPuntosLinea; ++j) {
        double x, y;
        if (l < 6) x = w[0] + l * 0.2 * W, y = w[2] + j * 0.05 * H;
        else x = w[0] + j * 0.05 * W, y = w[2] + (l - 6) * 0.2 * H;
        pl[3 * j] = x, pl[3 * j + 1] = y, pl[3 * j + 2] = 0;
        float d[2];
        distorsion(e, *cam, x, y, d);
        vl[j] = GraVectorLinea{d[0], d[1], 0};
      }
      GraRegistroLinea& r = rejilla.siguiente();
      r = GraRegistroLinea{5, kLineaDistorsion, nullptr, kPuntosLinea, pl, vl};
    }
  }
  // Without a camera the grid was not reserved, so cierra must not be called on it; null is passed
  // instead.
  e.graficos[kResiduos] = Crea_fdibujo(ruta, static_cast<int>(v.decimales_gpsins), nullptr,
                                       reinterpret_cast<const GraAjusteLista*>(e.modelo.grafico.ajustes),
                                       marco.cierra(), obs.cierra(), cam != nullptr ? rejilla.cierra() : nullptr,
                                       nullptr, nullptr);
}

// The return value speaks of memory alone: a drawing that is not ready, or whose path is refused,
// still gives true, and a refusal shows in e.graficos.
bool escribe_grafico_bloque(EstadoAjuste& e, const ContextoInforme& c) {
  DatosGrafico& g = e.modelo.grafico;
  if (!g.listo) return true;
  if (log_detalle(e, kLogFicheros)) log_texto(e, "Creando el fichero de gráfico...\n");
  refresca_elementos_grafico(e);
  const ValoresInforme& v = *c.v;
  const DatosModelo& m = e.modelo.bloque;
  // Control residuals (control weighted as observations) and check residuals.
  Lista<GraRegistroResiduo> control;
  // Room for both groups together; the points skipped below just leave part of it unused.
  if (!control.reserva(e, size_t{v.n_apoyo} + v.n_control)) return false;
  if (v.apoyo_variable && v.residuos_apoyo != nullptr)
    for (uint32_t a = 0; a < v.n_apoyo; ++a) {
      // Without the map from control to model no control point has a position to draw, so all are
      // skipped.
      uint32_t p = e.pares.apoyo_a_modelo != nullptr ? e.pares.apoyo_a_modelo[a] : kNinguno;
      if (p == kNinguno || p >= m.n_puntos) continue;
      GraRegistroResiduo& r = control.siguiente();
      // Name and residuals come from the control point, the position from the model point paired
      // with it.
      r = GraRegistroResiduo{3, kResiduoApoyo, v.puntos_apoyo[a].nombre.nombre, m.puntos[p].X, m.puntos[p].Y,
                             m.puntos[p].Z, {v.residuos_apoyo[3 * a], v.residuos_apoyo[3 * a + 1], v.residuos_apoyo[3 * a + 2]}, 0};
    }
  if (v.residuos_control != nullptr && v.indice_control != nullptr)
    for (uint32_t k = 0; k < v.n_control; ++k) {
      uint32_t p = v.indice_control[k];
      if (p == kNinguno || p >= m.n_puntos) continue;
      GraRegistroResiduo& r = control.siguiente();
      r = GraRegistroResiduo{3, kResiduoControl, v.puntos_control[k].nombre.nombre, m.puntos[p].X, m.puntos[p].Y,
                             m.puntos[p].Z, {v.residuos_control[3 * k], v.residuos_control[3 * k + 1], v.residuos_control[3 * k + 2]}, 0};
    }
  // Error ellipsoids of the computed centres and points.
  Lista<GraRegistroElipsoide> elipsoides;
  if (!elipsoides.reserva(e, size_t{m.n_centros} + m.n_puntos)) return false;
  // A cofactor times sigma0 squared is a covariance: with sigma0 = 2, a cofactor of 0.25 becomes a
  // variance of 1.
  const float s2 = v.sigma0_final * v.sigma0_final;
  if (v.cofactores_centros != nullptr)
    for (uint32_t i = 0; i < m.n_centros; ++i) {
      if (m.centros[i].marcas == 0) continue;
      // Each centre has a 6 x 6 block stored by rows, of which the position part is the top left 3
      // x 3.
      const double* q = v.cofactores_centros + 36 * size_t{i};
      GraRegistroElipsoide& r = elipsoides.siguiente();
      // The record takes the upper triangle in the order xx, xy, yy, xz, yz, zz. With rows of six,
      // yy is entry 7 (1 * 6 + 1) and zz is entry 14 (2 * 6 + 2).
      r = GraRegistroElipsoide{7, kElipsoideCentro, m.centros[i].nombre.foto->nombre.nombre, m.centros[i].X,
                               m.centros[i].Y, m.centros[i].Z,
                               {static_cast<float>(q[0] * s2), static_cast<float>(q[1] * s2), static_cast<float>(q[7] * s2),
                                static_cast<float>(q[2] * s2), static_cast<float>(q[8] * s2), static_cast<float>(q[14] * s2)}};
    }
  if (v.cofactores_puntos != nullptr)
    for (uint32_t p = 0; p < m.n_puntos; ++p) {
      if (m.puntos[p].tipo == 0) continue;
      // Components fixed as control (control not weighted) have no error.
      uint32_t a = v.indice_apoyo != nullptr ? v.indice_apoyo[p] : kNinguno;
      // The low three bits of the control type stand for X, Y and Z. They count as fixed just when
      // control is not weighted.
      uint8_t fijo = !v.apoyo_variable && a != kNinguno && v.puntos_apoyo != nullptr ? v.puntos_apoyo[a].tipo & 7 : 0;
      if (fijo == 7) continue;
      const double* q = v.cofactores_puntos + 9 * size_t{p};
      // Same order as for the centres, but from a 3 x 3 block, so yy is entry 4 and zz entry 8.
      float xx = static_cast<float>(q[0] * s2), xy = static_cast<float>(q[1] * s2), yy = static_cast<float>(q[4] * s2);
      float xz = static_cast<float>(q[2] * s2), yz = static_cast<float>(q[5] * s2), zz = static_cast<float>(q[8] * s2);
      // A fixed component loses its variance and its covariances with the other two. A point fixed
      // in height alone (fijo = 4) keeps xx, xy and yy, which leaves a flat ellipse.
      if (fijo & 1) xx = xy = xz = 0;
      if (fijo & 2) xy = yy = yz = 0;
      if (fijo & 4) xz = yz = zz = 0;
      GraRegistroElipsoide& r = elipsoides.siguiente();
      r = GraRegistroElipsoide{7, kElipsoidePunto, m.puntos[p].nombre.nombre, m.puntos[p].X, m.puntos[p].Y, m.puntos[p].Z,
                               {xx, xy, yy, xz, yz, zz}};
    }
  char16_t ruta[kBvRutaMax];
  if (ruta_grafico(e, kBloque, u".gra", ruta, kBvRutaMax) != nullptr) {
    // The internal system phase may have switched to the approximations' system when no
    // planimetric reference existed; the drawing must name the system the coordinates are really
    // in.
    const Sistema* s = e.modelo.sistema_interno.sistema_en_uso != nullptr ? e.modelo.sistema_interno.sistema_en_uso
                                                                          : e.argumentos.sistema;
    e.graficos[kBloque] =
        Crea_fdibujo(ruta, static_cast<int>(v.decimales_gpsins), s, reinterpret_cast<const GraAjusteLista*>(g.ajustes),
                     g.puntos, g.fotos, control.cierra(), elipsoides.cierra(), nullptr);
  }
  if (e.log != nullptr) {
    log_texto(e, "Terminado de generar el gráfico\n");
    log_texto(e, "Últimos pasos\n");
  }
  return true;
}

// Makes no reservation of its own and passes null for residuals and ellipsoids, so it can also be
// called from the clean-up after memory ran out.
void escribe_grafico_salida(EstadoAjuste& e) {
  const DatosGrafico& g = e.modelo.grafico;
  if (!g.listo) return;
  char16_t ruta[kBvRutaMax];
  if (ruta_grafico(e, kBloque, u".gra", ruta, kBvRutaMax) == nullptr) return;
  const Sistema* s = e.modelo.sistema_interno.sistema_en_uso != nullptr ? e.modelo.sistema_interno.sistema_en_uso
                                                                        : e.argumentos.sistema;
  int decimales = static_cast<int>(e.informe.decimales_gpsins);
  // A negative number of decimals is raised to 0 before the call.
  e.graficos[kBloque] = Crea_fdibujo(ruta, decimales < 0 ? 0 : decimales, s,
                                     reinterpret_cast<const GraAjusteLista*>(g.ajustes), g.puntos, g.fotos, nullptr,
                                     nullptr, nullptr);
}

}  // namespace blockadj
