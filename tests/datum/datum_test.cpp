// The datum and unknowns: pruning against a brute-force fixed point on random
// incidence graphs, the observation indexes, the datum decisions as a table
// (fixed, partially free, free, status 9 and 12 with their texts), and the
// count of navigation observations (only an observed GPS position knows X, Y, Z).
#include "datum/datum.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "bloque_sintetico.h"

namespace {

using namespace prueba;

// Brute force: repeat the two rules on a set of (centre, point) incidences
// until nothing changes.
std::set<std::pair<uint32_t, uint32_t>> poda_lenta(std::set<std::pair<uint32_t, uint32_t>> s,
                                                   const std::vector<uint8_t>& enlazado, uint32_t nc, uint32_t np) {
  // Ends because every further round needs at least one erasure from a finite set. One loss can
  // set off others: a photograph with three points that loses one falls to two, so it loses those
  // as well, and their other photographs may follow in the next round.
  for (bool cambio = true; cambio;) {
    cambio = false;
    std::vector<uint32_t> cp(np, 0), cc(nc, 0);
    for (auto [c, p] : s) ++cp[p];
    // The counts stay frozen during the sweep, and erase returns the next iterator, so the loop
    // header must not advance it. A linked point keeps even a single ray.
    for (auto it = s.begin(); it != s.end();)
      if (cp[it->second] == 1 && !enlazado[it->second]) it = s.erase(it), cambio = true;
      else ++it;
    for (auto [c, p] : s) ++cc[c];
    for (auto it = s.begin(); it != s.end();)
      if (cc[it->first] > 0 && cc[it->first] < 3) it = s.erase(it), cambio = true;
      else ++it;
  }
  return s;
}

// The two prunings may work in different orders and still be compared, because removing an
// incidence only lowers counts and so never makes another removable incidence worth keeping. The
// stable set is therefore unique.
TEST(Datum, PruningReachesTheSameFixedPointAsRepeatingTheRules) {
  // The fixed seed gives the same graphs on every run, so the case number in a failure message is
  // enough to find it again.
  std::mt19937 g(11);
  for (int caso = 0; caso < 200; ++caso) {
    uint32_t nc = 1 + g() % 8, np = 1 + g() % 12;
    std::set<std::pair<uint32_t, uint32_t>> s;
    std::vector<uint8_t> enlazado(np);
    for (auto& x : enlazado) x = g() % 5 == 0;
    for (uint32_t c = 0; c < nc; ++c)
      for (uint32_t p = 0; p < np; ++p)
        if (g() % 3 == 0) s.insert({c, p});
    std::vector<ObservacionTabla> obs;
    std::vector<uint32_t> acum(nc), cuenta(np, 0);
    // Observations must be grouped by ascending centre, with acum[c] holding the exclusive end of
    // centre c. Centres with 2, 0 and 3 incidences give 2, 2, 5.
    for (uint32_t c = 0; c < nc; ++c) {
      for (auto [cc, p] : s)
        if (cc == c) obs.push_back({p, 0, c, 0}), ++cuenta[p];
      acum[c] = static_cast<uint32_t>(obs.size());
    }
    // The extra byte keeps the buffer non-empty when a random graph has no incidences.
    std::vector<uint8_t> trabajo(obs.size() + 1);
    uint32_t n = poda_observaciones(obs.data(), static_cast<uint32_t>(obs.size()), acum.data(), nc, cuenta.data(),
                                    enlazado.data(), trabajo.data());
    auto esperado = poda_lenta(s, enlazado, nc, np);
    std::set<std::pair<uint32_t, uint32_t>> obtenido;
    // The pruning compacts obs and rewrites acum in place, so the ranges are read back with the
    // new ends; the last one must equal the returned count.
    uint32_t inicio = 0;
    for (uint32_t c = 0; c < nc; ++c) {
      for (uint32_t i = inicio; i < acum[c]; ++i) {
        EXPECT_EQ(obs[i].centro, c);
        obtenido.insert({c, obs[i].punto});
      }
      inicio = acum[c];
    }
    EXPECT_EQ(inicio, n);
    ASSERT_EQ(obtenido, esperado) << "case " << caso;
    // The ray counts passed in must also come back updated, including zero for points that lost
    // all their rays.
    std::vector<uint32_t> cp(np, 0);
    for (auto [c, p] : obtenido) ++cp[p];
    for (uint32_t p = 0; p < np; ++p) EXPECT_EQ(cuenta[p], cp[p]);
  }
}

TEST(Datum, DecisionsAsATable) {
  struct Caso {
    const char* que;
    uint32_t X, Y, Z;
    bool libre;
    Datum d;
  };
  // Neither the total nor a single axis decides alone: 2 + 2 + 3 = 7 is fixed and 2 + 2 + 2 = 6 is
  // not, yet 4 + 4 + 0 = 8 also fails for want of a height.
  for (const Caso& c : {Caso{"full control", 3, 3, 3, false, Datum::kFijo},
                        Caso{"two full and a height", 2, 2, 3, false, Datum::kFijo},
                        Caso{"planimetric only", 4, 4, 0, false, Datum::kNoDeterminable},
                        Caso{"heights only", 0, 0, 7, true, Datum::kParcialmenteLibre},
                        Caso{"six GPS positions", 6, 6, 6, false, Datum::kFijo},
                        Caso{"nothing, free allowed", 0, 0, 0, true, Datum::kLibre},
                        Caso{"nothing, free not allowed", 0, 0, 0, false, Datum::kNoDeterminable},
                        Caso{"total six", 2, 2, 2, false, Datum::kNoDeterminable}}) {
    SCOPED_TRACE(c.que);
    CuentasAjuste k{};
    k.X = c.X, k.Y = c.Y, k.Z = c.Z, k.total = c.X + c.Y + c.Z;
    uint32_t op = c.libre ? kOpcionDatumLibre : 0;
    // With no control tables there is nothing to promote, so the result rests on the counts and
    // the free option alone.
    EXPECT_EQ(decide_datum(k, op, nullptr, 0, nullptr, nullptr), c.d);
    // op is updated by the call. In the two rows that allow a free datum the option must survive,
    // as neither ends fixed.
    EXPECT_EQ((op & kOpcionDatumLibre) != 0, c.d != Datum::kFijo && c.libre);
  }
}

TEST(Datum, PartiallyFreePromotesApproximationsOfLinkedControlPoints) {
  // One full control point, then two linked points without control bits.
  RegistroPunto apoyo[3] = {};
  apoyo[0].tipo = 7;
  RegistroPunto modelo[3] = {};
  // Every coordinate is different, so a value taken from the wrong point or axis would show: the
  // second point must supply exactly 11 and 21.
  for (int i = 0; i < 3; ++i) modelo[i].X = 10.0 + i, modelo[i].Y = 20.0 + i, modelo[i].Z = 30.0 + i;
  EnlaceApoyo enlace[3] = {{0, 7}, {1, 0}, {2, 0}};
  CuentasAjuste k{};
  k.X = k.Y = k.Z = 1;
  k.total = 3;
  uint32_t op = kOpcionDatumLibre | kOpcionApoyoPesado;
  EXPECT_EQ(decide_datum(k, op, apoyo, 3, enlace, modelo), Datum::kParcialmenteLibre);
  EXPECT_EQ(apoyo[1].tipo, 3);  // X and Y promoted
  EXPECT_EQ(enlace[1].tipo, 3u);
  EXPECT_DOUBLE_EQ(apoyo[1].X, 11.0);
  EXPECT_DOUBLE_EQ(apoyo[1].Y, 21.0);
  EXPECT_EQ(apoyo[2].tipo, 0);  // Z only when it is 0
  // X and Y go from 1 to 2 with the second point, which leaves the third untouched; Z stays at 1,
  // so the total is 3 + 2 = 5.
  EXPECT_EQ(k.X, 2u);
  EXPECT_EQ(k.Y, 2u);
  EXPECT_EQ(k.total, 5u);
  EXPECT_EQ(op & kOpcionApoyoPesado, 0u);  // total 7 or less: control becomes fixed
  EXPECT_NE(op & kOpcionDatumLibre, 0u);
}

TEST(Datum, TablesAndIndexesOfASyntheticBlock) {
  Opciones o;
  o.cada_apoyo = 3;
  Bloque b(o);
  ASSERT_EQ(b.fases(4), Fin::kSigue);
  const DatosDatum& d = b.e.modelo.datum;
  const DatosModelo& m = b.e.modelo.bloque;
  EXPECT_EQ(b.e.grafico_posible, 1u);
  EXPECT_EQ(d.cuentas.fotos, 8u);
  EXPECT_EQ(d.Ppios_PuntoM_en_CP[0], 0u);
  std::vector<uint32_t> vistas(d.n_observaciones, 0);
  // Each point owns a run of incidences closed by a kNinguno entry, and the start table has one
  // entry beyond the last point. A point with three rays therefore takes four slots, and the inner
  // loop stops before the closing one.
  for (uint32_t p = 0; p < m.n_puntos; ++p) {
    uint32_t i = d.Ppios_PuntoM_en_CP[p], fin = d.Ppios_PuntoM_en_CP[p + 1];
    EXPECT_EQ(d.PuntoM_en_CentroProy[fin - 1].observacion, kNinguno);
    for (; i + 1 < fin; ++i) {
      const IncidenciaPunto& q = d.PuntoM_en_CentroProy[i];
      EXPECT_EQ(d.observaciones[q.observacion].punto, p);
      EXPECT_EQ(d.observaciones[q.observacion].centro, q.centro);
      ++vistas[q.observacion];
    }
    // A point seen once without control is no longer calculable.
    uint32_t n = fin - d.Ppios_PuntoM_en_CP[p] - 1;
    // Points linked to control are exempt, since pruning lets them stay with one ray.
    if (n == 1 && d.PuntosM_a_puntosA[p] == kNinguno) {
      EXPECT_EQ(m.puntos[p].tipo, 0);
    }
  }
  // Together with the checks above, this makes the point index a rearrangement of the observation
  // table, with nothing lost or repeated.
  for (uint32_t v : vistas) EXPECT_EQ(v, 1u);
  // Each observation names its measurement.
  for (uint32_t i = 0; i < d.n_observaciones; ++i) {
    const ObservacionTabla& t = d.observaciones[i];
    const Fotograma& f = *m.centros[t.centro].nombre.foto;
    // Follows the observation to its photograph, the measurement there and that photo point's
    // model point, which must be the one the observation stores directly.
    EXPECT_EQ(m.puntosf_a_PuntosM[f.observaciones[t.medida].punto], t.punto);
  }
}

TEST(Datum, RunOutcomesWithTheirTexts) {
  struct Caso {
    const char* que;
    bool gps, ins_solo, libre;
    uint32_t apoyo;  // 0: none; 1: one planimetric and five height points
    Fin fin;
    int32_t estado;
    int mensaje;
  };
  for (const Caso& c : {Caso{"GPS positions only", true, false, false, 0, Fin::kSigue, 0, -1},
                        Caso{"INS attitudes know no position", false, true, false, 1, Fin::kError, kAjusteDatum, 18},
                        Caso{"nothing, free allowed", false, false, true, 0, Fin::kSigue, 0, -1}}) {
    SCOPED_TRACE(c.que);
    Opciones o;
    o.gps = c.gps;
    o.con_ins_solo = c.ins_solo;
    if (c.libre) o.opciones |= kOpcionDatumLibre;
    o.cada_apoyo = c.apoyo ? 2 : 0;
    Bloque b(o);
    if (c.apoyo) {
      // Overwrites the generated control, which must hold at least six points. Type 3 gives X and
      // Y and type 4 gives Z, so there are at most one X, one Y and five Z: enough heights, but
      // too little planimetry unless the INS attitudes were wrongly counted as positions.
      b.e.apoyo.puntos.n = 6;
      b.e.apoyo.puntos.datos[0].tipo = 3;
      for (int i = 1; i < 6; ++i) b.e.apoyo.puntos.datos[i].tipo = 4;
    }
    EXPECT_EQ(b.fases(4), c.fin);
    // A message of -1 marks the rows that continue, where status and text are not compared.
    if (c.mensaje >= 0) {
      EXPECT_EQ(b.e.estado, c.estado);
      EXPECT_EQ(b.texto(), std::u16string(mensaje(1, c.mensaje)));
    }
    if (c.libre) {
      EXPECT_NE(b.e.opciones & kOpcionDatumLibre, 0u);
    }
  }
}

TEST(Datum, TooFewPointsAfterPruningIsStatusNine) {
  Opciones o;
  o.pasadas = 1;
  o.fotos_por_pasada = 2;
  o.base = 1900;  // the two photographs do not overlap: every tie point is seen once
  // GPS positions and the free option keep the datum from being the obstacle, so the failure comes
  // from the pruning, which leaves no tie point seen twice.
  o.gps = true;
  o.opciones |= kOpcionDatumLibre;
  Bloque b(o);
  EXPECT_EQ(b.fases(4), Fin::kError);
  EXPECT_EQ(b.e.estado, kAjustePocosPuntos);
  EXPECT_EQ(b.texto(), std::u16string(mensaje(1, 17)));
}

}  // namespace

namespace {

// The English texts of the outcomes of phases 3 and 4, as the host shows them.
TEST(Datum, EnglishTextsOfTheOutcomes) {
  struct Caso {
    int n;
    const char16_t* texto;
  };
  // The texts are pinned character for character, spaces included: 15 ends with one and 16 begins
  // with one, so that a name fits between them.
  for (const Caso& c : {
           Caso{14, u"If there is no GPS data of projection centres, Belvane cannot calculate with less than 2 "
                    u"planimetric and 3 altimetric control points, or vice versa"},
           Caso{15, u"The coordinates of the point or projection center "},
           Caso{16, u" are abnormaly large (point out of the Earth)"},
           Caso{17, u"Every photograph must have at least three measured points and there must be at least three "
                    u"points which either are measured in three photographs or are control points."},
           Caso{18, u"Belvane cannot calculate with less than 3 control points or known projection centers (GPS)"},
           Caso{26, u"Some of the computed points falls out of Earth. This may be an internal error of the program"},
       }) {
    SCOPED_TRACE(c.n);
    // Both sides become strings so that the contents are compared and not the pointers.
    EXPECT_EQ(std::u16string(blockadj::mensaje(1, c.n)), std::u16string(c.texto));
  }
}

}  // namespace
