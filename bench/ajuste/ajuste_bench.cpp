// The whole block adjustment of simulated blocks beside Ceres Solver on the
// same problem (tests/ajuste_ref/modelo_ceres.h) from the same starting
// values (the approximate-values file), both single-threaded: one process per
// run, so that each peak memory is its own.
//
//   ajuste_bench [--fotos 1000,4000,...] [--sin-gps|--con-gps] [--covarianza] [--carpeta DIR]
//                [--topes S,F,I] [--solo-nuestro]
//
// Blocks are simulated once by tools/genera_bloque.py into DIR (default
// ./bloques_bench) and reused. Prints per run: iterations, time per iteration,
// time to the optimum, peak resident memory and the objective there (for our
// run, Ceres' objective evaluated at our solution); for our run the time of
// the full precisions of every photograph and point (always computed), for
// Ceres with --covarianza the time of the covariance of every photograph and
// point. Our caps (--topes, 0xFF = auto) default to "auto".
//
// Our time per iteration is that of the loop (from its first step's progress
// text to the precisions'), the solver's structure printed apart; Ceres' is
// its minimiser's up to the iteration counted. Our time to the optimum runs from the start of the set-up (after the files
// are read and the datum fixed) to the end of the iterations: the set-up, the
// split adjustment and the joint adjustment. Ceres' runs from the start of its
// Solve() (preprocessing, not the building of the problem) to the first
// iteration within 1e-9 of its final objective; its iterations are counted to
// there. The "call" column is our whole call (reading the files, every phase
// to the result set) and Ceres' whole Solve().
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "blockadj.h"
#include "bloque_referencia.h"
#include "modelo_ceres.h"
#include "motor_referencia.h"

namespace {

using namespace ajuste_ref;

struct Medida {
  int iteraciones = 0;
  double por_iteracion = 0, total = 0, covarianza = -1, objetivo = 0;
  double llamada = 0;  // ours: the whole call
  double estructura = 0;  // ours: the solver's structure, before the first iteration
  double memoria = 0;  // ours: peak resident MiB when the run returned (before the evaluation by Ceres)
  int estado = 0;
};

// Strips x photographs of the sizes asked for (about 50 rays a photograph).
std::pair<int, int> forma(int fotos) {
  switch (fotos) {
    case 1000: return {10, 100};
    case 4000: return {20, 200};
    case 10000: return {25, 400};
    case 40000: return {50, 800};
    default: return {std::max(1, fotos / 100), 100};
  }
}

std::string bloque(const std::string& carpeta, int fotos, bool gps) {
  auto [p, f] = forma(fotos);
  std::string nombre = carpeta + "/b" + std::to_string(fotos) + (gps ? "_gps" : "");
  if (std::filesystem::exists(nombre + "/verdad.txt")) return nombre;
  std::string o = "--pasadas " + std::to_string(p) + " --fotos " + std::to_string(f) + " --densidad 3.5 --milimetros";
  o += gps ? " --tipo-gps 2 --deriva-gps 0.0005 --tipo-ins 1 --montaje 100" : " --sin-gps";
  std::string orden = "python3 '" BELVANE_SOURCE_DIR "/tools/genera_bloque.py' " + o + " '" + nombre + "'";
  std::fprintf(stderr, "simulating %s\n", nombre.c_str());
  if (std::system(orden.c_str()) != 0) {
    std::fprintf(stderr, "the simulator failed\n");
    std::exit(1);
  }
  return nombre;
}

double ahora() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Medida corre_ceres(const std::string& carpeta, bool covarianza) {
  Medida m;
  Bloque b = lee_bloque(carpeta);
  OpcionesReferencia o;
  o.max_iteraciones = 50;
  ModeloCeres modelo(b, o);
  ceres::Solver::Summary s = modelo.resuelve();
  // Ceres' tolerances are tight (tests/ajuste_ref/modelo_ceres.cpp): its
  // time to the optimum ends at the first iteration whose objective is within
  // 1e-9 of the final one; the iterations after it only polish digits.
  int hasta = static_cast<int>(s.iterations.size()) - 1;
  for (int i = 0; i < static_cast<int>(s.iterations.size()); ++i)
    if (s.iterations[size_t(i)].cost <= s.final_cost * (1 + 1e-9)) {
      hasta = i;
      break;
    }
  m.iteraciones = hasta;
  m.total = s.preprocessor_time_in_seconds + s.iterations[size_t(hasta)].cumulative_time_in_seconds;
  m.por_iteracion = hasta > 0 ? s.iterations[size_t(hasta)].cumulative_time_in_seconds / hasta : 0;
  m.llamada = s.total_time_in_seconds;
  m.objetivo = 2 * s.final_cost;
  m.estado = s.termination_type == ceres::CONVERGENCE ? 0 : 1;
  if (covarianza) {
    std::vector<std::pair<ModeloCeres::Bloque_, ModeloCeres::Bloque_>> pares;
    for (int i = 0; i < static_cast<int>(b.fotos.size()); ++i) {
      pares.push_back({{ModeloCeres::kCentro, i}, {ModeloCeres::kCentro, i}});
      pares.push_back({{ModeloCeres::kCentro, i}, {ModeloCeres::kGiro, i}});
      pares.push_back({{ModeloCeres::kGiro, i}, {ModeloCeres::kGiro, i}});
    }
    for (int i = 0; i < static_cast<int>(b.puntos.size()); ++i)
      pares.push_back({{ModeloCeres::kPunto, i}, {ModeloCeres::kPunto, i}});
    double t0 = ahora();
    bool bien = modelo.covarianza(pares);
    m.covarianza = bien ? ahora() - t0 : -2;
  }
  return m;
}

double pico_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

Medida corre_nuestro(const std::string& carpeta, const uint8_t topes[3]) {
  Medida m;
  Bloque b = lee_bloque(carpeta);
  OpcionesMotor o;
  std::memcpy(o.topes, topes, 3);
  o.cofactores = false;
  o.ventana = true;  // times the precision stage's start
  ResultadoMotor r = ejecuta_motor(carpeta, b, o);
  m.memoria = pico_mib();
  if (r.estado != kAjusteBien) {
    std::fprintf(stderr, "our run ended with %d: %s\n", r.estado, r.mensaje.c_str());
    m.estado = -1;
    return m;
  }
  // The loop starts with the text of its first step (after the solver's
  // structure is prepared) and ends with that of the precisions.
  double inicio_precisiones = r.fin_fase[8], inicio_bucle = r.fin_fase[7];
  bool visto_paso = false;
  for (const auto& [t, texto] : r.progreso) {
    if (texto.find("precisi") != std::string::npos) inicio_precisiones = t;
    if (!visto_paso && t >= r.fin_fase[7] && texto.find("Step 0") != std::string::npos) inicio_bucle = t, visto_paso = true;
  }
  m.iteraciones = static_cast<int>(r.iteraciones);
  m.total = inicio_precisiones - r.fin_fase[5];
  m.por_iteracion = m.iteraciones > 0 ? (inicio_precisiones - inicio_bucle) / m.iteraciones : 0;
  m.estructura = inicio_bucle - r.fin_fase[7];
  m.covarianza = r.fin_fase[9] - inicio_precisiones;
  m.llamada = r.fin_fase[13] > 0 ? r.fin_fase[13] : r.fin_fase[9];
  // The same optimum: Ceres' objective at our solution.
  ModeloCeres modelo(b, OpcionesReferencia{});
  pon_valores(modelo, r.valores);
  m.objetivo = modelo.objetivo();
  return m;
}

// Runs f in a child process; returns its result and its peak resident memory (MiB).
template <typename F>
std::pair<Medida, double> en_proceso(F f) {
  int tubo[2];
  std::fflush(stdout);
  if (pipe(tubo) != 0) std::exit(1);
  pid_t h = fork();
  if (h == 0) {
    close(tubo[0]);
    Medida m = f();
    ssize_t n = write(tubo[1], &m, sizeof m);
    _exit(n == static_cast<ssize_t>(sizeof m) ? 0 : 1);
  }
  close(tubo[1]);
  Medida m;
  m.estado = -1;
  ssize_t n = read(tubo[0], &m, sizeof m);
  close(tubo[0]);
  int st = 0;
  rusage u{};
  wait4(h, &st, 0, &u);
  if (n != static_cast<ssize_t>(sizeof m)) m.estado = -1;
  return {m, u.ru_maxrss / 1024.0};
}

}  // namespace

int main(int argc, char** argv) {
  // One thread everywhere: CHOLMOD's OpenMP and OpenBLAS read these at load.
  if (!std::getenv("OPENBLAS_NUM_THREADS") || std::strcmp(std::getenv("OPENBLAS_NUM_THREADS"), "1") != 0 ||
      !std::getenv("OMP_THREAD_LIMIT")) {
    setenv("OPENBLAS_NUM_THREADS", "1", 1);
    setenv("OMP_THREAD_LIMIT", "1", 1);
    setenv("OMP_NUM_THREADS", "1", 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    return 1;
  }
  std::vector<int> tamanos = {1000, 4000, 10000, 40000};
  bool con_gps = true, sin_gps = true, covarianza = false, solo_nuestro = false;
  uint8_t topes[3] = {0xFF, 0xFF, 0xFF};
  std::string carpeta = "bloques_bench";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--fotos" && i + 1 < argc) {
      tamanos.clear();
      for (char* t = std::strtok(argv[++i], ","); t; t = std::strtok(nullptr, ",")) tamanos.push_back(std::atoi(t));
    } else if (a == "--sin-gps") con_gps = false;
    else if (a == "--con-gps") sin_gps = false;
    else if (a == "--covarianza") covarianza = true;
    else if (a == "--carpeta" && i + 1 < argc) carpeta = argv[++i];
    else if (a == "--solo-nuestro") solo_nuestro = true;
    else if (a == "--topes" && i + 1 < argc) {
      int k = 0;
      for (char* t = std::strtok(argv[++i], ","); t && k < 3; t = std::strtok(nullptr, ",")) topes[k++] = uint8_t(std::atoi(t));
    } else {
      std::fprintf(stderr,
                   "usage: ajuste_bench [--fotos N,M,...] [--sin-gps|--con-gps] [--covarianza] [--carpeta DIR] "
                   "[--topes S,F,I] [--solo-nuestro]\n");
      return 64;
    }
  }
  std::filesystem::create_directories(carpeta);
  std::printf("caps %d,%d,%d (255 = auto)\n", topes[0], topes[1], topes[2]);
  std::printf("%-8s %-4s %-6s %5s %10s %10s %10s %12s %10s %s\n", "photos", "nav", "solver", "iter", "s/iter",
              "optimum s", "peak MiB", "precis. s", "call s", "objective");
  for (int n : tamanos)
    for (int g = 0; g < 2; ++g) {
      const bool gps = g == 1;
      if ((gps && !con_gps) || (!gps && !sin_gps)) continue;
      const std::string d = bloque(carpeta, n, gps);
      if (!solo_nuestro) {
        auto [m, mem] = en_proceso([&] { return corre_ceres(d, covarianza); });
        std::printf("%-8d %-4s %-6s %5d %10.3f %10.2f %10.1f %12.2f %10.2f %.10g%s\n", n, gps ? "yes" : "no", "Ceres",
                    m.iteraciones, m.por_iteracion, m.total, mem, m.covarianza, m.llamada, m.objetivo,
                    m.estado == 0 ? "" : m.estado > 0 ? "  (not converged)" : "  (failed)");
      }
      auto [m, mem] = en_proceso([&] { return corre_nuestro(d, topes); });
      std::printf("%-8d %-4s %-6s %5d %10.3f %10.2f %10.1f %12.2f %10.2f %.10g%s  (structure %.2f s)\n", n,
                  gps ? "yes" : "no", "ours", m.iteraciones, m.por_iteracion, m.total, m.memoria, m.covarianza,
                  m.llamada, m.objetivo, m.estado == 0 ? "" : "  (failed)", m.estructura);
      (void)mem;
      std::fflush(stdout);
    }
  return 0;
}
