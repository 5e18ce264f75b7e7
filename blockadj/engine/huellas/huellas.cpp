// Photo footprints and the block graphic's elements (huellas.h).
#include "huellas.h"

#include <cmath>
#include <cstring>

#include "BVsistemas.h"
#include "ejecucion.h"
#include "sistema_interno/sistema_interno.h"
#include "geometria_puntos.h"

namespace {

constexpr double kEjeDominante = 0.9;  // |cos| of the angle between the viewing axis and a frame axis
constexpr uint32_t kEsquinas = 12;

}  // namespace

extern "C" {

void interseca_huella(const double centro[12], const Fotograma* foto, double esquinas[36],
                      const double puntos_ventana[24], const double rayos[36], const uint32_t* nombres,
                      const uint32_t* nombre_a_modelo, const RegistroPunto* modelo) {
  // The nine rotation elements must follow X0, Y0, Z0 directly in memory; the caller passes the
  // address of a centre's X.
  const double* R = centro + 3;
  // The third row of R is the viewing axis in ground coordinates. For a unit vector at most one
  // component can reach 0.9, since 0.81 + 0.81 is above 1, so the order of the tests does not
  // affect the result.
  int eje = std::fabs(R[8]) >= kEjeDominante ? 2 : std::fabs(R[7]) >= kEjeDominante ? 1
          : std::fabs(R[6]) >= kEjeDominante ? 0 : -1;
  const double (*rec)[4] = reinterpret_cast<const double (*)[4]>(foto->observaciones);
  for (uint32_t k = 0; k < kEsquinas; ++k) {
    // The nearest point is sought for each corner separately, so the corners of one photograph can
    // lie on planes of different height.
    int32_t i = punto_mas_cercano(rec, foto->n_observaciones, puntos_ventana[2 * k], puntos_ventana[2 * k + 1], nombres,
                                  nombre_a_modelo);
    if (i < 0) continue;
    const RegistroPunto& P = modelo[nombre_a_modelo[nombres[i]]];
    const double* r = rayos + 3 * k;
    double d[3] = {R[0] * r[0] + R[3] * r[1] + R[6] * r[2], R[1] * r[0] + R[4] * r[1] + R[7] * r[2],
                   R[2] * r[0] + R[5] * r[1] + R[8] * r[2]};
    const double p[3] = {P.X, P.Y, P.Z};
    double t;
    if (eje >= 0) {
      // With the centre at Z = 1000, the point at Z = 100 and d[2] = -1, t is 900; a ray with d[0]
      // = 0.5 then lands 450 from the centre in X.
      t = (p[eje] - centro[eje]) / d[eje];
    } else {
      // No division is needed: the rays have -1 as third component, so each step of t moves
      // exactly one unit against the axis. Rays scaled otherwise would give a wrong t here.
      t = (centro[0] - p[0]) * R[6] + (centro[1] - p[1]) * R[7] + (centro[2] - p[2]) * R[8];
    }
    for (int j = 0; j < 3; ++j) esquinas[3 * k + j] = centro[j] + t * d[j];
  }
}

void calcula_huellas_fotogramas(const RegistroCentro* centros, uint32_t n, const Fotograma* fotos, double* huellas,
                                const RegistroPunto* modelo, const uint32_t* nombres_obs, const uint32_t* inicios_obs,
                                const uint32_t* nombre_a_modelo, const float ventana[4]) {
  // The principal distance below is read from centros[0], which must exist.
  if (n == 0) return;
  // A 4 x 4 grid over the window, its twelve border points as a closed ring.
  double x0 = ventana[0], x1 = ventana[1], y0 = ventana[2], y1 = ventana[3];
  double dx = static_cast<float>((ventana[1] - ventana[0]) / 3.0f);
  double dy = static_cast<float>((ventana[3] - ventana[2]) / 3.0f);
  // For a window from -60 to 60 in both directions the steps are 40, and the ring runs from (-60,
  // -60) through (-60, -20) to (-60, 60), then across, down and back.
  const double pv[24] = {x0,      y0,      x0,      y0 + dy, x0,      y1 - dy, x0, y1,      x0 + dx, y1,      x1 - dx, y1,
                         x1,      y1,      x1,      y1 - dy, x1,      y0 + dy, x1, y0,      x1 - dx, y0,      x0 + dx, y0};
  const double c = centros[0].nombre.foto->distancia_principal;
  double rayos[36];
  for (uint32_t k = 0; k < kEsquinas; ++k) {
    rayos[3 * k] = pv[2 * k] / c;
    rayos[3 * k + 1] = pv[2 * k + 1] / c;
    rayos[3 * k + 2] = -1.0;
  }
  double* h = huellas;
  for (uint32_t i = 0; i < n; ++i) {
    const RegistroCentro& ct = centros[i];
    // h moves on only for computed centres, so footprint k belongs to the k-th centre with marcas
    // set. prepara_elementos_grafico counts and links them by the same rule.
    if (ct.marcas == 0) continue;
    const Fotograma* f = ct.nombre.foto;
    // The names are found by the photograph's place in fotos, which need not be the centre's index
    // i.
    size_t indice = static_cast<size_t>(f - fotos);
    interseca_huella(&ct.X, f, h, pv, rayos, nombres_obs + inicios_obs[indice], nombre_a_modelo, modelo);
    h += 3 * kEsquinas;
  }
}

}  // extern "C"

namespace blockadj {

Fin prepara_elementos_grafico(EstadoAjuste& e) {
  DatosGrafico& g = e.modelo.grafico;
  const DatosModelo& m = e.modelo.bloque;
  // The reset clears listo, and only the last step sets it again. After a failed reservation the
  // other functions here therefore see an unready graphic and leave it alone.
  g = DatosGrafico{};
  // Settings list.
  uint32_t na = 0;
  const void* const* lista = static_cast<const void* const*>(e.argumentos.salida ? e.argumentos.salida->graficos : nullptr);
  if (lista != nullptr)
    while (lista[na] != nullptr) ++na;
  g.ajustes = static_cast<ElementoAjuste*>(reserva(e, (size_t{na} + 1) * sizeof(ElementoAjuste)));
  if (g.ajustes == nullptr) return Fin::kMemoria;
  for (uint32_t i = 0; i < na; ++i) g.ajustes[i] = {0, lista[i]};
  g.ajustes[na] = {0, nullptr};
  // Footprints and photograph elements.
  uint32_t nf = 0;
  for (uint32_t c = 0; c < m.n_centros; ++c) nf += m.centros[c].marcas != 0;
  // The extra double keeps the request above zero bytes when no centre is computed.
  g.huellas = static_cast<double*>(reserva(e, (size_t{nf} * 36 + 1) * sizeof(double)));
  g.fotos = static_cast<ElementoFoto*>(reserva(e, size_t{nf} * sizeof(ElementoFoto) + sizeof(FinElementos)));
  if (g.huellas == nullptr || g.fotos == nullptr) return Fin::kMemoria;
  uint32_t k = 0;
  for (uint32_t c = 0; c < m.n_centros; ++c) {
    const RegistroCentro& ct = m.centros[c];
    if (ct.marcas == 0) continue;
    double* h = g.huellas + 36 * size_t{k};
    // Each corner starts at the projection centre, so one that interseca_huella skips still holds
    // defined coordinates.
    for (uint32_t j = 0; j < kEsquinas; ++j) h[3 * j] = ct.X, h[3 * j + 1] = ct.Y, h[3 * j + 2] = ct.Z;
    g.fotos[k++] = {2, 0, ct.nombre.foto->nombre.nombre, kEsquinas, 0, ct.X, ct.Y, ct.Z, h};
  }
  g.n_fotos = nf;
  const FinElementos fin{0xFFFFFFFFu, 0xFFFFFFFFu, 0};
  // The end mark is of another type than the elements, so its bytes are copied into the room
  // reserved behind the last one.
  std::memcpy(g.fotos + nf, &fin, sizeof fin);
  // Point elements, with the kinds of control and check points.
  uint32_t np = 0;
  for (uint32_t p = 0; p < m.n_puntos; ++p) np += m.puntos[p].tipo != 0;
  g.puntos = static_cast<ElementoPunto*>(reserva(e, size_t{np} * sizeof(ElementoPunto) + sizeof(FinElementos)));
  uint32_t* elemento = static_cast<uint32_t*>(reserva(e, (size_t{m.n_puntos} + 1) * sizeof(uint32_t)));
  if (g.puntos == nullptr || elemento == nullptr) return Fin::kMemoria;
  k = 0;
  const DatosDatum& d = e.modelo.datum;
  for (uint32_t p = 0; p < m.n_puntos; ++p) {
    // Inactive points keep kNinguno, which lets the control pass below pass over them.
    elemento[p] = kNinguno;
    const RegistroPunto& pt = m.puntos[p];
    if (pt.tipo == 0) continue;
    uint32_t tipo = kTipoEnlace;
    uint32_t ia = d.PuntosM_a_puntosA ? d.PuntosM_a_puntosA[p] : kNinguno;
    if (ia != kNinguno && d.enlace_apoyo[ia].punto != kNinguno)
      tipo = ((d.enlace_apoyo[ia].tipo & 7u) | kTipoApoyo) << 3;
    elemento[p] = k;
    g.puntos[k++] = {0, tipo, pt.nombre.nombre, pt.X, pt.Y, pt.Z};
  }
  if (d.puntosC_a_PuntosM != nullptr)
    for (uint32_t i = 0; i < e.apoyo.n_control; ++i) {
      uint32_t p = d.puntosC_a_PuntosM[i];
      if (p == kNinguno || elemento[p] == kNinguno) continue;
      ElementoPunto& el = g.puntos[elemento[p]];
      // The control kind is added to the low 12 bits of the kind already set instead of replacing
      // it, so a point used in both ways shows both.
      el.tipo = (el.tipo & 0xFFFu) | e.apoyo.control[i].tipo | kTipoControl;
    }
  g.n_puntos = np;
  std::memcpy(g.puntos + np, &fin, sizeof fin);
  g.listo = 1;
  return Fin::kSigue;
}

void refresca_elementos_grafico(EstadoAjuste& e) {
  DatosGrafico& g = e.modelo.grafico;
  const DatosModelo& m = e.modelo.bloque;
  if (!g.listo) return;
  uint32_t k = 0;
  // Elements are matched by counting, so marcas and tipo must select the same records as when the
  // elements were built. The bound on k keeps the writes inside the array if more are selected
  // now.
  for (uint32_t c = 0; c < m.n_centros && k < g.n_fotos; ++c) {
    const RegistroCentro& ct = m.centros[c];
    if (ct.marcas == 0) continue;
    g.fotos[k].X = ct.X, g.fotos[k].Y = ct.Y, g.fotos[k].Z = ct.Z;
    ++k;
  }
  k = 0;
  for (uint32_t p = 0; p < m.n_puntos && k < g.n_puntos; ++p) {
    const RegistroPunto& pt = m.puntos[p];
    if (pt.tipo == 0) continue;
    g.puntos[k].X = pt.X, g.puntos[k].Y = pt.Y, g.puntos[k].Z = pt.Z;
    ++k;
  }
}

void huellas_del_bloque(EstadoAjuste& e) {
  const DatosModelo& m = e.modelo.bloque;
  // Once the result set renamed the centres the footprints are those of the
  // result stage, already computed.
  if (!e.modelo.grafico.listo || m.n_centros == 0 || e.conjunto.centros_con_nombre) return;
  calcula_huellas_fotogramas(m.centros, m.n_centros, e.fotogramas.fotos, e.modelo.grafico.huellas, m.puntos, e.fotogramas.lista_puntos,
                             e.fotogramas.indice, m.puntosf_a_PuntosM, m.extension);
}

Fin fase_huellas_y_vuelta(EstadoAjuste& e) {
  // The footprints come first because they are cut in the internal frame, which the next call
  // leaves.
  huellas_del_bloque(e);
  return transforma_a_sistema_usuario(e);
}

void prepara_grafico_de_salida(EstadoAjuste& e) {
  DatosGrafico& g = e.modelo.grafico;
  if (!g.listo) return;
  if (e.estado == kAjusteAbortado || e.estado == kAjusteSinMemoria) refresca_elementos_grafico(e);
  huellas_del_bloque(e);
  // Without an internal system in use the system from the arguments serves; if that is null too,
  // the coordinates stay as they are.
  const Sistema* s = e.modelo.sistema_interno.sistema_en_uso != nullptr ? e.modelo.sistema_interno.sistema_en_uso : e.argumentos.sistema;
  if (s == nullptr) return;
  if (g.n_fotos > 0) {
    // The stride is the element size, so X, Y, Z are converted in place inside the elements. The
    // footprints are plain triples, twelve per photograph: 5 photographs give 60 points.
    proy___XYZlocal(0, &g.fotos[0].X, sizeof(ElementoFoto), g.n_fotos, s);
    proy___XYZlocal(0, g.huellas, 3 * sizeof(double), 12 * g.n_fotos, s);
  }
  if (g.n_puntos > 0) proy___XYZlocal(0, &g.puntos[0].X, sizeof(ElementoPunto), g.n_puntos, s);
}

}  // namespace blockadj
