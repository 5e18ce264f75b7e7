// The adjustment set-up (preparacion.h).
#include "preparacion/preparacion.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "BVcrt.h"
#include "estimador_robusto.h"
#include "gpsins/modelo_gpsins.h"
#include "ordenaciones.h"
#include "preparacion/borde_navegacion.h"
#include "preparacion/reserva_arreglos.h"

namespace blockadj {
namespace {

// The array holds running totals, so photograph c owns the range from the previous total up to its
// own. Totals 3, 5, 5 give photograph 1 the observations 3 and 4, and photograph 2 none.
uint32_t inicio_obs(const DatosDatum& d, uint32_t c) { return c == 0 ? 0 : d.Acumulado_CentrosProy[c - 1]; }

// 1. Median depth of each photograph's points, and the quartile and octile of
// the scale numbers depth / principal distance.
Fin escalas(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  if (!pide(e, a.profundidadMediana, a.n)) return Fin::kMemoria;
  uint32_t mayor = 0;
  // The largest observation count sizes one depth list that is refilled for each photograph.
  for (uint32_t c = 0; c < a.n; ++c) mayor = std::max(mayor, d.Acumulado_CentrosProy[c] - inicio_obs(d, c));
  // The extra element keeps the request above zero bytes: a zero-size allocation may return null,
  // which would be taken for lack of memory.
  float* lista = static_cast<float*>(bv_malloc((size_t{mayor} + 1) * sizeof(float)));
  float* escala = static_cast<float*>(bv_malloc((size_t{a.n} + 1) * sizeof(float)));
  uint32_t* orden = static_cast<uint32_t*>(bv_malloc((size_t{a.n} + 1) * sizeof(uint32_t)));
  Fin fin = Fin::kSigue;
  if (!lista || !escala || !orden) fin = Fin::kMemoria;
  a.fotos_con_obs = 0;
  for (uint32_t c = 0; c < a.n && fin == Fin::kSigue; ++c) {
    const RegistroCentro& ct = m.centros[c];
    uint32_t i0 = inicio_obs(d, c), i1 = d.Acumulado_CentrosProy[c];
    if (i1 == i0) {
      // FLT_MAX places photographs without observations after the real scale numbers in ascending
      // order, so the quartile and octile below don't pick them.
      a.profundidadMediana[c] = escala[c] = FLT_MAX;
      continue;
    }
    ++a.fotos_con_obs;
    for (uint32_t i = i0; i < i1; ++i) {
      const RegistroPunto& p = m.puntos[d.observaciones[i].punto];
      // Depth is the third rotation row times the vector from the centre to the point, with its
      // sign changed, so a point in front of the camera is positive. With an identity rotation, a
      // centre at Z 1000 and a point at Z 0 straight below, it is 1000.
      lista[i - i0] = static_cast<float>(
          -(ct.R[6] * (p.X - ct.X) + ct.R[7] * (p.Y - ct.Y) + ct.R[8] * (p.Z - ct.Z)));
    }
    float med = mediana_float(lista, i1 - i0);
    uint32_t bits;
    // The failure value of the median has all bits set, which is a NaN and unequal even to itself,
    // so the test has to compare bits.
    std::memcpy(&bits, &med, 4);
    if (bits == 0xFFFFFFFFu) {
      fin = Fin::kMemoria;
      break;
    }
    a.profundidadMediana[c] = med;
    // Scale number of the photograph: depth 1500 over principal distance 0.15 gives 10000.
    escala[c] = med / static_cast<float>(ct.nombre.foto->distancia_principal);
  }
  if (fin == Fin::kSigue && a.fotos_con_obs > 0) {
    ordena_indices_float(escala, orden, a.n);
    // The positions count only photographs with observations: 8 of them give sorted entry 2 for
    // the quartile and entry 1 for the octile. With none, both keep the values set by the reset in
    // fase_preparacion.
    a.escala_cuartil = escala[orden[a.fotos_con_obs / 4]];
    a.escala_octil = escala[orden[a.fotos_con_obs / 8]];
  }
  // Failures also reach this point, so the three work lists have a single place of release.
  bv_free(lista);
  bv_free(escala);
  bv_free(orden);
  return fin;
}

// 7, 8. Unknowns, known coordinates, GPS/INS parameters and the datum group.
void cuenta_incognitas(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  DatosNavegacion& v = e.modelo.navegacion;
  // Photographs without observations add no unknowns; their diagonal blocks are filled in
  // pesos_iniciales.
  a.incognitasFotos = 6 * a.fotos_con_obs;
  a.incognitasPuntos = 0;
  a.conocidas = ConteoDatum{};
  a.apoyo_observaciones = 0;
  bool pesado = (e.opciones & kOpcionApoyoPesado) != 0;
  for (uint32_t p = 0; p < a.np; ++p) {
    if (m.puntos[p].tipo == 0) continue;
    a.incognitasPuntos += 3;
    uint32_t ia = d.PuntosM_a_puntosA[p];
    if (ia == kNinguno) continue;
    // The low three bits say which coordinates the control point knows: 7 is a full point, 4
    // height only.
    uint32_t t = e.apoyo.puntos.datos[ia].tipo & 7;
    for (uint32_t c = 0; c < 3; ++c) {
      if (!(t & (1u << c))) continue;
      ++(c == 0 ? a.conocidas.X : c == 1 ? a.conocidas.Y : a.conocidas.Z);
      // Weighted control keeps the unknown and adds an observation, while fixed control removes
      // the unknown. A full point thus gives 3 unknowns and 3 observations, or neither.
      if (pesado)
        ++a.apoyo_observaciones;
      else
        --a.incognitasPuntos;
    }
  }
  a.parametros_gps = a.parametros_ins = 0;
  a.triples_grupo_datum = 0;
  if (!d.filas_navegacion) return;
  uint8_t tipo_max = 0;
  for (uint32_t g = 0; g < a.G; ++g) {
    // Counted with the types as they stand before the datum group is chosen. The triples dropped
    // below are recorded in triples_grupo_datum, and fase_preparacion subtracts them.
    a.parametros_gps += 3 * triples_tipo(v.tipo_grupo_gps[g]);
    tipo_max = std::max<uint8_t>(tipo_max, static_cast<uint8_t>(triples_tipo(v.tipo_grupo_gps[g])));
  }
  for (uint32_t g = 0; g < a.I; ++g) a.parametros_ins += 3 * triples_tipo(v.tipo_grupo_ins[g]);
  for (uint32_t s = 0; s < v.n_grupos; ++s)
    if (v.grupos[s].con_gps && v.grupos[s].tipo_gps == 0) {
      // A GPS set of type 0 has no unknown triples, so each of its GPS observations counts as a
      // known X, Y and Z.
      a.conocidas.X += v.obs_con_gps[s];
      a.conocidas.Y += v.obs_con_gps[s];
      a.conocidas.Z += v.obs_con_gps[s];
    }
  ConteoDatum& c = a.conocidas;
  bool ceros = c.X == 0 && c.Y == 0 && c.Z == 0;
  // Besides the case of no known coordinates, the datum is weak when no axis has more than one and
  // some group has at least two triples to give up.
  bool debil = c.X <= 1 && c.Y <= 1 && c.Z <= 1 && tipo_max >= 2;
  if (!((ceros && tipo_max > 0) || debil)) return;
  // The datum group: most GPS observations, a first set not forced to type 1 preferred.
  uint32_t elegido = kNinguno, otro = kNinguno;
  for (uint32_t g = 0; g < a.G; ++g) {
    uint32_t T = triples_tipo(v.tipo_grupo_gps[g]);
    // With no known coordinates a group with one triple will do. Otherwise the group must have
    // two, because one of them is kept.
    if (T == 0 || (!ceros && T < 2)) continue;
    // Groups whose first set has a forced type compete separately and are used only if no other
    // group qualifies. The strict comparison below keeps the lower group index on a tie.
    uint32_t& mejor = v.forzado_gps[v.primero_grupo_gps[g]] ? otro : elegido;
    if (mejor == kNinguno || v.obs_grupo_gps[g] > v.obs_grupo_gps[mejor]) mejor = g;
  }
  if (elegido == kNinguno) elegido = otro;
  if (elegido == kNinguno) return;
  uint32_t n_obs = v.obs_grupo_gps[elegido];
  // The chosen group loses all its triples when nothing is known, and otherwise keeps one.
  uint8_t nuevo = ceros ? 0 : 1;
  c.X += n_obs, c.Y += n_obs, c.Z += n_obs;
  // The triple that is kept uses up one observation per axis. Counts of 1, 1, 1 and a group of 20
  // observations give 1 + 20 - 1 = 20 on each axis.
  if (!ceros) --c.X, --c.Y, --c.Z;
  a.triples_grupo_datum = triples_tipo(v.tipo_grupo_gps[elegido]) - nuevo;
  v.tipo_grupo_gps[elegido] = nuevo;
  // The sets of the group and their observations take the group's new type, so
  // that the observation model and the border agree on the group's triples.
  uint32_t vistas = 0;
  // Starts at the group's first set and stops once all its GPS observations have been met, so
  // later sets need not be visited.
  for (uint32_t s = v.primero_grupo_gps[elegido]; s < v.n_grupos && vistas < n_obs; ++s) {
    if (v.grupoGPS[s] != elegido) continue;
    v.grupos[s].tipo_gps = nuevo;
    uint32_t k0 = s == 0 ? 0 : v.acumulado[s - 1];
    for (uint32_t k = k0; k < v.acumulado[s]; ++k) v.gpss[k].tipo_gps = nuevo;
    vistas += v.obs_con_gps[s];
  }
}

// 9. Datum elements while the counts leave a defect.
Fin elementos(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  const DatosNavegacion& v = e.modelo.navegacion;
  // The total is formed only here, after control and GPS have both been counted. The element
  // choice relies on it and raises it along with X, Y and Z.
  a.conocidas.total = a.conocidas.X + a.conocidas.Y + a.conocidas.Z;
  uint8_t* computada = static_cast<uint8_t*>(bv_malloc(size_t{a.n} + 1));
  uint8_t* libre = static_cast<uint8_t*>(bv_malloc(size_t{a.n} + 1));
  uint8_t* punto = static_cast<uint8_t*>(bv_malloc(size_t{a.np} + 1));
  if (!computada || !libre || !punto) {
    bv_free(computada), bv_free(libre), bv_free(punto);
    return Fin::kMemoria;
  }
  for (uint32_t i = 0; i < a.n; ++i) {
    computada[i] = m.centros[i].marcas != 0;
    uint32_t k = v.gps_de_centro ? v.gps_de_centro[i] : kNinguno;
    // Reads the type after cuenta_incognitas may have set it to 0 for the datum group, so
    // photographs of such a group no longer count as free. The two steps must stay in this order.
    libre[i] = k == kNinguno || v.gpss[k].tipo_gps != 0;
  }
  // A control point is excluded whatever coordinates it knows, and so is a point of type 0, which
  // has no unknowns to fix.
  for (uint32_t p = 0; p < a.np; ++p) punto[p] = m.puntos[p].tipo != 0 && d.PuntosM_a_puntosA[p] == kNinguno;
  CandidatosDatum k{a.n, computada, libre, v.n_grupos > 0, a.np, punto};
  uint32_t fijas_fotos = 0, fijas_puntos = 0;
  elige_elementos_datum(a.conocidas, k, a.datum, &fijas_fotos, &fijas_puntos);
  // Each fixed component is an unknown less, taken from the photographs or from the points
  // according to the kind of element.
  a.incognitasFotos -= fijas_fotos;
  a.incognitasPuntos -= fijas_puntos;
  bv_free(computada), bv_free(libre), bv_free(punto);
  return Fin::kSigue;
}

// 11. Every array of the adjustment.
Fin arreglos(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosNavegacion& v = e.modelo.navegacion;
  bool nav = e.modelo.datum.filas_navegacion != 0;
  // Without navigation rows the GPS and INS counts become 0, so their arrays below are requested
  // with no elements.
  size_t no = a.no, nc = a.nc, ng = nav ? a.ng : 0, ni = nav ? a.ni : 0, n = a.n, np = a.np;
  // Sizes follow the two coordinates of each image measurement: 12 derivatives for the six
  // photograph unknowns, 6 for the three of a point and 2k for the self-calibration parameters.
  // The chain stops at the first request that fails.
  bool ok = pide(e, a.der_eo, 12 * no) && pide(e, a.der_pt, 6 * no) && pide(e, a.der_autocal, 2 * size_t{a.k} * no) &&
            pide(e, a.v_foto, 2 * no) && pide(e, a.u_foto, 2 * no) && pide(e, a.w_foto, 2 * no) &&
            pide(e, a.r_foto, 2 * no) && pide(e, a.f_foto, no) && pide(e, a.v_apoyo, 3 * nc) &&
            pide(e, a.u_apoyo, 3 * nc) && pide(e, a.w_apoyo, 3 * nc) && pide(e, a.r_apoyo, 3 * nc) &&
            pide(e, a.f_apoyo, 3 * nc) && pide(e, a.v_gps, 3 * ng) && pide(e, a.u_gps, 3 * ng) &&
            pide(e, a.w_gps, 3 * ng) && pide(e, a.w2_gps, 3 * ng) && pide(e, a.r_gps, 3 * ng) &&
            pide(e, a.f_gps, 3 * ng) && pide(e, a.antena, 3 * ng) && pide(e, a.der_ins, 27 * ni) &&
            pide(e, a.v_ins, 3 * ni) && pide(e, a.u_ins, 3 * ni) && pide(e, a.w_ins, 3 * ni) &&
            pide(e, a.r_ins, 3 * ni) && pide(e, a.f_ins, 3 * ni) && pide(e, a.cof_ins, 27 * ni) &&
            pide(e, a.bloques_diagonales, 36 * n) && pide(e, a.bloques_puntos, 9 * np) &&
            pide(e, a.termino_fotos, 6 * n) && pide(e, a.solucion_fotos, 6 * n) &&
            pide(e, a.termino_puntos, 3 * np) && pide(e, a.solucion_puntos, 3 * np) &&
            pide(e, a.acumulados_gps, a.G && ng ? 7 * 3 * size_t{a.G} : 0) &&
            pide(e, a.bloques_obs_ins, 18 * ni) && pide(e, a.trabajo_fotos, 6 * n) &&
            pide(e, a.trabajo_puntos, 3 * np);
  if (!ok) return Fin::kMemoria;
  if (ni > 0 && a.I > 0) {
    size_t total = 0;
    // A group of T triples has 3T unknowns and so a square block of 9 T T values: T = 2 needs 36.
    for (uint32_t g = 0; g < a.I; ++g) total += 9 * size_t{triples_tipo(v.tipo_grupo_ins[g])} * triples_tipo(v.tipo_grupo_ins[g]);
    if (!pide(e, a.bloques_grupo_ins, total) || !pide(e, a.grupo_ins, a.I)) return Fin::kMemoria;
    size_t desde = 0;
    for (uint32_t g = 0; g < a.I; ++g) {
      // The group pointers all lead into the single bloques_grupo_ins array, one block after the
      // other, and are not allocations of their own.
      a.grupo_ins[g] = a.bloques_grupo_ins + desde;
      uint32_t T = triples_tipo(v.tipo_grupo_ins[g]);
      desde += 9 * size_t{T} * T;
    }
  }
  if (a.t > 0) {
    // The border arrays exist only when there are navigation triples, which is why borde leaves
    // early when t is 0. The link starts need n + 1 entries, so that the last one closes the final
    // row.
    if (!pide(e, a.primero_gps, a.G) || !pide(e, a.primero_ins, a.I) || !pide(e, a.inicio_enlaces_nav, n + 1) ||
        !pide(e, a.termino_nav, 3 * size_t{a.t}) || !pide(e, a.solucion_nav, 3 * size_t{a.t}))
      return Fin::kMemoria;
  }
  if (a.k > 0) {
    if (!pide(e, a.inicio_enlaces_autocal, n + 1) || !pide(e, a.termino_autocal, a.k) ||
        !pide(e, a.solucion_autocal, a.k))
      return Fin::kMemoria;
    // Every photograph is linked to all k parameters, so row p starts at p * k: with k = 3 the
    // rows start at 0, 3, 6, and the last entry is the total.
    for (uint32_t p = 0; p <= a.n; ++p) a.inicio_enlaces_autocal[p] = p * a.k;
  }
  return Fin::kSigue;
}

// 12. The navigation border: first triples of the groups and the link rows.
Fin borde(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosNavegacion& v = e.modelo.navegacion;
  if (a.t == 0) return Fin::kSigue;
  uint32_t* ins = static_cast<uint32_t*>(bv_malloc((size_t{a.n} + 1) * sizeof(uint32_t)));
  uint32_t* gps = static_cast<uint32_t*>(bv_malloc((size_t{a.n} + 1) * sizeof(uint32_t)));
  if (!ins || !gps) {
    bv_free(ins), bv_free(gps);
    return Fin::kMemoria;
  }
  for (uint32_t p = 0; p < a.n; ++p) {
    uint32_t j = v.ins_de_centro ? v.ins_de_centro[p] : kNinguno;
    uint32_t k = v.gps_de_centro ? v.gps_de_centro[p] : kNinguno;
    // An INS observation leads to its GPS/INS record, the record to its set, and the set to its
    // group. A photograph without an observation gets kNinguno.
    ins[p] = j == kNinguno ? kNinguno : v.grupoINS[v.gpss[v.lista_ins[j]].conjunto];
    gps[p] = k == kNinguno ? kNinguno : v.grupoGPS[v.gpss[k].conjunto];
  }
  // Needs the types as changed by the datum-group choice, because a.t was counted from them, and
  // the arrays that arreglos has reserved.
  numera_borde_navegacion(a.n, ins, gps, v.tipo_grupo_ins, a.I, v.tipo_grupo_gps, a.G, a.t, a.primero_ins,
                          a.primero_gps, a.inicio_enlaces_nav);
  bv_free(ins), bv_free(gps);
  return Fin::kSigue;
}

// 13, 14. Initial weights, a-priori factors, and identity blocks of the
// photographs that lost their observations.
Fin pesos_iniciales(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  const DatosNavegacion& v = e.modelo.navegacion;
  // Image measurements start at unit weight, as the photo coordinates are the unit that the other
  // groups' weights refer to.
  for (size_t i = 0; i < 2 * size_t{a.no}; ++i) a.w_foto[i] = 1.0f, a.r_foto[i] = 1.0f;
  for (size_t o = 0; o < a.no; ++o) a.f_foto[o] = 1.0f;
  // Measurements with a sigma of their own (the factor list ends with a null name).
  if (e.fotogramas.factores != nullptr) {
    uint32_t* centro_de_foto = static_cast<uint32_t*>(bv_malloc((size_t{e.fotogramas.n_fotos} + 1) * sizeof(uint32_t)));
    if (centro_de_foto == nullptr) return Fin::kMemoria;
    for (uint32_t i = 0; i < e.fotogramas.n_fotos; ++i) centro_de_foto[i] = kNinguno;
    // Each centre points into the photograph array, so the pointer difference is the photograph's
    // index. Photographs without a centre keep kNinguno.
    for (uint32_t c = 0; c < a.n; ++c) centro_de_foto[m.centros[c].nombre.foto - e.fotogramas.fotos] = c;
    for (FactorPrecisionFoto* f = e.fotogramas.factores; f->nombre.nombre != nullptr; ++f) {
      // A negative point marks an entry already found to have no measurement.
      if (f->punto < 0) continue;
      uint32_t c = kNinguno;
      // The names are compared as pointers, not as text, so both lists have to share the same
      // string.
      for (uint32_t i = 0; i < e.fotogramas.n_fotos && c == kNinguno; ++i)
        if (e.fotogramas.fotos[i].nombre.nombre == f->nombre.nombre) c = centro_de_foto[i];
      uint32_t hallada = kNinguno;
      if (c != kNinguno) {
        const Fotograma* fo = m.centros[c].nombre.foto;
        // The observation gives the position in the photograph's own measurement list, and that
        // measurement gives the point number to compare.
        for (uint32_t i = inicio_obs(d, c); i < d.Acumulado_CentrosProy[c] && hallada == kNinguno; ++i)
          if (fo->observaciones[d.observaciones[i].medida].punto == static_cast<uint32_t>(f->punto)) hallada = i;
      }
      if (hallada == kNinguno) {
        // The complement marks the entry as unmatched without losing the number: point 5 becomes
        // -6.
        f->punto = ~f->punto;
        continue;
      }
      // From here on the entry holds the position of the measurement's first coordinate in the
      // two-per-measurement arrays and no longer the point number. Observation 4 gives 8.
      f->punto = static_cast<int32_t>(2 * hallada);
      // The sigma factor becomes a weight: a factor of 2 gives 0.5 for both coordinates.
      f->factor = 1.0f / std::fabs(f->factor);
      a.w_foto[2 * hallada] = a.w_foto[2 * hallada + 1] = f->factor;
      a.f_foto[hallada] = f->factor;
    }
    bv_free(centro_de_foto);
  }
  // Control.
  const float* tabla_apoyo = e.apoyo.precisiones.datos;
  for (uint32_t i = 0; i < a.nc; ++i) {
    const RegistroPunto& p = e.apoyo.puntos.datos[i];
    float w[3] = {a.pesos.apoyo_plani, a.pesos.apoyo_plani, a.pesos.apoyo_alti};
    // Without a table, or with a precision index beyond its end, the point keeps the weights of
    // its group.
    if (tabla_apoyo != nullptr && p.precision < e.apoyo.precisiones.n)
      for (int c = 0; c < 3; ++c) w[c] *= tabla_apoyo[3 * size_t{p.precision} + c];
    // The weight is kept twice, as the current weight and as the a-priori factor; both start
    // equal.
    for (int c = 0; c < 3; ++c) a.w_apoyo[3 * i + c] = a.f_apoyo[3 * i + c] = w[c], a.r_apoyo[3 * i + c] = 1.0f;
  }
  // GPS and INS.
  if (d.filas_navegacion) {
    const float* tabla = e.gps_ins.precisiones.datos;
    auto fila = [&](uint32_t k) -> const float* {
      uint32_t idx = v.gpss[k].precision;
      return (tabla != nullptr && idx < e.gps_ins.precisiones.n) ? tabla + 6 * size_t{idx} : nullptr;
    };
    for (uint32_t k = 0; k < a.ng; ++k) {
      const float* t = fila(k);
      float w[3] = {a.pesos.gps_plani, a.pesos.gps_plani, a.pesos.gps_alti};
      for (int c = 0; c < 3; ++c) {
        if (t) w[c] *= t[c];
        a.w_gps[3 * k + c] = a.f_gps[3 * k + c] = w[c];
        // The squared weight is 0 for a record without GPS, so such a record has no effect
        // wherever w2_gps is the multiplier, though its plain weight is set.
        a.w2_gps[3 * k + c] = v.gpss[k].con_gps ? w[c] * w[c] : 0.0f;
        a.r_gps[3 * k + c] = 1.0f;
      }
    }
    for (uint32_t j = 0; j < a.ni; ++j) {
      const float* t = fila(v.lista_ins[j]);
      float w[3] = {a.pesos.ins_omega_phi, a.pesos.ins_omega_phi, a.pesos.ins_kappa};
      for (int c = 0; c < 3; ++c) {
        // The first three values of a sextet belong to GPS, so the INS values start at position 3.
        if (t) w[c] *= t[3 + c];
        a.w_ins[3 * j + c] = a.f_ins[3 * j + c] = w[c];
        a.r_ins[3 * j + c] = 1.0f;
      }
    }
  }
  for (uint32_t c = 0; c < a.n; ++c)
    if (m.centros[c].marcas == 0)
      for (int i = 0; i < 6; ++i) a.bloques_diagonales[36 * size_t{c} + 7 * i] = 1.0;
  return Fin::kSigue;
}

}  // namespace

// Runs the set-up steps in a fixed order, each reading what earlier ones left in e.ajuste, and
// returns the first result other than kSigue. It writes the automatic sigmas, the scaled precision
// tables and the matched factor entries back into the data reached through e.
Fin fase_preparacion(EstadoAjuste& e) {
  e.ajuste = DatosAjuste{};
  DatosAjuste& a = e.ajuste;
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  const DatosNavegacion& v = e.modelo.navegacion;
  a.n = m.n_centros;
  a.np = m.n_puntos;
  a.no = d.n_observaciones;
  a.nc = e.apoyo.puntos.n;
  a.ng = v.n_gpss;
  a.ni = v.n_obs_ins;
  a.G = v.n_grupos_gps;
  a.I = v.n_grupos_ins;
  a.k = m.n_autocal;
  Fin f = escalas(e);
  if (f != Fin::kSigue) return f;
  // 2 to 5.
  SigmasApriori& s = *e.argumentos.sigmas;
  a.sigmaFoto = std::fabs(s.foto) * e.camara.unidad_medida;
  // Needs the quartile from escalas. The sigmas are changed in place, and the table scaling, the
  // weights and the output precision below all read the completed values.
  sigmas_automaticos(&s, a.sigmaFoto, a.escala_cuartil);
  escala_tablas_precision(s, e.apoyo.precisiones.datos, e.apoyo.precisiones.n, e.gps_ins.precisiones.datos,
                          e.gps_ins.precisiones.n);
  a.pesos = pesos_relativos(s, a.sigmaFoto);
  // 6.
  const Sistema* en_uso = e.modelo.sistema_interno.sistema_en_uso ? e.modelo.sistema_interno.sistema_en_uso : e.argumentos.sistema;
  EntradaPrecision ep{e.argumentos.salida->decimales,
                      s,
                      a.sigmaFoto,
                      a.escala_octil,
                      e.factor_angular,
                      e.argumentos.apoyo != nullptr,
                      d.cuentas.obs_gps > 0,
                      d.cuentas.obs_ins > 0,
                      e.argumentos.gps != nullptr,
                      e.argumentos.tipo_gps != 0,
                      en_uso->tipo == 10,
                      en_uso->a};
  precision_salida(ep, &a.precision);
  // 7 to 10.
  cuenta_incognitas(e);
  f = elementos(e);
  if (f != Fin::kSigue) return f;
  a.t = 0;
  if (d.filas_navegacion) {
    // Counted after the datum-group choice, so the types already exclude the dropped triples,
    // unlike parametros_gps.
    for (uint32_t g = 0; g < a.G; ++g) a.t += triples_tipo(v.tipo_grupo_gps[g]);
    for (uint32_t g = 0; g < a.I; ++g) a.t += triples_tipo(v.tipo_grupo_ins[g]);
  }
  // The unknowns actually in the adjustment: the GPS triples the datum-group
  // choice removed are not counted, so that the redundancy is exact.
  a.nIncognitas = a.parametros_gps - 3 * a.triples_grupo_datum + a.parametros_ins + a.incognitasPuntos +
                  a.incognitasFotos + a.k;
  uint32_t con_gps = 0, con_ins = 0;
  if (d.filas_navegacion) {
    // Only records that really carry GPS or INS values count, three observations each, whereas the
    // arrays are sized for all records.
    for (uint32_t k = 0; k < a.ng; ++k) con_gps += v.gpss[k].con_gps != 0;
    for (uint32_t j = 0; j < a.ni; ++j) con_ins += v.gpss[v.lista_ins[j]].con_ins != 0;
  }
  a.nObservaciones = a.apoyo_observaciones + 2 * a.no + 3 * con_gps + 3 * con_ins;
  // 11 to 14.
  f = arreglos(e);
  if (f != Fin::kSigue) return f;
  // Comes after arreglos, which reserves the arrays that the border numbering fills.
  f = borde(e);
  if (f != Fin::kSigue) return f;
  f = pesos_iniciales(e);
  if (f != Fin::kSigue) return f;
  // 15. The estimator groups of the run's own copy: the host's record is never written.
  a.estimador = *e.argumentos.estimador;
  for (int g = 0; g < 4; ++g) prepara_grupo_estimador(reinterpret_cast<GrupoEstimador*>(a.estimador.grupos[g]));
  return Fin::kSigue;
}

}  // namespace blockadj
