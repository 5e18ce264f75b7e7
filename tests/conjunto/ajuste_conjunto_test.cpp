// The joint adjustment on whole runs: one step of the reduced normal equations
// against the dense least-squares step from the same rows (Eigen), the
// redundancy numbers against their trace identity, the sample block against
// its true values, the run modes, every allocation of phases 6 to 9 failed in
// turn, and Esc at the pump points.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "BV2D3D.h"
#include "ajuste_prueba.h"
#include "bv_ventanas.h"
#include "conjunto/estructura_conjunto.h"
#include "ecuaciones/ecuaciones_observacion.h"
#include "ejecucion.h"
#include "estado_ajuste.h"
#include "gpsins/modelo_gpsins.h"
#include "gra_formato.h"
#include "normales/normales.h"
#include "preparacion/preparacion.h"
#include "redundancia/redundancia.h"

using namespace prueba;
using namespace blockadj;

namespace {

std::string carpeta_ejemplo() { return copia_ejemplo(); }

// The element kinds of a graphic file and their counts (empty: not readable).
std::map<uint32_t, uint32_t> elementos_grafico(const std::string& ruta) {
  std::map<uint32_t, uint32_t> tipos;
  strGra_Graficoenmemoria* g = nullptr;
  if (gra_lee(u16(ruta).c_str(), &g) != 0) return tipos;
  for (uint64_t k = 0; k < g->n_elementos; ++k) ++tipos[g->elementos[k].tipo];
  gra_libera(g);
  return tipos;
}

// The block graphic of an early end: the footprints and points of the state
// reached, no error ellipsoids and no residuals (those need a whole run).
void grafico_de_limpieza(const std::string& ruta, uint32_t fotos) {
  SCOPED_TRACE(ruta);
  const std::map<uint32_t, uint32_t> t = elementos_grafico(ruta);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.count(0) ? t.at(0) : 0u, fotos);
  for (const auto& [tipo, n] : t) EXPECT_LT(tipo, 0x3000u) << std::hex << tipo;
}

void bloque_ejemplo(Ajuste& a) {
  std::string d = carpeta_ejemplo();
  a.fotogramas = u16(d + "bloque.fot");
  a.aproximados = u16(d + "bloque.apr");
  a.apoyo = u16(d + "bloque.apy");
  a.gps = u16(d + "bloque.gps");
  a.camara = u16(d + "bloque.int");
  a.con_apoyo = a.con_gps = a.con_camara = true;
  a.sigmas = SigmasApriori{0.3f, 0.01f, 0.02f, 0.05f, 0.05f, 0.003f, 0.005f};  // as its job file (pixels, gon)
}

// ---- One step against the dense normal equations ----

struct Paso {
  bool hecho = false;
  double diferencia = -1, escala = 0;
  double dif_redundancia[4] = {-1, -1, -1, -1};  // largest |r_ours - r_dense| per group
  int32_t estado = -99;
};
Paso g_paso;

// The dense design matrix of the weighted rows over every unknown (photographs,
// points, navigation triples, self-calibration), as the observation model
// defines it, independent of the point elimination and the block solver.
void paso_denso(EstadoAjuste& e, int fase) {
  if (fase != 7) return;
  DatosAjuste& a = e.ajuste;
  ASSERT_EQ(prepara_estructura_conjunto(e), Fin::kSigue);
  bool autocal = a.k > 0;
  a.conj.it.autocal_activa = autocal;
  evalua_ecuaciones_observacion(e, autocal);
  pondera_filas(e, autocal);
  const int nf = 6 * a.n, npt = 3 * a.np, nn = 3 * a.t, nk = a.k, N = nf + npt + nn + nk;
  Eigen::MatrixXd M = Eigen::MatrixXd::Zero(N, N);
  Eigen::VectorXd r = Eigen::VectorXd::Zero(N);
  auto suma = [&](const Eigen::VectorXd& fila, double w2, double v) {
    std::vector<int> nz;
    for (int i = 0; i < N; ++i)
      if (fila[i] != 0) nz.push_back(i);
    for (int i : nz) {
      for (int j : nz) M(i, j) += w2 * fila[i] * fila[j];
      r[i] += w2 * fila[i] * v;
    }
  };
  for (uint32_t o = 0; o < a.no; ++o) {
    const ObservacionTabla& ob = e.modelo.datum.observaciones[o];
    for (int f = 0; f < 2; ++f) {
      Eigen::VectorXd fila = Eigen::VectorXd::Zero(N);
      for (int c = 0; c < 6; ++c) fila[6 * ob.centro + c] = a.der_eo[12 * o + 6 * f + c];
      for (int c = 0; c < 3; ++c) fila[nf + 3 * ob.punto + c] = a.der_pt[6 * o + 3 * f + c];
      for (int t = 0; t < nk; ++t) fila[nf + npt + nn + t] = a.der_autocal[2 * a.k * o + a.k * f + t];
      suma(fila, 1.0, a.v_foto[2 * o + f]);
    }
  }
  for (uint32_t p = 0; p < a.np; ++p) {
    uint32_t b = bits_apoyo(e, p);
    for (int c = 0; c < 3; ++c)
      if (b & (1u << c)) M(nf + 3 * p + c, nf + 3 * p + c) = 1;  // fixed control: no unknown
  }
  const DatosNavegacion& v = e.modelo.navegacion;
  for (uint32_t k = 0; k < a.ng; ++k) {
    if (!v.gpss[k].con_gps) continue;
    uint32_t i = v.centroGps[k], s = v.gpss[k].conjunto, T = triples_tipo(v.grupos[s].tipo_gps);
    for (int c = 0; c < 3; ++c) {
      Eigen::VectorXd fila = Eigen::VectorXd::Zero(N);
      fila[6 * i + c] = 1;
      if (T >= 1) fila[nf + npt + 3 * a.primero_gps[v.grupoGPS[s]] + c] = 1;
      if (T == 2) fila[nf + npt + 3 * (a.primero_gps[v.grupoGPS[s]] + 1) + c] = v.gpss[k].tiempo;
      suma(fila, a.w2_gps[3 * k + c], a.v_gps[3 * k + c]);
    }
  }
  for (uint32_t q = 0; q < a.ni; ++q) {
    uint32_t k = v.lista_ins[q], i = v.centroGps[k], s = v.gpss[k].conjunto, T = triples_tipo(v.grupos[s].tipo_ins);
    const float* B = a.der_ins + 27 * size_t{q};
    for (int c = 0; c < 3; ++c) {
      Eigen::VectorXd fila = Eigen::VectorXd::Zero(N);
      for (int u = 0; u < 3; ++u) fila[6 * i + 3 + u] = B[3 * u + c];
      for (uint32_t g = 0; g < 3 * T; ++g) fila[nf + npt + 3 * a.primero_ins[v.grupoINS[s]] + g] = B[9 + 3 * g + c];
      suma(fila, 1.0, a.v_ins[3 * q + c]);
    }
  }
  Eigen::VectorXd x = M.ldlt().solve(r);
  Eigen::MatrixXd Q = M.ldlt().solve(Eigen::MatrixXd::Identity(N, N));
  auto forma = [&](const Eigen::VectorXd& d) {  // d^T Q d over the non-zeros of d
    std::vector<int> nz;
    for (int i = 0; i < N; ++i)
      if (d[i] != 0) nz.push_back(i);
    double q = 0;
    for (int i : nz)
      for (int j : nz) q += d[i] * Q(i, j) * d[j];
    return q;
  };
  // Redundancy numbers of the dense reference: r = 1 - w^2 d Q d^T per weighted row.
  std::vector<double> r_foto, r_gps, r_ins;
  for (uint32_t o = 0; o < a.no; ++o) {
    const ObservacionTabla& ob = e.modelo.datum.observaciones[o];
    for (int f = 0; f < 2; ++f) {
      Eigen::VectorXd fila = Eigen::VectorXd::Zero(N);
      for (int c = 0; c < 6; ++c) fila[6 * ob.centro + c] = a.der_eo[12 * o + 6 * f + c];
      for (int c = 0; c < 3; ++c) fila[nf + 3 * ob.punto + c] = a.der_pt[6 * o + 3 * f + c];
      for (int t = 0; t < nk; ++t) fila[nf + npt + nn + t] = a.der_autocal[2 * a.k * o + a.k * f + t];
      r_foto.push_back(1.0 - forma(fila));
    }
  }
  for (uint32_t k = 0; k < a.ng; ++k) {
    if (!v.gpss[k].con_gps) continue;
    uint32_t i = v.centroGps[k], s = v.gpss[k].conjunto, T = triples_tipo(v.grupos[s].tipo_gps);
    for (int c = 0; c < 3; ++c) {
      Eigen::VectorXd fila = Eigen::VectorXd::Zero(N);
      fila[6 * i + c] = 1;
      if (T >= 1) fila[nf + npt + 3 * a.primero_gps[v.grupoGPS[s]] + c] = 1;
      if (T == 2) fila[nf + npt + 3 * (a.primero_gps[v.grupoGPS[s]] + 1) + c] = v.gpss[k].tiempo;
      r_gps.push_back(1.0 - a.w2_gps[3 * k + c] * forma(fila));
    }
  }
  for (uint32_t q = 0; q < a.ni; ++q) {
    uint32_t k = v.lista_ins[q], i = v.centroGps[k], s = v.gpss[k].conjunto, T = triples_tipo(v.grupos[s].tipo_ins);
    const float* B = a.der_ins + 27 * size_t{q};
    for (int c = 0; c < 3; ++c) {
      Eigen::VectorXd fila = Eigen::VectorXd::Zero(N);
      for (int u = 0; u < 3; ++u) fila[6 * i + 3 + u] = B[3 * u + c];
      for (uint32_t g = 0; g < 3 * T; ++g) fila[nf + npt + 3 * a.primero_ins[v.grupoINS[s]] + g] = B[9 + 3 * g + c];
      r_ins.push_back(std::max(0.0, 1.0 - forma(fila)));
    }
  }
  // Our step from freshly evaluated (unweighted) rows.
  evalua_ecuaciones_observacion(e, autocal);
  g_paso.estado = ensambla_y_resuelve(e, true, false);
  double dif = 0, esc = 0;
  auto compara = [&](const double* nuestro, int desde, int n) {
    for (int i = 0; i < n; ++i) {
      dif = std::max(dif, std::fabs(nuestro[i] - x[desde + i]));
      esc = std::max(esc, std::fabs(x[desde + i]));
    }
  };
  compara(a.solucion_fotos, 0, nf);
  if (nn) compara(a.solucion_nav, nf + npt, nn);
  if (nk) compara(a.solucion_autocal, nf + npt + nn, nk);
  g_paso.diferencia = dif;
  // Our redundancy stage on the rows of that step.
  a.conj.it.autocal_activa = autocal;
  ASSERT_EQ(etapa_redundancia(e), kSolverBien);
  auto compara_r = [](const float* terminos, const std::vector<double>& denso, double& d) {
    d = 0;
    for (size_t i = 0; i < denso.size(); ++i) {
      double nuestro = double{terminos[i]} * terminos[i];
      if (denso[i] > 1e-6) d = std::max(d, std::fabs(nuestro - denso[i]));
    }
  };
  compara_r(a.r_foto, r_foto, g_paso.dif_redundancia[0]);
  std::vector<float> rg;
  for (uint32_t k = 0; k < a.ng; ++k)
    if (v.gpss[k].con_gps)
      for (int c = 0; c < 3; ++c) rg.push_back(a.r_gps[3 * k + c]);
  compara_r(rg.data(), r_gps, g_paso.dif_redundancia[2]);
  std::vector<float> ri;
  for (uint32_t q = 0; q < a.ni; ++q)
    for (int c = 0; c < 3; ++c) ri.push_back(a.r_ins[3 * q + c]);
  compara_r(ri.data(), r_ins, g_paso.dif_redundancia[3]);
  g_paso.escala = esc;
  g_paso.hecho = true;
}

struct Observador {
  explicit Observador(ObservadorFase f) { pon_observador_fase(f); }
  ~Observador() { pon_observador_fase(nullptr); }
};

// ---- What a whole run leaves ----

struct Resultado {
  int32_t estado = 0;
  uint32_t estadisticas = 0, con_precisiones = 0, total = 0, variante_simple = 0;
  int64_t redundancia = 0;
  double suma_r = 0;
  float sigma0 = 0, r_min = 2, r_max = -1;
  std::vector<RegistroCentro> centros7, centros9;
  std::vector<RegistroPunto> puntos9;
  std::vector<std::array<double, 3>> sigma_puntos;
  std::vector<std::string> nombres;
};
Resultado g_res;

void mira(EstadoAjuste& e, int fase) {
  DatosAjuste& a = e.ajuste;
  if (fase == 7) g_res.centros7.assign(e.modelo.bloque.centros, e.modelo.bloque.centros + a.n);
  if (fase != 9) return;
  g_res.estadisticas = a.estadisticas;
  g_res.con_precisiones = a.con_precisiones;
  g_res.total = a.conj.it.total;
  g_res.variante_simple = a.conj.variante_simple;
  g_res.redundancia = redundancia(a);
  g_res.suma_r = a.redundancias[0] + a.redundancias[1] + a.redundancias[2] + a.redundancias[3];
  g_res.sigma0 = a.sigma0;
  for (size_t i = 0; i < 2 * size_t{a.no}; ++i) {
    g_res.r_min = std::min(g_res.r_min, a.r_foto[i]);
    g_res.r_max = std::max(g_res.r_max, a.r_foto[i]);
  }
  g_res.centros9.assign(e.modelo.bloque.centros, e.modelo.bloque.centros + a.n);
  g_res.puntos9.assign(e.modelo.bloque.puntos, e.modelo.bloque.puntos + a.np);
  g_res.sigma_puntos.clear();
  g_res.nombres.clear();
  for (uint32_t p = 0; p < a.np; ++p) {
    g_res.nombres.push_back(e.modelo.bloque.puntos[p].nombre.nombre);
    std::array<double, 3> s{0, 0, 0};
    if (a.con_precisiones)
      for (int c = 0; c < 3; ++c) s[c] = a.sigma0 * std::sqrt(a.conj.S_pp[9 * size_t{p} + 4 * c]);
    g_res.sigma_puntos.push_back(s);
  }
}

Resultado ejecuta(Ajuste& a) {
  g_res = Resultado{};
  Observador o(mira);
  g_res.estado = a.ejecuta();
  return g_res;
}

}  // namespace

TEST(AjusteConjunto, OneReducedStepIsTheDenseLeastSquaresStep) {
  for (bool autocal : {false, true}) {
    SCOPED_TRACE(autocal);
    Ajuste a;
    bloque_ejemplo(a);
    if (autocal) {
      a.autocalibracion = 1;
      a.autocal.tipo_radial = 1;
      a.autocal.mascaras[0] = 0x6;  // radial terms 2 and 3
      a.autocal.mascaras[1] = 0x2;  // radial-rotational term 2
    }
    g_paso = Paso{};
    Observador o(paso_denso);
    a.ejecuta();
    ASSERT_TRUE(g_paso.hecho);
    EXPECT_EQ(g_paso.estado, kSolverBien);
    EXPECT_GT(g_paso.escala, 1e-3);  // the split adjustment leaves something to correct
    EXPECT_LT(g_paso.diferencia, 1e-8 * (1 + g_paso.escala)) << g_paso.diferencia << " of " << g_paso.escala;
    // Redundancy numbers of every group against the dense inverse (float terms).
    for (int g : {0, 2, 3}) {
      EXPECT_GE(g_paso.dif_redundancia[g], 0.0) << g;
      EXPECT_LT(g_paso.dif_redundancia[g], 1e-5) << g;
    }
  }
}

TEST(AjusteConjunto, SampleBlockConvergesWithRedundancyNumbersSummingToTheRedundancy) {
  Ajuste a;
  bloque_ejemplo(a);
  Resultado r = ejecuta(a);
  ASSERT_EQ(r.estado, kAjusteBien) << a.texto();
  EXPECT_EQ(r.estadisticas, 1u);
  ASSERT_EQ(r.con_precisiones, 1u);
  EXPECT_LT(r.total, 20u);  // converged before the iteration maximum
  EXPECT_GT(r.redundancia, 0);
  ASSERT_EQ(r.variante_simple, 1u);
  // The plain variant is exact: the redundancy numbers sum to observations - unknowns.
  EXPECT_NEAR(r.suma_r, double(r.redundancia), 1e-3 * double(r.redundancia));
  EXPECT_GE(r.r_min, 1e-5f);
  EXPECT_LE(r.r_max, 1.0f + 1e-6f);
}

TEST(AjusteConjunto, SampleBlockRecoversTheTruthWithinItsPrecisions) {
  Ajuste a;
  bloque_ejemplo(a);
  Resultado r = ejecuta(a);
  ASSERT_EQ(r.estado, kAjusteBien);
  // True points of the sample block (in the job's system, a local frame here).
  std::ifstream f(carpeta_ejemplo() + "verdad.txt");
  std::map<std::string, std::array<double, 3>> verdad;
  std::string linea;
  while (std::getline(f, linea)) {
    std::istringstream l(linea);
    std::string nombre;
    std::array<double, 6> x{};
    if (!(l >> nombre) || nombre[0] == '#') continue;
    int n = 0;
    while (n < 6 && l >> x[n]) ++n;
    if (n == 3) verdad[nombre] = {x[0], x[1], x[2]};
  }
  ASSERT_GT(verdad.size(), 100u);
  // Normalised errors of the tie points: their mean square is about 1 when the
  // precisions are right (tolerance for a few hundred values).
  double suma = 0;
  int n = 0;
  for (size_t p = 0; p < r.puntos9.size(); ++p) {
    auto it = verdad.find(r.nombres[p]);
    if (it == verdad.end() || r.puntos9[p].tipo == 0) continue;
    const double X[3] = {r.puntos9[p].X, r.puntos9[p].Y, r.puntos9[p].Z};
    for (int c = 0; c < 3; ++c) {
      if (!(r.sigma_puntos[p][c] > 1e-9)) continue;  // fixed components
      double z = (X[c] - it->second[c]) / r.sigma_puntos[p][c];
      suma += z * z;
      ++n;
    }
  }
  ASSERT_GT(n, 300);
  double rms = std::sqrt(suma / n);
  EXPECT_GT(rms, 0.5);
  EXPECT_LT(rms, 2.0);
}

TEST(AjusteConjunto, RunModes) {
  struct {
    int32_t modo;
    uint32_t estadisticas, precisiones;
    bool mueve;  // the joint adjustment changes the orientations
  } tabla[] = {{2, 0, 0, false},
               {3, 1, 0, true},  // least squares: one solution with the initial weights, then the objective
               {4, 1, 1, false},
               {0, 1, 1, true}};
  for (const auto& t : tabla) {
    SCOPED_TRACE(t.modo);
    Ajuste a;
    bloque_ejemplo(a);
    a.modo = t.modo;
    Resultado r = ejecuta(a);
    ASSERT_EQ(r.estado, kAjusteBien) << a.texto();
    EXPECT_EQ(r.estadisticas, t.estadisticas);
    EXPECT_EQ(r.con_precisiones, t.precisiones);
    if (t.modo == 2) continue;
    double mayor = 0;
    for (size_t i = 0; i < r.centros7.size(); ++i) mayor = std::max(mayor, std::fabs(r.centros9[i].X - r.centros7[i].X));
    if (t.mueve)
      EXPECT_GT(mayor, 1e-3);
    else
      EXPECT_EQ(mayor, 0.0);
  }
}

namespace {
uint64_t g_hechas_fase9 = 0;
void cuenta_fase9(EstadoAjuste&, int fase) {
  if (fase == 9) g_hechas_fase9 = bvcrt_cuenta_asignaciones();
}
}  // namespace

TEST(AjusteConjunto, EveryAllocationOfTheAdjustmentFailsCleanly) {
  // A small block that reaches the end of the adjustment (GPS shift group, fixed
  // control); every allocation up to the end of phase 9 failed in turn.
  BloqueMinimo b("oom_ajuste");
  std::string m28 = "Not enough memory for the adjustment";
  bvcrt_falla_asignacion(~uint64_t{0} >> 1, 0);  // count without failing
  {
    Observador o(cuenta_fase9);
    ASSERT_EQ(b.a.ejecuta(), kAjusteBien) << b.a.texto();
  }
  bvcrt_falla_asignacion(0, 0);
  ASSERT_GT(g_hechas_fase9, 100u);
  uint64_t fallos = 0;
  for (uint64_t k = 1; k <= g_hechas_fase9; ++k) {
    SCOPED_TRACE(k);
    bvcrt_falla_asignacion(k, 0);
    int32_t r = b.a.ejecuta();
    bvcrt_falla_asignacion(0, 0);
    ASSERT_TRUE(r == kAjusteBien || r == kAjusteSinMemoria) << r << " " << b.a.texto();
    if (r == kAjusteSinMemoria) {
      ++fallos;
      ASSERT_EQ(b.a.texto().rfind(m28, 0), 0u) << b.a.texto();
    }
  }
  EXPECT_GT(fallos, 100u);
}

TEST(AjusteConjunto, EscEndsTheRunWithTheStageName) {
  struct {
    int32_t con_sistema;
    uint8_t estimador;
    const char* etapa;
  } tabla[] = {{0, 0, "aj_alterno"}, {1, 3, "aj_bloque"}};
  for (const auto& t : tabla) {
    SCOPED_TRACE(t.etapa);
    Ajuste a;
    bloque_ejemplo(a);
    a.con_sistema = t.con_sistema;  // continuation: the split adjustment does not iterate
    a.estimador.tipo = t.estimador;
    std::filesystem::remove(carpeta_ejemplo() + "bloque.gra");  // the sample's own graphic
    PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
    int32_t r = a.ejecuta();
    EXPECT_EQ(r, kAjusteAbortado) << a.texto();
    EXPECT_EQ(a.mensaje[0], 0);
    EXPECT_EQ(u8(std::u16string(a.mensaje + 2)), t.etapa);
    grafico_de_limpieza(carpeta_ejemplo() + "bloque.gra", 24);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
}

namespace {

struct Robusto {
  float u_mayor = 0, w_del_mayor = -1;
  uint32_t bajos = 0, total = 0;
  float sigma0 = 0;
};
Robusto g_rob;

void mira_robusto(EstadoAjuste& e, int fase) {
  if (fase != 9) return;
  const DatosAjuste& a = e.ajuste;
  g_rob = Robusto{};
  g_rob.sigma0 = a.sigma0;
  for (size_t i = 0; i < 2 * size_t{a.no}; ++i) {
    if (std::fabs(a.u_foto[i]) > g_rob.u_mayor) g_rob.u_mayor = std::fabs(a.u_foto[i]), g_rob.w_del_mayor = a.w_foto[i];
    g_rob.bajos += a.w_foto[i] < 0.5f * a.f_foto[i / 2];
    ++g_rob.total;
  }
}

}  // namespace

TEST(AjusteConjunto, RobustPhasesRejectAPlantedGrossError) {
  // The sample block with one measurement moved by 40 pixels.
  Carpeta c("grosero");
  std::ifstream f(carpeta_ejemplo() + "bloque.fot");
  std::stringstream t;
  t << f.rdbuf();
  std::string fot = t.str();
  size_t k = fot.find("8114.54    5925.23");
  ASSERT_NE(k, std::string::npos);
  fot.replace(k, 18, "8154.54    5965.23");
  for (uint8_t tipo : {0, 1, 3}) {
    SCOPED_TRACE(int(tipo));
    Ajuste a;
    bloque_ejemplo(a);
    a.fotogramas = u16(c.escribe("b.fot", fot));
    a.estimador.tipo = tipo;
    a.estimador.grupos[0][0] = 1, a.estimador.grupos[0][1] = 4;  // photo coordinates: fitted density, robust weight
    g_rob = Robusto{};
    Observador o(mira_robusto);
    ASSERT_EQ(a.ejecuta(), kAjusteBien) << a.texto();
    EXPECT_GT(g_rob.u_mayor, 5.0f);
    if (tipo == 0) {
      EXPECT_EQ(g_rob.bajos, 0u);  // least squares keeps every weight
    } else {
      EXPECT_LT(g_rob.w_del_mayor, 0.1f);  // the gross error is rejected
      EXPECT_LT(g_rob.bajos, g_rob.total / 20);  // and little else
    }
  }
}

TEST(AjusteConjunto, AnAdjustmentErrorWritesTheReducedReport) {
  for (uint8_t tipo : {0, 3}) {
    SCOPED_TRACE(int(tipo));
    // Two vertical photographs over flat ground with one control point known in X
    // and Y only: a singular system.
    BloqueMinimo b("singular");
    b.c.escribe("b.apy", "P1 -100 -100 0\nP2 100 -100 0\nP3 100 100 0 XY\n");
    b.a.estimador.tipo = tipo;
    EXPECT_EQ(b.a.ejecuta(), kAjusteFallido);
    std::string esperado = "Error in the block adjustment";
    if (tipo != 0) esperado += "\n\nTry Least squares";
    EXPECT_EQ(b.a.texto(), esperado);
    grafico_de_limpieza(b.c.ruta("b.gra"), 2);
    std::ifstream inf(b.c.ruta("b.inf"));
    ASSERT_TRUE(inf.good());
    std::stringstream t;
    t << inf.rdbuf();
    EXPECT_FALSE(t.str().empty());
  }
}

TEST(AjusteConjunto, TheReducedReportNeverFallsOnAnInput) {
  // The control file is named like the report of the failure: it is read, the
  // adjustment fails, and the report must not replace it.
  BloqueMinimo b("singular_entrada");
  const std::string apoyo = "P1 -100 -100 0\nP2 100 -100 0\nP3 100 100 0 XY\n";
  b.a.apoyo = u16(b.c.escribe("b.inf", apoyo));
  EXPECT_EQ(b.a.ejecuta(), kAjusteFallido);
  EXPECT_EQ(b.a.texto(), "Error in the block adjustment");
  std::ifstream inf(b.c.ruta("b.inf"));
  std::stringstream t;
  t << inf.rdbuf();
  EXPECT_EQ(t.str(), apoyo);
}

namespace {

std::vector<float> g_v7, g_v9;

void mira_modo4(EstadoAjuste& e, int fase) {
  DatosAjuste& a = e.ajuste;
  if (fase == 7) {
    // The misclosures at the values the split adjustment leaves.
    evalua_filas_imagen(e, false);
    g_v7.assign(a.v_foto, a.v_foto + 2 * size_t{a.no});
  }
  if (fase == 9) g_v9.assign(a.residuos_fotos, a.residuos_fotos + 2 * size_t{a.no});
}

}  // namespace

TEST(AjusteConjunto, RunModeFourReportsTheResidualsOfTheValuesItKept) {
  // One solution, not applied: the statistics rest on the rows at the unchanged
  // values, weighted once (photo weights of their own make a second weighting show).
  Ajuste a;
  bloque_ejemplo(a);
  Carpeta c("modo4");
  std::ifstream f(carpeta_ejemplo() + "bloque.fot");
  std::stringstream t;
  t << f.rdbuf();
  std::string fot = t.str();
  size_t k = fot.find("8114.54    5925.23");
  ASSERT_NE(k, std::string::npos);
  fot.insert(k + 18, "  s 0.1");
  a.fotogramas = u16(c.escribe("b.fot", fot));
  a.modo = 4;
  OpcionesEstimador antes = a.estimador;
  Observador o(mira_modo4);
  ASSERT_EQ(a.ejecuta(), kAjusteBien) << a.texto();
  ASSERT_EQ(g_v7.size(), g_v9.size());
  ASSERT_FALSE(g_v7.empty());
  for (size_t i = 0; i < g_v7.size(); ++i) ASSERT_FLOAT_EQ(g_v9[i], g_v7[i]) << i;
  // The host's estimator record is never written (the run prepares its own copy).
  EXPECT_EQ(std::memcmp(&antes, &a.estimador, sizeof antes), 0);
}
