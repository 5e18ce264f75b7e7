// Writes the calibration report source of a synthetic final camera in the
// three languages into the folder given (for informe_calibracion_test.py).
#include <string>

#include "calibrep.h"
#include "registros_bloque.h"

// Returns 2 for a wrong number of arguments, 1 as soon as a report cannot be written, and 0 once
// the three exist.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Camara c{};
  c.marcas = 0x04 | 0x08 | 0x20;
  c.c = 153.124;
  c.xp = -0.0041;
  c.yp = 0.0027;
  EntradaAreaCamara area[5] = {{1, -90, {}}, {2, 90, {}}, {3, -60, {}}, {4, 60, {}}, {0, 0, {}}};
  c.area = area;
  c.autocalibracion.radio = 57.5f;
  c.autocalibracion.tipo_radial = 1;
  // Bits 1 and 3 select t0[1] and t0[3], the nonzero terms; masks and terms share their index, so
  // mascaras[2] belongs to t2.
  c.autocalibracion.mascaras[0] = 0b1010;
  c.autocalibracion.mascaras[2] = 1;
  float t0[16] = {0, -2.5e-5f, 0, 3e-7f}, t2[16] = {1.5e-6f};
  c.terminos[0] = t0;
  c.terminos[2] = t2;
  const char* lenguas[3] = {"es", "en", "it"};
  for (int l = 0; l < 3; ++l) {
    std::string r = std::string(argv[1]) + "/calib_" + lenguas[l] + "_int.tex";
    std::u16string ruta(r.begin(), r.end());
    // The job name gathers characters that are special in TeX, which the report must escape to
    // compile.
    if (escribe_informe_calibracion(ruta.c_str(), l, &c, u"bloque 100 & {x}_%$#~^", u"mm", u"mm", 4, 4, 770,
                                    1.1516f) != 0)
      return 1;
  }
  return 0;
}
