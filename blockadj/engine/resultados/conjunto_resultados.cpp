// The binary result set (conjunto_resultados.h).
#include "conjunto_resultados.h"

#include <cmath>
#include <cstring>

#include "BVcrt.h"
#include "bininfo.h"
#include "ejecucion.h"
#include "mensajes_ajuste.h"
#include "ficheros_resultado.h"
#include "resultados/etapa_resultados.h"

namespace blockadj {
namespace {

// Gathers the arrays of a finished run into one table of named blocks, with counters and an
// information record, then writes it to a binary file, hands it to the caller, or both. The
// building phase copies no large array: the blocks point into the run's memory.
// entrega_conjunto_resultados must follow it while that memory still exists; it moves ownership
// block by block to a new list belonging to the caller. x.hecho links the two steps, so delivery
// does nothing when no set was built.
constexpr int kPalabraBnf = palabra_de_fichero(kFicheroConjunto);

// The bytes from the pool's start through the terminator of the
// highest-addressed name of the n given, then the byte after it only when it
// is a terminator too (the reader's closing zero): the block always ends at a
// terminator, and nothing is written into the pool.
template <typename F>
uint32_t bytes_pool_de(const char* pool, uint32_t n, F&& nombre) {
  // A block of 0 bytes stands for a pool without names.
  if (pool == nullptr || n == 0) return 0;
  const char* mayor = nullptr;
  for (uint32_t k = 0; k < n; ++k) {
    const char* x = nombre(k);
    // The names may come in any order and may repeat; the one that starts highest decides the
    // length.
    if (x != nullptr && x >= pool && (mayor == nullptr || x > mayor)) mayor = x;
  }
  if (mayor == nullptr) return 0;
  // With "A1" at offset 0 and "B22" at 3, the end is 3 + 3 + 1 = 7, or 8 if byte 7 is also zero.
  // The pool must therefore have a readable byte after its last terminator.
  size_t fin = static_cast<size_t>(mayor - pool) + std::strlen(mayor) + 1;
  if (pool[fin] == 0) ++fin;
  return static_cast<uint32_t>(fin);
}

// Bytes per record, used to size the copy of a block on delivery. Name blocks are counted in bytes
// already, hence 1; an unknown type gives 0.
uint32_t tamano_registro(uint32_t tipo) {
  switch (tipo) {
    case kBloqueU32: case kBloqueFloat: return 4;
    case kBloqueParesU32: return 8;
    case kBloqueObservaciones: return 16;
    case kBloqueNombres: return 1;
    case kBloqueCentros: return sizeof(RegistroCentro);
    case kBloquePuntos: return sizeof(RegistroPunto);
    case kBloqueObservacionesGPS: return sizeof(ObservacionGPS);
    case kBloqueGruposNAV: return sizeof(GrupoNAV);
    default: return 0;
  }
}

// The paths of the information record, one after another in one block,
// sized from the forms actually stored (a relative form can be longer).
char16_t* bloque_rutas(EstadoAjuste& e, InformacionAjuste* info) {
  const ArgumentosAjuste& a = e.argumentos;
  const char16_t* rutas[5] = {a.fotogramas, a.aproximados, a.apoyo, a.gps, a.camara};
  const bool relativas = a.salida != nullptr && a.salida->rutas_relativas != 0;
  char16_t formas[5][kBvRutaMax];
  size_t total = 0;
  for (int k = 0; k < 5; ++k) {
    formas[k][0] = 0;
    if (rutas[k] == nullptr) continue;
    // The relative form is used only if it was made and is not empty; otherwise the path is stored
    // as given.
    if (relativas && relative_path16(formas[k], kBvRutaMax, a.fotogramas, rutas[k]) == 0 && formas[k][0] != 0) {
      // the relative form
    } else {
      int truncado = 0;
      strbuild16(formas[k], kBvRutaMax, &truncado, rutas[k], nullptr);
    }
    total += strlen16(formas[k]) + 1;
  }
  // One element more than the paths need, for the closing zero, so the block is never empty even
  // without a single path. Paths of 3 and 4 characters take 4 + 5 + 1 = 10 elements.
  auto* bloque = static_cast<char16_t*>(reserva(e, (total + 1) * sizeof(char16_t)));
  if (bloque == nullptr) return nullptr;
  char16_t* p = bloque;
  for (int k = 0; k < 5; ++k) {
    // A path that was not given stays null in the record, which tells it apart from an empty text.
    info->rutas[k] = nullptr;
    if (rutas[k] == nullptr) continue;
    size_t n = strlen16(formas[k]);
    // formas lives on the stack, so the texts must be copied before the record can point to them.
    std::memcpy(p, formas[k], (n + 1) * sizeof(char16_t));
    info->rutas[k] = p;
    p += n + 1;
  }
  *p = 0;
  return bloque;
}

}  // namespace

Fin fase_conjunto_resultados(EstadoAjuste& e) {
  EstadoAjuste::DatosConjunto& x = e.conjunto;
  // Clears hecho as well, so an early return leaves nothing to deliver.
  x = EstadoAjuste::DatosConjunto{};
  const ArgumentosAjuste& a = e.argumentos;
  const bool fichero = a.salida != nullptr && (a.salida->ficheros & kFicheroConjunto) != 0;
  // Without a caller's set or a requested file, the phase costs nothing and the run goes on.
  if (a.resultados == nullptr && !fichero) return Fin::kSigue;
  DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  const DatosNavegacion& nav = e.modelo.navegacion;
  const ValoresInforme& v = e.informe;
  // 1. The centres carry their photograph's name from here on.
  for (uint32_t i = 0; i < m.n_centros; ++i)
    if (m.centros[i].nombre.foto != nullptr) m.centros[i].nombre.nombre = m.centros[i].nombre.foto->nombre.nombre;
  x.centros_con_nombre = true;
  // 2. The block table, every byte set.
  x.bloques = static_cast<BloqueResultados*>(reserva(e, kMaxBloquesResultados * sizeof(BloqueResultados)));
  x.contadores = static_cast<ContadorResultados*>(reserva(e, kMaxContadoresResultados * sizeof(ContadorResultados)));
  x.informacion = static_cast<InformacionAjuste*>(reserva(e, sizeof(InformacionAjuste)));
  if (x.bloques == nullptr || x.contadores == nullptr || x.informacion == nullptr) return Fin::kMemoria;
  // The zeroed rows after the last block have a null name, and the delivery loop stops at the
  // first of those.
  std::memset(x.bloques, 0, kMaxBloquesResultados * sizeof(BloqueResultados));
  std::memset(x.contadores, 0, kMaxContadoresResultados * sizeof(ContadorResultados));
  std::memset(x.informacion, 0, sizeof(InformacionAjuste));
  const DatosFotogramas& f = e.fotogramas;
  const DatosApoyo& ap = e.apoyo;
  const uint32_t n_obs = d.n_observaciones, n_pm = m.n_puntos, n_apoyo = ap.puntos.n, n_control = ap.n_control;
  const uint32_t n_gpss = nav.gpss != nullptr ? nav.n_gpss : 0, n_sets = nav.n_grupos, n_ins = nav.n_obs_ins;
  const uint32_t n_epocas = e.modelo.sistema_interno.epocas != nullptr ? e.modelo.sistema_interno.n_epocas : 0;
  uint32_t nb = 0;
  // Rows are appended in call order without a bounds check, so a new block needs room in
  // kMaxBloquesResultados, with one row left over if the null-name end is to be found.
  auto bloque = [&](uint32_t tipo, const char* nombre, uint32_t n, const void* datos) {
    // An array the run did not compute is an empty block, never a count without data.
    x.bloques[nb++] = BloqueResultados{tipo, 0, nombre, datos != nullptr ? n : 0, 0, datos != nullptr ? datos : nullptr};
  };
  bloque(kBloqueNombres, "Nombres fotogramas",
         bytes_pool_de(f.pool_fotos, f.n_fotos, [&](uint32_t k) { return f.fotos[k].nombre.nombre; }), f.pool_fotos);
  bloque(kBloqueNombres, "Nombres puntosf",
         bytes_pool_de(f.pool_puntos, f.n_puntos, [&](uint32_t k) { return f.pool_puntos + f.offsets_puntos[k]; }),
         f.pool_puntos);
  // One index runs through two lists that share a pool: with 10 control points, k = 12 is element
  // 2 of the check list.
  uint32_t b_apoyo = bytes_pool_de(ap.pool, n_apoyo + n_control, [&](uint32_t k) {
    return k < n_apoyo ? ap.puntos.datos[k].nombre.nombre : ap.control[k - n_apoyo].nombre.nombre;
  });
  bloque(kBloqueNombres, "Nombres puntosA", b_apoyo, ap.pool);
  uint32_t b_gps = 0;
  if (n_gpss > 0 && e.gps_ins.pool != nullptr) {
    // With epochs of the internal system, the names are measured over the observation list of
    // gps_ins; otherwise over nav.gpss. The pool is the same in both cases.
    if (n_epocas > 0) {
      const ListaObservacionesGPS& lo = e.gps_ins.observaciones;
      b_gps = bytes_pool_de(e.gps_ins.pool, lo.n, [&](uint32_t k) { return lo.datos[k].nombre.nombre; });
    } else {
      b_gps = bytes_pool_de(e.gps_ins.pool, n_gpss, [&](uint32_t k) { return nav.gpss[k].nombre.nombre; });
    }
  }
  bloque(kBloqueNombres, "Nombres gpss", b_gps, e.gps_ins.pool);
  bloque(kBloqueCentros, "CentrosProy", m.n_centros, m.centros);
  bloque(kBloquePuntos, "PuntosModelo", n_pm, m.puntos);
  bloque(kBloquePuntos, "puntosApoyo", n_apoyo, ap.puntos.datos);
  bloque(kBloquePuntos, "puntosControl", n_control, ap.control);
  bloque(kBloqueObservacionesGPS, "gpss", n_gpss, nav.gpss);
  // The report's version of the sets is preferred; the navigation groups serve when the report has
  // none.
  const GrupoNAV* sets = v.conjuntos_gpsins != nullptr ? v.conjuntos_gpsins : nav.grupos;
  bloque(kBloqueGruposNAV, "GruposNAV", n_sets, sets);
  bloque(kBloqueU32, "puntosC_a_puntosA", n_control, ap.control_a_apoyo);
  bloque(kBloqueU32, "Acumulado GruposNAV", n_sets, nav.acumulado);
  bloque(kBloqueU32, "Calc_a_orig GruposNAV", n_sets, nav.calc_a_orig);
  bloque(kBloqueObservaciones, "observaciones", n_obs, d.observaciones);
  bloque(kBloqueU32, "Acumulado CentrosProy", m.n_centros, d.Acumulado_CentrosProy);
  // Each model point's ray list has one closing entry, so the array holds n_obs + n_pm pairs.
  bloque(kBloqueParesU32, "PuntoM_en_CentroProy", n_obs + n_pm, d.PuntoM_en_CentroProy);
  // One start more than there are points, so the end of the last list can be found too.
  bloque(kBloqueU32, "Ppios PuntoM_en_CP", n_pm + 1, d.Ppios_PuntoM_en_CP);
  bloque(kBloqueU32, "puntosC_a_PuntosM", n_control, d.puntosC_a_PuntosM);
  bloque(kBloqueU32, "puntosA_a_PuntosM", n_apoyo, e.pares.apoyo_a_modelo);
  bloque(kBloqueU32, "Orden CentrosProy", m.n_centros, m.orden_centros);
  bloque(kBloqueU32, "Orden PuntosM", n_pm, m.orden_puntos);
  // Residuals are counted in single values: two for a photo observation, three for a control, GPS
  // or INS one. 100 photo observations make 200 floats.
  bloque(kBloqueFloat, "L puntosf", 2 * n_obs, v.residuos_fotos);
  bloque(kBloqueFloat, "L puntosA", 3 * n_apoyo, v.residuos_apoyo);
  bloque(kBloqueFloat, "L gpss", 3 * n_gpss, v.residuos_gps);
  bloque(kBloqueFloat, "L inss", 3 * n_ins, v.residuos_ins);
  bloque(kBloqueFloat, "Lnorm puntosf", 2 * n_obs, v.residuos_fotos_norm);
  bloque(kBloqueFloat, "Lnorm puntosA", 3 * n_apoyo, v.residuos_apoyo_norm);
  bloque(kBloqueFloat, "Lnorm gpss", 3 * n_gpss, v.residuos_gps_norm);
  bloque(kBloqueFloat, "Lnorm inss", 3 * n_ins, v.residuos_ins_norm);
  bloque(kBloqueFloat, "L puntosC", 3 * n_control, v.residuos_control);
  bloque(kBloqueFloat, "Lnorm puntosC", 3 * n_control, v.residuos_control_norm);
  // 3. The counters.
  uint32_t nc = 0;
  // Also appended without a bounds check; kMaxContadoresResultados must cover the calls below.
  auto contador = [&](const char* nombre, uint32_t valor) { x.contadores[nc++] = ContadorResultados{nombre, valor, 0}; };
  contador("n fotogramas", f.n_fotos);
  contador("n CentrosProy", m.n_centros);
  contador("n PuntosM", n_pm);
  contador("n puntosA", n_apoyo);
  contador("n puntosC", n_control);
  contador("n GruposNAV", n_sets);
  contador("n gpss", n_gpss);
  contador("n inss", n_ins);
  contador("n observaciones", n_obs);
  // 4. The information record.
  InformacionAjuste& info = *x.informacion;
  // The record was zeroed above, and this call sets its path pointers; both blocks are needed for
  // the set to be usable.
  x.rutas = bloque_rutas(e, &info);
  if (x.rutas == nullptr) return Fin::kMemoria;
  info.formatos[0] = static_cast<uint8_t>(e.formatos.fotogramas);
  info.formatos[1] = static_cast<uint8_t>(e.formatos.aproximados);
  info.formatos[2] = static_cast<uint8_t>(e.formatos.apoyo);
  info.formatos[3] = static_cast<uint8_t>(e.formatos.gps);
  info.tipo_camara = static_cast<uint8_t>(a.tipo_camara);
  info.unidad_angular = static_cast<uint8_t>(a.unidad_angular);
  // The system actually used in the computation takes precedence over the one in the arguments;
  // with neither, the field stays zero.
  const Sistema* s = e.modelo.sistema_interno.sistema_en_uso != nullptr ? e.modelo.sistema_interno.sistema_en_uso : a.sistema;
  if (s != nullptr) info.sistema = *s;
  info.estimador = a.estimador != nullptr ? a.estimador->tipo : 0;
  const CuentasAjuste& k = d.cuentas;
  const uint32_t cuentas[7] = {k.fotos, k.puntos, k.apoyo, k.grupos_gps, k.obs_gps, k.grupos_ins, k.obs_ins};
  std::memcpy(info.cuentas, cuentas, sizeof cuentas);
  info.autocalibracion = v.n_parametros_autocal != 0 ? 1 : 0;
  if (a.sigmas != nullptr) {
    // The seven sigmas are read as an array starting at foto, so those members must stay adjacent
    // floats in this order. The record keeps only their size, without the sign.
    const float* sg = &a.sigmas->foto;
    for (int i = 0; i < 7; ++i) info.sigmas_apriori[i] = std::fabs(sg[i]);
  }
  std::memcpy(info.sigmas_posteriori, v.desviaciones_posteriori, sizeof info.sigmas_posteriori);
  info.sigma0_relativa = v.sigma0_relativa;
  for (int i = 0; i < 4; ++i) info.redundancias[i] = static_cast<float>(v.redundancias_grupo[i]);
  info.n_componentes = v.n_componentes;
  info.n_incognitas = v.n_parametros;
  // This set has no list of its own: the memory still belongs to the run. It is marked done before
  // the file is written, so a failed file does not prevent delivery to the caller.
  x.propio = ConjuntoResultados{kListaNinguna, 0, x.bloques, x.contadores, x.informacion};
  x.hecho = 1;
  // 5. The binary result file.
  if (fichero) {
    if (log_detalle(e, kLogFicheros)) log_texto(e, "\tEscribiendo el fichero binario de resultados\n");
    char16_t ruta[kBvRutaMax];
    int truncado = 0;
    strbuild16(ruta, kBvRutaMax, &truncado, e.nombres.carpeta, e.nombres.tallo, u".bnf", nullptr);
    // The checks come before the writer is called: a cut path could name another file, and a path
    // equal to an input file would overwrite the user's data.
    int32_t r = truncado ? static_cast<int32_t>(kFlujoNombreInvalido)
                : es_fichero_de_entrada(e, ruta) ? static_cast<int32_t>(kFlujoEscrituraProhibida)
                                                  : escribe_ficherobnf(ruta, &x.propio);
    // Only lack of memory ends the run here; another failure is recorded in the file's status word
    // and the log, and the phase continues.
    if (r == kBnfSinMemoria) return Fin::kMemoria;
    if (r != 0) {
      e.registro.palabras[kPalabraBnf] = static_cast<uint32_t>(r);
      // The reason in the log (the final message replaces the buffer's text).
      char16_t texto[kCapacidadMensaje];
      // The message shows the file name without its folder.
      const char16_t* nombre = ruta + e.nombres.n_carpeta;
      mensaje_fichero_salida(texto, kCapacidadMensaje, e.idioma, nombre, r);
      log_texto16(e, texto);
      log_texto(e, "\n");
    }
  }
  return Fin::kSigue;
}

bool entrega_conjunto_resultados(EstadoAjuste& e) {
  EstadoAjuste::DatosConjunto& x = e.conjunto;
  ConjuntoResultados* c = e.argumentos.resultados;
  // Nothing to deliver counts as success.
  if (c == nullptr || !x.hecho) return true;
  ListaPunteros nueva = get_new_plist();
  if (nueva == kListaNinguna) return false;
  // The cells through which the run registered growable arrays.
  void** celdas[] = {reinterpret_cast<void**>(&e.apoyo.puntos.datos),    reinterpret_cast<void**>(&e.apoyo.control),
                     reinterpret_cast<void**>(&e.apoyo.control_a_apoyo), reinterpret_cast<void**>(&e.aproximados.centros.datos),
                     reinterpret_cast<void**>(&e.aproximados.puntos.datos), reinterpret_cast<void**>(&e.aproximados.grupos.datos),
                     reinterpret_cast<void**>(&e.gps_ins.observaciones.datos), reinterpret_cast<void**>(&e.gps_ins.grupos.datos)};
  const void* movidos[kMaxBloquesResultados + 8] = {};
  uint32_t n_movidos = 0;
  bool bien = true;
  // Moves one block from the run's list to the new one, once; a block that is
  // no registered head of the run's list is copied, and the copy handed over.
  auto mueve = [&](const void* bloque, size_t bytes) -> const void* {
    if (bloque == nullptr) return nullptr;
    // Two rows may point to the same array. Once moved it is no longer in the run's list, and a
    // second attempt would wrongly take it for a foreign block and copy it.
    for (uint32_t k = 0; k < n_movidos; ++k)
      if (movidos[k] == bloque) return bloque;
    void* b = const_cast<void*>(bloque);
    // The removals are judged by the list's length: one entry fewer means the block was found.
    // Nothing else may change the list between this count and the tests below.
    uint32_t antes = plist_count(e.memoria);
    remove_block_from_delete(e.memoria, b);
    for (void** celda : celdas)
      if (plist_count(e.memoria) == antes && *celda == b) remove_from_delete(e.memoria, celda);
    if (plist_count(e.memoria) == antes) {
      // At least one byte is requested, so a null result can only mean that memory ran out.
      void* copia = bv_malloc(bytes ? bytes : 1);
      if (copia == nullptr) {
        bien = false;
        return bloque;
      }
      if (bytes) std::memcpy(copia, bloque, bytes);
      b = copia;
    } else {
      // The run's cell no longer owns it.
      for (void** celda : celdas)
        if (*celda == bloque) *celda = nullptr;
    }
    // From here the new list owns the block, whether it was moved or copied.
    if (addto_delete(nueva, b) != 0) {  // the list released the block
      bien = false;
      return nullptr;
    }
    if (n_movidos < sizeof movidos / sizeof movidos[0]) movidos[n_movidos++] = b;
    return b;
  };
  // The results of these calls are not used: the blocks came from reserva, so they are moved
  // rather than copied and keep their addresses.
  mueve(x.bloques, kMaxBloquesResultados * sizeof(BloqueResultados));
  mueve(x.contadores, kMaxContadoresResultados * sizeof(ContadorResultados));
  mueve(x.informacion, sizeof(InformacionAjuste));
  mueve(x.rutas, 0);  // the path block is the run's own head (reserva)
  // A failed move may have released the block table itself: it is not read again.
  for (uint32_t k = 0; bien && k < kMaxBloquesResultados && x.bloques[k].nombre != nullptr; ++k) {
    BloqueResultados& b = x.bloques[k];
    if (b.datos == nullptr || b.n == 0) continue;
    // The row takes the returned address, since a copied block lies elsewhere. The size matters
    // only for such a copy: 200 floats are 800 bytes.
    b.datos = mueve(b.datos, size_t{b.n} * tamano_registro(b.tipo));
  }
  // Releases what the new list already holds. The caller's set has not been touched so far, so it
  // keeps its earlier contents.
  if (!bien) {
    free_plist(nueva);
    return false;
  }
  // Filled only after every block has moved. The caller now owns the list, and the table, counters
  // and record live exactly as long as it does.
  c->lista = nueva;
  c->reservado = 0;
  c->bloques = x.bloques;
  c->contadores = x.contadores;
  c->informacion = x.informacion;
  return true;
}

}  // namespace blockadj
