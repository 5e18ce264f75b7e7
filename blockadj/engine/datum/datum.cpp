// Datum and unknowns (datum.h): observation table, pruning, incidence lists,
// check points, navigation groups, counts and the datum decision.
#include "datum.h"

#include <cstring>

#include "ejecucion.h"
#include "huellas/huellas.h"
#include "tabla_nombres.h"

namespace blockadj {
namespace {

// Settles which photographs, points and navigation sets take part in the adjustment and whether
// their known coordinates fix the datum. fase_datum runs the steps in a fixed order over the
// shared e.modelo: the pruned observation table switches off weak photographs (marcas = 0) and
// points (tipo = 0), and the later steps read those marks. Check points are matched with active
// points, navigation sets lose observations of dropped photographs, and the remaining known
// coordinates are counted. decide_datum then judges the counts and may turn model coordinates into
// known ones.
constexpr uint32_t kMinimoPuntos = 3;   // fewer active points cannot carry a block
constexpr uint32_t kMinimoFoto = 3;     // a photograph with fewer observations is not resected
constexpr uint32_t kTotalFijo = 7;      // known coordinates that fix a 7-parameter datum

// Removes the entries whose `quita` byte is set; lowers `acumulado` alike.
uint32_t compacta(ObservacionTabla* obs, uint32_t n, uint32_t* acumulado, uint32_t n_centros, const uint8_t* quita) {
  // Works in place, since j never passes i. Each end position is replaced by j when i reaches it:
  // ends 3, 5 with entry 1 removed become 2, 4.
  uint32_t j = 0, c = 0;
  for (uint32_t i = 0; i < n; ++i) {
    while (c < n_centros && acumulado[c] <= i) acumulado[c++] = j;
    if (!quita[i]) obs[j++] = obs[i];
  }
  while (c < n_centros) acumulado[c++] = j;
  return j;
}

bool datum_fijo(const CuentasAjuste& c) {
  // Two full points give X = Y = Z = 2 but only 6 coordinates, so the datum is not fixed; a third
  // known Z makes 7 and fixes it.
  uint32_t dos = (c.X >= 2) + (c.Y >= 2) + (c.Z >= 2);
  return c.X >= 1 && c.Y >= 1 && c.Z >= 1 && dos >= 2 && c.total >= kTotalFijo;
}

}  // namespace

uint32_t poda_observaciones(ObservacionTabla* obs, uint32_t n, uint32_t* acumulado, uint32_t n_centros,
                            uint32_t* cuenta, const uint8_t* enlazado, uint8_t* quita) {
  // The two steps feed each other: dropping a photograph can leave a point seen once, and dropping
  // that point can weaken another photograph. Each further round needs a removal, so the loop
  // ends.
  for (uint32_t ronda = 0;; ++ronda) {
    // a. Unlinked points seen once.
    uint32_t quitadas_a = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t p = obs[i].punto;
      // A point linked to a control point survives with a single observation.
      quita[i] = cuenta[p] == 1 && !enlazado[p];
      quitadas_a += quita[i];
    }
    for (uint32_t i = 0; i < n; ++i)
      if (quita[i]) cuenta[obs[i].punto] = 0;
    if (quitadas_a > 0) n = compacta(obs, n, acumulado, n_centros, quita);
    // The first round goes on even when nothing was removed, because the photographs have not been
    // checked yet.
    if (ronda > 0 && quitadas_a == 0) break;
    // b. Photographs left with one or two observations.
    uint32_t quitadas_b = 0, inicio = 0;
    for (uint32_t c = 0; c < n_centros; ++c) {
      uint32_t fin = acumulado[c];
      // Empty photographs are not weak, as there is nothing left to remove from them.
      bool debil = fin - inicio > 0 && fin - inicio < kMinimoFoto;
      for (uint32_t i = inicio; i < fin; ++i) {
        quita[i] = debil;
        if (debil) --cuenta[obs[i].punto], ++quitadas_b;
      }
      inicio = fin;
    }
    // No photograph changed after the last point check, so the table is stable.
    if (quitadas_b == 0) break;
    n = compacta(obs, n, acumulado, n_centros, quita);
  }
  return n;
}

Datum decide_datum(CuentasAjuste& c, uint32_t& opciones, RegistroPunto* apoyo, uint32_t n_apoyo,
                   EnlaceApoyo* enlace, const RegistroPunto* modelo) {
  // A fixed datum also clears the free-datum option, so later readers of the options see a
  // constrained run.
  if (datum_fijo(c)) {
    opciones &= ~kOpcionDatumLibre;
    return Datum::kFijo;
  }
  if (!(opciones & kOpcionDatumLibre)) return Datum::kNoDeterminable;
  Datum d = c.total == 0 ? Datum::kLibre : Datum::kParcialmenteLibre;
  // With two X, two Y and one Z known, or with no control points, no coordinates are promoted.
  if (n_apoyo == 0 || (c.X >= 2 && c.Y >= 2 && c.Z >= 1)) return d;
  for (uint32_t i = 0; i < n_apoyo; ++i) {
    if (enlace[i].punto == kNinguno) continue;
    RegistroPunto& a = apoyo[i];
    const RegistroPunto& m = modelo[enlace[i].punto];
    // Makes a model coordinate count as known: the bit goes into both the control point and its
    // link, and the value is copied so that control and model agree.
    auto promueve = [&](uint8_t bit, double& destino, double valor, uint32_t& cuenta) {
      a.tipo |= bit;
      enlace[i].tipo |= bit;
      destino = valor;
      ++cuenta;
      ++c.total;
    };
    // X is promoted when none is known, or when one is known and the datum is still short.
    // Starting from nothing, the first linked point gives X, Y and Z, the second X and Y; the
    // total is then 5 and later points add nothing.
    bool x = !(a.tipo & 1) && (c.X == 0 || (c.X < 2 && (c.Y < 2 || c.Z < 2 || c.total < kTotalFijo)));
    if (x) promueve(1, a.X, m.X, c.X);
    bool y = !(a.tipo & 2) && (c.Y == 0 || (c.Y < 2 && (c.X < 2 || c.Z < 2 || c.total < kTotalFijo)));
    if (y) promueve(2, a.Y, m.Y, c.Y);
    if (!(a.tipo & 4) && c.Z == 0) promueve(4, a.Z, m.Z, c.Z);
    uint32_t dos = (c.X >= 2) + (c.Y >= 2) + (c.Z >= 2);
    if (dos == 3 || (dos == 2 && c.total >= kTotalFijo)) break;
  }
  // fase_datum tests this option again afterwards to clear apoyo_observado.
  if (c.total <= kTotalFijo) opciones &= ~kOpcionApoyoPesado;
  return d;
}

namespace {

// 1. to 7. Links, observation table, pruning, incidence; status 9.
Fin tablas_de_observaciones(EstadoAjuste& e) {
  DatosModelo& m = e.modelo.bloque;
  DatosDatum& d = e.modelo.datum;
  const DatosSistemaInterno& si = e.modelo.sistema_interno;
  const uint32_t na = e.apoyo.puntos.n, np = m.n_puntos, nc = m.n_centros;
  RegistroPunto* apoyo = e.apoyo.puntos.datos;
  // 1. Model points take the given components of their control points.
  if (!((e.opciones & kOpcionApoyoPesado) && e.aproximados.modo_sistema == 1))
    for (uint32_t k = 0; k < si.n_pares; ++k) {
      const RegistroPunto& a = apoyo[si.pares_apoyo[2 * k]];
      RegistroPunto& p = m.puntos[si.pares_apoyo[2 * k + 1]];
      // Either of two bits hands over the component, here bit 0 or bit 3. cuenta_conocidas looks
      // only at the low three bits, so a component can be copied without counting as known.
      if (a.tipo & 0x09) p.X = a.X;
      if (a.tipo & 0x12) p.Y = a.Y;
      if (a.tipo & 0x24) p.Z = a.Z;
    }
  // 2. Links.
  d.enlace_apoyo = reserva_n<EnlaceApoyo>(e, na);
  d.PuntosM_a_puntosA = reserva_n<uint32_t>(e, np);
  if (!d.enlace_apoyo || !d.PuntosM_a_puntosA) return Fin::kMemoria;
  // All bytes 0xFF make each index read as kNinguno, meaning no link.
  std::memset(d.enlace_apoyo, 0xFF, (na ? na : 1) * sizeof(EnlaceApoyo));
  std::memset(d.PuntosM_a_puntosA, 0xFF, (np ? np : 1) * sizeof(uint32_t));
  for (uint32_t k = 0; k < si.n_pares; ++k) {
    uint32_t ia = si.pares_apoyo[2 * k], ip = si.pares_apoyo[2 * k + 1];
    d.enlace_apoyo[ia] = {ip, apoyo[ia].tipo};
    d.PuntosM_a_puntosA[ip] = ia;
  }
  // 3. Observation table.
  uint64_t total = 0;
  // Summed in 64 bits because table positions are 32-bit; a larger total ends as out of memory.
  for (uint32_t c = 0; c < nc; ++c) total += m.centros[c].nombre.foto->n_observaciones;
  if (total > 0xFFFFFFFFull) return Fin::kMemoria;
  d.observaciones = reserva_n<ObservacionTabla>(e, total);
  d.Acumulado_CentrosProy = reserva_n<uint32_t>(e, nc);
  uint32_t* cuenta = reserva_n<uint32_t>(e, np);
  uint8_t* enlazado = reserva_n<uint8_t>(e, np);
  uint8_t* trabajo = reserva_n<uint8_t>(e, total);
  if (!d.observaciones || !d.Acumulado_CentrosProy || !cuenta || !enlazado || !trabajo) return Fin::kMemoria;
  std::memset(cuenta, 0, (np ? np : 1) * sizeof(uint32_t));
  uint32_t n = 0;
  for (uint32_t c = 0; c < nc; ++c) {
    const Fotograma& f = *m.centros[c].nombre.foto;
    for (uint32_t k = 0; k < f.n_observaciones; ++k) {
      const ObservacionImagen& o = f.observaciones[k];
      // The range test must come before the point number is used as an index on the next line.
      if (o.tipo != kObservacionXY || o.punto >= e.fotogramas.n_puntos) continue;
      uint32_t p = m.puntosf_a_PuntosM[o.punto];
      if (p == kNinguno || m.puntos[p].tipo == 0) continue;
      // Holds the model point, its control point or kNinguno, the photograph, and the index within
      // that photograph. Entries stay grouped by ascending photograph, which the end positions and
      // the pruning depend on.
      d.observaciones[n++] = {p, d.PuntosM_a_puntosA[p], c, k};
      ++cuenta[p];
    }
    d.Acumulado_CentrosProy[c] = n;
  }
  // 4. Pruning.
  for (uint32_t p = 0; p < np; ++p) enlazado[p] = d.PuntosM_a_puntosA[p] != kNinguno;
  // Has to precede the incidence lists, which store positions in this table.
  n = poda_observaciones(d.observaciones, n, d.Acumulado_CentrosProy, nc, cuenta, enlazado, trabajo);
  d.n_observaciones = n;
  // 5. Deactivation.
  uint32_t inicio = 0, fotos = 0;
  for (uint32_t c = 0; c < nc; ++c) {
    // An unchanged end position means that no observation is left. The cleared marcas is what
    // grupos_de_navegacion tests later.
    if (d.Acumulado_CentrosProy[c] == inicio) m.centros[c].marcas = 0;
    else ++fotos;
    inicio = d.Acumulado_CentrosProy[c];
  }
  for (uint32_t p = 0; p < np; ++p) {
    uint32_t ia = d.PuntosM_a_puntosA[p];
    if (cuenta[p] == 0) {
      // Unlinking keeps the control point out of the known-coordinate counts and out of promotion.
      if (ia != kNinguno) d.enlace_apoyo[ia].punto = kNinguno;
      m.puntos[p].tipo = 0;
    } else if (cuenta[p] == 1 && ia == kNinguno) {
      m.puntos[p].tipo = 0;
    }
  }
  // 6. Incidence lists.
  d.Ppios_PuntoM_en_CP = reserva_n<uint32_t>(e, size_t{np} + 1);
  d.PuntoM_en_CentroProy = reserva_n<IncidenciaPunto>(e, size_t{n} + np);
  if (!d.Ppios_PuntoM_en_CP || !d.PuntoM_en_CentroProy) return Fin::kMemoria;
  d.Ppios_PuntoM_en_CP[0] = 0;
  // One extra slot per point holds the end mark: counts 2, 0, 3 give starts 0, 3, 4, 8, which is n
  // + np = 5 + 3 slots.
  for (uint32_t p = 0; p < np; ++p) d.Ppios_PuntoM_en_CP[p + 1] = d.Ppios_PuntoM_en_CP[p] + cuenta[p] + 1;
  // The counts are lost here, so the deactivation above must already be done.
  std::memcpy(cuenta, d.Ppios_PuntoM_en_CP, (np ? np : 1) * sizeof(uint32_t));  // next free slot
  // Filling in table order leaves each point's photographs ascending. prepara_estructura_conjunto
  // relies on this, as it skips pairs whose second photograph is not the later one.
  for (uint32_t i = 0; i < n; ++i) d.PuntoM_en_CentroProy[cuenta[d.observaciones[i].punto]++] = {i, d.observaciones[i].centro};
  for (uint32_t p = 0; p < np; ++p) d.PuntoM_en_CentroProy[d.Ppios_PuntoM_en_CP[p + 1] - 1] = {kNinguno, kNinguno};
  // 7. Counts.
  d.cuentas = CuentasAjuste{};
  d.cuentas.fotos = fotos;
  for (uint32_t p = 0; p < np; ++p) d.cuentas.puntos += m.puntos[p].tipo != 0;
  if (d.cuentas.puntos < kMinimoPuntos) {
    pon_mensaje(e, kMensajeGeometriaInsuficiente);
    return error_datos(e, kAjustePocosPuntos);
  }
  return Fin::kSigue;
}

// 8. Check points matched with active model points.
Fin puntos_de_control(EstadoAjuste& e) {
  DatosModelo& m = e.modelo.bloque;
  DatosDatum& d = e.modelo.datum;
  const uint32_t n = e.apoyo.n_control;
  // Without check points the map stays null.
  if (n == 0) return Fin::kSigue;
  d.puntosC_a_PuntosM = reserva_n<uint32_t>(e, n);
  if (d.puntosC_a_PuntosM == nullptr) return Fin::kMemoria;
  TablaNombres t{};
  if (!crea_tabla_nombres(&t, m.n_puntos)) {
    libera_tabla_nombres(&t);
    return Fin::kMemoria;
  }
  // Inactive points are left out, so a check point named like one of them maps to kNinguno.
  for (uint32_t p = 0; p < m.n_puntos; ++p)
    if (m.puntos[p].tipo != 0) inserta_nombre_tabla(&t, {m.puntos[p].nombre.nombre, kFinCadena, p});
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t* v = busca_valor_tabla(&t, e.apoyo.control[i].nombre.nombre);
    d.puntosC_a_PuntosM[i] = v ? *v : kNinguno;
  }
  libera_tabla_nombres(&t);
  return Fin::kSigue;
}

uint8_t tipo_o_cero(uint8_t tipo, uint8_t tiene) { return (tiene && tipo != kTipoNavNinguno) ? tipo : 0; }

// 10. Navigation sets and groups in use.
Fin grupos_de_navegacion(EstadoAjuste& e) {
  DatosNavegacion& v = e.modelo.navegacion;
  const DatosModelo& m = e.modelo.bloque;
  const uint32_t ns = v.n_grupos;
  v.gps_de_centro = reserva_n<uint32_t>(e, m.n_centros);
  v.ins_de_centro = reserva_n<uint32_t>(e, m.n_centros);
  if (!v.gps_de_centro || !v.ins_de_centro) return Fin::kMemoria;
  // Filled before the early return, so runs without navigation sets also get valid maps.
  std::memset(v.gps_de_centro, 0xFF, (m.n_centros ? m.n_centros : 1) * sizeof(uint32_t));
  std::memset(v.ins_de_centro, 0xFF, (m.n_centros ? m.n_centros : 1) * sizeof(uint32_t));
  if (ns == 0) return Fin::kSigue;
  // a. Observations of photographs that dropped out.
  for (uint32_t k = 0; k < v.n_gpss; ++k) {
    ObservacionGPS& o = v.gpss[k];
    if (m.centros[v.centroGps[k]].marcas != 0) continue;
    // The set's counter is lowered together with the flag; the minimum test in step b uses these
    // reduced counts.
    if (o.con_gps) o.con_gps = 0, --v.obs_con_gps[o.conjunto];
    if (o.con_ins) o.con_ins = 0, --v.obs_con_ins[o.conjunto];
  }
  // b. Sets with too few observations for their type.
  for (uint32_t s = 0; s < ns; ++s) {
    GrupoNAV& g = v.grupos[s];
    uint32_t o0 = s == 0 ? 0 : v.acumulado[s - 1], o1 = v.acumulado[s];
    // A set needs one observation more than its type number: type 2 needs three, type 0 needs one.
    // Below that the whole set is switched off.
    if (g.con_gps && v.obs_con_gps[s] < uint32_t{tipo_o_cero(g.tipo_gps, 1)} + 1) {
      g.con_gps = 0;
      v.obs_con_gps[s] = 0;
      for (uint32_t k = o0; k < o1; ++k) v.gpss[k].con_gps = 0;
    }
    if (g.con_ins && v.obs_con_ins[s] < uint32_t{tipo_o_cero(g.tipo_ins, 1)} + 1) {
      g.con_ins = 0;
      v.obs_con_ins[s] = 0;
      for (uint32_t k = o0; k < o1; ++k) v.gpss[k].con_ins = 0;
    }
  }
  // c. to e. Groups renumbered, typed and counted; GPS then INS.
  auto grupos = [&](bool gps) -> bool {
    uint32_t* grupo = gps ? v.grupoGPS : v.grupoINS;
    int32_t* ids = gps ? v.id_grupo_gps : v.id_grupo_ins;
    uint32_t& ng = gps ? v.n_grupos_gps : v.n_grupos_ins;
    uint32_t* nuevo = reserva_n<uint32_t>(e, ng);
    uint8_t* minimo = reserva_n<uint8_t>(e, ng);
    if (!nuevo || !minimo) return false;
    auto tiene = [&](uint32_t s) { return gps ? v.grupos[s].con_gps != 0 : v.grupos[s].con_ins != 0; };
    for (uint32_t i = 0; i < ng; ++i) nuevo[i] = kNinguno;
    // nuevo marks groups still used by some set with 0, then takes their new number. If the middle
    // one of three groups is unused, the others become 0 and 1, and the ids move down in place.
    for (uint32_t s = 0; s < ns; ++s)
      if (tiene(s) && grupo[s] != kNinguno) nuevo[grupo[s]] = 0;
    uint32_t k = 0;
    for (uint32_t i = 0; i < ng; ++i)
      if (nuevo[i] == 0) {
        ids[k] = ids[i];
        nuevo[i] = k++;
      }
    for (uint32_t s = 0; s < ns; ++s) grupo[s] = (tiene(s) && grupo[s] != kNinguno) ? nuevo[grupo[s]] : kNinguno;
    ng = k;
    uint8_t* tipo = reserva_n<uint8_t>(e, ng);
    uint32_t* primero = reserva_n<uint32_t>(e, ng);
    uint32_t* obs = reserva_n<uint32_t>(e, ng);
    if (!tipo || !primero || !obs) return false;
    // minimo starts at the highest code, so the first set of a group can only lower or keep it.
    for (uint32_t i = 0; i < ng; ++i) tipo[i] = 0, primero[i] = kNinguno, obs[i] = 0, minimo[i] = 3;
    int32_t unico = gps ? e.argumentos.gps_unico : e.argumentos.ins_unico;
    for (uint32_t s = 0; s < ns; ++s) {
      if (grupo[s] == kNinguno) continue;
      uint32_t g = grupo[s];
      uint8_t t = tipo_o_cero(gps ? v.grupos[s].tipo_gps : v.grupos[s].tipo_ins, 1);
      uint32_t forzado = gps ? v.forzado_gps[s] : v.forzado_ins[s];
      // Ranks the sets of a group: forced 0, type 1 as 1, type 0 as 2, the rest 3. The lowest code
      // decides the type of an explicit group.
      uint8_t codigo = forzado ? 0 : t == 1 ? 1 : t == 0 ? 2 : 3;
      if (codigo < minimo[g]) minimo[g] = codigo;
      if (!e.gps_ins.grupos_explicitos) tipo[g] = unico ? 1 : t;
      if (primero[g] == kNinguno) primero[g] = s;
      obs[g] += gps ? v.obs_con_gps[s] : v.obs_con_ins[s];
    }
    // Sets of types 2 and 0 in one group have codes 3 and 2; the minimum 2 gives type 0, which the
    // next loop writes back to both sets.
    if (e.gps_ins.grupos_explicitos)
      for (uint32_t g = 0; g < ng; ++g) tipo[g] = minimo[g] <= 1 ? 1 : minimo[g] == 2 ? 0 : 2;
    for (uint32_t s = 0; s < ns; ++s) {
      if (grupo[s] == kNinguno) continue;
      uint32_t g = grupo[s];
      if (e.gps_ins.grupos_explicitos) {
        (gps ? v.grupos[s].tipo_gps : v.grupos[s].tipo_ins) = tipo[g];
        // One forced set makes its whole explicit group forced.
        if (tipo[g] == 1 && minimo[g] == 0) (gps ? v.forzado_gps[s] : v.forzado_ins[s]) = 1;
      }
    }
    uint8_t maximo = 0;
    for (uint32_t g = 0; g < ng; ++g)
      if (tipo[g] > maximo) maximo = tipo[g];
    if (gps) {
      v.tipo_grupo_gps = tipo, v.primero_grupo_gps = primero, v.obs_grupo_gps = obs, v.tipo_max_gps = maximo;
    } else {
      v.tipo_grupo_ins = tipo, v.primero_grupo_ins = primero, v.obs_grupo_ins = obs, v.tipo_max_ins = maximo;
    }
    return true;
  };
  if (!grupos(true) || !grupos(false)) return Fin::kMemoria;
  // f. INS observation list and the per-centre maps.
  uint32_t L = 0;
  for (uint32_t s = 0; s < ns; ++s)
    if (v.grupos[s].con_ins) L += v.grupos[s].n_observaciones;
  v.lista_ins = reserva_n<uint32_t>(e, L);
  if (!v.lista_ins) return Fin::kMemoria;
  v.n_obs_ins = L;
  uint32_t j = 0;
  for (uint32_t s = 0; s < ns; ++s) {
    uint32_t o0 = s == 0 ? 0 : v.acumulado[s - 1], o1 = v.acumulado[s];
    for (uint32_t k = o0; k < o1; ++k) {
      // The first GPS observation of a photograph wins, while a later INS one replaces an earlier
      // one. gps_de_centro indexes gpss directly; ins_de_centro indexes lista_ins.
      if (v.gpss[k].con_gps && v.gps_de_centro[v.centroGps[k]] == kNinguno) v.gps_de_centro[v.centroGps[k]] = k;
      // Tests the set and not the single observation, so the list takes the whole set, as L was
      // counted.
      if (!v.grupos[s].con_ins) continue;
      v.ins_de_centro[v.centroGps[k]] = j;
      v.lista_ins[j++] = k;
    }
  }
  return Fin::kSigue;
}

// 11. Known-coordinate counts.
void cuenta_conocidas(EstadoAjuste& e) {
  DatosDatum& d = e.modelo.datum;
  CuentasAjuste& c = d.cuentas;
  const DatosNavegacion& v = e.modelo.navegacion;
  c.X = c.Y = c.Z = 0;
  c.apoyo = 0;
  d.apoyo_con_bits = 0;
  for (uint32_t i = 0; i < e.apoyo.puntos.n; ++i) {
    // Counted before the link test, so it includes control points that no active model point uses.
    if (e.apoyo.puntos.datos[i].tipo & 7) ++d.apoyo_con_bits;
    if (d.enlace_apoyo[i].punto == kNinguno) continue;
    ++c.apoyo;
    uint32_t t = d.enlace_apoyo[i].tipo;
    c.X += (t & 1) != 0;
    c.Y += (t & 2) != 0;
    c.Z += (t & 4) != 0;
  }
  // Only an observed GPS position is a known X, Y and Z; an INS attitude knows no position.
  uint32_t con_posicion = 0;
  for (uint32_t k = 0; k < v.n_gpss; ++k) con_posicion += v.gpss[k].con_gps != 0;
  c.X += con_posicion;
  c.Y += con_posicion;
  c.Z += con_posicion;
  c.total = c.X + c.Y + c.Z;
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    c.grupos_gps += v.grupos[s].con_gps != 0;
    c.grupos_ins += v.grupos[s].con_ins != 0;
  }
  // The group arrays are still null when there were no navigation sets.
  for (uint32_t g = 0; g < v.n_grupos_gps; ++g) c.obs_gps += v.obs_grupo_gps ? v.obs_grupo_gps[g] : 0;
  for (uint32_t g = 0; g < v.n_grupos_ins; ++g) c.obs_ins += v.obs_grupo_ins ? v.obs_grupo_ins[g] : 0;
  d.apoyo_observado = (e.opciones & kOpcionApoyoPesado) && c.apoyo > 0;
  d.filas_navegacion = (c.obs_gps + c.obs_ins) > 0;
}

}  // namespace

Fin fase_datum(EstadoAjuste& e) {
  e.modelo.datum = DatosDatum{};
  Fin f = tablas_de_observaciones(e);
  if (f != Fin::kSigue) return f;
  f = puntos_de_control(e);
  if (f != Fin::kSigue) return f;
  // 9. The block graphic's elements.
  f = prepara_elementos_grafico(e);
  if (f != Fin::kSigue) return f;
  e.grafico_posible = 1;
  f = grupos_de_navegacion(e);
  if (f != Fin::kSigue) return f;
  cuenta_conocidas(e);
  DatosDatum& d = e.modelo.datum;
  // Runs after the counting because it reads the counts, and it may change them, the options and
  // the control points.
  Datum r = decide_datum(d.cuentas, e.opciones, e.apoyo.puntos.datos, e.apoyo.puntos.n, d.enlace_apoyo, e.modelo.bloque.puntos);
  switch (r) {
    case Datum::kFijo:
      break;
    case Datum::kNoDeterminable:
      pon_mensaje(e, kMensajeMenosDeTresConocidos);
      return error_datos(e, kAjusteDatum);
    case Datum::kLibre:
      log_texto(e, "No hay puntos de apoyo ni datos gps, se calcula el ajuste libre\n");
      break;
    case Datum::kParcialmenteLibre:
      log_texto(e, "No hay puntos de apoyo o datos gps suficientes, se calcula el ajuste parcialmente libre\n");
      break;
  }
  // apoyo_observado was set before decide_datum could clear the option, so it is brought into line
  // here.
  if (!(e.opciones & kOpcionApoyoPesado)) d.apoyo_observado = 0;
  return Fin::kSigue;
}

}  // namespace blockadj
