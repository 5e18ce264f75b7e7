// Out of memory at every allocation of a run (the runtime's failure hook, k =
// 1, 2, ... until a run completes): each run ends with the normal result or -2
// with message 28 in front, and leaves nothing allocated (ASan checks the leaks).
#include <gtest/gtest.h>

#include "ajuste_prueba.h"

using namespace prueba;

namespace {

void barrido(Ajuste& a, int32_t normal) {
  std::string m28 = "Not enough memory for the adjustment";
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    bvcrt_falla_asignacion(k, 0);
    int32_t r = a.ejecuta();
    uint64_t hechas = bvcrt_cuenta_asignaciones();
    bvcrt_falla_asignacion(0, 0);
    if (hechas < k) {  // no failure was injected: the run is complete
      ASSERT_EQ(r, normal) << a.texto();
      break;
    }
    ASSERT_TRUE(r == normal || r == kAjusteSinMemoria) << r << " " << a.texto();
    if (r == kAjusteSinMemoria) {
      ASSERT_EQ(a.texto().rfind(m28, 0), 0u) << a.texto();
    }
    ASSERT_EQ(a.resultados.lista, 0xFFFFFFFFu);
    ASSERT_LT(k, 100000u);
  }
}

}  // namespace

TEST(Memoria, EveryAllocationOfTheInputPhaseOfASmallBlock) {
  BloqueMinimo b("oom");
  b.c.escribe("b.apy", "A 0 0 0\nA 0 0 0\nA 0 0 0\nB 0 0 0 xyz\n");  // reaches the repeated-points list
  b.a.copias = 0xE;
  barrido(b.a, kAjusteApoyo);
}

TEST(Memoria, EveryAllocationWithMarkedCopiesAndCheckPoints) {
  BloqueMinimo b("oom2");
  b.c.escribe("b.apy", "A 0 0 0 xyz\nB 0 0 0 Xz\nC 0 0 0 s\nD 0 0 0 XYZ 0.1 0.1 0.2\nE 1 1 1 x\nF 1 1 1 y\n");
  b.c.escribe("b.apy", "A 0 0 0 xyz\nB 0 0 0 Xz\nD 0 0 0 XYZ 0.1 0.1 0.2\nE 1 1 1 x\nF 1 1 1 y\nG 1 1 1 z\n");
  b.c.escribe("b.fot", "-c 100\n-f F1\nP1 -10 -10 s 0.5\nP2 10 -10\nP3 10 10\n-f F2\nP1 1 1\nP2 2 2\n");
  b.a.copias = 0xE;
  b.a.salida.ficheros = kFicheroIntercambio;
  b.a.salida.bits_pares = 1u << 4;  // copies of the measurements before the camera
  barrido(b.a, kAjusteDatum);  // read, then too few known coordinates for the datum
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
