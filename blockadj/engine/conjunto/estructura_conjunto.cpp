// Solver structure of the joint adjustment (estructura_conjunto.h).
#include "conjunto/estructura_conjunto.h"

#include "BVcrt.h"
#include "estado_modelo.h"
#include "preparacion/reserva_arreglos.h"
#include "progreso.h"
#include "solver/niveles_relleno.h"

namespace blockadj {
namespace {

// Lays out the sparse normal system of the joint adjustment and reserves its arrays. Points seen
// in two photographs are counted per band position; the counts give a threshold, then fill levels,
// and these decide between the whole band and a level-limited profile. A second walk over the same
// point lists fills the neighbour lists and shared-observation items. Arrays come after the
// profile, whose entry count sizes them. pasa_a_variante_simple later swaps the profile for the
// whole band, keeps the neighbour lists and recomputes only each pair's entry.
int bomba_ajuste() { return comprueba_cancelacion(); }

// The profile entry of the pair (i, j), j > i.
uint32_t entrada_par(const SistemaBloques& s, uint32_t variante_simple, uint32_t i, uint32_t j) {
  // In the whole band the entry is pure arithmetic: with inicio_fila[2] = 10, the pair (2, 5) lies
  // at 10 + 2 = 12. The level-limited profile has gaps, so its row is searched through columnas
  // instead.
  if (variante_simple) return s.inicio_fila[i] + (j - i - 1);
  for (uint32_t q = s.inicio_fila[i]; q < s.inicio_fila[i + 1]; ++q)
    if (s.columnas[q] == j) return q;
  return kNinguno;  // never: every coupled pair has a level
}

}  // namespace

Fin prepara_estructura_conjunto(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  const DatosNavegacion& v = e.modelo.navegacion;
  uint32_t n = a.n;
  // 1. Turned photographs: only while the run's axis-turn flag is set.
  if (!pide(e, j.girada, n)) return Fin::kMemoria;
  if (a.giro_ejes && v.gps_de_centro)
    for (uint32_t i = 0; i < n; ++i) {
      // gps_de_centro indexes gpss, and the axis code belongs to that observation's set. A
      // photograph without a GPS observation keeps its 0.
      uint32_t k = v.gps_de_centro[i];
      if (k != kNinguno && v.codigoEjes[v.gpss[k].conjunto] == kEjesMediaVuelta) j.girada[i] = 1;
    }
  // 2. Shared observations per band position, counted in u32 (a pair may share
  // more than 255 points).
  uint32_t E = m.inicio_niveles[n];
  // Plain scratch memory: every return before the final bv_free must release it.
  uint32_t* cuenta = static_cast<uint32_t*>(bv_calloc(size_t{E} + 1, sizeof(uint32_t)));
  if (cuenta == nullptr) return Fin::kMemoria;
  // Visits each pair of entries in a point's list, which ends at kNinguno. Both passes use it with
  // the same filter, so the second finds exactly the pairs that the first one counted.
  auto recorre_pares = [&](auto&& f) {
    for (uint32_t p = 0; p < a.np; ++p) {
      const IncidenciaPunto* lista = d.PuntoM_en_CentroProy + d.Ppios_PuntoM_en_CP[p];
      for (uint32_t r = 0; lista[r].observacion != kNinguno; ++r)
        for (uint32_t q = r + 1; lista[q].observacion != kNinguno; ++q) f(lista[r], lista[q]);
    }
  };
  recorre_pares([&](const IncidenciaPunto& x, const IncidenciaPunto& y) {
    uint32_t i = x.centro, jj = y.centro;
    // jj <= i is tested first because the unsigned jj - i - 1 would wrap. It also drops a point
    // measured twice in one photograph.
    if (jj <= i || jj - i - 1 >= m.inicio_niveles[i + 1] - m.inicio_niveles[i]) return;  // outside the band: never
    ++cuenta[m.inicio_niveles[i] + (jj - i - 1)];
  });
  // 3, 4. Threshold and initial levels.
  j.umbral = umbral_multiplicidad(m.cuentasComunes, m.centroEnPosicion, m.posicionCentro, n, E);
  uint8_t* niveles = nullptr;
  // A threshold of 0 can only mean a failed allocation, since umbral_de_tabla returns at least 6.
  if (j.umbral == 0 || !pide(e, niveles, size_t{E} + 1)) {
    bv_free(cuenta);
    return Fin::kMemoria;
  }
  for (uint32_t q = 0; q < E; ++q) niveles[q] = nivel_inicial(cuenta[q], j.umbral);
  // 5, 6. Caps and fill.
  j.topes = topes_efectivos(*e.argumentos.niveles, v.n_grupos > 0);
  devuelve_topes(j.topes, e.argumentos.niveles);
  propaga_niveles_relleno(niveles, n, m.inicio_niveles, j.topes.estructura);
  // 7. Variant and profile.
  SistemaBloques& s = j.s;
  s = SistemaBloques{};
  s.n = n;
  s.m = 3 * a.t;
  s.k = a.k;
  s.niveles = niveles;
  s.inicio_niveles = m.inicio_niveles;
  j.variante_simple = banda_completa(niveles, n, m.inicio_niveles);
  if (j.variante_simple) {
    // Borrowed from the model, not owned by the solver system, so it must not be freed through s.
    s.inicio_fila = m.inicio_niveles;
  } else {
    uint32_t *fila = nullptr, *col = nullptr;
    if (construye_perfil_niveles(niveles, n, m.inicio_niveles, &fila, &col) != kSolverBien) {
      bv_free(cuenta);
      return Fin::kMemoria;
    }
    bool ok = registra(e, fila);
    // registra stands before && so that col is handed over even when registering fila failed.
    ok = registra(e, col) && ok;
    if (!ok) {
      bv_free(cuenta);
      return Fin::kMemoria;
    }
    s.inicio_fila = fila;
    s.columnas = col;
  }
  j.op = operaciones_solver(j.variante_simple);
  // 8. Neighbour lists and shared observations.
  uint32_t pares = 0;
  size_t items = 0;
  for (uint32_t q = 0; q < E; ++q)
    if (cuenta[q]) ++pares, items += cuenta[q];
  bool ok = pide(e, j.inicio_vecinos, size_t{n} + 1) && pide(e, j.vecinos, pares) && pide(e, j.bloque_par, pares) &&
            pide(e, j.inicio_items, size_t{pares} + 1) && pide(e, j.items, 2 * items);
  if (!ok) {
    bv_free(cuenta);
    return Fin::kMemoria;
  }
  uint32_t q2 = 0;
  for (uint32_t i = 0; i < n; ++i) {
    j.inicio_vecinos[i] = q2;
    for (uint32_t q = m.inicio_niveles[i]; q < m.inicio_niveles[i + 1]; ++q) {
      if (!cuenta[q]) continue;
      // Inverse of the position formula: offset 2 in the row of photograph 3 is photograph 6.
      uint32_t jj = i + 1 + (q - m.inicio_niveles[i]);
      j.vecinos[q2] = jj;
      j.bloque_par[q2] = entrada_par(s, j.variante_simple, i, jj);
      // Running sum of counts: pairs sharing 4 and 7 points give 0, 4, 11. Entry 0 is read without
      // having been written here, so this relies on pide returning zeroed memory.
      j.inicio_items[q2 + 1] = j.inicio_items[q2] + cuenta[q];
      cuenta[q] = q2++;  // from here on: the listed pair of the position
    }
  }
  j.inicio_vecinos[n] = q2;
  // Items, written at each pair's running position (inicio_items shifted down by one meanwhile).
  recorre_pares([&](const IncidenciaPunto& x, const IncidenciaPunto& y) {
    uint32_t i = x.centro, jj = y.centro;
    if (jj <= i || jj - i - 1 >= m.inicio_niveles[i + 1] - m.inicio_niveles[i]) return;
    uint32_t par = cuenta[m.inicio_niveles[i] + (jj - i - 1)];
    uint32_t at = j.inicio_items[par]++;
    // Acumulado_CentrosProy holds end positions, so a photograph's run starts at the previous
    // entry. jj is at least 1 here, which makes jj - 1 valid.
    uint32_t pi = i == 0 ? 0 : d.Acumulado_CentrosProy[i - 1], pj = d.Acumulado_CentrosProy[jj - 1];
    j.items[2 * size_t{at}] = x.observacion - pi;
    j.items[2 * size_t{at} + 1] = y.observacion - pj;
  });
  // After the fill each start has advanced to its pair's end: 0, 4, 11 became 4, 11, 11. Moving
  // entries up from the top restores 0, 4, 11; going upwards instead would smear the first value
  // over the array.
  for (uint32_t p = pares; p > 0; --p) j.inicio_items[p] = j.inicio_items[p - 1];
  j.inicio_items[0] = 0;
  bv_free(cuenta);
  // The solver's arrays: the photograph blocks and right-hand sides are the set-up's.
  s.bloques_diagonales = a.bloques_diagonales;
  s.termino = a.termino_fotos;
  s.solucion = a.solucion_fotos;
  // Needs inicio_fila and the variant's columns in place, because the entry count is taken from s.
  size_t entradas = entradas_perfil(s);
  // Only the studentised chains (estimator types 1 and 2) solve again after a
  // selected inverse; the others can keep the multipliers over the blocks.
  bool en_sitio = !(a.estimador.tipo == 1 || a.estimador.tipo == 2);
  ok = pide(e, s.bloques_acoplamiento, 36 * entradas);
  if (ok && entradas > 0) {
    if (en_sitio)
      s.multiplicadores = s.bloques_acoplamiento;
    else
      ok = pide(e, s.multiplicadores, 36 * entradas);
  }
  if (ok && s.m > 0) {
    s.inicio_enlaces_nav = a.inicio_enlaces_nav;
    size_t enlaces = enlaces_nav(s);
    ok = pide(e, s.bloques_nav, 18 * enlaces) && pide(e, s.marcas_nav, enlaces) &&
         pide(e, s.orla_nav, size_t{s.m} * s.m);
    if (ok) {
      if (en_sitio)
        s.multiplicadores_nav = s.bloques_nav;
      else
        ok = pide(e, s.multiplicadores_nav, 18 * enlaces);
    }
    s.termino_nav = a.termino_nav;
    s.solucion_nav = a.solucion_nav;
  }
  if (ok && s.k > 0) {
    ok = pide(e, s.filas_autocal, 6 * size_t{n} * s.k) && pide(e, s.orla_autocal, size_t{s.k} * s.k) &&
         pide(e, s.acoplamiento_orlas, size_t{s.m} * s.k);
    if (ok) {
      if (en_sitio)
        s.multiplicadores_autocal = s.filas_autocal;
      else
        ok = pide(e, s.multiplicadores_autocal, 6 * size_t{n} * s.k);
    }
    s.termino_autocal = a.termino_autocal;
    s.solucion_autocal = a.solucion_autocal;
  }
  if (!ok) return Fin::kMemoria;
  s.cota_factorizacion = j.topes.factorizacion;
  s.cota_inversa = j.topes.inversa;
  // Without a window the hook stays null and cancellation is not polled through it.
  s.bomba = e.argumentos.ventana != nullptr ? &bomba_ajuste : nullptr;
  // Point elimination and the cumulative corrections.
  ok = pide(e, j.W, 18 * size_t{a.no}) && pide(e, j.T, 18 * size_t{a.no}) && pide(e, j.C, 3 * size_t{a.k} * a.np) &&
       pide(e, j.T2, 3 * size_t{a.k} * a.np) && pide(e, j.acumulado_fotos, 6 * size_t{n}) &&
       pide(e, j.acumulado_puntos, 3 * size_t{a.np});
  return ok ? Fin::kSigue : Fin::kMemoria;
}

Fin pasa_a_variante_simple(EstadoAjuste& e) {
  DatosConjunto& j = e.ajuste.conj;
  SistemaBloques& s = j.s;
  // Also protects the borrowed inicio_fila: once the plain variant is active, the releases below
  // are never reached.
  if (j.variante_simple) return Fin::kSigue;
  const bool en_sitio = s.multiplicadores == s.bloques_acoplamiento;
  auto suelta = [&](auto*& p) {
    if (p == nullptr) return;
    // Taken off the run's release list before it is freed, so that the run's clean-up does not
    // meet the pointer again.
    remove_block_from_delete(e.memoria, p);
    bv_free(p);
    p = nullptr;
  };
  // Shared multipliers are the coupling array itself; releasing both would free one block twice.
  if (!en_sitio) suelta(s.multiplicadores);
  s.multiplicadores = nullptr;
  suelta(s.bloques_acoplamiento);
  suelta(s.columnas);
  suelta(s.inicio_fila);
  j.variante_simple = 1;
  j.op = operaciones_solver(1);
  s.inicio_fila = e.modelo.bloque.inicio_niveles;
  // An inverse computed on the old profile does not fit the new entries.
  s.inversa_vigente = 0;
  size_t entradas = entradas_perfil(s);
  bool ok = pide(e, s.bloques_acoplamiento, 36 * entradas);
  if (ok && entradas > 0) {
    if (en_sitio)
      s.multiplicadores = s.bloques_acoplamiento;
    else
      ok = pide(e, s.multiplicadores, 36 * entradas);
  }
  if (!ok) return Fin::kMemoria;
  // Neighbours and items do not depend on the profile, so only the entry of each listed pair is
  // recomputed.
  for (uint32_t i = 0; i < s.n; ++i)
    for (uint32_t q = j.inicio_vecinos[i]; q < j.inicio_vecinos[i + 1]; ++q)
      j.bloque_par[q] = entrada_par(s, 1, i, j.vecinos[q]);
  return Fin::kSigue;
}

}  // namespace blockadj
