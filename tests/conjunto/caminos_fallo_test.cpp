// The joint adjustment's exits and recoveries on whole runs: an incomplete
// factorisation that breaks down (and allocation failures around it), the
// restore of the safety copy after a singular system, Esc at every pump point
// of the solver stages, and a singular resection or intersection in the split
// adjustment.
//
// Two seams of the host's own: the pump dispatches the messages queued for
// the thread, so a queue of k harmless messages ahead of Esc lets the pump
// answer -1 at exactly its (k/4 + 1)-th call (it takes at most four messages
// a call); and a message to a window runs its procedure inside the pump,
// where a test reaches the run's state between the evaluation of the rows
// and the normal equations of an iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "ajuste_prueba.h"
#include "bv_ventanas.h"
#include "ecuaciones/ecuaciones_observacion.h"
#include "ejecucion.h"
#include "estado_ajuste.h"
#include "normales/normales.h"
#include "redundancia/redundancia.h"
#include "solver/niveles_relleno.h"

using namespace prueba;
using namespace blockadj;

namespace {

struct Observador {
  explicit Observador(ObservadorFase f) { pon_observador_fase(f); }
  ~Observador() { pon_observador_fase(nullptr); }
};

void vacia_cola() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A simulated block (tools/genera_bloque.py) in c, without GPS/INS: strips x
// photographs per strip.
void bloque_simulado(Ajuste& a, const Carpeta& c, int pasadas, int fotos) {
  std::string dir = c.ruta("");
  std::string orden = "python3 '" + std::string(BELVANE_SOURCE_DIR) + "/tools/genera_bloque.py' --pasadas " +
                      std::to_string(pasadas) + " --fotos " + std::to_string(fotos) + " --sin-gps '" + dir +
                      "' > /dev/null";
  ASSERT_EQ(std::system(orden.c_str()), 0);
  a.fotogramas = u16(dir + "/bloque.fot");
  a.aproximados = u16(dir + "/bloque.apr");
  a.apoyo = u16(dir + "/bloque.apy");
  a.camara = u16(dir + "/bloque.int");
  a.con_apoyo = a.con_camara = true;
  a.sigmas = SigmasApriori{0.3f, 0.01f, 0.02f, 0.05f, 0.05f, 0.003f, 0.005f};  // as its job file (pixels, gon)
}

void topes(Ajuste& a, uint8_t t) { a.niveles.niveles[0] = a.niveles.niveles[3] = a.niveles.niveles[6] = t; }

// What a run leaves at the end of the final precisions.
struct Final {
  uint32_t variante_simple = 0, total = 0;
  bool banda_completa = false;  // the fill levels cover the whole band: plain from the start
  float sigma0 = 0;
  std::vector<RegistroCentro> centros;
  std::vector<RegistroPunto> puntos;
  std::vector<double> S_pp;
};
Final g_final;

void guarda_final(EstadoAjuste& e, int fase) {
  if (fase != 9) return;
  const DatosAjuste& a = e.ajuste;
  g_final.variante_simple = a.conj.variante_simple;
  g_final.banda_completa = banda_completa(a.conj.s.niveles, a.n, e.modelo.bloque.inicio_niveles) != 0;
  g_final.total = a.conj.it.total;
  g_final.sigma0 = a.sigma0;
  g_final.centros.assign(e.modelo.bloque.centros, e.modelo.bloque.centros + a.n);
  g_final.puntos.assign(e.modelo.bloque.puntos, e.modelo.bloque.puntos + a.np);
  g_final.S_pp.assign(a.conj.S_pp, a.conj.S_pp + 9 * size_t{a.np});

}

Final corre(Ajuste& a) {
  g_final = Final{};
  Observador o(guarda_final);
  EXPECT_EQ(a.ejecuta(), kAjusteBien) << a.texto();
  return g_final;
}

}  // namespace

// With small caps the incomplete factorisation of this block meets a pivot
// block that is not positive in the first iteration, although the block is
// well posed: the run goes on with the exact factorisation and ends where the
// run without caps ends.
TEST(CaminosFallo, ABrokenDownIncompleteFactorisationGivesWayToTheExactOne) {
  Carpeta c("rotura");
  Ajuste a;
  bloque_simulado(a, c, 5, 30);
  if (HasFatalFailure()) return;
  topes(a, 0);  // no limit: the plain variant from the start
  const Final exacta = corre(a);
  ASSERT_EQ(exacta.variante_simple, 1u);
  topes(a, 6);
  const Final rota = corre(a);
  EXPECT_FALSE(rota.banda_completa);    // prepared as level-limited
  EXPECT_EQ(rota.variante_simple, 1u);  // and it gave way
  // The host's record reads back as given (6 is no default and no "no limit").
  EXPECT_EQ(a.niveles.niveles[0], 6);
  EXPECT_EQ(a.niveles.niveles[3], 6);
  ASSERT_EQ(rota.centros.size(), exacta.centros.size());
  ASSERT_FALSE(rota.centros.empty());
  EXPECT_EQ(rota.total, exacta.total);
  EXPECT_NEAR(rota.sigma0, exacta.sigma0, 1e-6 * exacta.sigma0);
  double mayor = 0;
  for (size_t i = 0; i < rota.centros.size(); ++i)
    mayor = std::max({mayor, std::fabs(rota.centros[i].X - exacta.centros[i].X),
                      std::fabs(rota.centros[i].Y - exacta.centros[i].Y),
                      std::fabs(rota.centros[i].Z - exacta.centros[i].Z)});
  EXPECT_LT(mayor, 1e-6);  // metres, on a block of about 1,000 m
  for (size_t q = 0; q < rota.S_pp.size(); ++q)
    ASSERT_NEAR(rota.S_pp[q], exacta.S_pp[q], 1e-9 * (1 + std::fabs(exacta.S_pp[q]))) << q;
}

namespace {
uint64_t g_hechas_fase7 = 0;
void cuenta_fase7(EstadoAjuste&, int fase) {
  if (fase == 7) g_hechas_fase7 = bvcrt_cuenta_asignaciones();
}
}  // namespace

// The same run with each of the first allocations of the joint adjustment
// failed in turn (the structure, the first factorisation's work arrays, and
// those of the change of variant): out of memory with message 28, or the
// normal end; ASan checks that nothing leaks.
TEST(CaminosFallo, AllocationFailuresAroundTheChangeOfVariant) {
  Carpeta c("rotura_memoria");
  Ajuste a;
  bloque_simulado(a, c, 5, 30);
  if (HasFatalFailure()) return;
  topes(a, 6);
  bvcrt_falla_asignacion(~uint64_t{0} >> 1, 0);  // count without failing
  {
    Observador o(cuenta_fase7);
    ASSERT_EQ(a.ejecuta(), kAjusteBien) << a.texto();
  }
  bvcrt_falla_asignacion(0, 0);
  ASSERT_GT(g_hechas_fase7, 0u);
  uint32_t memoria = 0;
  for (uint64_t k = g_hechas_fase7 + 1; k <= g_hechas_fase7 + 40; ++k) {
    SCOPED_TRACE(k);
    topes(a, 6);
    bvcrt_falla_asignacion(k, 0);
    int32_t r = a.ejecuta();
    bvcrt_falla_asignacion(0, 0);
    ASSERT_TRUE(r == kAjusteBien || r == kAjusteSinMemoria) << r << " " << a.texto();
    if (r == kAjusteSinMemoria) {
      ++memoria;
      ASSERT_EQ(a.texto(), "Not enough memory for the adjustment");
    }
  }
  EXPECT_GT(memoria, 20u);
}

namespace {

// ---- Restore after a singular system ----

constexpr UINT kEnvenena = WM_USER + 7;
struct Veneno {
  HWND ventana = nullptr;
  bool hecho = false;
  uint32_t iteracion = 0;
};
Veneno g_veneno;

// Inside the odd/even test's pump of every iteration of the last robust phase
// (the safety copy exists): the image rows of photograph 0 become NaN, so the
// normal equations formed right after it are singular (an undo evaluates the rows
// again: the message stays queued for the next pump until the run ends).
LRESULT envenena(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != kEnvenena) return DefWindowProcA(h, m, w, l);
  EstadoAjuste& e = estado_modulo();
  DatosAjuste& a = e.ajuste;
  PostMessageA(h, kEnvenena, 0, 0);
  if (!a.conj.copia.existe) return 0;
  uint32_t fin = e.modelo.datum.Acumulado_CentrosProy[0];
  for (size_t q = 0; q < 12 * size_t{fin}; ++q) a.der_eo[q] = NAN;
  g_veneno.hecho = true;
  g_veneno.iteracion = a.conj.it.total;
  return 0;
}

struct Restaurado {
  bool visto = false, copia_restaurada = true;
  uint32_t total = 0;
  double diferencia_fotos = -1, diferencia_puntos = -1, escala = 0;
};
Restaurado g_rest;

// At the end of the final precisions: the values are those of the copy, and
// the cofactors are those of a factorisation and selected inverse made
// afresh at these values with these weights.
void mira_restaurado(EstadoAjuste& e, int fase) {
  if (fase != 9) return;
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  g_rest.visto = true;
  g_rest.total = j.it.total;
  for (uint32_t i = 0; i < a.n; ++i)
    if (e.modelo.bloque.centros[i].X != j.copia.centros[i].X || e.modelo.bloque.centros[i].Z != j.copia.centros[i].Z)
      g_rest.copia_restaurada = false;
  const std::vector<double> fotos(j.inversa_diagonal, j.inversa_diagonal + 36 * size_t{a.n});
  const std::vector<double> puntos(j.S_pp, j.S_pp + 9 * size_t{a.np});
  evalua_ecuaciones_observacion(e, j.it.autocal_activa != 0);
  ASSERT_EQ(ensambla_y_resuelve(e, true, false), kSolverBien);
  ASSERT_EQ(inversa_seleccionada(e), kSolverBien);
  ASSERT_TRUE(bloques_cofactor_puntos(e));
  double df = 0, dp = 0, escala = 0;
  for (size_t q = 0; q < fotos.size(); ++q) {
    df = std::max(df, std::fabs(fotos[q] - j.inversa_diagonal[q]));
    escala = std::max(escala, std::fabs(j.inversa_diagonal[q]));
  }
  for (size_t q = 0; q < puntos.size(); ++q) dp = std::max(dp, std::fabs(puntos[q] - j.S_pp[q]));
  g_rest.diferencia_fotos = df, g_rest.diferencia_puntos = dp, g_rest.escala = escala;
}

}  // namespace

TEST(CaminosFallo, PrecisionsAfterARestoreRestOnTheRestoredValues) {
  // The sample block, estimator type 1 (its last phase starts with a new
  // factorisation and cannot end at its first test), the singular system
  // made in the last phase.
  Ajuste a;
  const std::string d = copia_ejemplo();
  a.fotogramas = u16(d + "bloque.fot");
  a.aproximados = u16(d + "bloque.apr");
  a.apoyo = u16(d + "bloque.apy");
  a.gps = u16(d + "bloque.gps");
  a.camara = u16(d + "bloque.int");
  a.con_apoyo = a.con_gps = a.con_camara = true;
  a.sigmas = SigmasApriori{0.3f, 0.01f, 0.02f, 0.05f, 0.05f, 0.003f, 0.005f};
  a.estimador.tipo = 1;
  for (auto& g : a.estimador.grupos) g[0] = 1, g[1] = 4;
  g_veneno = Veneno{};
  g_rest = Restaurado{};
  HWND h = bv_crea_ventana(envenena, nullptr);
  ASSERT_NE(h, nullptr);
  vacia_cola();
  PostMessageA(h, kEnvenena, 0, 0);
  int32_t r;
  {
    Observador o(mira_restaurado);
    r = a.ejecuta();
  }
  vacia_cola();
  bv_destruye_ventana(h);
  ASSERT_TRUE(g_veneno.hecho) << "the last phase was never reached";
  EXPECT_EQ(r, kAjusteBien) << a.texto();
  ASSERT_TRUE(g_rest.visto);
  EXPECT_TRUE(g_rest.copia_restaurada);
  EXPECT_GT(g_rest.escala, 0.0);
  EXPECT_LE(g_rest.diferencia_fotos, 1e-9 * g_rest.escala);
  EXPECT_GE(g_rest.diferencia_puntos, 0.0);
  EXPECT_LE(g_rest.diferencia_puntos, 1e-9 * g_rest.escala);
}

namespace {

// ---- Esc at every pump point ----

LRESULT ventana_muda(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Pump calls of a whole run, and of its split adjustment: 4 messages a call
// from a queue that never runs dry, counted at the end of the split
// adjustment (and put back) and at the end of the run.
constexpr uint32_t kMuchos = 40000;
uint32_t g_bombeos_alterno = 0;
void cuenta_alterno(EstadoAjuste&, int fase) {
  if (fase != 7) return;
  uint32_t quedan = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ++quedan;
  g_bombeos_alterno = (kMuchos - quedan) / 4;
  for (uint32_t k = 0; k < quedan; ++k) PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
}

uint32_t cuenta_bombeos(Ajuste& a) {
  const SigmasApriori sigmas = a.sigmas;  // a run writes them back (angles in radians)
  vacia_cola();
  for (uint32_t k = 0; k < kMuchos; ++k) PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
  {
    Observador o(cuenta_alterno);
    EXPECT_EQ(a.ejecuta(), kAjusteBien) << a.texto();
  }
  uint32_t quedan = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ++quedan;
  EXPECT_GT(quedan, 0u);
  EXPECT_EQ((kMuchos - quedan) % 4, 0u);
  a.sigmas = sigmas;
  return (kMuchos - quedan) / 4;
}

}  // namespace

TEST(CaminosFallo, EscAtEveryPumpPointEndsWithItsStage) {
  // A progress window, so that the solver pumps at all. Least squares on a
  // block whose band is long enough for the factorisation to pump; the
  // studentised chain on the sample block (its selected inverses pump at
  // any size). The first pump point (split adjustment) and then every pump
  // point of the joint adjustment.
  Carpeta c("esc");
  Ajuste largo;
  bloque_simulado(largo, c, 10, 40);
  if (HasFatalFailure()) return;
  topes(largo, 0);
  Ajuste muestra;
  const std::string d = copia_ejemplo();
  muestra.fotogramas = u16(d + "bloque.fot");
  muestra.aproximados = u16(d + "bloque.apr");
  muestra.apoyo = u16(d + "bloque.apy");
  muestra.gps = u16(d + "bloque.gps");
  muestra.camara = u16(d + "bloque.int");
  muestra.con_apoyo = muestra.con_gps = muestra.con_camara = true;
  muestra.sigmas = SigmasApriori{0.3f, 0.01f, 0.02f, 0.05f, 0.05f, 0.003f, 0.005f};
  HWND h = bv_crea_ventana(ventana_muda, nullptr);
  ASSERT_NE(h, nullptr);
  struct {
    Ajuste* a;
    uint8_t estimador;
    std::set<std::string> etapas;
  } tabla[] = {{&largo, 0, {"aj_alterno", "invierte_1", "invierte_final"}},
               {&muestra, 1, {"aj_alterno", "invierte_2", "aj_bloque"}}};
  for (const auto& t : tabla) {
    SCOPED_TRACE(int(t.estimador));
    Ajuste& a = *t.a;
    a.ventana = h;
    a.estimador = OpcionesEstimador{};
    a.estimador.tipo = t.estimador;
    for (auto& g : a.estimador.grupos) g[0] = 1, g[1] = 4;
    const SigmasApriori sigmas = a.sigmas;
    const uint32_t P = cuenta_bombeos(a), S = g_bombeos_alterno;
    ASSERT_GT(S, 0u);
    ASSERT_GT(P, S);
    std::set<std::string> vistas;
    for (uint32_t p = 0; p < P; p = p == 0 ? S : p + 1) {
      SCOPED_TRACE(p);
      vacia_cola();
      for (uint32_t k = 0; k < 4 * p; ++k) PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
      PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
      a.sigmas = sigmas;
      ASSERT_EQ(a.ejecuta(), kAjusteAbortado) << a.texto();
      ASSERT_EQ(a.mensaje[0], 0);
      ASSERT_EQ(a.mensaje[1], 0);
      std::string etapa = u8(std::u16string(a.mensaje + 2));
      ASSERT_TRUE(t.etapas.count(etapa)) << etapa;
      if (p == 0) {
        EXPECT_EQ(etapa, "aj_alterno");
      } else {
        EXPECT_NE(etapa, "aj_alterno");
      }
      vistas.insert(etapa);
      EXPECT_EQ(a.resultados.lista, kListaNinguna);
      if (vistas == t.etapas && p > S + 8) break;  // every stage seen, and a run of pump points
    }
    EXPECT_EQ(vistas, t.etapas);
    vacia_cola();
  }
  bv_destruye_ventana(h);
}

// Adjustment errors of the split adjustment: a photograph that sees three
// points on one line (its resection turns about that line), and a tie point
// whose intersection is singular (both photographs at one centre, so its two
// rays coincide): status 11, message 21 alone (least squares), the reduced
// report.
TEST(CaminosFallo, SingularResectionOrIntersectionInTheSplitAdjustment) {
  struct {
    const char* nombre;
    const char* fot;
    const char* apr;
    int32_t resultado;
  } tabla[] = {
      {"reseccion",
       "-c 100\n-f F1\nP1 -10 -10\nP2 10 -10\nP3 10 10\nP4 -10 10\nP5 0 -10\n"
       "-f F2\nP1 -12 -10\nP2 8 -10\nP3 8 10\nP4 -12 10\n-f F3\nP1 -14 -10\nP2 6 -10\nP5 -4 -10\n",
       "-uni gon\n-ccpp\nF1 0 0 1000 0 0 0\nF2 20 0 1000 0 0 0\nF3 40 0 1000 0 0 0\n"
       "-pp\nP1 -100 -100 0\nP2 100 -100 0\nP3 100 100 0\nP4 -100 100 0\nP5 0 -100 0\n",
       kAjusteFallido},
      // The same with a fourth point off the line: a regular resection.
      {"reseccion_regular",
       "-c 100\n-f F1\nP1 -10 -10\nP2 10 -10\nP3 10 10\nP4 -10 10\nP5 0 -10\n"
       "-f F2\nP1 -12 -10\nP2 8 -10\nP3 8 10\nP4 -12 10\n-f F3\nP1 -14 -10\nP2 6 -10\nP5 -4 -10\nP3 6 10\n",
       "-uni gon\n-ccpp\nF1 0 0 1000 0 0 0\nF2 20 0 1000 0 0 0\nF3 40 0 1000 0 0 0\n"
       "-pp\nP1 -100 -100 0\nP2 100 -100 0\nP3 100 100 0\nP4 -100 100 0\nP5 0 -100 0\n",
       kAjusteBien},
      {"interseccion",
       "-c 100\n-f F1\nP1 -10 -10\nP2 10 -10\nP3 10 10\nP4 -10 10\n-f F2\nP1 -10 -10\nP2 10 -10\nP3 10 10\nP4 -10 10\n",
       "-uni gon\n-ccpp\nF1 0 0 1000 0 0 0\nF2 0 0 1000 0 0 0\n"
       "-pp\nP1 -100 -100 0\nP2 100 -100 0\nP3 100 100 0\nP4 -100 100 0\n",
       kAjusteFallido},
  };
  for (const auto& t : tabla) {
    SCOPED_TRACE(t.nombre);
    BloqueMinimo b(t.nombre);
    b.a.fotogramas = u16(b.c.escribe("b.fot", t.fot));
    b.a.aproximados = u16(b.c.escribe("b.apr", t.apr));
    b.a.con_gps = false;
    ASSERT_EQ(b.a.ejecuta(), t.resultado) << b.a.texto();
    if (t.resultado == kAjusteBien) continue;
    EXPECT_EQ(b.a.texto(), "Error in the block adjustment");
    EXPECT_TRUE(std::filesystem::exists(b.c.ruta("b.inf")));
  }
}
