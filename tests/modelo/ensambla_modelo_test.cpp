// The pre-steps of a run on a synthetic block: matching by name, centres set
// aside, the model points in first-observation order, the path-length time
// variable, the name orders, and every allocation of phases 2 to 5 failing in
// turn (the run's memory list frees everything; ASan checks for leaks).
#include "modelo/ensambla_modelo.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bloque_sintetico.h"
#include "huellas/huellas.h"
#include "orden_natural.h"

namespace {

using namespace prueba;

// siguiente counts the model points met so far, so an observation may name a point already met or
// exactly the next one. A larger index would mean a point numbered before its first observation.
TEST(EnsamblaModelo, ModelPointsFollowTheFirstObservationsAndKeepTheirNames) {
  Bloque b(Opciones{});
  ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
  const DatosModelo& m = b.e.modelo.bloque;
  EXPECT_EQ(m.n_centros, 8u);
  // Walking the photographs in their final order meets the model points in index order.
  uint32_t siguiente = 0;
  for (uint32_t c = 0; c < m.n_centros; ++c) {
    const Fotograma& f = *m.centros[c].nombre.foto;
    for (uint32_t k = 0; k < f.n_observaciones; ++k) {
      uint32_t p = m.puntosf_a_PuntosM[f.observaciones[k].punto];
      ASSERT_NE(p, kNinguno);
      EXPECT_LE(p, siguiente);
      if (p == siguiente) ++siguiente;
      // Same name, and the name lives in the photographs file's pool.
      const char* n = b.e.fotogramas.pool_puntos + b.e.fotogramas.offsets_puntos[f.observaciones[k].punto];
      // Both sides are char pointers, so this compares addresses and not text. A copy of the name
      // with the same letters would fail.
      EXPECT_EQ(m.puntos[p].nombre.nombre, n);
    }
  }
  // Reaching n_puntos shows that the numbering has no gaps and that no model point is left without
  // an observation.
  EXPECT_EQ(siguiente, m.n_puntos);
  // The model keeps the approximations' coordinates (identity similarity here).
  for (uint32_t p = 0; p < m.n_puntos; ++p) {
    // The name carries the index of the ground point: the first character is skipped and 100 taken
    // off, so digits 105 give b.puntos[5].
    int i = std::atoi(m.puntos[p].nombre.nombre + 1) - 100;
    EXPECT_DOUBLE_EQ(m.puntos[p].X, b.puntos[i][0]);
  }
}

TEST(EnsamblaModelo, CentresWithoutPhotographAreSetAsideAndKeptLastWithTheOption) {
  // Both runs lose the same two of the eight centres, which leaves 6. The option changes only what
  // becomes of the records set aside.
  for (bool guardar : {false, true}) {
    SCOPED_TRACE(guardar);
    Opciones o;
    if (guardar) o.opciones |= kOpcionCentrosSinFoto;
    Bloque b(o);
    b.e.aproximados.centros.datos[0].marcas = 0;                 // not given
    b.e.aproximados.centros.datos[3].nombre.nombre = "ZZ";       // no photograph of that name
    ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
    EXPECT_EQ(b.e.modelo.bloque.n_centros, 6u);
    EXPECT_EQ(b.e.modelo.bloque.centros_apartados, 2u);
    if (guardar) {
      // The approximations' own array is reordered: the two records set aside end at 6 and 7,
      // behind the six in use, and keep their order from the file (0 before 3).
      const RegistroCentro* ac = b.e.aproximados.centros.datos;
      EXPECT_STREQ(ac[6].nombre.nombre, "F10");
      EXPECT_STREQ(ac[7].nombre.nombre, "ZZ");
      EXPECT_EQ(ac[7].marcas & 0x80, 0);
    }
  }
}

TEST(EnsamblaModelo, NoCentreMatchingAPhotographEndsWithStatusOne) {
  Bloque b(Opciones{});
  for (uint32_t i = 0; i < b.e.aproximados.centros.n; ++i) b.e.aproximados.centros.datos[i].marcas = 0;
  EXPECT_EQ(fase_pasos_previos(b.e), Fin::kError);
  EXPECT_EQ(b.e.estado, kAjusteSinCentros);
  // The whole text is compared, so any further message would fail the test as well.
  EXPECT_EQ(b.texto(), std::u16string(mensaje(1, 13)));
}

TEST(EnsamblaModelo, ControlCompletesPointsMissingFromTheApproximations) {
  Opciones o;
  o.cada_apoyo = 1;
  Bloque b(o);
  // Drop three approximate points; the full control points stand in for them.
  for (uint32_t i : {0u, 5u, 9u}) b.e.aproximados.puntos.datos[i].tipo = 0;
  ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
  const DatosModelo& m = b.e.modelo.bloque;
  for (uint32_t i : {0u, 5u, 9u}) {
    // The index i serves for the approximations, the photographs file's points and b.puntos alike.
    // The test relies on these three lists having the same order.
    uint32_t p = m.puntosf_a_PuntosM[i];
    ASSERT_NE(p, kNinguno) << i;
    EXPECT_DOUBLE_EQ(m.puntos[p].Y, b.puntos[i][1]);
  }
}

TEST(EnsamblaModelo, EqualFirstTimesTurnTheTimeIntoPathLength) {
  Opciones o;
  o.gps = true;
  o.tipo_gps = 1;
  Bloque b(o);
  // Only the second time is changed. One equal pair at the start is enough to give up the times of
  // the whole set.
  b.e.gps_ins.observaciones.datos[1].tiempo = b.e.gps_ins.observaciones.datos[0].tiempo;
  ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
  const DatosNavegacion& v = b.e.modelo.navegacion;
  ASSERT_EQ(v.n_grupos, 1u);
  EXPECT_EQ(v.grupos[0].longitud_camino, 1);
  // The running sum of the 3D distances between consecutive centres. The first epoch adds nothing
  // and must come out as 0.
  double esperado = 0;
  for (uint32_t k = 0; k < v.n_gpss; ++k) {
    if (k > 0) {
      const double* a = b.centros[k - 1].data();
      const double* c = b.centros[k].data();
      esperado += std::sqrt((a[0] - c[0]) * (a[0] - c[0]) + (a[1] - c[1]) * (a[1] - c[1]) + (a[2] - c[2]) * (a[2] - c[2]));
    }
    EXPECT_NEAR(v.gpss[k].tiempo, esperado, 1e-9) << k;
  }
}

TEST(EnsamblaModelo, ReferenceTimeIsTheMeanAndNameOrdersAreNatural) {
  Opciones o;
  o.gps = true;
  o.tipo_gps = 0;
  o.cada_apoyo = 3;
  Bloque b(o);
  ASSERT_EQ(b.fases(), Fin::kSigue);
  const DatosNavegacion& v = b.e.modelo.navegacion;
  // Times 0, 10, ..., 70: the mean 35 is taken off.
  EXPECT_DOUBLE_EQ(v.grupos[0].t0, 35.0);
  EXPECT_DOUBLE_EQ(v.gpss[0].tiempo, -35.0);
  const DatosModelo& m = b.e.modelo.bloque;
  // Strictly less between neighbours proves the order and also that no index appears twice in
  // orden_puntos.
  for (uint32_t i = 1; i < m.n_puntos; ++i)
    EXPECT_LT(compara_nombres_natural(m.puntos[m.orden_puntos[i - 1]].nombre.nombre,
                                      m.puntos[m.orden_puntos[i]].nombre.nombre), 0);
  for (uint32_t i = 1; i < m.n_centros; ++i)
    EXPECT_LT(compara_nombres_natural(m.centros[m.orden_centros[i - 1]].nombre.foto->nombre.nombre,
                                      m.centros[m.orden_centros[i]].nombre.foto->nombre.nombre), 0);
}

// Splits the block's one GPS set into three sets of consecutive photographs
// with the given group ids (-1 none).
void tres_conjuntos(Bloque& b, std::array<int32_t, 3> ids, bool explicitos) {
  ListaGrupos& g = b.e.gps_ins.grupos;
  // Copied by value before the reallocation, which may move the array; the copy then fills all
  // three entries.
  GrupoNAV uno = g.datos[0];
  g.datos = static_cast<GrupoNAV*>(bv_realloc(g.datos, 3 * sizeof(GrupoNAV)));
  g.n = g.capacidad = 3;
  const uint32_t n = b.e.gps_ins.observaciones.n;
  // Integer cuts: 8 observations give 0, 2, 5, 8, that is sets of 2, 3 and 3 photographs.
  uint32_t cortes[4] = {0, n / 3, 2 * n / 3, n};
  b.e.gps_ins.tabla.datos = b.bloque<EntradaGrupoNAV>(3);
  b.e.gps_ins.tabla.n = 3;
  for (uint32_t s = 0; s < 3; ++s) {
    g.datos[s] = uno;
    g.datos[s].n_observaciones = cortes[s + 1] - cortes[s];
    // Each observation must carry the number of its new set, in step with the n_observaciones just
    // written.
    for (uint32_t k = cortes[s]; k < cortes[s + 1]; ++k) b.e.gps_ins.observaciones.datos[k].conjunto = s;
    b.e.gps_ins.tabla.datos[s] = {ids[s], -1, 0, 0};
  }
  b.e.gps_ins.grupos_explicitos = explicitos;
}

TEST(EnsamblaModelo, ParameterGroupsOfTheGpsSets) {
  struct Caso {
    const char* que;
    std::array<int32_t, 3> ids;
    bool explicitos;
    int32_t unico;
    std::array<uint32_t, 3> grupo;
    uint32_t n;
  };
  // With three sets, the ids 2 and 0 are below 3 and are taken as group numbers, so the set with
  // -1 gets the free number 1. An id of 5 is no such number: the set without id takes group 0
  // first, and the two sets with 5 share group 1.
  for (const Caso& c : {Caso{"one group per set", {-1, -1, -1}, false, 0, {0, 1, 2}, 3},
                        Caso{"one common group", {-1, -1, -1}, false, 1, {0, 0, 0}, 1},
                        Caso{"ids below the set count are numbers", {2, -1, 0}, true, 0, {2, 1, 0}, 3},
                        Caso{"large ids come after the others", {5, -1, 5}, true, 0, {1, 0, 1}, 2}}) {
    SCOPED_TRACE(c.que);
    Opciones o;
    o.gps = true;
    o.tipo_gps = 1;
    Bloque b(o);
    tres_conjuntos(b, c.ids, c.explicitos);
    b.e.argumentos.gps_unico = c.unico;
    ASSERT_EQ(fase_pasos_previos(b.e), Fin::kSigue);
    const DatosNavegacion& v = b.e.modelo.navegacion;
    ASSERT_EQ(v.n_grupos, 3u);
    EXPECT_EQ(v.n_grupos_gps, c.n);
    for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(v.grupoGPS[s], c.grupo[s]) << s;
    // acumulado is a running total over the sets, so its last entry must cover every observation.
    EXPECT_EQ(v.acumulado[2], b.e.gps_ins.observaciones.n);
    // The groups are renumbered, but each keeps the id it came from: group 1 still knows 5, and
    // group 0 has -1 for none.
    if (c.ids[0] == 5) {
      EXPECT_EQ(v.id_grupo_gps[1], 5);
      EXPECT_EQ(v.id_grupo_gps[0], -1);
    }
  }
}

TEST(EnsamblaModelo, ApproximateSetsGiveTheirParametersOrMarkTheSetIncomplete) {
  for (bool completo : {true, false}) {
    SCOPED_TRACE(completo);
    Opciones o;
    o.gps = true;
    o.tipo_gps = 1;  // a shift per set
    o.cada_apoyo = 3;
    Bloque b(o);
    ListaGrupos& ag = b.e.aproximados.grupos;
    b.celda(&ag.datos, 1);
    ag.n = ag.capacidad = 1;
    // The approximate set is tied to the GPS set through the name of the photograph that opens it.
    ag.datos[0].nombre.nombre = b.e.fotogramas.fotos[0].nombre.nombre;
    ag.datos[0].t0 = kNoDado;
    // The shift is the parameter that tipo_gps = 1 asks for, so it alone decides between complete
    // and incomplete here; the drift stays not given in both runs.
    for (double& x : ag.datos[0].desplazamiento) x = completo ? 0.25 : kNoDado;
    for (double& x : ag.datos[0].deriva) x = kNoDado;
    ag.datos[0].montaje[0] = kNoDado;
    b.e.aproximados.codigos_ejes = b.bloque<uint32_t>(1);
    b.e.aproximados.codigos_ejes[0] = 0x01000001u;
    b.e.aproximados.tabla_grupos = b.bloque<EntradaGrupoNAV>(1);
    b.e.aproximados.tabla_grupos[0] = {-1, -1, 0, 0};
    ASSERT_EQ(b.fases(), Fin::kSigue);
    const DatosNavegacion& v = b.e.modelo.navegacion;
    EXPECT_EQ(v.conjuntoAproximado[0], completo ? 0 : kConjuntoIncompleto);
    EXPECT_EQ(v.conjuntosCompletos, completo ? 1u : 0u);
    EXPECT_EQ(v.grupos[0].desplazamiento[0], completo ? 0.25 : kNoDado);
    // The axis code is taken over even when the set is incomplete.
    EXPECT_EQ(v.codigoEjes[0], 0x01000001u);
  }
}

TEST(EnsamblaModelo, OneIncompleteApproximateSetMarksItAndEveryLaterOne) {
  Opciones o;
  o.gps = true;
  o.tipo_gps = 1;
  o.cada_apoyo = 3;
  Bloque b(o);
  tres_conjuntos(b, {-1, -1, -1}, false);
  ListaGrupos& ag = b.e.aproximados.grupos;
  b.celda(&ag.datos, 3);
  ag.n = ag.capacidad = 3;
  b.e.aproximados.codigos_ejes = b.bloque<uint32_t>(3);
  b.e.aproximados.tabla_grupos = b.bloque<EntradaGrupoNAV>(3);
  // The first photographs of the three sets, matching the cuts 0, 2, 5 that tres_conjuntos makes
  // of 8 observations.
  const uint32_t primera[3] = {0, 2, 5};
  for (uint32_t s = 0; s < 3; ++s) {
    ag.datos[s].nombre.nombre = b.e.fotogramas.fotos[primera[s]].nombre.nombre;
    ag.datos[s].t0 = kNoDado;
    // Only the middle set lacks its shift. The third is fully given and must still come out
    // incomplete.
    for (double& x : ag.datos[s].desplazamiento) x = s == 1 ? kNoDado : 0.1;
    ag.datos[s].montaje[0] = kNoDado;
    b.e.aproximados.codigos_ejes[s] = 0x01000001u;
    b.e.aproximados.tabla_grupos[s] = {-1, -1, 0, 0};
  }
  ASSERT_EQ(b.fases(), Fin::kSigue);
  const DatosNavegacion& v = b.e.modelo.navegacion;
  EXPECT_EQ(v.conjuntoAproximado[0], 0);
  EXPECT_EQ(v.conjuntoAproximado[1], kConjuntoIncompleto);
  EXPECT_EQ(v.conjuntoAproximado[2], kConjuntoIncompleto);
  // Set 0 keeps its match, yet the result is 0 and not 1: conjuntosCompletos speaks for all the
  // sets together.
  EXPECT_EQ(v.conjuntosCompletos, 0u);
}

TEST(EnsamblaModelo, ExitGraphicOfAnEarlyEndTakesTheCurrentStateIntoTheUserSystem) {
  Opciones o;
  o.cada_apoyo = 3;
  Bloque b(o);
  ASSERT_EQ(b.fases(), Fin::kSigue);
  DatosModelo& m = b.e.modelo.bloque;
  m.centros[0].X += 7;  // the state reached moved on after the elements were built
  // The error state stands for a run that ended early, after the phases had built their data.
  b.e.estado = kAjusteSinMemoria;
  prepara_grafico_de_salida(b.e);
  const DatosGrafico& g = b.e.modelo.grafico;
  EXPECT_DOUBLE_EQ(g.fotos[0].X, m.centros[0].X);
  EXPECT_NE(g.huellas[0], m.centros[0].X);  // footprints computed from the state reached
}

TEST(EnsamblaModelo, EveryAllocationOfPhasesTwoToFiveMayFail) {
  Opciones o;
  o.gps = true;
  o.cada_apoyo = 4;
  uint32_t k = 1;
  for (; k < 2000; ++k) {
    // A new block each turn, because a failed run leaves its data half built. It is made before
    // the failure is armed, so the helper's own allocations are not counted.
    Bloque b(o);
    bvcrt_falla_asignacion(k, 1);
    Fin r = b.fases();
    // Disarmed before the checks and the block's destructor run.
    bvcrt_falla_asignacion(0, 0);
    // The first k that lets the phases finish lies beyond their last allocation, so every earlier
    // one has been tried.
    if (r == Fin::kSigue) break;
    ASSERT_EQ(r, Fin::kMemoria) << "allocation " << k;
  }
  // The lower bound guards against a test that fails hardly anything; the upper one shows that the
  // loop ended by success and not at its limit.
  EXPECT_GT(k, 20u);
  EXPECT_LT(k, 2000u);
}

}  // namespace
