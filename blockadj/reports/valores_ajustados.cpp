// The adjusted-values file (.ajs) and its GPS/INS block (ficheros_resultado.h).
#include <charconv>
#include <cmath>
#include <cstring>

#include "BV2D3D.h"
#include "BVcrt.h"
#include "escritores_bloques.h"
#include "escritores_sistema.h"
#include "ficheros_resultado.h"
#include "servicios_informes.h"

namespace blockadj {
namespace {

// Writes the adjusted values as a keyed text file: system, key values, angle unit, centres, points
// and, when the run has them, the GPS/INS sets. The main writer sits at the end and calls the set
// writer last; the small helpers before them format triples and turn codes. Number format is state
// of the stream, so it is set again wherever the kind of value changes. Angles are multiplied by
// one common factor throughout, which must match the unit named in the file.
constexpr uint8_t kSinTipo = 0xFF;  // a set without observations of that kind

// Both flags are cleared first, so that a format left by an earlier number does not alter the
// fixed decimals.
void decimales(FlujoSalida* s, uint32_t d) {
  s->formato &= ~(kFormatoSinCerosFinales | kFormatoCifras);
  s->decimales = d;
}



// Puts blanks only between the values, so the caller's key must end in one; tres_exactos starts
// with a blank, and its keys end without.
void tres_alineados(FlujoSalida* s, const double v[3], double factor) {
  for (int k = 0; k < 3; ++k) {
    if (k) towrite8_string(s, " ");
    towrite8_aligned_double(s, v[k] * factor, 11);
  }
}

void tres_exactos(FlujoSalida* s, const double v[3], double factor) {
  for (int k = 0; k < 3; ++k) {
    towrite8_string(s, " ");
    towrite8_double_exact(s, v[k] * factor);
  }
}

// The byte holds a signed code: 255 is -1 stored unsigned.
char signo_giro(uint8_t b) { return b == 1 ? '+' : b == 255 ? '-' : '0'; }

}  // namespace

void escribe_gruposgi(FlujoSalida* s, const GrupoNAV* sets, uint32_t n, const uint32_t* obs_gps,
                      const uint32_t* obs_ins, const uint32_t* grupo_gps, const uint32_t* grupo_ins,
                      const uint32_t* total_gps, const uint32_t* total_ins, const uint8_t (*giro)[4],
                      const uint32_t* offset_j, const uint32_t* fines, const ObservacionGPS* obs,
                      uint32_t dec, double factor) {
  towrite8_string(s, "    -gruposgi\n");
  // The larger the unit factor, the fewer decimals: about 63.7 for gon or 57.3 for degrees gives
  // 4, and 1 for radians gives 6.
  const uint32_t dec_ang = factor > 50 ? 4 : factor > 5 ? 5 : 6;
  uint32_t desde = 0;
  for (uint32_t k = 0; k < n && sets != nullptr; ++k) {
    const GrupoNAV& g = sets[k];
    uint32_t hasta = fines != nullptr ? fines[k] : desde;
    bool gps = g.con_gps && g.tipo_gps != kSinTipo, ins = g.con_ins && g.tipo_ins != kSinTipo;
    const char* primera = obs != nullptr && hasta > desde ? obs[desde].nombre.nombre : nullptr;
    // Must move on before any set is skipped, or the next set would start at the wrong
    // observation. With ends 3, 3, 8 the sets take observations 0 to 2, none, and 3 to 7.
    desde = hasta;
    if ((!gps && !ins) || primera == nullptr) continue;  // the reader needs the first photograph
    size_t largo = std::strlen(primera);
    // The field width and the name add up to 15, so the keys after short names line up. From ten
    // characters on, the width is 6, the length of the prefix itself.
    towrite8_aligned_string(s, "    f ", largo < 10 ? static_cast<uint32_t>(15 - largo) : 6);
    towrite8_string(s, primera);
    // The group number is written only when the set holds fewer observations than its whole group,
    // that is, when the group is shared. A null array leaves the key out.
    if (gps && obs_gps != nullptr && grupo_gps != nullptr && total_gps != nullptr &&
        obs_gps[k] != total_gps[grupo_gps[k]]) {
      towrite8_string(s, "    grupogps ");
      towrite8_aligned_uint(s, grupo_gps[k], 3);
    }
    if (ins && obs_ins != nullptr && grupo_ins != nullptr && total_ins != nullptr &&
        obs_ins[k] != total_ins[grupo_ins[k]]) {
      towrite8_string(s, "    grupoins ");
      towrite8_aligned_uint(s, grupo_ins[k], 3);
    }
    // Only types above 1 write a drift, and the drift needs the path length and the reference time
    // t0.
    if ((gps && g.tipo_gps > 1) || (ins && g.tipo_ins > 1)) {
      towrite8_string(s, "    param ");
      towrite8_uint(s, g.longitud_camino);
      towrite8_string(s, "    t0 ");
      decimales(s, g.longitud_camino != 0 ? dec : 4);
      towrite8_aligned_double(s, g.t0, 13);
    }
    if (gps) {
      decimales(s, dec);
      towrite8_string(s, offset_j != nullptr && offset_j[k] != 0 ? "    gpsoffsetJ " : "    gpsoffset ");
      tres_alineados(s, g.antena, 1.0);
      // The types are cumulative: 0 writes the offset alone, 1 adds the displacement, 2 and above
      // also the drift.
      if (g.tipo_gps >= 1) {
        towrite8_string(s, "    gpsdespl ");
        tres_alineados(s, g.desplazamiento, 1.0);
      }
      if (g.tipo_gps >= 2) {
        towrite8_string(s, "    gpsderiva");
        tres_exactos(s, g.deriva, 1.0);
      }
    }
    if (ins) {
      // Replaces the length decimals left by the GPS part.
      decimales(s, dec_ang);
      if (g.tipo_ins == 0) {
        // Without turn codes the defaults 1, 0, 0, 1 give "+00+"; codes 0, 255, 1, 0 would give
        // "0-+0".
        const uint8_t* c = giro != nullptr ? giro[k] : nullptr;
        const char t[5] = {signo_giro(c ? c[0] : 1), signo_giro(c ? c[1] : 0), signo_giro(c ? c[2] : 0),
                           signo_giro(c ? c[3] : 1), 0};
        towrite8_many_strings(s, "    situacion ", t, nullptr);
      } else {
        double a[3];
        // The mounting is held as a matrix, so its three angles are extracted before scaling to
        // the output unit.
        Gmatriz_ωφκ_seg(a, g.montaje);
        towrite8_string(s, "    insdespl ");
        tres_alineados(s, a, factor);
        if (g.tipo_ins >= 2) {
          towrite8_string(s, "    insderiva");
          tres_exactos(s, g.deriva_ins, factor);
        }
      }
    }
    towrite8_string(s, "\n");
  }
}

void escribe_valores_ajustados(FlujoSalida* s, const ContextoInforme& c) {
  const ValoresInforme& v = *c.v;
  const TextosInforme& t = *c.t;
  towrite8_string(s, t[245]);
  escribe_sis_indent(s, c.sistema_en_uso != nullptr ? c.sistema_en_uso : &c.entradas.sistema, v.decimales_gpsins);
  towrite8_string(s, "\n    -keyvals\n       tipo 2\n       vv ");
  // The weighted sum of squared residuals; a free datum can leave more
  // unknowns than observations, which is no negative count.
  uint32_t componentes = v.n_componentes != 0 ? v.n_componentes : v.n_observaciones;
  // The comparison comes before the unsigned subtraction, which would wrap: 100 components and 103
  // parameters give 0. With 500 and 120 the redundancy is 380, and a sigma0 of 0.5 makes vv 95.
  float redundancia = componentes > v.n_parametros ? static_cast<float>(componentes - v.n_parametros) : 0.0f;
  s->formato |= kFormatoCifras;
  s->formato &= ~kFormatoSinCerosFinales;
  s->cifras = 4;
  towrite8_double(s, redundancia * v.sigma0_final * v.sigma0_final);
  // The figure count must not carry over to the numbers that follow.
  s->formato &= ~kFormatoCifras;
  // sigma0 itself, under the key the approximate-values reader reads (a run
  // in mode 3 takes it as its starting sigma0).
  towrite8_string(s, "\n       sigma ");
  towrite8_float_exact(s, v.sigma0_final);
  towrite8_string(s, "\n");
  if (c.ruta_camara_incremento != nullptr && v.sin_referencia_camara == 0) {
    towrite8_string(s, "       camara ");
    towrite8_string16_utf8(s, c.ruta_camara_incremento);
    towrite8_string(s, "\n");
  }
  towrite8_string(s, c.unidad_angulo == 1 ? "\n    -uni gon\n" : c.unidad_angulo == 2 ? "\n    -uni sex\n" : "\n    -uni rad\n");
  towrite8_string(s, "\n                      X             Y              Z           W          PHI          K\n");
  // The photographs in name order. Navigation epochs are left out: read back
  // they would be centres without a photograph, or repeat a photograph's name.
  escribe_par_centros_informe(s, t, 0, "    ", v.centros_ajustados, nullptr, 0, nullptr, 0, nullptr, 1.0f,
                              v.decimales_xy_centros, v.decimales_z_centros, c.factor_angulo, v.decimales_angulos, 1,
                              0, 1);
  // The call above has zero rows and writes just the block marker; here each centre is a one-row
  // listing without it. Epochs are passed as null, so the entries must be photograph indices.
  for (uint32_t i = 0; i < v.n_centros_ajustados; ++i) {
    int32_t e = static_cast<int32_t>(v.orden_centros != nullptr ? v.orden_centros[i] : i);
    escribe_par_centros_informe(s, t, 0, "    ", v.centros_ajustados, nullptr, 1, &e, 0, nullptr, 1.0f,
                                v.decimales_xy_centros, v.decimales_z_centros, c.factor_angulo, v.decimales_angulos,
                                1, 0, 0);
  }
  towrite8_string(s, "\n");
  escribe_par_puntos(s, 1, "    ", v.puntos_ajustados, v.n_puntos_ajustados, v.orden_puntos, v.decimales_xy_puntos,
                     v.decimales_z_puntos, 1);
  if (v.con_gpsins) {
    towrite8_string(s, "\n");
    escribe_gruposgi(s, v.conjuntos_gpsins, v.n_conjuntos, v.obs_gps_conjunto, v.obs_ins_conjunto, v.grupo_gps,
                     v.grupo_ins, v.total_obs_grupo_gps, v.total_obs_grupo_ins, v.codigo_giro, v.offset_j,
                     v.fin_observaciones, v.observaciones_gpsins, v.decimales_gpsins, c.factor_angulo);
  }
}

}  // namespace blockadj
