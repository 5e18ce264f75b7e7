// Input phase, GPS/INS file: reading, the ".gpn" marked copy, precision
// weights, repeated centres, group ids, observation types and counters.
#include "BVcrt.h"
#include "coincidencia_nombres.h"
#include "lectura.h"
#include "partes_ruta.h"

namespace blockadj {

namespace {
constexpr const char16_t* kElConjunto[3] = {u"El conjunto de GPS/INS ", u"The GPS/INS set ", u"L'insieme di GPS/INS "};
constexpr const char16_t* kCuentasIncoherentes[3] = {
    u"las observaciones de los conjuntos no suman las del fichero",
    u"the observations of the sets do not add up to those of the file",
    u"le osservazioni degli insiemi non sommano quelle del file"};

}  // namespace

// The order of the tests matters. kTipoNavNinguno comes back untouched, whatever the options. With
// unico set, a default type or a group id of -1 gives 1 and also raises forzado, which the caller
// keeps in the table. An explicit type with group id 4 and forzado 0 is returned as it is.
uint8_t tipo_efectivo(uint8_t tipo, int32_t id_grupo, uint32_t& forzado, int32_t unico, int32_t por_defecto) {
  if (tipo == kTipoNavNinguno) return tipo;
  if (unico != 0 && (tipo == kTipoNavPorDefecto || id_grupo == -1)) {
    forzado = 1;
    return 1;
  }
  if (forzado) return 1;
  if (tipo == kTipoNavPorDefecto) return static_cast<uint8_t>(por_defecto);
  return tipo;
}

// Afterwards each id is -1 or not negative. An id of -2 takes the one of the row before, already
// normalized, so 5, -2, -2, -7 becomes 5, 5, 5, -1. The first row has nothing to inherit, so its
// -2 becomes -1. The result is 1 if some id other than -1 remains, and 0 for an empty table.
uint32_t normaliza_grupos(EntradaGrupoNAV* t, uint32_t n) {
  uint32_t explicitos = 0;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t* ids[2] = {&t[i].grupo_gps, &t[i].grupo_ins};
    for (int k = 0; k < 2; ++k) {
      int32_t& id = *ids[k];
      if (i == 0) {
        if (id < 0) id = -1;
      } else if (id == -2) {
        id = k == 0 ? t[i - 1].grupo_gps : t[i - 1].grupo_ins;
      } else if (id < -1) {
        id = -1;
      }
      if (id != -1) explicitos = 1;
    }
  }
  return explicitos;
}

Fin lee_gps(EstadoAjuste& e) {
  const ArgumentosAjuste& a = e.argumentos;
  DatosGPS& d = e.gps_ins;
  if (a.gps == nullptr) return Fin::kSigue;
  log_lectura(e, "Leyendo el fichero de GPS/INS ", a.gps);
  // The decimals are asked for whenever the copy is wanted: the copy follows the
  // format found, which may differ from the one given.
  bool copia = (a.copias_marcadas & kCopiaGpn) != 0;
  uint32_t decimales2 = 0;
  e.formatos.gps = a.formato_gps;
  const SigmasApriori& s = *a.sigmas;
  int32_t r = lee_ficherogps(a.gps, &e.formatos.gps, a.opcion_gps, 2, &d.grupos, &d.observaciones, &d.pool,
                             &d.precisiones, &d.tabla, copia ? &decimales2 : nullptr, s.gps_planimetrico,
                             s.gps_altimetrico, s.ins_omega_phi, s.ins_kappa);
  bool ok = registra_celda(e, reinterpret_cast<void**>(&d.observaciones.datos));
  ok = registra_celda(e, reinterpret_cast<void**>(&d.grupos.datos)) && ok;
  ok = registra(e, d.precisiones.datos) && ok;
  if (!ok) d.precisiones.datos = nullptr;
  ok = registra(e, d.tabla.datos) && ok;
  if (!ok) d.tabla.datos = nullptr;
  ok = registra(e, d.pool) && ok;
  if (!ok) return Fin::kMemoria;
  Fin f = resultado_lector(e, r, kMensajeErrorGps, kMensajeTipoGps, a.gps, kAjusteGPS);
  if (f != Fin::kSigue) return f;
  GrupoNAV* g = d.grupos.datos;
  ObservacionGPS* o = d.observaciones.datos;
  for (uint32_t i = 0; i < d.observaciones.n; ++i) o[i].nombre.resolve(d.pool);
  for (uint32_t i = 0; i < d.grupos.n; ++i) g[i].nombre.resolve(d.pool);  // set names are names too

  // The last loop walks the observations with one running index and reads one table row per set,
  // with no bounds test of its own, so both counts must agree here: sets of 3 and 2 need exactly 5
  // observations. The 64-bit sum keeps large counts from wrapping into a false match.
  uint64_t suma = 0;
  for (uint32_t i = 0; i < d.grupos.n; ++i) suma += g[i].n_observaciones;
  if (suma != d.observaciones.n || d.tabla.n != d.grupos.n) {
    auto t = mensaje_nuevo(e);
    t.agrega(e.mensajes[kMensajeErrorGps]).agrega(kCuentasIncoherentes[e.idioma]);
    return error_datos(e, kAjusteGPS);
  }

  // This has to precede the inversion of the precisions and the rewriting of the types, so that
  // the copy gets both as read.
  if (e.formatos.gps != kFormatoMarcado && copia) {
    if (log_detalle(e, kLogFicheros))
      log_texto(e, "Transformando el ficherode GPS/INS a un fichero de Belvane marcado, con extensión gpn\n");
    Fin fc = escribe_copia(e, a.gps, u".gpn", kAjusteGPS, [&](const char16_t* copia) {
      return escribe_gpm(copia, g, d.grupos.n, o, d.observaciones.n, d.precisiones.datos, decimales2, 2,
          s.gps_planimetrico, s.gps_altimetrico, s.ins_omega_phi, s.ins_kappa);
    });
    if (fc != Fin::kSigue) return fc;
  }

  float* tabla = d.precisiones.datos;
  // Each entry has six floats. With three entries, tabla[0] to tabla[5] become 1 and tabla[6] to
  // tabla[17] are inverted, so 0.25 turns into 4.
  if (tabla != nullptr && d.precisiones.n > 0) {
    for (int k = 0; k < 6; ++k) tabla[k] = 1.0f;
    for (size_t k = 6; k < size_t{d.precisiones.n} * 6; ++k)
      if (tabla[k] != 1.0f) tabla[k] = 1.0f / tabla[k];
  }

  const char* rep = nullptr;
  // Two sets of one name would be one set to every later step that finds a set by its name.
  if (!primer_repetido(g, d.grupos.n, [](const GrupoNAV&) { return true; }, &rep)) return Fin::kMemoria;
  if (rep != nullptr) {
    auto t = mensaje_nuevo(e);
    t.agrega(e.mensajes[kMensajeErrorGps]).agrega(bvruta::nombre_de_fichero(a.gps)).agrega(u": ");
    t.agrega(kElConjunto[e.idioma]);
    agrega_nombre(t, rep);
    t.agrega(e.mensajes[kMensajeRepetido]);
    return error_datos(e, kAjusteGPS);
  }
  // The array holds the observations of all the sets, so a centre may not appear twice even in
  // different sets.
  if (busca_nombre_repetido(&rep, o, sizeof(ObservacionGPS), d.observaciones.n) != 0) return Fin::kMemoria;
  if (rep != nullptr) {
    return error_nombre(e, kMensajeElCentroGps, rep, kMensajeRepetido, kAjusteGPS);
  }

  EntradaGrupoNAV* gt = d.tabla.datos;
  // This must run before tipo_efectivo, which tests for -1 alone and would take a leftover -2 for
  // a group of its own.
  d.grupos_explicitos = normaliza_grupos(gt, d.grupos.n);

  uint32_t k = 0;
  d.sets_gps = d.sets_ins = d.obs_gps = d.obs_ins = 0;
  for (uint32_t i = 0; i < d.grupos.n; ++i) {
    GrupoNAV& set = g[i];
    set.tipo_gps = tipo_efectivo(set.tipo_gps, gt[i].grupo_gps, gt[i].forzado_gps, a.gps_unico, a.tipo_gps);
    set.tipo_ins = tipo_efectivo(set.tipo_ins, gt[i].grupo_ins, gt[i].forzado_ins, a.ins_unico, a.tipo_ins);
    if (set.con_gps) ++d.sets_gps;
    if (set.con_ins) ++d.sets_ins;
    // k is not reset between sets: after a first set of 3 observations, the second starts at o[3].
    for (uint32_t j = 0; j < set.n_observaciones; ++j, ++k) {
      ObservacionGPS& ob = o[k];
      // A set without GPS or INS switches that part off in its observations. The counters come
      // after this, so they count what is left in use.
      if (!set.con_gps) ob.con_gps = 0;
      if (!set.con_ins) ob.con_ins = 0;
      // The set's effective type replaces whatever type the observation had.
      ob.tipo_gps = set.tipo_gps;
      ob.tipo_ins = set.tipo_ins;
      if (ob.con_gps) ++d.obs_gps;
      if (ob.con_ins) ++d.obs_ins;
    }
  }
  return Fin::kSigue;
}

}  // namespace blockadj
