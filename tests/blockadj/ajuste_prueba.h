// Test helper: a block adjustment call with sensible host records, small
// fixture files written into a fresh folder, and UTF-16/UTF-8 conversions.
#pragma once
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "BVcrt.h"
#include "blockadj.h"
#include "buffer_mensaje.h"
#include "ficheros_prueba.h"

namespace prueba {

// The host's side of one run: records with defaults, paths, and the call.
struct Ajuste {
  std::u16string fotogramas, aproximados, apoyo, gps, camara;
  bool con_apoyo = false, con_gps = false, con_camara = false;
  int32_t formatos[4] = {0, 0, 0, 0};
  uint32_t copias = 0;
  int32_t idioma = 1;
  int32_t unidad = 1;
  int32_t modo = 0;
  int32_t orientaciones = 0, residuos_epocas = 0;  // arguments 38 and 39: the navigation epochs
  int32_t con_sistema = 0;
  int32_t autocalibracion = 0;
  int32_t tipo_camara = 0;
  int32_t opcion_gps = 0;
  int32_t tipo_gps = 1, gps_unico = 0, tipo_ins = 1, ins_unico = 0;
  SigmasApriori sigmas{0.003f, 0.01f, 0.02f, 0.05f, 0.05f, 0.003f, 0.005f};
  uint8_t pesos[3] = {0, 0, 0};
  OpcionesEstimador estimador{};
  OpcionesNiveles niveles{};
  OpcionesAutocalibracion autocal{};
  Sistema sistema{};
  OpcionesSalida salida{};
  float limites[4] = {1.0f, 2.0f, 3.0f, NAN};
  ConjuntoResultados resultados{};
  FlujoSalida* log = nullptr;
  uint32_t detalle = 0;
  void* ventana = nullptr;
  char16_t mensaje[kCapacidadMensaje];

  Ajuste() {
    resultados.lista = kListaNinguna;
    std::fill(std::begin(mensaje), std::end(mensaje), u'#');
    salida.unidad_foto[0] = u'p';
    salida.unidad_medida[0] = u'm';
  }
  // A successful run hands its result set over: the host frees it.
  void libera_resultados() {
    if (resultados.lista != kListaNinguna) free_plist(resultados.lista);
    resultados.lista = kListaNinguna;
  }
  ~Ajuste() { libera_resultados(); }
  Ajuste(const Ajuste&) = delete;
  Ajuste& operator=(const Ajuste&) = delete;
  int32_t ejecuta() {
    libera_resultados();
    return mainabsoluta(ventana, 0x8000, log, detalle, modo, 0, 0, fotogramas.c_str(), formatos[0],
                        aproximados.c_str(), formatos[1], con_sistema, con_apoyo ? apoyo.c_str() : nullptr,
                        formatos[2], con_gps ? gps.c_str() : nullptr, formatos[3], opcion_gps, tipo_gps, gps_unico,
                        tipo_ins, ins_unico, 0, con_camara ? camara.c_str() : nullptr, tipo_camara, copias, &sigmas,
                        pesos, &estimador, &niveles, autocalibracion, &autocal, 0, &sistema, unidad, &salida,
                        nullptr, limites, orientaciones, residuos_epocas, &resultados, mensaje, idioma);
  }
  std::string texto() const { return u8(std::u16string(mensaje)); }
};

// A small valid block: 2 photographs, 4 points, a camera, centres and control.
struct BloqueMinimo {
  Carpeta c;
  Ajuste a;
  explicit BloqueMinimo(const std::string& nombre) : c(nombre) {
    a.fotogramas = u16(c.escribe("b.fot",
                                 "-c 100\n-f F1\nP1 -10 -10\nP2 10 -10\nP3 10 10\nP4 -10 10\n"
                                 "-f F2\nP1 -12 -10\nP2 8 -10\nP3 8 10\nP4 -12 10\n"));
    a.aproximados = u16(c.escribe("b.apr",
                                  "-uni gon\n-ccpp\nF1 0 0 1000 0 0 0\nF2 20 0 1000 0 0 0\n"
                                  "-pp\nP1 -100 -100 0\nP2 100 -100 0\nP3 100 100 0\nP4 -100 100 0\n"));
    a.apoyo = u16(c.escribe("b.apy", "P1 -100 -100 0\nP2 100 -100 0\nP3 100 100 0\n"));
    a.camara = u16(c.escribe("b.int", "c 100\narea -20 20 -20 20\n"));
    a.gps = u16(c.escribe("b.gps", "F1 0 0 0 1000\nF2 1 20 0 1000\n"));
    a.con_apoyo = a.con_gps = a.con_camara = true;
  }
};

// A copy of the sample block (examples/bloque/) in a folder of this test
// process, so that what a run writes beside its inputs never lands in the
// source tree. Made once, removed at exit; the path ends with '/'.
inline const std::string& copia_ejemplo() {
  struct Copia {
    std::filesystem::path dir;
    Copia() {
      dir = std::filesystem::temp_directory_path() / ("belvane_" + std::to_string(getpid()) + "_ejemplo");
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      for (const auto& f : std::filesystem::directory_iterator(std::string(BELVANE_SOURCE_DIR) + "/examples/bloque"))
        std::filesystem::copy_file(f.path(), dir / f.path().filename());
    }
    ~Copia() { std::filesystem::remove_all(dir); }
  };
  static Copia c;
  static const std::string ruta = c.dir.string() + "/";
  return ruta;
}

}  // namespace prueba
