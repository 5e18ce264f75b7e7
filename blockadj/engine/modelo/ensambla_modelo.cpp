// Block model assembly (ensambla_modelo.h): phase 2, the pre-steps that turn
// the arrays as read into the adjustment model, and phase 5, the approximate
// GPS/INS parameters and the name orders.
#include "ensambla_modelo.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "BV2D3D.h"
#include "BVcrt.h"
#include "BVsistemas.h"
#include "ejecucion.h"
#include "autocalibracion_ajuste.h"
#include "orden_centros.h"
#include "orden_natural.h"
#include "tabla_nombres.h"

namespace blockadj {
namespace {

// Turns the arrays as read into the adjustment model held in EstadoAjuste, in two phases.
// fase_pasos_previos measures the photo extents, links point and centre names to indices, orders
// the photographs, sorts the points by first observation and compacts the GPS/INS sets.
// fase_grupos_aproximados then fills those sets from the approximate ones, fixes their reference
// times and builds the name orders. Each step reads indices left by the ones before it, with
// kNinguno meaning no match, so the order of the calls matters. Any result other than Fin::kSigue
// stops the phase and is passed up.
constexpr uint8_t kTipoTotal = 7;          // X, Y and Z control
constexpr uint8_t kApartado = 0x80;        // flags bit: no photograph of that name
constexpr uint32_t kMaxGruposQuitados = 50;  // above it the set array is shrunk

// Temporary name table that frees itself.
struct Tabla {
  TablaNombres t{};
  bool crea(uint32_t n) { return crea_tabla_nombres(&t, n); }
  // Running in the destructor, the release also covers the early returns for lack of memory
  // between crea and the end of the scope.
  ~Tabla() { libera_tabla_nombres(&t); }
};

const char* nombre_punto_foto(const DatosFotogramas& f, uint32_t p) { return f.pool_puntos + f.offsets_puntos[p]; }

double distancia3(const double* a, const double* b) {
  double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// 1. Photo-coordinate extents and the self-calibration set-up.
Fin prepara_extension_y_autocalibracion(EstadoAjuste& e) {
  DatosModelo& m = e.modelo.bloque;
  // The order is xmin, xmax, ymin, ymax. The inverted infinities make the first measurement set
  // both ends: a single one at (12.5, -3) leaves 12.5, 12.5, -3, -3. Inactive photographs and
  // observations of another kind than kObservacionXY don't widen the range.
  float ext[4] = {INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (uint32_t i = 0; i < e.fotogramas.n_fotos; ++i) {
    const Fotograma& f = e.fotogramas.fotos[i];
    if (!f.activo) continue;
    for (uint32_t k = 0; k < f.n_observaciones; ++k) {
      const ObservacionImagen& o = f.observaciones[k];
      if (o.tipo != kObservacionXY) continue;
      float x = static_cast<float>(o.x), y = static_cast<float>(o.y);
      if (x < ext[0]) ext[0] = x;
      if (x > ext[1]) ext[1] = x;
      if (y < ext[2]) ext[2] = y;
      if (y > ext[3]) ext[3] = y;
    }
  }
  // With no measurement the minimum is still above the maximum. Zeros replace the infinities here
  // because ext goes on to the self-calibration set-up and, without a camera, into the area.
  if (ext[0] > ext[1]) ext[0] = ext[1] = ext[2] = ext[3] = 0;  // no valid measurement
  std::memcpy(m.extension, ext, sizeof ext);
  bool con_camara = e.camara.camara.marcas != 0;
  if (con_camara) {
    std::memcpy(m.area, e.camara.area, sizeof m.area);
  } else {
    std::memcpy(m.area, ext, sizeof m.area);
    // Without camera data the measured extents also replace the area in e.camara, so the model and
    // the camera record hold the same values.
    std::memcpy(e.camara.area, ext, sizeof ext);
  }
  const float* radio = nullptr;
  // The camera's radius is passed on only when positive; otherwise the pointer stays null, which
  // the set-up takes as no calibrated radius.
  if (con_camara && e.camara.camara.autocalibracion.radio > 0) radio = &e.camara.camara.autocalibracion.radio;
  m.autocal = prepara_autocalibracion_ajuste(e.argumentos.autocalibracion, e.argumentos.opciones_autocal, ext, radio, &m.n_autocal);
  if (m.autocal == nullptr || !registra(e, m.autocal)) return Fin::kMemoria;
  m.calibracionUtil = (e.camara.camara.marcas != 0 && e.registro.palabras[kPalabraCamara] <= kCamaraDesajuste) ? 1 : 0;
  return Fin::kSigue;
}

// 2. and 3. Point names of the photographs file -> approximate points.
Fin empareja_puntos(EstadoAjuste& e) {
  // Fills puntosf_a_PuntosM, which maps each point name of the photographs file to an index in the
  // approximate points. Names found there are linked first; what remains may be supplied by the
  // control file. Approximate points of tipo 0 are not entered in the table, so a name that has
  // only such a record counts as unmatched. The indices are provisional: coloca_puntos rewrites
  // them once the points have moved.
  DatosModelo& m = e.modelo.bloque;
  const uint32_t nn = e.fotogramas.n_puntos;
  m.puntosf_a_PuntosM = reserva_n<uint32_t>(e, nn);
  if (m.puntosf_a_PuntosM == nullptr) return Fin::kMemoria;
  ListaPuntos& ap = e.aproximados.puntos;
  uint32_t sin_pareja = 0;
  {
    // The inner scope ends this table before the second one is created, so the two don't hold
    // memory at the same time.
    Tabla t;
    if (!t.crea(ap.n)) return Fin::kMemoria;
    for (uint32_t i = 0; i < ap.n; ++i)
      if (ap.datos[i].tipo != 0) inserta_nombre_tabla(&t.t, {ap.datos[i].nombre.nombre, kFinCadena, i});
    for (uint32_t p = 0; p < nn; ++p) {
      uint32_t* v = busca_valor_tabla(&t.t, nombre_punto_foto(e.fotogramas, p));
      m.puntosf_a_PuntosM[p] = v ? *v : kNinguno;
      if (!v) ++sin_pareja;
    }
  }
  ListaPuntos& apoyo = e.apoyo.puntos;
  // Control coordinates are copied below without any transformation, so they can stand in for
  // approximate ones only when both files use the same reference system.
  if (sin_pareja == 0 || apoyo.n == 0 || cmp_Sistema(e.argumentos.sistema, &e.aproximados.sistema) != 0) return Fin::kSigue;
  Tabla t;
  if (!t.crea(apoyo.n)) return Fin::kMemoria;
  for (uint32_t i = 0; i < apoyo.n; ++i)
    if (apoyo.datos[i].tipo == kTipoTotal) inserta_nombre_tabla(&t.t, {apoyo.datos[i].nombre.nombre, kFinCadena, i});
  for (uint32_t p = 0; p < nn; ++p) {
    if (m.puntosf_a_PuntosM[p] != kNinguno) continue;
    uint32_t* v = busca_valor_tabla(&t.t, nombre_punto_foto(e.fotogramas, p));
    if (!v) continue;
    // Room is made before the write. crece receives the address of ap.datos and may replace the
    // array, so no pointer to a point record should be kept across this call.
    if (ap.n == ap.capacidad &&
        !crece(e, reinterpret_cast<void**>(&ap.datos), &ap.capacidad, sizeof(RegistroPunto)))
      return Fin::kMemoria;
    ap.datos[ap.n] = apoyo.datos[*v];
    // The control point is appended and the name linked to its new index. With 100 approximate
    // points, name 7 unmatched and its control record at 4, record 4 is copied to index 100, map
    // entry 7 becomes 100 and ap.n becomes 101.
    m.puntosf_a_PuntosM[p] = ap.n++;
  }
  return Fin::kSigue;
}

// 4. and 5. Centres -> photographs; CentrosProy in file order.
Fin empareja_fotogramas(EstadoAjuste& e, RegistroCentro** centros, uint32_t* n) {
  ListaCentros& ac = e.aproximados.centros;
  DatosModelo& m = e.modelo.bloque;
  uint32_t apartados = 0;
  {
    Tabla t;
    if (!t.crea(e.fotogramas.n_fotos)) return Fin::kMemoria;
    for (uint32_t i = 0; i < e.fotogramas.n_fotos; ++i) inserta_nombre_tabla(&t.t, {e.fotogramas.fotos[i].nombre.nombre, kFinCadena, i});
    for (uint32_t i = 0; i < ac.n; ++i) {
      RegistroCentro& c = ac.datos[i];
      // A centre whose marcas is 0 isn't even looked up; it is set aside like one with no
      // photograph of its name.
      uint32_t* v = c.marcas == 0 ? nullptr : busca_valor_tabla(&t.t, c.nombre.nombre);
      if (v == nullptr) {
        c.marcas |= kApartado;
        ++apartados;
      } else {
        // From here on a matched centre leads to its photograph, and later steps read its name
        // through foto. The pointer goes into e.fotogramas.fotos, so that array must not be moved
        // or reordered afterwards.
        c.nombre.foto = &e.fotogramas.fotos[*v];
      }
    }
  }
  m.centros_apartados = apartados;
  *n = ac.n - apartados;
  if (*n == 0) {
    pon_mensaje(e, kMensajeNadaQueCalcular);
    return error_datos(e, kAjusteSinCentros);
  }
  *centros = reserva_n<RegistroCentro>(e, *n);
  if (*centros == nullptr) return Fin::kMemoria;
  uint32_t k = 0;
  for (uint32_t i = 0; i < ac.n; ++i)
    if (!(ac.datos[i].marcas & kApartado)) (*centros)[k++] = ac.datos[i];
  // With this option the approximate centres are split in place, both parts keeping their order:
  // A, B (set aside), C, D (set aside) becomes A, C, B, D. The moved records lose the kApartado
  // bit. coloca_puntos relies on this layout, since it later overwrites the first n records with
  // the ordered centres.
  if ((e.opciones & kOpcionCentrosSinFoto) && apartados > 0) {
    // The set-aside centres move, in their order, to the end of the array.
    RegistroCentro* tmp = reserva_n<RegistroCentro>(e, apartados);
    if (tmp == nullptr) return Fin::kMemoria;
    uint32_t a = 0, b = 0;
    for (uint32_t i = 0; i < ac.n; ++i) {
      if (ac.datos[i].marcas & kApartado) {
        tmp[a] = ac.datos[i];
        tmp[a++].marcas &= static_cast<uint8_t>(~kApartado);
      } else {
        // b never passes i, so the forward copy overwrites only records already read, and the
        // set-aside ones are kept in tmp.
        ac.datos[b++] = ac.datos[i];
      }
    }
    std::memcpy(ac.datos + b, tmp, apartados * sizeof(RegistroCentro));
  }
  return Fin::kSigue;
}

// 6. to 8. The photograph order.
Fin ordena_fotogramas(EstadoAjuste& e, RegistroCentro* centros, uint32_t n) {
  // The order is built in two stages. primer_orden_centros fills primera, a first order over the
  // matched centres, and orden_final_centros then orders the positions of that first order. The
  // second stage receives the final number of approximate points, so empareja_puntos must already
  // have appended the control points.
  DatosModelo& m = e.modelo.bloque;
  MedidasBloque mb{centros, n, m.puntosf_a_PuntosM, e.fotogramas.n_puntos};
  uint32_t* primera = reserva_n<uint32_t>(e, n);
  m.posicionCentro = reserva_n<uint32_t>(e, n);
  m.centroEnPosicion = reserva_n<uint32_t>(e, n);
  m.finBanda = reserva_n<uint32_t>(e, n);
  m.inicio_niveles = reserva_n<uint32_t>(e, size_t{n} + 1);
  if (!primera || !m.posicionCentro || !m.centroEnPosicion || !m.finBanda || !m.inicio_niveles) return Fin::kMemoria;
  if (!primer_orden_centros(mb, primera)) return Fin::kMemoria;
  // The node pool starts with two nodes per centre and at least four: 1 centre gives 4, 10 centres
  // give 20.
  uint32_t capacidad = 2 * n > 4 ? 2 * n : 4;
  m.cuentasComunes.nodos = static_cast<NodoCuentas*>(bv_malloc(size_t{capacidad} * sizeof(NodoCuentas)));
  if (m.cuentasComunes.nodos == nullptr) return Fin::kMemoria;
  // What is registered is the address of the nodos field, not the block, so a later reader of the
  // cell finds the pointer's current value. The field must therefore stay where it is.
  if (!registra_celda(e, reinterpret_cast<void**>(&m.cuentasComunes.nodos))) return Fin::kMemoria;
  m.cuentasComunes.capacidad = capacidad;
  if (!orden_final_centros(mb, primera, e.aproximados.puntos.n, &m.cuentasComunes, m.posicionCentro, m.centroEnPosicion,
                           m.finBanda, m.inicio_niveles))
    return Fin::kMemoria;
  m.centros = reserva_n<RegistroCentro>(e, n);
  if (m.centros == nullptr) return Fin::kMemoria;
  // Two permutations are chained. With primera = {2, 0, 1} and centroEnPosicion = {1, 2, 0},
  // position 0 takes centros[primera[1]], which is centros[0], and positions 1 and 2 take
  // centros[1] and centros[2].
  for (uint32_t p = 0; p < n; ++p) m.centros[p] = centros[primera[m.centroEnPosicion[p]]];
  m.n_centros = n;
  return Fin::kSigue;
}

// 9. PuntosModelo in first-observation order.
Fin coloca_puntos(EstadoAjuste& e) {
  // Moves every point seen in a computed photograph to the front of the array, in the order in
  // which the ordered photographs first observe it. hueco and ocupante are inverse permutations
  // updated at each swap, so a point can be found after any number of moves. With four points and
  // observations of 2 and then 0, the array goes from 0, 1, 2, 3 to 2, 1, 0, 3 and then to 2, 0,
  // 1, 3, with np = 2.
  DatosModelo& m = e.modelo.bloque;
  ListaPuntos& ap = e.aproximados.puntos;
  uint32_t* hueco = reserva_n<uint32_t>(e, ap.n);    // original point -> its slot
  uint32_t* ocupante = reserva_n<uint32_t>(e, ap.n); // slot -> original point
  if (!hueco || !ocupante) return Fin::kMemoria;
  for (uint32_t i = 0; i < ap.n; ++i) hueco[i] = ocupante[i] = i;
  uint32_t np = 0;
  for (uint32_t c = 0; c < m.n_centros && np < ap.n; ++c) {
    const Fotograma& f = *m.centros[c].nombre.foto;
    for (uint32_t k = 0; k < f.n_observaciones && np < ap.n; ++k) {
      uint32_t p = f.observaciones[k].punto;
      if (p >= e.fotogramas.n_puntos) continue;
      uint32_t a = m.puntosf_a_PuntosM[p];
      // A slot below np means the point has already been placed by an earlier observation. Moving
      // it again would break the first-observation order and count it twice.
      if (a == kNinguno || hueco[a] < np) continue;
      // Both values are read before the swap, because the next lines overwrite ocupante[np] and
      // hueco[a]. When the point already stands in slot np, the updates leave everything as it
      // was.
      uint32_t desde = hueco[a], otro = ocupante[np];
      std::swap(ap.datos[np], ap.datos[desde]);
      ocupante[np] = a, hueco[a] = np;
      ocupante[desde] = otro, hueco[otro] = desde;
      // The model's point takes its name from the photographs file's pool, whichever file its
      // coordinates came from.
      ap.datos[np].nombre.nombre = nombre_punto_foto(e.fotogramas, p);
      ++np;
    }
  }
  for (uint32_t p = 0; p < e.fotogramas.n_puntos; ++p) {
    // Turns original indices into final slots. A point that no computed photograph observes stays
    // at or beyond np and becomes kNinguno, so later users of the map never reach a record outside
    // the model.
    uint32_t a = m.puntosf_a_PuntosM[p];
    m.puntosf_a_PuntosM[p] = (a != kNinguno && hueco[a] < np) ? hueco[a] : kNinguno;
  }
  m.n_puntos = np;
  m.puntos_fuera = ap.n - np;
  if (e.opciones & kOpcionCentrosSinFoto) {
    // The ordered centres replace the head of the approximate array, with the set-aside ones still
    // behind them. The model then works on its own copy of the points, so changes to m.puntos
    // don't reach the approximate ones; in the other branch both names share one array.
    std::memcpy(e.aproximados.centros.datos, m.centros, m.n_centros * sizeof(RegistroCentro));
    m.puntos = reserva_n<RegistroPunto>(e, np);
    if (m.puntos == nullptr) return Fin::kMemoria;
    if (np > 0) std::memcpy(m.puntos, ap.datos, np * sizeof(RegistroPunto));
  } else {
    // The approximate arrays stay registered; the model uses the point array's head.
    m.puntos = ap.datos;
  }
  return Fin::kSigue;
}

// 10. GPS/INS observations and sets.
// Photograph (position in CentrosProy) of every GPS/INS observation, kNinguno
// for an observation of a photograph that is not computed.
Fin fotos_de_observaciones(EstadoAjuste& e, uint32_t** centro_de) {
  const DatosGPS& g = e.gps_ins;
  const uint32_t no = g.observaciones.n;
  const ObservacionGPS* obs = g.observaciones.datos;
  uint32_t* centro = reserva_n<uint32_t>(e, no);
  if (!centro) return Fin::kMemoria;
  Tabla t;
  if (!t.crea(e.modelo.bloque.n_centros)) return Fin::kMemoria;
  // The table gives positions in the final photograph order, so ordena_fotogramas must have filled
  // m.centros first.
  for (uint32_t c = 0; c < e.modelo.bloque.n_centros; ++c)
    inserta_nombre_tabla(&t.t, {e.modelo.bloque.centros[c].nombre.foto->nombre.nombre, kFinCadena, c});
  for (uint32_t k = 0; k < no; ++k) {
    uint32_t* x = busca_valor_tabla(&t.t, obs[k].nombre.nombre);
    centro[k] = x ? *x : kNinguno;
  }
  *centro_de = centro;
  return Fin::kSigue;
}

// The time variable of each set: the path length when its first two times
// are equal, continued from the previous set of the same group.
void variable_de_tiempo(EstadoAjuste& e) {
  // Walks the sets and their observations together, taking the observations of a set as one
  // contiguous block from inicio. Times change only in sets whose first two times are equal;
  // longitud_camino records which kind of variable a set holds, and copia_parametros_aproximados
  // later compares it before accepting a reference time.
  DatosGPS& g = e.gps_ins;
  const uint32_t ns = g.grupos.n, no = g.observaciones.n;
  ObservacionGPS* obs = g.observaciones.datos;
  const EntradaGrupoNAV* tabla = g.tabla.datos;
  uint32_t inicio = 0;
  for (uint32_t s = 0; s < ns; ++s) {
    GrupoNAV& gr = g.grupos.datos[s];
    uint32_t nobs = gr.n_observaciones;
    // An empty set, or one whose count runs past the observation list, is left as it is, but
    // inicio still advances so that the following sets keep their own blocks.
    if (nobs == 0 || inicio + nobs > no) {
      inicio += nobs;
      continue;
    }
    ObservacionGPS* o = obs + inicio;
    double primero = 0;
    if (inicio > 0 && tabla != nullptr) {
      const ObservacionGPS& prev = obs[inicio - 1];
      uint32_t sp = prev.conjunto < ns ? prev.conjunto : s;
      // A set counts as a continuation only when it shares a non-negative file id with the
      // previous observation's set and its type is above 1. primero is then the distance between
      // the two neighbouring positions instead of 0.
      bool sigue_gps = tabla[s].grupo_gps >= 0 && gr.tipo_gps > 1 && gr.tipo_gps != kTipoNavNinguno &&
                       tabla[sp].grupo_gps == tabla[s].grupo_gps;
      bool sigue_ins = tabla[s].grupo_ins >= 0 && gr.tipo_ins > 1 && gr.tipo_ins != kTipoNavNinguno &&
                       tabla[sp].grupo_ins == tabla[s].grupo_ins;
      // Measured only between two positions that exist.
      if ((sigue_gps || sigue_ins) && o[0].con_gps && prev.con_gps) primero = distancia3(o[0].posicion, prev.posicion);
    }
    if (nobs >= 2 && o[1].tiempo == o[0].tiempo) {
      gr.longitud_camino = 1;
      o[0].tiempo = primero;
      // ultima remembers the last position that exists. An observation without GPS adds a step of
      // 0, and the next one with GPS is measured across the gap. With positions at 0, 100 and 250
      // along a line and primero = 0, the times become 0, 100 and 250.
      const double* ultima = o[0].con_gps ? o[0].posicion : nullptr;
      for (uint32_t k = 1; k < nobs; ++k) {
        double paso = 0;
        if (o[k].con_gps && ultima != nullptr) paso = distancia3(o[k].posicion, ultima);
        if (o[k].con_gps) ultima = o[k].posicion;
        o[k].tiempo = o[k - 1].tiempo + paso;
      }
    } else {
      gr.longitud_camino = 0;
    }
    inicio += nobs;
  }
}

// The observations of computed photographs, with their photograph, and the
// count each set keeps.
Fin observaciones_calculadas(EstadoAjuste& e, const uint32_t* centro, uint32_t** cuenta_de, uint32_t** nuevo_de) {
  DatosNavegacion& v = e.modelo.navegacion;
  const DatosGPS& g = e.gps_ins;
  const uint32_t ns = g.grupos.n, no = g.observaciones.n;
  const ObservacionGPS* obs = g.observaciones.datos;
  uint32_t nk = 0;
  // A first pass counts the kept observations so that both arrays can be reserved at their exact
  // size.
  for (uint32_t k = 0; k < no; ++k) nk += centro[k] != kNinguno;
  v.gpss = reserva_n<ObservacionGPS>(e, nk);
  v.centroGps = reserva_n<uint32_t>(e, nk);
  uint32_t* cuenta = reserva_n<uint32_t>(e, ns);
  uint32_t* nuevo = reserva_n<uint32_t>(e, ns);
  if (!v.gpss || !v.centroGps || !cuenta || !nuevo) return Fin::kMemoria;
  std::memset(cuenta, 0, ns * sizeof(uint32_t));
  uint32_t j = 0;
  for (uint32_t k = 0; k < no; ++k) {
    if (centro[k] == kNinguno) continue;
    v.gpss[j] = obs[k];
    v.centroGps[j++] = centro[k];
    if (obs[k].conjunto < ns) ++cuenta[obs[k].conjunto];
  }
  v.n_gpss = nk;
  *cuenta_de = cuenta;
  *nuevo_de = nuevo;
  return Fin::kSigue;
}

// The sets that keep observations, in order, with their ids, flags and
// observation counts; the observations renumbered to them.
Fin conjuntos_con_observaciones(EstadoAjuste& e, const uint32_t* cuenta, uint32_t* nuevo) {
  // Drops the sets left without observations and renumbers the others without changing their
  // order. For cuenta = {3, 0, 2} there are two sets, nuevo is {0, kNinguno, 1}, calc_a_orig is
  // {0, 2} and acumulado is {3, 5}. acumulado holds the end of each set's block in gpss, so set q
  // starts where set q - 1 ends.
  DatosNavegacion& v = e.modelo.navegacion;
  const DatosGPS& g = e.gps_ins;
  const uint32_t ns = g.grupos.n;
  const EntradaGrupoNAV* tabla = g.tabla.datos;
  const uint32_t nk = v.n_gpss;
  uint32_t nq = 0;
  for (uint32_t s = 0; s < ns; ++s) nq += cuenta[s] > 0;
  v.n_grupos = nq;
  v.grupos = reserva_n<GrupoNAV>(e, nq);
  v.calc_a_orig = reserva_n<uint32_t>(e, nq);
  v.acumulado = reserva_n<uint32_t>(e, nq);
  v.grupoGPS = reserva_n<uint32_t>(e, nq);
  v.grupoINS = reserva_n<uint32_t>(e, nq);
  v.obs_con_gps = reserva_n<uint32_t>(e, nq);
  v.obs_con_ins = reserva_n<uint32_t>(e, nq);
  v.forzado_gps = reserva_n<uint32_t>(e, nq);
  v.forzado_ins = reserva_n<uint32_t>(e, nq);
  v.id_gps = reserva_n<int32_t>(e, nq);
  v.id_ins = reserva_n<int32_t>(e, nq);
  v.codigoEjes = reserva_n<uint32_t>(e, nq);
  v.conjuntoAproximado = reserva_n<int32_t>(e, nq);
  if (!v.grupos || !v.calc_a_orig || !v.acumulado || !v.grupoGPS || !v.grupoINS || !v.obs_con_gps ||
      !v.obs_con_ins || !v.forzado_gps || !v.forzado_ins || !v.id_gps || !v.id_ins || !v.codigoEjes ||
      !v.conjuntoAproximado)
    return Fin::kMemoria;
  uint32_t q = 0, fin = 0;
  for (uint32_t s = 0; s < ns; ++s) {
    nuevo[s] = kNinguno;
    if (cuenta[s] == 0) continue;
    nuevo[s] = q;
    v.grupos[q] = g.grupos.datos[s];
    v.grupos[q].n_observaciones = cuenta[s];
    v.calc_a_orig[q] = s;
    fin += cuenta[s];
    v.acumulado[q] = fin;
    v.id_gps[q] = tabla ? tabla[s].grupo_gps : -1;
    v.id_ins[q] = tabla ? tabla[s].grupo_ins : -1;
    v.forzado_gps[q] = tabla ? tabla[s].forzado_gps : 0;
    v.forzado_ins[q] = tabla ? tabla[s].forzado_ins : 0;
    v.obs_con_gps[q] = v.obs_con_ins[q] = 0;
    v.codigoEjes[q] = 0;
    v.conjuntoAproximado[q] = kSinConjunto;
    ++q;
  }
  for (uint32_t k = 0; k < nk; ++k) {
    ObservacionGPS& o = v.gpss[k];
    o.conjunto = o.conjunto < ns ? nuevo[o.conjunto] : 0;
    if (o.con_gps) ++v.obs_con_gps[o.conjunto];
    if (o.con_ins) ++v.obs_con_ins[o.conjunto];
  }
  return Fin::kSigue;
}

// Parameter groups of the sets for one kind (GPS or INS): a group number per
// set that has the kind, kNinguno for the others, the file id of each group
// (-1 for a group created here) and the group count. False when memory ran out.
bool agrupa_parametros(EstadoAjuste& e, const int32_t* id, bool (*tiene)(const GrupoNAV&), int32_t unico,
                       uint32_t* grupo, int32_t** id_grupo, uint32_t* n_grupos) {
  // Numbers the parameter groups in stages: ids below the set count are used directly, sets
  // without an id take free numbers, the result is compacted, and larger ids are appended. With nq
  // = 4, ids {3, -1, 3, 9}, every set having the kind and unico off, the provisional groups are
  // {3, 0, 3, none}. Compaction gives {1, 0, 1, none}, and id 9 takes group 2. The outcome is
  // three groups with file ids {-1, 3, 9}.
  DatosNavegacion& v = e.modelo.navegacion;
  const uint32_t nq = v.n_grupos;
  int32_t* ids = reserva_n<int32_t>(e, nq);
  uint32_t* usado = reserva_n<uint32_t>(e, size_t{nq} + 1);
  if (!ids || !usado) return false;
  *id_grupo = ids;
  for (uint32_t s = 0; s < nq; ++s) grupo[s] = kNinguno;
  // Without explicit groups the file ids are ignored: each set is a group of its own, or all of
  // them share group 0 when unico is set.
  if (!v.gruposExplicitos) {
    for (uint32_t s = 0; s < nq; ++s) {
      if (!tiene(v.grupos[s])) continue;
      grupo[s] = unico ? 0 : s;
    }
  } else {
    // Ids below the set count are group numbers; sets without one take the lowest unused.
    std::memset(usado, 0, (size_t{nq} + 1) * sizeof(uint32_t));
    for (uint32_t s = 0; s < nq; ++s)
      if (tiene(v.grupos[s]) && id[s] >= 0 && static_cast<uint32_t>(id[s]) < nq) {
        grupo[s] = static_cast<uint32_t>(id[s]);
        usado[grupo[s]] = 1;
      }
    uint32_t libre = 0;
    bool hay_sin_id = false;
    for (uint32_t s = 0; s < nq; ++s) {
      if (!tiene(v.grupos[s]) || id[s] >= 0) continue;
      hay_sin_id = true;
      // With unico the sets without an id are only noticed here; they all get one common free
      // number after the loop.
      if (unico) continue;
      while (usado[libre]) ++libre;
      grupo[s] = libre;
      usado[libre] = 1;
    }
    if (unico && hay_sin_id) {
      while (usado[libre]) ++libre;
      for (uint32_t s = 0; s < nq; ++s)
        if (tiene(v.grupos[s]) && id[s] < 0) grupo[s] = libre;
      usado[libre] = 1;
    }
  }
  // Compact the numbers below nq, keeping their order.
  uint32_t* numero = usado;
  // The array of used numbers is recycled as the renumbering table. 0 first marks a number as
  // present, and the ascending walk then replaces each mark by its final number. Sets with large
  // ids still hold kNinguno and are passed over.
  for (uint32_t i = 0; i <= nq; ++i) numero[i] = kNinguno;
  for (uint32_t s = 0; s < nq; ++s)
    if (grupo[s] != kNinguno) numero[grupo[s]] = 0;
  uint32_t ng = 0;
  for (uint32_t i = 0; i < nq; ++i)
    if (numero[i] == 0) numero[i] = ng++;
  for (uint32_t s = 0; s < nq; ++s)
    if (grupo[s] != kNinguno) grupo[s] = numero[grupo[s]];
  for (uint32_t i = 0; i < ng; ++i) ids[i] = -1;
  for (uint32_t s = 0; s < nq; ++s)
    if (grupo[s] != kNinguno && v.gruposExplicitos && id[s] >= 0) ids[grupo[s]] = id[s];
  // Ids at or beyond the set count: one new number per distinct id, after all others.
  if (v.gruposExplicitos) {
    for (uint32_t s = 0; s < nq; ++s) {
      if (!tiene(v.grupos[s]) || id[s] < 0 || static_cast<uint32_t>(id[s]) < nq) continue;
      uint32_t gnum = kNinguno;
      // Sets are visited in ascending order, so an earlier set with the same id already has its
      // group and this one joins it.
      for (uint32_t r = 0; r < s; ++r)
        if (tiene(v.grupos[r]) && id[r] == id[s]) gnum = grupo[r];
      if (gnum == kNinguno) {
        gnum = ng++;
        ids[gnum] = id[s];
      }
      grupo[s] = gnum;
    }
  }
  *n_grupos = ng;
  return true;
}

Fin prepara_navegacion(EstadoAjuste& e) {
  DatosNavegacion& v = e.modelo.navegacion;
  DatosGPS& g = e.gps_ins;
  v.gruposExplicitos = g.grupos_explicitos;
  if (g.grupos.n == 0) return Fin::kSigue;
  uint32_t* centro = nullptr;
  if (fotos_de_observaciones(e, &centro) != Fin::kSigue) return Fin::kMemoria;
  // Runs on the complete observation list, before the uncomputed photographs are dropped, so the
  // path length also includes their positions.
  variable_de_tiempo(e);
  uint32_t *cuenta = nullptr, *nuevo = nullptr;
  if (observaciones_calculadas(e, centro, &cuenta, &nuevo) != Fin::kSigue) return Fin::kMemoria;
  if (conjuntos_con_observaciones(e, cuenta, nuevo) != Fin::kSigue) return Fin::kMemoria;
  // Parameter groups, GPS then INS.
  auto tiene_gps = [](const GrupoNAV& s) { return s.con_gps != 0; };
  auto tiene_ins = [](const GrupoNAV& s) { return s.con_ins != 0; };
  const ArgumentosAjuste& a = e.argumentos;
  if (!agrupa_parametros(e, v.id_gps, tiene_gps, a.gps_unico, v.grupoGPS, &v.id_grupo_gps, &v.n_grupos_gps))
    return Fin::kMemoria;
  if (!agrupa_parametros(e, v.id_ins, tiene_ins, a.ins_unico, v.grupoINS, &v.id_grupo_ins, &v.n_grupos_ins))
    return Fin::kMemoria;
  // Must follow both calls, because agrupa_parametros chooses its branch by this flag. Raised
  // between them, it would make the INS sets be grouped by file id. From here on it lets
  // tiempos_de_referencia share one reference among neighbouring sets of a group.
  if ((a.gps_unico && v.n_grupos_gps > 0) || (a.ins_unico && v.n_grupos_ins > 0)) v.gruposExplicitos = 1;
  // Counts three components for every kept observation, whether or not it has con_gps.
  v.componentes_gps = 3 * v.n_gpss;
  // The INS observations are counted with the datum.
  v.n_obs_ins = 0;
  (void)kMaxGruposQuitados;  // the compacted arrays are exactly sized already
  return Fin::kSigue;
}

}  // namespace

double kappa_de_matriz(const double m[9]) {
  // In a rotation matrix the first row has length 1, so near |m[2]| = 1 both m[0] and m[1] shrink
  // and their quotient loses meaning. Below the limit the angle comes straight from them: m[0] = 0
  // and m[1] = -1 give pi/2. Above it, the angle comes from decomposing the transpose, with its
  // sign changed.
  if (std::fabs(m[2]) < 0.9) return std::atan2(-m[1], m[0]);
  double t[9] = {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
  double a[3];
  Gmatriz_ωφκ_seg(a, t);
  return -a[2];
}

int exponente_decimal(float x) {
  float a = std::fabs(x);
  if (a == 0.0f || !std::isfinite(a)) return -127;
  int e = 0;
  if (a < 1.0f) {
    while (a < 1.0f) {
      a *= 10.0f;
      --e;
    }
    return e;
  }
  float p = 10.0f;
  while (a >= p) {
    ++e;
    p *= 10.0f;
    if (!std::isfinite(p)) break;
  }
  return e;
}

// Rounds an angle in radians to the nearest quarter turn, for k between -pi and pi. 0.5 is the
// identity, 1.5 a positive quarter, -1.5 a negative one and -3 a half turn; exactly pi/4 already
// counts as a quarter.
uint32_t codigo_ejes_de_kappa(double k) {
  constexpr double kCuarto = std::numbers::pi / 4;
  if (std::fabs(k) < kCuarto) return kEjesIdentidad;
  if (std::fabs(k) > 3 * kCuarto) return kEjesMediaVuelta;
  return k > 0 ? kEjesCuartoPositivo : kEjesCuartoNegativo;
}

Fin fase_pasos_previos(EstadoAjuste& e) {
  // The whole model is reset first, so pointers and counts from an earlier call don't survive into
  // this one.
  e.modelo = EstadoModelo{};
  if (log_detalle(e, kLogPasos)) log_texto(e, "Pasos previos al comienzo del ajuste\n");
  Fin f = prepara_extension_y_autocalibracion(e);
  if (f != Fin::kSigue) return f;
  f = empareja_puntos(e);
  if (f != Fin::kSigue) return f;
  RegistroCentro* centros = nullptr;
  uint32_t n = 0;
  f = empareja_fotogramas(e, &centros, &n);
  if (f != Fin::kSigue) return f;
  f = ordena_fotogramas(e, centros, n);
  if (f != Fin::kSigue) return f;
  f = coloca_puntos(e);
  if (f != Fin::kSigue) return f;
  return prepara_navegacion(e);
}

namespace {

// Gives 0 both for a missing kind and for kTipoNavNinguno, so callers can compare the type with 1
// or 2 without testing presence again.
uint8_t tipo_o_cero(uint8_t tipo, uint8_t tiene) { return (tiene && tipo != kTipoNavNinguno) ? tipo : 0; }

// True only when all three components equal the kNoDado mark; a vector with a single given
// component counts as given.
bool tres_sin_dar(const double* v) { return v[0] == kNoDado && v[1] == kNoDado && v[2] == kNoDado; }

// 12. Approximate sets found by the name of each set's first observation.
Fin busca_conjuntos_aproximados(EstadoAjuste& e) {
  // Links each set to an approximate one and rejects links whose grouping disagrees with the
  // run's. Disagreement is marked per parameter group, not per set, because sets of one group
  // share their parameters. busca_conjuntos_aproximados needs at least one approximate set, which
  // its caller has checked.
  DatosNavegacion& v = e.modelo.navegacion;
  const ListaGrupos& ag = e.aproximados.grupos;
  const EntradaGrupoNAV* at = e.aproximados.tabla_grupos;
  uint8_t* marca_gps = reserva_n<uint8_t>(e, v.n_grupos_gps);
  uint8_t* marca_ins = reserva_n<uint8_t>(e, v.n_grupos_ins);
  uint32_t* obs_gg = reserva_n<uint32_t>(e, v.n_grupos_gps);
  uint32_t* obs_gi = reserva_n<uint32_t>(e, v.n_grupos_ins);
  if (!marca_gps || !marca_ins || !obs_gg || !obs_gi) return Fin::kMemoria;
  std::memset(marca_gps, 0, v.n_grupos_gps ? v.n_grupos_gps : 1);
  std::memset(marca_ins, 0, v.n_grupos_ins ? v.n_grupos_ins : 1);
  std::memset(obs_gg, 0, (v.n_grupos_gps ? v.n_grupos_gps : 1) * sizeof(uint32_t));
  std::memset(obs_gi, 0, (v.n_grupos_ins ? v.n_grupos_ins : 1) * sizeof(uint32_t));
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    if (v.grupoGPS[s] != kNinguno) obs_gg[v.grupoGPS[s]] += v.obs_con_gps[s];
    if (v.grupoINS[s] != kNinguno) obs_gi[v.grupoINS[s]] += v.obs_con_ins[s];
  }
  auto consistencia = [&](uint32_t s, int32_t id_aprox, const uint32_t* grupo, const int32_t* id_fichero,
                          const uint32_t* obs_set, const uint32_t* obs_grupo, uint8_t* marca, uint32_t ng) {
    uint32_t gnum = grupo[s];
    if (gnum == kNinguno) return;
    if (id_aprox < 0) {
      if (id_fichero[s] >= 0) marca[gnum] = 1;
      return;
    }
    // The group is shared when it has more observations than this set: 25 against 10 means that
    // other sets contribute. The link agrees only if the group is shared and the approximate id
    // equals its number; otherwise both this group and the one with that id are marked.
    bool compartido = obs_grupo[gnum] > obs_set[s];
    if (!(compartido && static_cast<uint32_t>(id_aprox) == gnum)) {
      marca[gnum] = 1;
      if (static_cast<uint32_t>(id_aprox) < ng) marca[id_aprox] = 1;
    }
  };
  uint32_t ultimo = 0, inicio = 0;
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    const GrupoNAV& gr = v.grupos[s];
    uint32_t primera = inicio;
    // The block start moves on before the test below, so a set that is passed over doesn't shift
    // the blocks of those after it.
    inicio = v.acumulado[s];
    if (!gr.con_gps && !gr.con_ins) continue;
    const char* nombre = v.gpss[primera].nombre.nombre;
    uint32_t hallado = kNinguno;
    // From the last set found to the end, then from the start (approximate sets need not follow the file order).
    for (uint32_t k = 0; k < ag.n && hallado == kNinguno; ++k) {
      // The search is circular: with five approximate sets and the last match at 3, it tries 3, 4,
      // 0, 1, 2.
      uint32_t i = (ultimo + k) % ag.n;
      if (ag.datos[i].nombre.nombre != nullptr && std::strcmp(ag.datos[i].nombre.nombre, nombre) == 0) hallado = i;
    }
    if (hallado == kNinguno) {
      if (v.grupoGPS[s] != kNinguno) marca_gps[v.grupoGPS[s]] = 1;
      if (v.grupoINS[s] != kNinguno) marca_ins[v.grupoINS[s]] = 1;
      continue;
    }
    v.conjuntoAproximado[s] = static_cast<int32_t>(hallado);
    ultimo = hallado;
    consistencia(s, at ? at[hallado].grupo_gps : -1, v.grupoGPS, v.id_gps, v.obs_con_gps, obs_gg, marca_gps,
                 v.n_grupos_gps);
    consistencia(s, at ? at[hallado].grupo_ins : -1, v.grupoINS, v.id_ins, v.obs_con_ins, obs_gi, marca_ins,
                 v.n_grupos_ins);
  }
  // A second pass is needed because a later set can mark the group of an earlier one. Sets already
  // without a match are left alone, so kSinConjunto stays distinct from kAgrupacionDistinta.
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    if (v.conjuntoAproximado[s] < 0) continue;
    bool mg = v.grupoGPS[s] != kNinguno && marca_gps[v.grupoGPS[s]];
    bool mi = v.grupoINS[s] != kNinguno && marca_ins[v.grupoINS[s]];
    if (mg || mi) v.conjuntoAproximado[s] = kAgrupacionDistinta;
  }
  return Fin::kSigue;
}

// 13. Parameters copied from the approximate sets and their completeness.
void copia_parametros_aproximados(EstadoAjuste& e) {
  DatosNavegacion& v = e.modelo.navegacion;
  const ListaGrupos& ag = e.aproximados.grupos;
  const EntradaGrupoNAV* at = e.aproximados.tabla_grupos;
  bool fallo = false;
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    GrupoNAV& gr = v.grupos[s];
    if (!gr.con_gps && !gr.con_ins) continue;
    int32_t c = v.conjuntoAproximado[s];
    if (c == kSinConjunto || c == kAgrupacionDistinta) {
      fallo = true;
      continue;
    }
    const GrupoNAV& ap = ag.datos[c];
    uint8_t tg = tipo_o_cero(gr.tipo_gps, gr.con_gps), ti = tipo_o_cero(gr.tipo_ins, gr.con_ins);
    if (tg > 1 || ti > 1) {
      // For types above 1 the reference time is taken over only if both sets use the same
      // variable, time or path length, since a value of one means nothing in the other.
      if (ap.t0 != kNoDado && ap.longitud_camino == gr.longitud_camino) {
        gr.t0 = ap.t0;
      } else {
        fallo = true;
        gr.t0 = kNoDado;
      }
    } else {
      gr.t0 = ap.t0;
    }
    std::memcpy(gr.desplazamiento, ap.desplazamiento, 18 * sizeof(double));
    if (v.forzado_gps[s]) std::memcpy(gr.antena, ap.antena, sizeof gr.antena);
    // All ones stands for no axis code. A set with INS then continues with 0, which
    // fase_grupos_aproximados replaces by a code derived from montaje if the set stays matched and
    // has one.
    uint32_t codigo = e.aproximados.codigos_ejes ? e.aproximados.codigos_ejes[c] : 0xFFFFFFFFu;
    if (codigo == 0xFFFFFFFFu) {
      if (gr.con_ins && ti != 0) codigo = 0;
      else fallo = true;
    }
    v.codigoEjes[s] = codigo == 0xFFFFFFFFu ? 0 : codigo;
    if (fallo) {
      v.conjuntoAproximado[s] = kConjuntoIncompleto;
      continue;
    }
    bool falla = false;
    uint32_t forzado_ap = at ? at[c].forzado_gps : 0;
    if (tg == 2 && tres_sin_dar(gr.deriva)) falla = true;
    if (tg == 1 || tg == 2) {
      if (!v.forzado_gps[s]) {
        // A set whose gps isn't forced needs a given displacement and an approximate set that
        // wasn't forced either; a forced one needs its counterpart forced too.
        if (forzado_ap || tres_sin_dar(gr.desplazamiento)) falla = true;
      } else {
        std::memcpy(gr.antena, ap.antena, sizeof gr.antena);
        if (!forzado_ap) falla = true;
      }
    }
    if (ti == 1 && gr.montaje[0] == kNoDado) falla = true;
    if (ti == 2 && (tres_sin_dar(gr.deriva_ins) || gr.montaje[0] == kNoDado)) falla = true;
    if (falla) {
      v.conjuntoAproximado[s] = kConjuntoIncompleto;
      fallo = true;
    }
  }
  v.conjuntosCompletos = fallo ? 0 : 1;
}

// 14. Reference times, subtracted from the time variable of every observation.
void tiempos_de_referencia(EstadoAjuste& e) {
  // Gives each stretch of sets one reference time and subtracts it from the whole stretch. A
  // stretch is a single set, or neighbouring sets of one group when the groups are explicit. Two
  // such sets with times 0, 10 and 20, 30 have the mean 15 and end as -15, -5, 5, 15.
  DatosNavegacion& v = e.modelo.navegacion;
  double suma = 0;
  uint32_t cuenta = 0, inicio_tramo = 0, primer_set = 0;
  bool acumulando = false;
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    GrupoNAV& gr = v.grupos[s];
    uint32_t o0 = s == 0 ? 0 : v.acumulado[s - 1], o1 = v.acumulado[s];
    if (!gr.con_gps && !gr.con_ins && !acumulando) continue;
    if (!acumulando) inicio_tramo = o0, primer_set = s, suma = 0, cuenta = 0;
    int32_t c = v.conjuntoAproximado[s];
    // A reference copied from an approximate set wins over the mean, even when that set's other
    // parameters were incomplete.
    bool propio = (c >= 0 || c == kConjuntoIncompleto) && gr.t0 != kNoDado;
    if (!propio)
      for (uint32_t k = o0; k < o1; ++k)
        if (v.gpss[k].con_gps || v.gpss[k].con_ins) suma += v.gpss[k].tiempo, ++cuenta;
    bool sigue = false;
    if (!propio && v.gruposExplicitos && s + 1 < v.n_grupos) {
      uint8_t tg = tipo_o_cero(gr.tipo_gps, gr.con_gps), ti = tipo_o_cero(gr.tipo_ins, gr.con_ins);
      // The stretch goes on only if the very next set has the same GPS or INS group and this set's
      // type of that kind is above 1.
      sigue = (tg > 1 && v.grupoGPS[s] != kNinguno && v.grupoGPS[s + 1] == v.grupoGPS[s]) ||
              (ti > 1 && v.grupoINS[s] != kNinguno && v.grupoINS[s + 1] == v.grupoINS[s]);
    }
    if (sigue) {
      acumulando = true;
      continue;
    }
    acumulando = false;
    // A set whose kept observations have no GPS nor INS present has no mean: its reference is 0.
    double ref = propio ? gr.t0 : (cuenta > 0 ? suma / cuenta : 0.0);
    gr.t0 = ref;
    // Only the last set has its t0 at this point; the earlier sets of the stretch receive the same
    // value here.
    if (v.gruposExplicitos)
      for (uint32_t r = primer_set; r < s; ++r) v.grupos[r].t0 = ref;
    // Every observation of the stretch is shifted, including those without GPS or INS that didn't
    // count in the mean.
    for (uint32_t k = inicio_tramo; k < o1; ++k) v.gpss[k].tiempo -= ref;
  }
}

}  // namespace

Fin fase_grupos_aproximados(EstadoAjuste& e) {
  DatosNavegacion& v = e.modelo.navegacion;
  DatosModelo& m = e.modelo.bloque;
  bool con_aproximados = e.aproximados.grupos.n > 0 && e.aproximados.grupos.datos != nullptr;
  // Without approximate sets both steps are left out and conjuntoAproximado keeps kSinConjunto, so
  // the reference times below come from the means. When they do run, the copy must precede
  // tiempos_de_referencia, which reads the copied t0.
  if (con_aproximados && v.n_grupos > 0) {
    Fin f = busca_conjuntos_aproximados(e);
    if (f != Fin::kSigue) return f;
    copia_parametros_aproximados(e);
  }
  if (v.n_grupos > 0) tiempos_de_referencia(e);
  // 15. Axis codes from the mounting matrix.
  if (con_aproximados)
    for (uint32_t s = 0; s < v.n_grupos; ++s)
      if (v.conjuntoAproximado[s] >= 0 && v.grupos[s].con_ins && v.codigoEjes[s] == 0 &&
          v.grupos[s].montaje[0] != kNoDado)
        v.codigoEjes[s] = codigo_ejes_de_kappa(kappa_de_matriz(v.grupos[s].montaje));
  // 16. Name orders.
  m.orden_centros = reserva_n<uint32_t>(e, m.n_centros);
  m.orden_puntos = reserva_n<uint32_t>(e, m.n_puntos);
  m.ordenApoyo = reserva_n<uint32_t>(e, e.apoyo.puntos.n);
  if (!m.orden_centros || !m.orden_puntos || !m.ordenApoyo) return Fin::kMemoria;
  // The records stay in place and only index arrays are ordered, so positions stored elsewhere
  // remain valid. Centres go through a function of their own, as their names are reached through
  // foto.
  ordena_indices_nombre_centros(m.centros, m.n_centros, m.orden_centros);
  ordena_indices_nombre(m.puntos, m.n_puntos, sizeof(RegistroPunto), m.orden_puntos);
  ordena_indices_nombre(e.apoyo.puntos.datos, e.apoyo.puntos.n, sizeof(RegistroPunto), m.ordenApoyo);
  // 17. Self-calibration values, zeroed.
  if (m.n_autocal > 0) {
    m.valores_autocal = reserva_n<float>(e, m.n_autocal);
    if (m.valores_autocal == nullptr) return Fin::kMemoria;
    std::memset(m.valores_autocal, 0, m.n_autocal * sizeof(float));
  }
  return Fin::kSigue;
}

}  // namespace blockadj
