// Writers of the marked copies (".prm", ".pym", ".gpn") of approximate values,
// control and GPS/INS files read in plain columns. What they write reads back
// through the marked readers into the same records (tests/readlib).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "bvcrt_flujo.h"
#include "errores.h"
#include "lector.h"
#include "rotacion.h"
#include "texto_acotado.h"

namespace readlib {
namespace {

// Fixed decimals, C locale.
void fijo(CadenaPuerta& s, double v, uint32_t decimales) {
  // Room for the longest result: a double near 1.8e308 has 309 integer digits, and sign, point and
  // 17 decimals bring it to 328 characters, so the conversion cannot run out of buffer and its
  // error code is not looked at.
  char b[400];
  // The cap keeps the buffer bound true and stops a huge unsigned count from turning into a
  // negative int in the cast below.
  if (decimales > 17) decimales = 17;
  auto r = std::to_chars(b, b + sizeof(b), v, std::chars_format::fixed, static_cast<int>(decimales));
  s.append(b, r.ptr);
}

// Shortest text that reads back as the same double.
void exacto(CadenaPuerta& s, double v) {
  // With no format given, to_chars picks the shorter of fixed and scientific notation, at most 24
  // characters: 0.1 gives "0.1", 1e23 gives "1e+23".
  char b[64];
  auto r = std::to_chars(b, b + sizeof(b), v);
  s.append(b, r.ptr);
}

// A null name becomes "?" so that the line keeps its first column and the values after it do not
// shift.
void nombre(CadenaPuerta& s, const char* n) { s.append(n ? n : "?"); }

// Control/check letters of a point type (bits 0-5); empty for the default 7.
void codigo_tipo(CadenaPuerta& s, uint8_t tipo) {
  // The test is on the whole byte, before masking: 0x47 is not the default and is written out as "
  // XYZ".
  if (tipo == 7) return;
  s.push_back(' ');
  // With none of the six bits set, a bare "0" is written; an empty code would be taken for the
  // default 7.
  if ((tipo & 0x3F) == 0) {
    s.push_back('0');
    return;
  }
  // Letter b stands for bit b, capitals for bits 0-2 and small letters for bits 3-5: tipo 0x0B
  // (bits 0, 1 and 3) gives "XYx".
  const char* letras = "XYZxyz";
  for (int b = 0; b < 6; ++b)
    if (tipo & (1 << b)) s.push_back(letras[b]);
}

// A point's name, coordinates and type letters (no line end).
void linea_punto(CadenaPuerta& s, const RegistroPunto& p, uint32_t decimales) {
  nombre(s, p.nombre.nombre);
  for (double v : {p.X, p.Y, p.Z}) {
    s.push_back(' ');
    fijo(s, v, decimales);
  }
  codigo_tipo(s, p.tipo);
}

// Through the runtime's stream: a temporary file renamed into place only when
// it is complete, so a copy that fails half-way never leaves a truncated file.
int32_t guarda(const char16_t* ruta, const CadenaPuerta& s) {
  Globales& g = globales();
  FlujoSalida f{};
  const int abierto = toopen_mixed(&f, ruta);
  if (abierto == 0) towrite8_string(&f, s.c_str());
  // Close runs even when the open failed, and both results must be 0 for the copy to count as
  // written.
  const int cerrado = toclose_generic(&f);
  if (abierto != 0 || cerrado != 0) {
    error_escribir(g.buffer, g.capacidad, g.idioma, ruta);
    return 1;
  }
  return 0;
}

// Common shell of the exported writers. It is noexcept, so an exception leaving it would end the
// process; anything the body throws becomes a return code instead.
template <class F>
int32_t ejecuta_escritor(const char16_t* ruta, F&& cuerpo) noexcept {
  // Same code as a failed write, but no error text is produced.
  if (ruta == nullptr) return 1;
  try {
    return cuerpo();
  } catch (...) {
    return kReadlibSinMemoria;  // only the door's refusals throw
  }
}

// The word for the "-uni" line together with its conversion factor, kept as a pair so the
// announced unit and the written angles cannot disagree.
struct Unidad {
  const char* nombre;
  double desde_radianes;
};
// A right angle (pi/2) becomes 100 with 1 and 90 with 2. Any other value, negative ones included,
// means radians with factor 1.
Unidad unidad(int32_t u) {
  if (u == 1) return {"gon", 200.0 / std::numbers::pi};
  if (u == 2) return {"sex", 180.0 / std::numbers::pi};
  return {"rad", 1.0};
}

// Turns a stored factor into a standard deviation: factor 0.5 with a priori 0.02 gives 0.01. An a
// priori that is zero, negative, NaN or at least 3.0e38 counts as not given, and the factor is
// written as it stands.
float sigma_de(float factor, float a_priori) {
  return a_priori > 0 && a_priori < 3.0e38f ? static_cast<float>(double(factor) * double(a_priori)) : factor;
}

}  // namespace
}  // namespace readlib

using namespace readlib;

// Builds the centres section, then the points section, as one string in memory, and only then
// calls guarda; running out of memory while building therefore leaves the disk untouched.
BV_EXPORT int32_t escribe_prm(const char16_t* ruta, const RegistroCentro* centros, uint32_t n_centros,
                              const RegistroPunto* puntos, uint32_t n_puntos, int32_t unidad_angular,
                              uint32_t decimales1, uint32_t decimales2, int32_t /*constante*/) {
  return ejecuta_escritor(ruta, [&]() -> int32_t {
    Unidad u = unidad(unidad_angular);
    // Angles pass through a rotation matrix and may change unit: they are written
    // in full (the shortest text that reads back as the same double), not with
    // the decimals of the input.
    (void)decimales1;
    CadenaPuerta s;
    s.append("-uni ").append(u.nombre).append("\n-ccpp\n");
    for (uint32_t i = 0; i < n_centros; ++i) {
      const RegistroCentro& c = centros[i];
      nombre(s, c.nombre.nombre);
      for (double v : {c.X, c.Y, c.Z}) {
        s.push_back(' ');
        fijo(s, v, decimales2);
      }
      double w, f, k;
      angulos_wfk(c.R, w, f, k);
      for (double v : {w, f, k}) {
        s.push_back(' ');
        exacto(s, v * u.desde_radianes);
      }
      // The order of these tests matters: marcas 0 wins over any state, and state 7 wins over the
      // axis letters. With del_lector0 equal to 7 nothing is added.
      if (c.marcas == 0) {
        s.append(" 0");
      } else if (c.estado == 7) {
        s.append(" x");
      } else if (c.del_lector0 != 7) {
        s.push_back(' ');
        // Bits 0-2 select the letters, so del_lector0 = 5 gives " XZ".
        for (int b = 0; b < 3; ++b)
          if (c.del_lector0 & (1 << b)) s.push_back("XYZ"[b]);
        // Reached when only higher bits are set or none at all, for example 8; without the "0" the
        // line would end in a lone space and look like the default.
        if ((c.del_lector0 & 7) == 0) s.push_back('0');
      }
      s.push_back('\n');
    }
    s.append("-pp\n");
    for (uint32_t i = 0; i < n_puntos; ++i) {
      const RegistroPunto& p = puntos[i];
      linea_punto(s, p, decimales2);
      s.push_back('\n');
    }
    return guarda(ruta, s);
  });
}

// Writes only the points section, adding individual deviations where a point has them; the unnamed
// parameters have no effect on the output.
BV_EXPORT int32_t escribe_prmpym(const char16_t* ruta, const void*, uint32_t, const void*,
                                 const RegistroPunto* puntos, uint32_t n_puntos, const float* precisiones,
                                 int32_t, int32_t, uint32_t decimales2, int32_t, int32_t, int32_t, float, float,
                                 float sigma_planimetrica, float sigma_altimetrica, float, float) {
  return ejecuta_escritor(ruta, [&]() -> int32_t {
    CadenaPuerta s;
    s.append("-pp\n");
    for (uint32_t i = 0; i < n_puntos; ++i) {
      const RegistroPunto& p = puntos[i];
      linea_punto(s, p, decimales2);
      // Index 0 means the point has no precision of its own, so the first triple of the table is
      // never read. Precision 2 uses elements 6, 7 and 8.
      if (p.precision != 0 && precisiones != nullptr) {
        s.append(" s");
        for (int k = 0; k < 3; ++k) {
          s.push_back(' ');
          // The first two deviations scale with the planimetric sigma, the third with the
          // altimetric one.
          exacto(s, sigma_de(precisiones[3 * size_t(p.precision) + k], k < 2 ? sigma_planimetrica : sigma_altimetrica));
        }
      }
      s.push_back('\n');
    }
    return guarda(ruta, s);
  });
}

BV_EXPORT int32_t escribe_gpm(const char16_t* ruta, const GrupoNAV* grupos, uint32_t n_grupos,
                              const ObservacionGPS* observaciones, uint32_t n_observaciones,
                              const float* precisiones, uint32_t decimales2, int32_t, float sigma_gps_pl,
                              float sigma_gps_alt, float sigma_ins_wf, float sigma_ins_k) {
  return ejecuta_escritor(ruta, [&]() -> int32_t {
    // Same order as the columns of an observation line: three position values, then the angles w,
    // f and k. Entry c here must match entry c of each precision record.
    const float aps[6] = {sigma_gps_pl, sigma_gps_pl, sigma_gps_alt, sigma_ins_wf, sigma_ins_wf, sigma_ins_k};
    auto tipo = [](CadenaPuerta& s, uint8_t t) {
      if (t <= 2) s.push_back(static_cast<char>('0' + t));
      else if (t == kTipoNavNinguno) s.append("no");
      else s.append("def");
    };
    CadenaPuerta s;
    // Angles go out exactly as angulos_wfk returns them, so the unit must stay radians unless a
    // conversion is added below.
    s.append("-uni rad\n");
    // Runs on across groups and is not reset: with counts 3 and 2, the first group takes
    // observations 0-2 and the second 3-4.
    uint32_t o = 0;
    for (uint32_t gi = 0; gi < n_grupos; ++gi) {
      const GrupoNAV& g = grupos[gi];
      s.append("-conjunto ");
      nombre(s, g.nombre.nombre);
      s.append(" gps ");
      tipo(s, g.tipo_gps);
      s.append(" ins ");
      tipo(s, g.tipo_ins);
      s.append(" offset");
      for (double v : g.antena) {
        s.push_back(' ');
        exacto(s, v);
      }
      s.push_back('\n');
      // The second condition stops at the end of the array when the group counts add up to more
      // than n_observaciones.
      for (uint32_t k = 0; k < g.n_observaciones && o < n_observaciones; ++k, ++o) {
        const ObservacionGPS& b = observaciones[o];
        nombre(s, b.nombre.nombre);
        s.push_back(' ');
        exacto(s, b.tiempo);
        for (double v : b.posicion) {
          s.push_back(' ');
          // One asterisk per missing value keeps the column count fixed, so later items stay in
          // place.
          if (b.con_gps) fijo(s, v, decimales2);
          else s.push_back('*');
        }
        double a[3];
        angulos_wfk(b.actitud, a[0], a[1], a[2]);
        for (double v : a) {
          s.push_back(' ');
          if (b.con_ins) exacto(s, v);
          else s.push_back('*');
        }
        // An observation repeats the offset only when it differs from its group's. Exact
        // comparison is right here, since exacto writes the group's values without loss.
        if (b.antena[0] != g.antena[0] || b.antena[1] != g.antena[1] || b.antena[2] != g.antena[2]) {
          s.append(" offset");
          for (double v : b.antena) {
            s.push_back(' ');
            exacto(s, v);
          }
        }
        if (b.precision != 0 && precisiones != nullptr) {
          s.append(" s");
          for (int c = 0; c < 6; ++c) {
            s.push_back(' ');
            // Six factors per record, with record 0 meaning none: precision 1 reads elements 6 to
            // 11.
            exacto(s, sigma_de(precisiones[6 * size_t(b.precision) + c], aps[c]));
          }
        }
        s.push_back('\n');
      }
    }
    return guarda(ruta, s);
  });
}
