// Out of memory at every allocation of a run (the runtime's failure hook, k =
// 1, 2, ... until a run completes): each run ends with the normal result, or
// with -2 and exactly the out-of-memory text; it leaves nothing allocated
// (ASan checks the leaks) and no output file behind but complete ones.
// The graphic of the state reached is written at an out-of-memory end too: its
// content is that state's, so such a graphic must read back whole rather than
// equal the complete run's.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ajuste_prueba.h"
#include "ejecucion.h"
#include "gra_formato.h"

using namespace prueba;

namespace {

// What the input phase read, seen by the phase observer: a run that ends
// normally must have read exactly what the complete run read (a reader's
// out-of-memory result taken for success would read nothing).
std::string g_lectura;
void observa(blockadj::EstadoAjuste& e, int fase) {
  if (fase != 1) return;
  g_lectura = std::to_string(e.fotogramas.n_fotos) + " " + std::to_string(e.fotogramas.n_observaciones) + " " +
              std::to_string(e.aproximados.centros.n) + " " + std::to_string(e.aproximados.puntos.n) + " " +
              std::to_string(e.apoyo.puntos.n) + " " + std::to_string(e.apoyo.n_control) + " " +
              std::to_string(e.gps_ins.observaciones.n) + " " + std::to_string(e.camara.camara.marcas);
}

using Ficheros = std::map<std::string, std::string>;  // name -> content

bool es_grafico(const std::string& nombre) {
  return nombre.size() > 4 && nombre.compare(nombre.size() - 4, 4, ".gra") == 0;
}

Ficheros ficheros(const Carpeta& c) {
  Ficheros f;
  for (const auto& e : std::filesystem::directory_iterator(c.dir())) f[e.path().filename().string()] = lee(e.path());
  return f;
}

// Every allocation failed in turn. The folder's inputs are those present
// before the first run; after each run every other file must be an output
// of the complete run, byte for byte (a half-written or temporary file
// fails), and the outputs are removed before the next run.
void barrido(Ajuste& a, const Carpeta& c, int32_t normal) {
  const std::string m28 = "Not enough memory for the adjustment";
  const Ficheros entradas = ficheros(c);
  auto salidas = [&]() {
    Ficheros s;
    for (auto& [nombre, contenido] : ficheros(c)) {
      auto e = entradas.find(nombre);
      if (e == entradas.end()) {
        s[nombre] = contenido;
      } else {
        EXPECT_EQ(e->second, contenido) << "input changed: " << nombre;
      }
    }
    for (auto& [nombre, contenido] : s) std::filesystem::remove(c.dir() / nombre);
    return s;
  };
  // A run changes the host's records in place (validated sigmas, INS sigmas in
  // radians, the system's kind, cleared output bits, effective caps): each run
  // gets them as the host first gave them.
  const SigmasApriori sigmas = a.sigmas;
  const OpcionesNiveles niveles = a.niveles;
  const OpcionesAutocalibracion autocal = a.autocal;
  const Sistema sistema = a.sistema;
  const OpcionesSalida salida = a.salida;
  auto ejecuta = [&] {
    a.sigmas = sigmas, a.niveles = niveles, a.autocal = autocal, a.sistema = sistema, a.salida = salida;
    return a.ejecuta();
  };
  blockadj::pon_observador_fase(observa);
  g_lectura.clear();
  ASSERT_EQ(ejecuta(), normal) << a.texto();
  const std::string texto_normal = a.texto(), lectura_normal = g_lectura;
  const Ficheros completas = salidas();
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    g_lectura.clear();
    bvcrt_falla_asignacion(k, 0);
    int32_t r = ejecuta();
    uint64_t hechas = bvcrt_cuenta_asignaciones();
    bvcrt_falla_asignacion(0, 0);
    for (auto& [nombre, contenido] : salidas()) {
      auto e = completas.find(nombre);
      ASSERT_TRUE(e != completas.end()) << "left behind: " << nombre;
      if (r == kAjusteSinMemoria && es_grafico(nombre)) {
        strGra_Graficoenmemoria* g = nullptr;
        ASSERT_EQ(gra_lee_memoria(reinterpret_cast<const uint8_t*>(contenido.data()), contenido.size(), &g), 0)
            << "incomplete: " << nombre;
        gra_libera(g);
      } else {
        ASSERT_TRUE(e->second == contenido) << "incomplete: " << nombre << " (result " << r << ": " << a.texto() << ")";
      }
    }
    if (hechas < k) {  // no failure was injected: the run is complete
      ASSERT_EQ(r, normal) << a.texto();
      break;
    }
    ASSERT_TRUE(r == normal || r == kAjusteSinMemoria) << r << " " << a.texto();
    if (r == kAjusteSinMemoria) {
      ASSERT_EQ(a.texto(), m28);  // the whole message, nothing in front of it or behind it
    } else {
      ASSERT_EQ(a.texto(), texto_normal);
      if (!lectura_normal.empty()) {
        ASSERT_EQ(g_lectura, lectura_normal);
      }
    }
    // Only a successful run hands a result set over (freed by the next run).
    if (r != kAjusteBien) {
      ASSERT_EQ(a.resultados.lista, 0xFFFFFFFFu);
    }
    ASSERT_LT(k, 100000u);
  }
  blockadj::pon_observador_fase(nullptr);
}

}  // namespace

TEST(Memoria, EveryAllocationOfTheInputPhaseOfASmallBlock) {
  BloqueMinimo b("oom");
  b.c.escribe("b.apy", "A 0 0 0\nA 0 0 0\nA 0 0 0\nB 0 0 0 xyz\n");  // reaches the repeated-points list
  b.a.copias = 0xE;
  barrido(b.a, b.c, kAjusteApoyo);
}

TEST(Memoria, EveryAllocationWithMarkedCopiesAndCheckPoints) {
  BloqueMinimo b("oom2");
  b.c.escribe("b.apy", "A 0 0 0 xyz\nB 0 0 0 Xz\nD 0 0 0 XYZ 0.1 0.1 0.2\nE 1 1 1 x\nF 1 1 1 y\nG 1 1 1 z\n");
  b.c.escribe("b.fot", "-c 100\n-f F1\nP1 -10 -10 s 0.5\nP2 10 -10\nP3 10 10\n-f F2\nP1 1 1\nP2 2 2\n");
  b.a.copias = 0xE;
  b.a.salida.ficheros = kFicheroIntercambio;
  b.a.salida.bits_pares = 1u << 4;  // copies of the measurements before the camera
  barrido(b.a, b.c, kAjusteDatum);  // read, then too few known coordinates for the datum
}

TEST(Memoria, SampleBlockReadsThroughTheInputPhase) {
  Ajuste a;
  std::string d = copia_ejemplo();
  a.fotogramas = u16(d + "bloque.fot");
  a.aproximados = u16(d + "bloque.apr");
  a.apoyo = u16(d + "bloque.apy");
  a.gps = u16(d + "bloque.gps");
  a.camara = u16(d + "bloque.int");
  a.con_apoyo = a.con_gps = a.con_camara = true;
  EXPECT_EQ(a.ejecuta(), kAjusteBien) << a.texto();
}

TEST(Memoria, EveryAllocationOfTheSampleBlock) {
  // The sample block itself, with its marked copies: every phase built so far.
  Carpeta c("muestra");
  const std::string d = std::string(BELVANE_SOURCE_DIR) + "/examples/bloque/";
  Ajuste a;
  a.fotogramas = u16(c.escribe("bloque.fot", lee(d + "bloque.fot")));
  a.aproximados = u16(c.escribe("bloque.apr", lee(d + "bloque.apr")));
  a.apoyo = u16(c.escribe("bloque.apy", lee(d + "bloque.apy")));
  a.gps = u16(c.escribe("bloque.gps", lee(d + "bloque.gps")));
  a.camara = u16(c.escribe("bloque.int", lee(d + "bloque.int")));
  a.con_apoyo = a.con_gps = a.con_camara = true;
  a.copias = 0xE;
  barrido(a, c, kAjusteBien);
}
