// GPS/INS set parameters of simulated blocks against their truth (the block
// simulator tools/genera_bloque.py): GPS shift and drift, and an INS mounting
// near a quarter turn with INS drift, recovered by the split and the joint
// adjustment together.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "ajuste_prueba.h"
#include "ejecucion.h"
#include "estado_ajuste.h"

using namespace blockadj;
using namespace prueba;

namespace {

struct Conjunto {
  std::array<double, 3> s, d, dI;
  std::array<double, 9> M;
  std::array<double, 3> sigma_s{}, sigma_d{};  // a-posteriori precisions of the shift and the drift
};

std::map<std::string, Conjunto> g_ajustados;

void mira(EstadoAjuste& e, int fase) {
  if (fase != 9) return;
  g_ajustados.clear();
  const DatosNavegacion& v = e.modelo.navegacion;
  for (uint32_t s = 0; s < v.n_grupos; ++s) {
    const GrupoNAV& g = v.grupos[s];
    Conjunto c;
    for (int i = 0; i < 3; ++i) c.s[i] = g.desplazamiento[i], c.d[i] = g.deriva[i], c.dI[i] = g.deriva_ins[i];
    for (int i = 0; i < 9; ++i) c.M[i] = g.montaje[i];
    const DatosAjuste& a = e.ajuste;
    uint32_t gg = v.grupoGPS[s];
    for (int i = 0; i < 3; ++i) {
      c.sigma_s[i] = a.sigma0 * std::sqrt(a.conj.var_gps[0][3 * gg + i]);
      c.sigma_d[i] = a.sigma0 * std::sqrt(a.conj.var_gps[2][3 * gg + i]);
    }
    g_ajustados[g.nombre.nombre] = c;
  }
}

std::map<std::string, Conjunto> verdad(const std::string& fichero) {
  std::ifstream f(fichero);
  std::map<std::string, Conjunto> r;
  std::string linea;
  bool dentro = false;
  while (std::getline(f, linea)) {
    if (linea.rfind("-conjuntos", 0) == 0) {
      dentro = true;
      continue;
    }
    if (!dentro) continue;
    if (linea.empty() || linea[0] == '-') break;
    std::istringstream l(linea);
    std::string nombre;
    int tg, ti;
    double tref;
    Conjunto c;
    l >> nombre >> tg >> ti >> tref;
    for (double& x : c.s) l >> x;
    for (double& x : c.d) l >> x;
    for (double& x : c.M) l >> x;
    for (double& x : c.dI) l >> x;
    r[nombre] = c;
  }
  return r;
}

}  // namespace

TEST(GpsInsSimulado, ShiftDriftQuarterTurnMountingAndInsDriftAreRecovered) {
  Carpeta c("sim");
  std::string dir = c.ruta("");
  std::string orden = "python3 '" + std::string(BELVANE_SOURCE_DIR) +
                      "/tools/genera_bloque.py' --pasadas 3 --fotos 10 --tipo-gps 2 --tipo-ins 2 --deriva-gps 0.01 "
                      "--montaje 100 --deriva-ins 0.0001 --semilla 5 '" + dir + "' > /dev/null";
  ASSERT_EQ(std::system(orden.c_str()), 0);
  Ajuste a;
  a.fotogramas = u16(dir + "/bloque.fot");
  a.aproximados = u16(dir + "/bloque.apr");
  a.apoyo = u16(dir + "/bloque.apy");
  a.gps = u16(dir + "/bloque.gps");
  a.camara = u16(dir + "/bloque.int");
  a.con_apoyo = a.con_gps = a.con_camara = true;
  a.sigmas = SigmasApriori{0.3f, 0.01f, 0.02f, 0.05f, 0.05f, 0.003f, 0.005f};
  pon_observador_fase(mira);
  int32_t r = a.ejecuta();
  pon_observador_fase(nullptr);
  ASSERT_EQ(r, kAjusteBien) << a.texto();
  std::map<std::string, Conjunto> t = verdad(dir + "/verdad.txt");
  ASSERT_EQ(t.size(), 3u);
  ASSERT_EQ(g_ajustados.size(), 3u);
  for (const auto& [nombre, v] : t) {
    SCOPED_TRACE(nombre);
    const Conjunto& x = g_ajustados.at(nombre);
    for (int i = 0; i < 3; ++i) {
      // Shift and drift within their propagated precisions (a generous 4.5 sigma on
      // this small block: no value is far off, whatever the sign or the transpose).
      EXPECT_LT(std::fabs(x.s[i] - v.s[i]), 4.5 * x.sigma_s[i] + 0.01);
      EXPECT_LT(std::fabs(x.d[i] - v.d[i]), 4.5 * x.sigma_d[i] + 1e-4);
      EXPECT_NEAR(x.dI[i], v.dI[i], 2e-4);  // rad per time unit
    }
    double mayor = 0;
    for (int i = 0; i < 9; ++i) mayor = std::max(mayor, std::fabs(x.M[i] - v.M[i]));
    EXPECT_LT(mayor, 5e-4);  // the mounting, a quarter turn, to a fraction of a milliradian
  }
}
